/*
 * Assembles page parts from box layouts and RoleLabels. The functions keep no state: they return
 * the finished widget or layout and pass inner labels out through pointers, so the caller can fill
 * in their texts later. Those labels belong to their row and must not be used after it is gone.
 * makeHeadedCard() builds on makeCardHeading(), and EmptyStateCard fills an AppCard in its
 * constructor.
 */
#include "ui/widgets/page_scaffold.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scroll.h"

// `page` must not have a layout yet, because the outer one is installed on it here.
QVBoxLayout* makePageColumn(QWidget* page, const PageColumnLook& look, QScrollArea** scrollOut) {
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  setUpPageScroll(scroll);
  outer->addWidget(scroll);
  auto* column = new QWidget(scroll);
  scroll->setWidget(column);
  column->setAutoFillBackground(false);  // setWidget turns it on
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(look.margins);
  if (look.spacing >= 0) layout->setSpacing(look.spacing);
  if (scrollOut) *scrollOut = scroll;
  return layout;
}

// The note label is made even when `note` is null; it then simply stays empty.
QWidget* makePageHeader(const QString& title, RoleLabel** note, QWidget* trailing, QWidget* parent,
                        const PageHeaderLook& look) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(look.spacing);
  h->addWidget(new RoleLabel(title, {appFont(22, QFont::Bold)}, row), 0, Qt::AlignVCenter);
  auto* n = new RoleLabel({}, {appFont(look.noteSize), &AppColors::textMuted}, row);
  h->addWidget(n, 0, look.noteAlignment);
  if (note) *note = n;
  // The stretch takes all spare width, which keeps the note by the title and pushes `trailing` to
  // the right edge.
  h->addStretch(1);
  if (trailing) {
    // The row becomes the owner of `trailing` and deletes it with itself.
    trailing->setParent(row);
    h->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  return row;
}

// Both muted labels start empty and exist whether or not the caller asks for their pointers.
QWidget* makeCardHeading(const QString& title, RoleLabel** note, RoleLabel** trailing,
                         QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  h->addWidget(new RoleLabel(title, {appFont(15, QFont::DemiBold)}, row), 0, Qt::AlignVCenter);
  auto* n = new RoleLabel({}, {appFont(12), &AppColors::textMuted}, row);
  h->addWidget(n, 0, Qt::AlignVCenter);
  if (note) *note = n;
  h->addStretch(1);
  auto* t = new RoleLabel({}, {appFont(12), &AppColors::textMuted}, row);
  h->addWidget(t, 0, Qt::AlignVCenter);
  if (trailing) *trailing = t;
  return row;
}

// The heading is the first item of the content layout, so `spacing` also separates it from the
// first row added later.
AppCard* makeHeadedCard(const QString& title, int spacing, RoleLabel** note, RoleLabel** trailing,
                        QWidget* parent) {
  auto* card = new AppCard(QMargins(16, 16, 16, 16), false, parent);
  card->contentLayout()->setSpacing(spacing);
  card->contentLayout()->addWidget(makeCardHeading(title, note, trailing, card));
  return card;
}

EmptyStateCard::EmptyStateCard(const QString& icon, const QString& title, const QString& body,
                               QWidget* parent)
    : AppCard(QMargins(24, 32, 24, 32), false, parent) {
  auto* col = contentLayout();
  col->setSpacing(8);
  auto* sign = new IconView(icon, 40, &AppColors::textMuted, this);
  col->addWidget(sign, 0, Qt::AlignHCenter);
  _title = new RoleLabel(title, {appFont(16, QFont::DemiBold)}, this);
  _title->setAlignment(Qt::AlignCenter);
  col->addWidget(_title);
  _body = new RoleLabel(body, {appFont(13), &AppColors::textMuted}, this);
  _body->setAlignment(Qt::AlignCenter);
  // Only the body wraps; the title stays on one line and so adds to the card's minimum width.
  _body->setWordWrap(true);
  col->addWidget(_body);
}

QString EmptyStateCard::title() const { return _title->text(); }
QString EmptyStateCard::body() const { return _body->text(); }
