// The "历史" page: the last 7 days, the last 30 days or a custom range of calendar dates
// picked in a month calendar, with four summary tiles, a bar per day, the hourly
// distribution and a painted table of the days with any distance, newest first.
#pragma once

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "data/store.h"
#include "ui/pages/history_date_picker.h"
#include "ui/widgets/page_scaffold.h"
#include "ui/widgets/segmented_selector.h"

class StatCard;
class DailyBarChart;
class HourHeatBar;
class AppButton;
class SafeAlertDialog;

enum class HistMode { week, month, custom };

// The detail table: a header, a divider and one row per active day, painted in one widget;
// only the rows inside the exposed area are drawn.
class HistoryDetailList : public QWidget {
 public:
  struct Row {
    QString date;     // "03-07"
    QString weekday;  // "周五"
    bool today = false;
    QString distance, wheel, clicks;
    double share = 0;
  };
  static constexpr int kHeaderHeight = 34;
  static constexpr int kRowHeight = 40;

  explicit HistoryDetailList(QWidget* parent = nullptr);
  void setRows(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return rows_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::vector<Row> rows_;
};

class HistoryPage : public QWidget {
 public:
  explicit HistoryPage(OdrixStore* store, QWidget* parent = nullptr);
  void refresh();

  // The inclusive run of calendar dates between the two picked dates (either order), at
  // most 366 of them; empty while one is missing.
  static std::vector<OdrixStore::DayRef> _customDays(const OdrixStore& store,
                                                     const std::optional<QDateTime>& from,
                                                     const std::optional<QDateTime>& to);

  HistMode mode() const { return _mode; }
  SegmentedSelector<HistMode>* selector() const { return selector_; }
  QString headerNote() const { return note_->text(); }
  QWidget* customRow() const { return customRow_; }
  AppButton* startButton() const { return start_; }
  AppButton* endButton() const { return end_; }
  EmptyStateCard* emptyCard() const { return empty_; }
  std::vector<StatCard*> tiles() const { return tiles_; }
  int tilesPerRow() const;
  QWidget* tileGrid() const { return tileGrid_; }
  DailyBarChart* chart() const { return chart_; }
  QString chartNote() const;
  QString chartDayCount() const { return chartCount_->text(); }
  QString hoursNote() const { return hoursNote_->text(); }
  HistoryDetailList* detail() const { return detail_; }
  bool detailEmptyShown() const { return !detailEmpty_->isHidden(); }
  std::optional<QDateTime> from() const { return _from; }
  std::optional<QDateTime> to() const { return _to; }

 private:
  std::vector<OdrixStore::DayRef> _days() const;
  // The tiles return the range's total distance, which the detail rows share out.
  double _refreshTiles(const std::vector<OdrixStore::DayRef>& days,
                       const std::optional<std::string>& bestKey);
  void _refreshChart(const std::vector<OdrixStore::DayRef>& days,
                     const std::optional<std::string>& bestKey);
  void _refreshDetail(const std::vector<OdrixStore::DayRef>& days, double total);
  void _pickDate(QDateTime first, QDateTime initial, QDateTime last,
                 std::function<void(QDateTime)> onPicked);
  void _pickFrom();
  void _pickTo();
  QDateTime nowLocal() const;
  // The calendar date that today's date key names, and the latest instant a pick may reach.
  QDate _todayKeyDate() const;
  QDateTime _lastPickable() const;

  OdrixStore* store_;
  HistMode _mode = HistMode::week;
  std::optional<QDateTime> _from, _to;

  SegmentedSelector<HistMode>* selector_;
  RoleLabel* note_;
  QWidget* customRow_;
  AppButton* start_;
  AppButton* end_;
  EmptyStateCard* empty_;
  QWidget* tileGrid_;
  std::vector<StatCard*> tiles_;
  AppCard* chartCard_;
  RoleLabel* chartCount_;
  DailyBarChart* chart_;
  RoleLabel* chartNote_;
  AppCard* hoursCard_;
  RoleLabel* hoursNote_;
  HourHeatBar* heat_;
  AppCard* detailCard_;
  HistoryDetailList* detail_;
  RoleLabel* detailEmpty_;
};
