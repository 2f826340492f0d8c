// The leaderboard's rows as a list model, for the rank list and its delegate.
#pragma once

#include <QAbstractListModel>
#include <vector>

#include "data/leaderboard_feed.h"

// The name a row shows: "匿名用户" when the user gave none.
QString rankShownName(const QString& nickname);

// The ranking as a list model: one item per row, the own row marked.
class RankListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void setRows(const std::vector<RankRow>& rows, int own) {
    beginResetModel();
    _rows = rows;
    _own = own;
    endResetModel();
  }
  const RankRow& row(int i) const { return _rows[size_t(i)]; }
  int own() const { return _own; }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(_rows.size());
  }
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<RankRow> _rows;
  int _own = -1;
};
