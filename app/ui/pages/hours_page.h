// The "时段分析" page: at which hours the user moves the mouse over a chosen range, the
// three busiest hours, working days against weekends and one sentence reading the pattern.
#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "ui/pages/history_range.h"
#include "ui/widgets/page_scaffold.h"
#include "ui/widgets/segmented_selector.h"

class HourHeatBar;
class EmptyStateCard;

struct PeakHour {
  double cm = 0;
  int hour = 0;
  bool operator==(const PeakHour&) const = default;
};

// What the page shows, computed from the days of a range.
struct HoursFigures {
  std::array<double, 24> hours{};
  double total = 0;
  int workCount = 0, weekendCount = 0;
  double workAverage = 0, weekendAverage = 0;
  std::vector<PeakHour> peaks;
  QString verdict;
};

class CompareCard : public AppCard {
 public:
  CompareCard(const QString& title, const QString& subtitle, double averageCm,
              QWidget* parent = nullptr);
  void setData(const QString& subtitle, double averageCm);
  QString subtitle() const { return _subtitle->text(); }
  QString average() const { return _average->text(); }

 private:
  RoleLabel* _subtitle;
  RoleLabel* _average;
};

class HoursPage : public QWidget {
 public:
  explicit HoursPage(OdrixStore* store, QWidget* parent = nullptr);
  void refresh();

  static HoursFigures compute(const std::vector<OdrixStore::DayRef>& days);

  HistoryRange range() const { return _range; }
  SegmentedSelector<HistoryRange>* selector() const { return _selector; }
  QString hoursHeading() const { return _hoursNote->text(); }
  QStringList chipTexts() const;
  CompareCard* workCard() const { return _work; }
  CompareCard* weekendCard() const { return _weekend; }
  QString verdictText() const { return _verdictLabel->text(); }
  EmptyStateCard* emptyCard() const { return _empty; }
  HourHeatBar* heatBar() const { return _heat; }

 private:
  // Tests check the ranking and the verdict's wording through it.
  friend struct HoursPageProbe;

  static std::vector<PeakHour> _topHours(const std::array<double, 24>& hours);
  static QString _verdict(const std::vector<PeakHour>& peaks, double a, double b);

  OdrixStore* _store;
  HistoryRange _range = HistoryRange::month;
  SegmentedSelector<HistoryRange>* _selector;
  AppCard* _hoursCard;
  RoleLabel* _hoursNote;
  HourHeatBar* _heat;
  QWidget* _chipRow;
  std::vector<RoleLabel*> _chips;
  QWidget* _compareRow;
  CompareCard* _work;
  CompareCard* _weekend;
  AppCard* _verdictCard;
  RoleLabel* _verdictLabel;
  EmptyStateCard* _empty;
};
