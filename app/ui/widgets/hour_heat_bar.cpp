/*
 * Draws a day as 24 columns above a painted row of ticks, labels and a legend. The bars are child
 * widgets with their own painting, while everything below them is drawn in paintEvent. setData is
 * the single entry for new values: it derives the maximum, sum, peak and current hour first, then
 * pushes height, colour, outline and tooltip into each bar from those fields. Resizing only moves
 * the columns, and a theme change only repaints, since colours are looked up at drawing time.
 */
#include "ui/widgets/hour_heat_bar.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include "core/date_time.h"
#include "core/format.h"
#include "theme/theme.h"
#include "ui/widgets/grow_bar.h"
#include "ui/widgets/widget_clock.h"

namespace {
// The rows stack from the top and add up to 52 + 5 + 4 + 3 + 14 + 8 + 16 = 102, the height
// sizeHint reports. layoutColumns and paintEvent use the same constants, so a row changed here
// moves everything under it.
constexpr double kBarsRow = 52, kGap1 = 5, kTickRow = 4, kGap2 = 3, kLabelRow = 14, kGap3 = 8,
                 kLegendRow = 16;
constexpr double kSide = 1.5;
}  // namespace

// One hour over the bars row: the tooltip region holding its growing bar.
class HourHeatColumn : public QWidget {
 public:
  HourHeatColumn(int hour, QWidget* parent) : QWidget(parent) {
    // The second argument rises by 14 per hour, from 0 for hour 0 to 322 for hour 23.
    _bar = new GrowBar(0, hour * 14, {}, this);
  }
  GrowBar* bar() const { return _bar; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The inset on both sides leaves 3 px between neighbouring bars; qMax stops the width going
    // negative in a column narrower than that.
    _bar->setGeometry(QRectF(kSide, 0, qMax(0.0, width() - 2 * kSide), height()).toRect());
  }

 private:
  GrowBar* _bar;
};

HourHeatBar::HourHeatBar(const std::array<double, 24>& byHour, bool highlightNow, QWidget* parent)
    : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The columns must exist before setData below, which dereferences all 24 of them.
  for (int h = 0; h < 24; ++h) _columns[size_t(h)] = new HourHeatColumn(h, this);
  setFixedHeight(int(std::ceil(sizeHint().height())));
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] {
    update();
    for (auto* c : _columns) c->bar()->update();
  });
  setData(byHour, highlightNow);
}

void HourHeatBar::setData(const std::array<double, 24>& byHour, bool highlightNow) {
  _values = byHour;
  _highlightNow = highlightNow;
  _max = 0;
  _sum = 0;
  for (double v : _values) {
    _max = std::max(_max, v);
    _sum += v;
  }
  // Stays -1 when no value is above 0, which legendText and paintEvent read as a day without data.
  _peak = -1;
  if (_max > 0) {
    for (int h = 0; h < 24; ++h) {
      // Exact comparison works because _max is a copy of one of these values. On a tie the
      // earliest hour wins.
      if (_values[size_t(h)] == _max) {
        _peak = h;
        break;
      }
    }
  }
  // The hour is sampled only here, so the bold label and the outline move on at the next setData,
  // not by themselves.
  _currentHour = localCalendar(WidgetClock::now()).tm_hour;
  _labelAdvance.fill(-1);  // the current hour's label may turn bold
  for (int h = 0; h < 24; ++h) {
    GrowBar* bar = _columns[size_t(h)]->bar();
    const double opacity = barOpacityOf(h);
    // The opacity is captured by value because the function outlives this loop pass; the colours
    // arrive as an argument, so a new theme needs no new decoration.
    BarDecoration deco{[opacity](const AppColors& c) {
                         if (opacity <= 0) return QColor::fromRgba(c.track);
                         QColor a = QColor::fromRgba(c.accent);
                         a.setAlphaF(opacity);
                         return a;
                       },
                       3, 3};
    if (outlined(h)) {
      deco.outline = [](const AppColors& c) { return QColor::fromRgba(c.accent); };
      deco.outlineWidth = 1.2;
    }
    bar->setDecoration(std::move(deco));
    bar->setTargetHeight(barHeightOf(h));
    _columns[size_t(h)]->setToolTip(toolTipOf(h));
  }
  update();
}

double HourHeatBar::barHeightOf(int hour) const {
  const double v = _values[size_t(hour)];
  if (v <= 0) return 3;
  const double fraction = _max > 0 ? v / _max : 0;
  // With a maximum of 40, a value of 20 gives 26 px, while 1 would give 1.3 px and is raised to 3,
  // the same height as an empty hour. Colour then tells the two apart.
  return std::max(kBarsRow * fraction, 3.0);
}

