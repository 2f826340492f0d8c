/*
 * Answers the view's requests for a row's name, spoken text and tool tip, while the delegate reads
 * the whole row directly.
 */
#include "ui/cloud/rank_list_model.h"

#include "core/format.h"

QString rankShownName(const QString& nickname) {
  return nickname.isEmpty() ? QStringLiteral("匿名用户") : nickname;
}

QVariant RankListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(_rows.size())) return {};
  const RankRow& r = _rows[size_t(index.row())];
  if (role == Qt::DisplayRole) return rankShownName(r.nickname);
  // The three texts go in with one arg() call, so a nickname that contains "%3" isn't itself
  // filled in.
  if (role == Qt::AccessibleTextRole)
    return QStringLiteral("第 %1 名，%2%3，%4")
        .arg(index.row() + 1)
        .arg(rankShownName(r.nickname), index.row() == _own ? QStringLiteral("（我）") : QString(),
             QString::fromStdString(formatDistance(r.cm)));
  if (role == Qt::ToolTipRole) return r.bio.isEmpty() ? r.id : r.bio;
  return {};
}
