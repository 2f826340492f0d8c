// The range choice of the hours and input statistics pages, and the small text and card
// pieces those statistics pages share.
#pragma once

#include <QLabel>
#include <QString>
#include <vector>

#include "data/store.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/role_label.h"

class IconView;
class QScrollArea;
class QVBoxLayout;

enum class HistoryRange { today, week, month, quarter, all };

// The options in selector order, with their selector labels ("今日", "7 天", …).
std::vector<std::pair<HistoryRange, QString>> historyRangeOptions();
// The words put in front of a heading word: "今日", "最近 7 天", …, "全部".
QString historyRangePhrase(HistoryRange range);
// The days of a range, oldest first, one per UTC+8 calendar day ending at today's key.
std::vector<OdrixStore::DayRef> daysForRange(const OdrixStore& store, HistoryRange range);

// A centred card of an empty state: a sign, a heading and a muted explanation.
class EmptyStateCard : public AppCard {
 public:
  EmptyStateCard(const QString& icon, const QString& title, const QString& body,
                 QWidget* parent = nullptr);
  QString title() const;
  QString body() const;

 private:
  RoleLabel* title_;
  RoleLabel* body_;
};

// The scrolling column every statistics page lives in; returns the column's layout.
QVBoxLayout* makePageColumn(QWidget* page, QScrollArea** scrollOut = nullptr);
// A page header: the title, a muted note beside it and, at the right, `trailing`.
QWidget* makePageHeader(const QString& title, RoleLabel** note, QWidget* trailing,
                        QWidget* parent = nullptr);
// A card heading row: a title, a muted note and a right-hand muted text (each optional).
QWidget* makeCardHeading(const QString& title, RoleLabel** note, RoleLabel** trailing,
                         QWidget* parent = nullptr);
