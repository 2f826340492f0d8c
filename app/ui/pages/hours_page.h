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
  QString subtitle() const { return subtitle_->text(); }
  QString average() const { return average_->text(); }

 private:
  RoleLabel* subtitle_;
  RoleLabel* average_;
};

class HoursPage : public QWidget {
 public:
  explicit HoursPage(OdrixStore* store, QWidget* parent = nullptr);
  void refresh();

  static HoursFigures compute(const std::vector<OdrixStore::DayRef>& days);
  static std::vector<PeakHour> _topHours(const std::array<double, 24>& hours);
  static QString _verdict(const std::vector<PeakHour>& peaks, double a, double b);

  HistoryRange range() const { return _range; }
  SegmentedSelector<HistoryRange>* selector() const { return selector_; }
  QString hoursHeading() const { return hoursNote_->text(); }
  QStringList chipTexts() const;
  CompareCard* workCard() const { return work_; }
  CompareCard* weekendCard() const { return weekend_; }
  QString verdictText() const { return verdict_->text(); }
  EmptyStateCard* emptyCard() const { return empty_; }
  HourHeatBar* heatBar() const { return heat_; }

 private:
  OdrixStore* store_;
  HistoryRange _range = HistoryRange::month;
  SegmentedSelector<HistoryRange>* selector_;
  AppCard* hoursCard_;
  RoleLabel* hoursNote_;
  HourHeatBar* heat_;
  QWidget* chipRow_;
  std::vector<RoleLabel*> chips_;
  QWidget* compareRow_;
  CompareCard* work_;
  CompareCard* weekend_;
  AppCard* verdictCard_;
  RoleLabel* verdict_;
  EmptyStateCard* empty_;
};
