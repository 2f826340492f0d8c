#include "ui/widgets/daily_bar_chart.h"

#include <QDate>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <unordered_map>

#include "format.h"
#include "theme.h"
#include "ui/widgets/grow_bar.h"
#include "ui/widgets/widget_clock.h"

namespace {
constexpr QRgb kAmber = 0xFFFFC107;
constexpr QRgb kDarkAmber = 0xFFFFA000;
constexpr double kValueRow = 14, kGapAbove = 4, kGapBelow = 8, kAxisRow = 16;

// Draws text in one line centred in rect, shrunk (never enlarged) to fit its width.
void drawShrunk(QPainter& p, const QRectF& rect, QFont font, const QString& text) {
  const double w = QFontMetricsF(font).horizontalAdvance(text);
  if (w > rect.width() && w > 0) {
    font.setPixelSize(qMax(1, int(font.pixelSize() * rect.width() / w)));
  }
  p.setFont(font);
  p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

int weekdayOf(const std::string& key) {
  const QDate d = QDate::fromString(QString::fromStdString(key), Qt::ISODate);
  return d.isValid() ? d.dayOfWeek() : 1;
}
}  // namespace

// One day's column: the value label, the growing bar, the axis label; its tooltip.
class DailyBarColumn : public QWidget {
 public:
  DailyBarColumn(const std::string& key, int delayMs, QWidget* parent)
      : QWidget(parent), key_(key) {
    bar_ = new GrowBar(0, delayMs, {}, this);
    bar_->setDecoration(decoration());
  }

  void set(DailyBarChart::ColumnView view, double barWidth, double barArea) {
    const bool toneChanged = view.tone != view_.tone;
    view_ = std::move(view);
    barWidth_ = barWidth;
    barArea_ = barArea;
    setToolTip(view_.toolTip);
    if (toneChanged) bar_->setDecoration(decoration());
    // A fresh bar grows from 0 after its delay; one that stays glides from where it is.
    bar_->setTargetHeight(view_.barHeight);
    placeBar();
    update();
  }

  const DailyBarChart::ColumnView& view() const { return view_; }
  GrowBar* bar() const { return bar_; }

 protected:
  void resizeEvent(QResizeEvent*) override { placeBar(); }

 private:
  BarDecoration decoration() const {
    const DailyBarChart::Tone tone = view_.tone;
    return BarDecoration{[tone](const AppColors& c) {
                           if (tone == DailyBarChart::Tone::highlighted) return QColor::fromRgba(kAmber);
                           QColor a = QColor::fromRgba(c.accent);
                           if (tone != DailyBarChart::Tone::today) a.setAlphaF(0.42);
                           return a;
                         },
                         5, 2};
  }

  void placeBar() {
    const double bw = qMin(barWidth_, double(width()));
    bar_->setGeometry(QRectF((width() - bw) / 2, kValueRow + kGapAbove, bw, barArea_).toRect());
  }

  std::string key_;
  DailyBarChart::ColumnView view_;
  GrowBar* bar_;
  double barWidth_ = 10;
  double barArea_ = 0;
};

DailyBarChart::DailyBarChart(std::vector<DayRecord> days, double height, double barWidth,
                             std::optional<std::string> highlightKey, QWidget* parent)
    : QWidget(parent), height_(height), barWidth_(barWidth) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] {
    update();
    for (auto* col : columns_) col->bar()->update();
  });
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
  height_ = height;
  barWidth_ = barWidth;
  setFixedHeight(int(std::ceil(height_)));
  const std::string today = dateKey(WidgetClock::now());
  double maxCm = 0;
  for (const auto& d : days) maxCm = std::max(maxCm, d.cm);
  const double area = barAreaHeight();
  const int n = int(days.size());

  std::unordered_map<std::string, DailyBarColumn*> old;
  for (auto* col : columns_) old.emplace(col->view().key.toStdString(), col);
  std::vector<DailyBarColumn*> next;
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

    DailyBarColumn* col = nullptr;
    if (auto it = old.find(d.date); it != old.end()) {
      col = it->second;
      old.erase(it);
    } else {
      col = new DailyBarColumn(d.date, 40 * i, this);
    }
    col->set(std::move(v), barWidth_, area);
    next.push_back(col);
  }
  for (auto& [key, col] : old) delete col;
  columns_ = std::move(next);
  layoutColumns();
  update();
  for (auto* col : columns_) col->show();
}

QWidget* DailyBarChart::columnWidget(int i) const { return columns_.at(size_t(i)); }

GrowBar* DailyBarChart::columnBar(int i) const { return columns_.at(size_t(i))->bar(); }

DailyBarChart::ColumnView DailyBarChart::column(int i) const { return columns_.at(size_t(i))->view(); }

QSize DailyBarChart::sizeHint() const {
  return QSize(int(columns_.size() * (barWidth_ + 8)), int(std::ceil(height_)));
}

QSize DailyBarChart::minimumSizeHint() const {
  return QSize(int(columns_.size() * 4), int(std::ceil(height_)));
}

void DailyBarChart::resizeEvent(QResizeEvent*) { layoutColumns(); }

void DailyBarChart::paintEvent(QPaintEvent*) {
  // The labels are painted here rather than by the columns, so that a sparse axis label
  // may use the room of the unlabelled columns beside it.
  const int n = int(columns_.size());
  if (n == 0) return;
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double area = barAreaHeight();
  const double axisTop = kValueRow + kGapAbove + area + kGapBelow;
  const double axisRoom = n >= 15 ? 3 : 1;
  for (DailyBarColumn* col : columns_) {
    const ColumnView& v = col->view();
    const QRectF r = col->geometry();
    if (!v.valueText.isEmpty()) {
      p.setPen(v.tone == Tone::highlighted ? QColor::fromRgba(kDarkAmber)
               : v.tone == Tone::today     ? QColor::fromRgba(c.accent)
                                           : QColor::fromRgba(c.textMuted));
      drawShrunk(p, QRectF(r.left(), 0, r.width(), kValueRow), appFont(10, QFont::DemiBold),
                 v.valueText);
    }
    if (v.axisText.isEmpty()) {
      QColor dot = QColor::fromRgba(c.textMuted);
      dot.setAlphaF(0.35);
      p.setPen(Qt::NoPen);
      p.setBrush(dot);
      p.drawEllipse(QPointF(r.center().x(), axisTop + kAxisRow / 2), 1, 1);
    } else {
      const double w = r.width() * axisRoom;
      p.setPen(QColor::fromRgba(v.axisBold ? c.accent : c.textMuted));
      // Kept inside the chart: the first and last labels do not spill over its edges.
      const double left = std::clamp(r.center().x() - w / 2, 0.0, std::max(0.0, width() - w));
      drawShrunk(p, QRectF(left, axisTop, std::min(w, double(width())), kAxisRow),
                 appFont(10.5, v.axisBold ? QFont::Bold : QFont::Normal), v.axisText);
    }
  }
}

void DailyBarChart::layoutColumns() {
  const int n = int(columns_.size());
  if (n == 0) return;
  const double w = double(width()) / n;
  for (int i = 0; i < n; ++i) {
    const int x0 = int(std::round(i * w));
    const int x1 = int(std::round((i + 1) * w));
    columns_[size_t(i)]->setGeometry(x0, 0, x1 - x0, height());
  }
}
