// The leaderboard page as a person reads it: its buttons by their text or accessible name,
// its lines of text in layout order, and the rank list's rows as the list shows them.
#pragma once

#include <QAbstractButton>
#include <QListView>
#include <QStringList>

#include "ui/pages/pages_fixture.h"

// The shown button on `root` whose text or accessible name is `name`, or null.
inline QAbstractButton* shownButton(const QWidget* root, const QString& name) {
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
    if (b->isVisibleTo(root) && (b->text() == name || b->accessibleName() == name)) return b;
  return nullptr;
}

// The text read right after `anchor`, or "" when `anchor` is not read or is the last.
inline QString textAfter(const QStringList& texts, const QString& anchor) {
  const qsizetype at = texts.indexOf(anchor);
  return at < 0 || at + 1 >= texts.size() ? QString() : texts[at + 1];
}

class BoardView {
 public:
  explicit BoardView(const QWidget* page) : _page(page) {}

  QStringList texts() const { return spokenTexts(_page); }
  bool loading() const { return texts().contains(QStringLiteral("正在拉取榜单…")); }
  // The line under the title.
  QString subtitle() const { return textAfter(texts(), QStringLiteral("排行榜")); }
  // The day between the two arrows.
  QString dayLabel() const { return textAfter(texts(), QStringLiteral("更早一天")); }
  QAbstractButton* olderButton() const { return button(QStringLiteral("更早一天")); }
  QAbstractButton* newerButton() const { return button(QStringLiteral("更近一天")); }
  QAbstractButton* refreshButton() const { return button(QStringLiteral("刷新")); }
  QAbstractButton* boardChip(const char* label) const { return button(QString::fromUtf8(label)); }
  QAbstractButton* enableButton() const { return button(QStringLiteral("去开启")); }
  QAbstractButton* retryButton() const { return button(QStringLiteral("重试")); }
  bool bannerShown() const {
    return texts().contains(QStringLiteral("未开启云功能，当前只浏览榜单，不参与排名"));
  }
  // The own-rank button, shown while the user holds a rank, else null.
  QAbstractButton* ownRankButton() const {
    for (QAbstractButton* b : _page->findChildren<QAbstractButton*>())
      if (b->isVisibleTo(_page) && b->accessibleName().contains(QStringLiteral(" · 我的名次 ")))
        return b;
    return nullptr;
  }
  // The own-rank line along the bottom: the own-rank button, else the page's last line.
  QString bottomText() const {
    if (QAbstractButton* b = ownRankButton()) return b->accessibleName();
    const QStringList t = texts();
    return t.isEmpty() ? QString() : t.last();
  }

  QListView* rankList() const { return _page->findChild<QListView*>(); }
  bool listShown() const { return rankList()->isVisibleTo(_page); }
  int rowCount() const { return rankList()->model()->rowCount(); }
  // What a row's tooltip names: the bio, or the id under an empty one.
  QString rowTip(int row) const {
    return rankList()->model()->index(row, 0).data(Qt::ToolTipRole).toString();
  }
  // The row read out as the user's own, or −1.
  int ownRowIndex() const {
    for (int i = 0; i < rowCount(); ++i)
      if (rankList()
              ->model()
              ->index(i, 0)
              .data(Qt::AccessibleTextRole)
              .toString()
              .contains(QStringLiteral("（我）")))
        return i;
    return -1;
  }

 private:
  QAbstractButton* button(const QString& name) const { return shownButton(_page, name); }
  const QWidget* _page;
};
