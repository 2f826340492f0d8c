// The heat calendar of the journey page: one square per day of about the last year in
// week columns (Monday on top), tinted by the day's distance against the best day, with
// the best day and today ringed. The days are the UTC+8 calendar days of the date keys,
// counted back one key-day at a time from today's key, so no zone or clock change skips
// or repeats a day.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

class OdrixStore;
class QVariantAnimation;

enum class CellRing { none, today, best };

struct CalendarCell {
  std::string key;  // "" for a day after today (an empty place)
  double cm = 0;
  int level = 0;  // 0..4
  CellRing ring = CellRing::none;
  QString toolTip;
};

struct CalendarColumn {
  QString monthLabel;  // "3月" where a month begins, else ""
  CalendarCell cells[7];
};

struct CalendarData {
  std::chrono::sys_days today{};
  std::chrono::sys_days start{};  // the Monday on or before today − 363 days
  std::vector<CalendarColumn> columns;
  double max = 0;
  int count = 0;  // days with a distance, of all time
  std::optional<std::string> bestKey;
  double bestCm = 0;
};

// Heat level 0..4 of cm against the best day's cm.
int heatLevel(double cm, double max);
QColor _heatColor(double cm, double max);
QColor heatColorOfLevel(int level);
// "2026-03-05" → "3月5日"; anything that is not three parts comes back unchanged.
QString _shortDate(const QString& key);
CalendarData calendarData(const OdrixStore& store);

// The painted grid: the weekday labels, then one column per week; each column fades in
// 6 ms after the one before it, once per showing.
class JourneyCalendarGrid : public QWidget {
  Q_OBJECT
 public:
  explicit JourneyCalendarGrid(QWidget* parent = nullptr);
  void setData(CalendarData data);
  const CalendarData& data() const { return _data; }
  // The cell under a point, as (column, row), or none.
  std::optional<std::pair<int, int>> cellAt(QPoint p) const;
  QRect cellRect(int column, int row) const;
  double columnOpacity(int column) const;
  QVariantAnimation* fadeAnimation() const { return _fade; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  static constexpr int kCell = 11, kGap = 3, kMonthRow = 16, kLabelWidth = 18;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;
  void showEvent(QShowEvent*) override;

 private:
  CalendarData _data;
  QVariantAnimation* _fade;
  bool _faded = false;
};
