#include "ui/pages/history_range.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "ui/widgets/icon_view.h"

std::vector<std::pair<HistoryRange, QString>> historyRangeOptions() {
  return {{HistoryRange::today, QStringLiteral("今日")},
          {HistoryRange::week, QStringLiteral("7 天")},
          {HistoryRange::month, QStringLiteral("30 天")},
          {HistoryRange::quarter, QStringLiteral("90 天")},
          {HistoryRange::all, QStringLiteral("全部")}};
}

QString historyRangePhrase(HistoryRange range) {
  switch (range) {
    case HistoryRange::today: return QStringLiteral("今日");
    case HistoryRange::week: return QStringLiteral("最近 7 天");
    case HistoryRange::month: return QStringLiteral("最近 30 天");
    case HistoryRange::quarter: return QStringLiteral("最近 90 天");
    case HistoryRange::all: return QStringLiteral("全部");
  }
  return {};
}

std::vector<OdrixStore::DayRef> daysForRange(const OdrixStore& store, HistoryRange range) {
  // The store steps by date key, so every page agrees with it in any time zone.
  switch (range) {
    case HistoryRange::today: return store.lastDays(1);
    case HistoryRange::week: return store.lastDays(7);
    case HistoryRange::month: return store.lastDays(30);
    case HistoryRange::quarter: return store.lastDays(90);
    case HistoryRange::all: return store.daysSinceFirstRecord();
  }
  return {};
}

EmptyStateCard::EmptyStateCard(const QString& icon, const QString& title, const QString& body,
                               QWidget* parent)
    : AppCard(QMargins(24, 32, 24, 32), false, parent) {
  auto* col = contentLayout();
  col->setSpacing(8);
  auto* sign = new IconView(icon, 40, &AppColors::textMuted, this);
  col->addWidget(sign, 0, Qt::AlignHCenter);
  title_ = new RoleLabel(title, {appFont(16, QFont::DemiBold)}, this);
  title_->setAlignment(Qt::AlignCenter);
  col->addWidget(title_);
  body_ = new RoleLabel(body, {appFont(13), &AppColors::textMuted}, this);
  body_->setAlignment(Qt::AlignCenter);
  body_->setWordWrap(true);
  col->addWidget(body_);
}

QString EmptyStateCard::title() const { return title_->text(); }
QString EmptyStateCard::body() const { return body_->text(); }

QVBoxLayout* makePageColumn(QWidget* page, QScrollArea** scrollOut) {
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget(scroll);
  column->setAutoFillBackground(false);
  scroll->setWidget(column);
  outer->addWidget(scroll);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(24, 20, 24, 24);
  layout->setSpacing(16);
  if (scrollOut) *scrollOut = scroll;
  return layout;
}

QWidget* makePageHeader(const QString& title, RoleLabel** note, QWidget* trailing,
                        QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(new RoleLabel(title, {appFont(22, QFont::Bold)}, row), 0, Qt::AlignVCenter);
  auto* n = new RoleLabel({}, {appFont(13), &AppColors::textMuted}, row);
  h->addWidget(n, 0, Qt::AlignVCenter);
  if (note) *note = n;
  h->addStretch(1);
  if (trailing) {
    trailing->setParent(row);
    h->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  return row;
}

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
