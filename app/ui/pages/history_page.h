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
  const std::vector<Row>& rows() const { return _rows; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::vector<Row> _rows;
};

class HistoryPage : public QWidget {
 public:
  explicit HistoryPage(OdrixStore* store, QWidget* parent = nullptr);
  void refresh();

  HistMode mode() const { return _mode; }
  SegmentedSelector<HistMode>* selector() const { return _selector; }
  QString headerNote() const { return _note->text(); }
  QWidget* customRow() const { return _customRow; }
  AppButton* startButton() const { return _start; }
  AppButton* endButton() const { return _end; }
  EmptyStateCard* emptyCard() const { return _empty; }
  std::vector<StatCard*> tiles() const { return _tiles; }
  int tilesPerRow() const;
  QWidget* tileGrid() const { return _tileGrid; }
  DailyBarChart* chart() const { return _chart; }
  QString chartNote() const;
  QString chartDayCount() const { return _chartCount->text(); }
  QString hoursNote() const { return _hoursNote->text(); }
  HistoryDetailList* detail() const { return _detail; }
  bool detailEmptyShown() const { return !_detailEmpty->isHidden(); }
  std::optional<QDateTime> from() const { return _from; }
  std::optional<QDateTime> to() const { return _to; }

 private:
  // Tests and the benchmark reach the custom range through it.
  friend struct HistoryPageProbe;

  // The inclusive run of calendar dates between the two picked dates (either order), at
  // most 366 of them; empty while one is missing.
  static std::vector<OdrixStore::DayRef> _customDays(const OdrixStore& store,
                                                     const std::optional<QDateTime>& from,
                                                     const std::optional<QDateTime>& to);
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

  OdrixStore* _store;
  HistMode _mode = HistMode::week;
  std::optional<QDateTime> _from, _to;

  SegmentedSelector<HistMode>* _selector;
  RoleLabel* _note;
  QWidget* _customRow;
  AppButton* _start;
  AppButton* _end;
  EmptyStateCard* _empty;
  QWidget* _tileGrid;
  std::vector<StatCard*> _tiles;
  AppCard* _chartCard;
  RoleLabel* _chartCount;
  DailyBarChart* _chart;
  RoleLabel* _chartNote;
  AppCard* _hoursCard;
  RoleLabel* _hoursNote;
  HourHeatBar* _heat;
  AppCard* _detailCard;
  HistoryDetailList* _detail;
  RoleLabel* _detailEmpty;
};
