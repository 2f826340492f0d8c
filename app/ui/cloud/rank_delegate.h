// Paints one 54 px row of the leaderboard; avatars are asked for only when their row is
// painted.
#pragma once

#include <QAbstractItemView>
#include <QSet>
#include <QStyledItemDelegate>

#include "ui/cloud/rank_list_model.h"

class RankDelegate : public QStyledItemDelegate {
 public:
  RankDelegate(RankListModel* model, QAbstractItemView* view)
      : QStyledItemDelegate(view), _model(model), _view(view) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  void paintBackground(QPainter& p, const QStyleOptionViewItem& option, const QRectF& box,
                       bool own) const;
  void paintAvatar(QPainter& p, const QRectF& area, const RankRow& r) const;

  RankListModel* _model;
  QAbstractItemView* _view;
  mutable QSet<QString> _asked;
};
