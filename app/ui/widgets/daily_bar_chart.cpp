#include "ui/widgets/daily_bar_chart.h"

#include <QDate>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <unordered_map>

#include "core/format.h"
#include "theme/theme.h"
#include "ui/widgets/grow_bar.h"
#include "ui/widgets/widget_clock.h"

namespace {
constexpr double kValueRow = 14, kGapAbove = 4, kGapBelow = 8, kAxisRow = 16;

// Draws text of advance w in one line centred in rect, shrunk (never enlarged) to fit its
// width.
void drawShrunk(QPainter& p, const QRectF& rect, const QFont& font, double w, const QString& text) {
  if (w > rect.width() && w > 0) {
    QFont small = font;
    small.setPixelSize(qMax(1, int(font.pixelSize() * rect.width() / w)));
    p.setFont(small);
  } else {
    p.setFont(font);
  }
  p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

int weekdayOf(const std::string& key) {
  const QDate d = QDate::fromString(QString::fromStdString(key), Qt::ISODate);
  return d.isValid() ? d.dayOfWeek() : 1;
}

QColor barColor(DailyBarChart::Tone tone, const AppColors& c) {
  if (tone == DailyBarChart::Tone::highlighted) return QColor::fromRgba(kAmber);
  QColor a = QColor::fromRgba(c.accent);
  if (tone != DailyBarChart::Tone::today) a.setAlphaF(0.42);
  return a;
}

}  // namespace

DailyBarChart::DailyBarChart(std::vector<DayRecord> days, double height, double barWidth,
                             std::optional<std::string> highlightKey, QWidget* parent)
    : QWidget(parent), _height(height), _barWidth(barWidth) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
  setData(std::move(days), height, barWidth, std::move(highlightKey));
}

DailyBarChart::~DailyBarChart() = default;

QString DailyBarChart::_label(const DayRecord& day, int weekday, int index, int count) {
  static const char16_t* kWeekdays[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
  if (count <= 7) return QString::fromUtf16(kWeekdays[std::clamp(weekday, 1, 7) - 1]);
  const QDate d = QDate::fromString(QString::fromStdString(day.date), Qt::ISODate);
  const QString md = d.isValid() ? QStringLiteral("%1/%2").arg(d.month()).arg(d.day())
                                 : QString::fromStdString(day.date);
  if (count <= 14) return md;
  if (index == 0 || index == count - 1 || (count - 1 - index) % 5 == 0) return md;
  return {};
}

void DailyBarChart::setData(std::vector<DayRecord> days, double height, double barWidth,
                            std::optional<std::string> highlightKey) {
  _height = height;
  _barWidth = barWidth;
  setFixedHeight(int(std::ceil(_height)));
  const std::string today = dateKey(WidgetClock::now());
  double maxCm = 0;
  for (const auto& d : days) maxCm = std::max(maxCm, d.cm);
  const double area = barAreaHeight();
  const int n = int(days.size());

  // Bars are kept by date key: a day that stays keeps its animation.
  std::unordered_map<std::string, GrowBar*> old;
  for (auto& col : _columns) old.emplace(col.view.key.toStdString(), col.bar);
  std::vector<Column> next;
  next.reserve(days.size());
  for (int i = 0; i < n; ++i) {
    const DayRecord& d = days[size_t(i)];
    ColumnView v;
    v.key = QString::fromStdString(d.date);
    const double fraction = maxCm > 0 ? d.cm / maxCm : 0;
    const bool isToday = d.date == today;
    const bool highlighted = highlightKey && *highlightKey == d.date;
    v.tone = highlighted ? Tone::highlighted : isToday ? Tone::today : Tone::normal;
    v.barHeight = d.cm > 0 ? std::max(area * fraction, 4.0) : 2.0;
    if (d.cm > 0 && (isToday || highlighted || fraction > 0.55))
      v.valueText = QString::fromStdString(formatCompact(d.cm));
    v.axisText = _label(d, weekdayOf(d.date), i, n);
    v.axisBold = isToday;
    v.toolTip = v.key + u'\n' + QString::fromStdString(formatDistance(d.cm));
    if (highlighted) v.toolTip += QStringLiteral("\n🏆 历史最佳");

    GrowBar* bar = nullptr;
    if (auto it = old.find(d.date); it != old.end()) {
      bar = it->second;
      old.erase(it);
    } else {
      // The chart paints the bars itself (one paint for all of them); the hidden GrowBar
      // keeps each bar's growth.
      bar = new GrowBar(0, 40 * i, {}, this);
      bar->hide();
      connect(bar->animation(), &QVariantAnimation::valueChanged, this,
              qOverload<>(&QWidget::update));
    }
    const Tone tone = v.tone;
    bar->setDecoration({[tone](const AppColors& c) { return barColor(tone, c); }, 5, 2});
    // A fresh bar grows from 0 after its delay; one that stays glides from where it is.
    bar->setTargetHeight(v.barHeight);
    next.push_back({std::move(v), bar});
  }
  for (auto& [key, bar] : old) delete bar;
  _columns = std::move(next);
  update();
}

QRectF DailyBarChart::columnRect(int i) const {
  const double w = double(width()) / std::max<size_t>(1, _columns.size());
  return QRectF(i * w, 0, w, height());
}

int DailyBarChart::columnAt(double x) const {
  if (_columns.empty() || width() <= 0) return -1;
  const int i = int(x / (double(width()) / _columns.size()));
  return i >= 0 && i < int(_columns.size()) ? i : -1;
}

QSize DailyBarChart::sizeHint() const {
  return QSize(int(_columns.size() * (_barWidth + 8)), int(std::ceil(_height)));
}

QSize DailyBarChart::minimumSizeHint() const {
  return QSize(int(_columns.size() * 4), int(std::ceil(_height)));
}

bool DailyBarChart::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int i = columnAt(help->pos().x());
    if (i < 0) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), _columns[size_t(i)].view.toolTip, this,
                         columnRect(i).toAlignedRect());
    }
    return true;
  }
  return QWidget::event(e);
}