double HourHeatBar::barOpacityOf(int hour) const {
  const double v = _values[size_t(hour)];
  if (v <= 0) return 0;
  const double fraction = _max > 0 ? v / _max : 0;
  // Starts at 0.3 so that a small value stays distinct from the track colour; half the maximum
  // gives 0.65 and the maximum itself 1.
  return 0.3 + 0.7 * fraction;
}

bool HourHeatBar::outlined(int hour) const { return _highlightNow && hour == _currentHour; }

QString HourHeatBar::toolTipOf(int hour) const {
  return QStringLiteral("%1:00 \u2013 %1:59\n").arg(hour) +
         QString::fromStdString(formatDistance(_values[size_t(hour)]));
}

QString HourHeatBar::labelOf(int hour) const {
  return hour % 3 == 0 ? QString::number(hour) : QString();
}

bool HourHeatBar::labelEmphasised(int hour) const { return hour == _currentHour; }

QString HourHeatBar::legendText() const {
  if (_sum > 0 && _peak >= 0) {
    return QStringLiteral("最活跃 %1 点 · ").arg(_peak) +
           QString::fromStdString(formatDistance(_max));
  }
  return QStringLiteral("今天还没有数据");
}

GrowBar* HourHeatBar::bar(int hour) const { return _columns[size_t(hour)]->bar(); }

QSize HourHeatBar::sizeHint() const {
  const double h = kBarsRow + kGap1 + kTickRow + kGap2 + kLabelRow + kGap3 + kLegendRow;
  return QSize(24 * 12, int(std::ceil(h)));
}

QSize HourHeatBar::minimumSizeHint() const { return QSize(24 * 6, sizeHint().height()); }

void HourHeatBar::resizeEvent(QResizeEvent*) { layoutColumns(); }

void HourHeatBar::layoutColumns() {
  const double w = width() / 24.0;
  for (int h = 0; h < 24; ++h) {
    // Both edges are rounded from the same formula, so one column ends exactly where the next
    // begins. At a width of 300 each share is 12.5: column 0 spans 0 to 13 and column 1 spans 13
    // to 25, with no gap or overlap.
    const int x0 = int(std::round(h * w));
    const int x1 = int(std::round((h + 1) * w));
    _columns[size_t(h)]->setGeometry(x0, 0, x1 - x0, int(kBarsRow));
  }
}

void HourHeatBar::paintEvent(QPaintEvent* e) {
  const double tickTop = kBarsRow + kGap1;
  // The bars paint themselves: a frame of their growth that exposes only the bars' row
  // leaves nothing here to draw.
  if (e->rect().bottom() + 1 <= tickTop) return;
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double w = width() / 24.0;
  const double labelTop = tickTop + kTickRow + kGap2;
  for (int h = 0; h < 24; ++h) {
    const double cx = h * w + w / 2;
    QColor tick = QColor::fromRgba(c.textMuted);
    const bool major = h % 3 == 0;
    tick.setAlphaF(major ? 0.55 : 0.18);
    const double th = major ? 4 : 2;
    p.fillRect(QRectF(cx - 0.5, tickTop, 1, th), tick);
    const QString label = labelOf(h);
    if (label.isEmpty()) continue;
    const bool now = labelEmphasised(h);
    QFont f = appFont(10, now ? QFont::Bold : QFont::Normal);
    // A reference into the cache, so the measurement survives to later paints. It holds the width
    // at the unshrunk font size, which the scaling below relies on.
    double& tw = _labelAdvance[size_t(h)];  // measured once per data
    if (tw < 0) tw = QFontMetricsF(f).horizontalAdvance(label);
    const double room = w * 3;  // a label may use the width of its unlabelled neighbours
    // At a width of 288 the room is 36 px; a label measuring 48 would be drawn at three quarters
    // of its pixel size, and never below 1.
    if (tw > room) f.setPixelSize(qMax(1, int(f.pixelSize() * room / tw)));
    p.setFont(f);
    p.setPen(QColor::fromRgba(now ? c.accent : c.textMuted));
    p.drawText(QRectF(cx - room / 2, labelTop, room, kLabelRow), Qt::AlignCenter, label);
  }
  const double legendTop = labelTop + kLabelRow + kGap3;
  const QRectF legend(0, legendTop, width(), kLegendRow);
  p.setFont(appFont(10.5));
  p.setPen(QColor::fromRgba(c.textMuted));
  p.drawText(legend, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("单位：小时"));
  const bool active = _sum > 0 && _peak >= 0;
  p.setFont(appFont(10.5, active ? QFont::DemiBold : QFont::Normal));
  p.setPen(QColor::fromRgba(active ? c.accent : c.textMuted));
  p.drawText(legend, Qt::AlignRight | Qt::AlignVCenter, legendText());
}
