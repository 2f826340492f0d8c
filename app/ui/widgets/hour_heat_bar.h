// Twenty-four hourly bars whose height and colour strength follow each hour's distance,
// with hour ticks, labels under 0, 3, … 21 (the current hour in bold accent), a tooltip per
// hour and a legend naming the most active hour. With highlightNow the current hour's bar
// is outlined. Each hour keeps its growing bar across rebuilds.
//
//   auto* heat = new HourHeatBar(today->byHour, /*highlightNow=*/true, parent);
//   heat->setData(today->byHour, true);   // in refresh()
#pragma once

#include <QWidget>
#include <array>

class GrowBar;
class HourHeatColumn;

class HourHeatBar : public QWidget {
  Q_OBJECT
 public:
  HourHeatBar(const std::array<double, 24>& byHour, bool highlightNow, QWidget* parent = nullptr);

  void setData(const std::array<double, 24>& byHour, bool highlightNow);

  // What a person reads: the legend's right-hand text, an hour's tooltip and label.
  QString legendText() const;
  QString toolTipOf(int hour) const;
  QString labelOf(int hour) const;  // "" for hours without a label
  bool labelEmphasised(int hour) const;
  bool outlined(int hour) const;
  double barHeightOf(int hour) const;   // the height the bar grows to
  double barOpacityOf(int hour) const;  // 0 for an empty hour (track colour)
  GrowBar* bar(int hour) const;
  int currentHour() const { return _currentHour; }
  // The earliest hour holding the largest value above 0, or -1.
  int peakHour() const { return _peak; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void layoutColumns();

  std::array<double, 24> _values{};
  bool _highlightNow = false;
  double _max = 0;
  double _sum = 0;
  int _peak = -1;
  int _currentHour = 0;
  std::array<HourHeatColumn*, 24> _columns{};
  std::array<double, 24> _labelAdvance{};  // each label's advance; -1 unmeasured
};