void DailyBarChart::paintEvent(QPaintEvent*) {
  const int n = int(_columns.size());
  if (n == 0) return;
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double area = barAreaHeight();
  const double areaTop = kValueRow + kGapAbove;
  const double axisTop = areaTop + area + kGapBelow;
  // A sparse axis label may use the room of the unlabelled columns beside it.
  const double axisRoom = n >= 15 ? 3 : 1;
  // Made once and never destroyed (fonts must not outlive the application at exit).
  static const QFont& valueFont = *new QFont(appFont(10, QFont::DemiBold));
  static const QFont& axisFont = *new QFont(appFont(10.5, QFont::Normal));
  static const QFont& axisBoldFont = *new QFont(appFont(10.5, QFont::Bold));
  static const QFontMetricsF& valueFm = *new QFontMetricsF(valueFont);
  static const QFontMetricsF& axisFm = *new QFontMetricsF(axisFont);
  static const QFontMetricsF& axisBoldFm = *new QFontMetricsF(axisBoldFont);
  QColor dot = QColor::fromRgba(c.textMuted);
  dot.setAlphaF(0.35);

  p.setPen(Qt::NoPen);
  for (int i = 0; i < n; ++i) {
    const Column& col = _columns[size_t(i)];
    const QRectF r = columnRect(i);
    const double h = std::min(area, col.bar->currentHeight());
    if (h > 0) {
      const double bw = std::min(_barWidth, r.width());
      const QRectF bar(r.center().x() - bw / 2, areaTop + area - h, bw, h);
      GrowBar::paintBox(p, bar, 5, 2, barColor(col.view.tone, c));
    }
    if (col.view.axisText.isEmpty()) {
      p.setBrush(dot);
      p.drawEllipse(QPointF(r.center().x(), axisTop + kAxisRow / 2), 1, 1);
      p.setBrush(Qt::NoBrush);
    }
  }
  for (int i = 0; i < n; ++i) {
    const Column& col = _columns[size_t(i)];
    const ColumnView& v = col.view;
    const QRectF r = columnRect(i);
    // Measured once per text: the chart is painted again at every frame of the bars' growth.
    if (col.valueAdvance < 0)
      col.valueAdvance = v.valueText.isEmpty() ? 0 : valueFm.horizontalAdvance(v.valueText);
    if (col.axisAdvance < 0) {
      col.axisAdvance = v.axisText.isEmpty()
                            ? 0
                            : (v.axisBold ? axisBoldFm : axisFm).horizontalAdvance(v.axisText);
    }
    if (!v.valueText.isEmpty()) {
      p.setPen(v.tone == Tone::highlighted ? QColor::fromRgba(kDarkAmber)
               : v.tone == Tone::today     ? QColor::fromRgba(c.accent)
                                           : QColor::fromRgba(c.textMuted));
      // Between two columns without a value label (or one and the chart's edge) it may use
      // their room too, kept inside the chart as the axis labels are: in a narrow month
      // column the peak's or today's label would otherwise shrink out of reading. It takes
      // no more room than its text needs, so it stays over its bar where that fits.
      const bool leftFree = i == 0 || _columns[size_t(i - 1)].view.valueText.isEmpty();
      const bool rightFree = i + 1 == n || _columns[size_t(i + 1)].view.valueText.isEmpty();
      const double room = r.width() * (leftFree && rightFree ? 3 : 1);
      const double w = std::max(r.width(), std::min(room, col.valueAdvance));
      const double left = std::clamp(r.center().x() - w / 2, 0.0, std::max(0.0, width() - w));
      drawShrunk(p, QRectF(left, 0, std::min(w, double(width())), kValueRow), valueFont,
                 col.valueAdvance, v.valueText);
    }
    if (!v.axisText.isEmpty()) {
      const double w = r.width() * axisRoom;
      // Kept inside the chart: the first and last labels do not spill over its edges.
      const double left = std::clamp(r.center().x() - w / 2, 0.0, std::max(0.0, width() - w));
      p.setPen(QColor::fromRgba(v.axisBold ? c.accent : c.textMuted));
      drawShrunk(p, QRectF(left, axisTop, std::min(w, double(width())), kAxisRow),
                 v.axisBold ? axisBoldFont : axisFont, col.axisAdvance, v.axisText);
    }
  }
}
