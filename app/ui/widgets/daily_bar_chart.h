// One bar per day, oldest first: value labels over the tall bars, today and the highlighted
// (best) day, axis labels under them, a tooltip with the date and distance on each column.
// Bars grow (420 ms, ease-out cubic) staggered by 40 ms a day; on a rebuild a day that stays
// keeps its bar, which glides to its new height, and a new day grows from zero.
// Stateless otherwise: today comes from WidgetClock at each setData.
//
//   auto* chart = new DailyBarChart(days, 196, 26, best ? std::optional(best->date) :
//   std::nullopt); chart->setData(days, 196, 26, bestKey);   // in refresh()
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "data/models.h"

class GrowBar;

class DailyBarChart : public QWidget {
  Q_OBJECT
 public:
  DailyBarChart(std::vector<DayRecord> days, double height, double barWidth,
                std::optional<std::string> highlightKey, QWidget* parent = nullptr);
  ~DailyBarChart() override;

  void setData(std::vector<DayRecord> days, double height, double barWidth,
               std::optional<std::string> highlightKey);

  // What one column shows. The chart paints its bars, value and axis labels itself, so no
  // widget and no visible text holds them: tests read them here.
  enum class Tone { normal, today, highlighted };
  struct ColumnView {
    QString key;
    Tone tone = Tone::normal;
    double barHeight = 0;  // the height the bar grows to
    QString valueText;     // "" when no value label
    QString axisText;      // "" when a dot stands in its place
    bool axisBold = false;
    QString toolTip;
  };
  int columnCount() const { return int(_columns.size()); }
  ColumnView column(int i) const { return _columns.at(size_t(i)).view; }
  // The growing bar of column i (it keeps the animation; the chart paints it): tests end or
  // step its growth, which nothing visible lets them do.
  GrowBar* columnBar(int i) const { return _columns.at(size_t(i)).bar; }
  // The column under x, or -1.
  int columnAt(double x) const;
  double barAreaHeight() const { return _height - 42; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;

 private:
  // Tests check which days get an axis label through it.
  friend struct DailyBarChartProbe;

  // The axis label of the day at `index` of `count` days whose date falls on `weekday`
  // (1 = Monday … 7 = Sunday); "" means no label (a dot stands there).
  static QString _label(const DayRecord& day, int weekday, int index, int count);

  struct Column {
    ColumnView view;
    GrowBar* bar = nullptr;
    // The texts' advances in their fonts, measured at the first paint; -1 before.
    mutable double valueAdvance = -1, axisAdvance = -1;
  };
  QRectF columnRect(int i) const;

  double _height;
  double _barWidth;
  std::vector<Column> _columns;
};
