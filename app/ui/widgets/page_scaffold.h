// The pieces a page is put together from: the scrolling column it lives in, its header,
// a card's heading row, a card under such a heading and the card of an empty state.
//
//   auto* col = makePageColumn(this);
//   col->addWidget(makePageHeader(QStringLiteral("时段分析"), &note, selector, this));
//   auto* card = makeHeadedCard(QStringLiteral("一天 24 小时"), 12, &cardNote, nullptr, this);
//   col->addWidget(card);
#pragma once

#include <QMargins>
#include <QString>

#include "ui/widgets/app_card.h"
#include "ui/widgets/role_label.h"

class QScrollArea;
class QVBoxLayout;

// How a page's column sits in its scroll: the room around it and between its rows (-1 for
// the style's).
struct PageColumnLook {
  QMargins margins{24, 20, 24, 24};
  int spacing = 16;
};

// The scrolling column a page lives in, filling `page`: a page scroll (see setUpPageScroll)
// around a column that shows the page's own background. Returns the column's layout; the
// column itself is its parentWidget().
QVBoxLayout* makePageColumn(QWidget* page, const PageColumnLook& look = {},
                            QScrollArea** scrollOut = nullptr);
// How a page header is set: the room between its parts, the note's size and where the note
// sits beside the title.
struct PageHeaderLook {
  int spacing = 12;
  double noteSize = 13;
  Qt::Alignment noteAlignment = Qt::AlignVCenter;
};

// A page header: the title, a muted note beside it and, at the right, `trailing`.
QWidget* makePageHeader(const QString& title, RoleLabel** note, QWidget* trailing,
                        QWidget* parent = nullptr, const PageHeaderLook& look = {});
// A card heading row: a title, a muted note and a right-hand muted text (each optional).
QWidget* makeCardHeading(const QString& title, RoleLabel** note, RoleLabel** trailing,
                         QWidget* parent = nullptr);
// A card of figures under a heading row (makeCardHeading), its rows `spacing` apart; what
// the card shows goes in its contentLayout() after the heading.
AppCard* makeHeadedCard(const QString& title, int spacing, RoleLabel** note, RoleLabel** trailing,
                        QWidget* parent = nullptr);

// A centred card of an empty state: a sign, a heading and a muted explanation.
class EmptyStateCard : public AppCard {
 public:
  EmptyStateCard(const QString& icon, const QString& title, const QString& body,
                 QWidget* parent = nullptr);
  QString title() const;
  QString body() const;

 private:
  RoleLabel* _title;
  RoleLabel* _body;
};
