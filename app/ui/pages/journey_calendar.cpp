#include "ui/pages/journey_calendar.h"

#include <QEasingCurve>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QToolTip>
#include <QVariantAnimation>
#include <algorithm>

#include "core/format.h"
#include "data/store.h"
#include "theme/theme.h"

using std::chrono::days;
using std::chrono::sys_days;

namespace {
constexpr int kFadeMs = 320;
constexpr int kStaggerMs = 6;
}  // namespace

int heatLevel(double cm, double max) {
  if (!(cm > 0) || !(max > 0)) return 0;
  const double r = cm / max;
  if (r < 0.25) return 1;
  if (r < 0.5) return 2;
  if (r < 0.75) return 3;
  return 4;
}

QColor heatColorOfLevel(int level) {
  const AppColors& c = appColors();
  if (level <= 0) return QColor::fromRgba(c.track);
  QColor a = QColor::fromRgba(c.accent);
  static constexpr double kAlpha[] = {0, 0.25, 0.45, 0.7, 1.0};
  a.setAlphaF(kAlpha[std::min(level, 4)]);
  return a;
}

QColor _heatColor(double cm, double max) { return heatColorOfLevel(heatLevel(cm, max)); }

QString _shortDate(const QString& key) {
  const QStringList parts = key.split(QLatin1Char('-'));
  if (parts.size() != 3) return key;
  auto num = [](const QString& s) {
    bool ok = false;
    const int n = s.toInt(&ok);
    return ok ? QString::number(n) : s;
  };
  return num(parts[1]) + QStringLiteral("月") + num(parts[2]) + QStringLiteral("日");
}

CalendarData calendarData(const OdrixStore& store) {
  CalendarData out;
  // Kept with the store's statistics: no walk over every date of all the years.
  out.max = store.maxDayCm();
  out.count = store.activeDayCount();
  if (const auto best = store.bestDay()) {
    out.bestKey = best->date;
    out.bestCm = best->cm;
  }
  // Whole key-days: today is the UTC+8 date of now, and each step is one calendar day.
  out.today = keyDayOf(store.now());
  const sys_days back = out.today - days{363};
  const unsigned iso = std::chrono::weekday{back}.iso_encoding();  // Monday 1 … Sunday 7
  out.start = back - days{iso - 1};
  const int span = int((out.today - out.start).count());
  const int columns = (span + 6) / 7 + 1;
  out.columns.resize(size_t(columns));
  for (int w = 0; w < columns; ++w) {
    CalendarColumn& col = out.columns[size_t(w)];
    const sys_days monday = out.start + days{7 * w};
    const auto month = std::chrono::year_month_day{monday}.month();
    if (w == 0 || std::chrono::year_month_day{monday - days{7}}.month() != month) {
      col.monthLabel = QString::number(unsigned(month)) + QStringLiteral("月");
    }
    for (int d = 0; d < 7; ++d) {
      const sys_days day = monday + days{d};
      if (day > out.today) continue;
      CalendarCell& cell = col.cells[d];
      cell.key = dateKeyOfDay(day);
      if (const auto* owners = store.dayBuckets().find(cell.key)) {
        cell.cm = OdrixStore::dateCm(*owners);
      }
      cell.level = heatLevel(cell.cm, out.max);
      if (out.bestKey && *out.bestKey == cell.key) {
        cell.ring = CellRing::best;
      } else if (day == out.today) {
        cell.ring = CellRing::today;
      }
      cell.toolTip = QString::fromStdString(cell.key) + QLatin1Char('\n') +
                     (cell.cm > 0 ? QString::fromStdString(formatDistance(cell.cm))
                                  : QStringLiteral("无记录"));
      if (cell.ring == CellRing::best) cell.toolTip += QStringLiteral("\n🏆 历史最佳");
    }
  }
  return out;
}

JourneyCalendarGrid::JourneyCalendarGrid(QWidget* parent)
    : QWidget(parent), _fade(new QVariantAnimation(this)) {
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
  setAttribute(Qt::WA_Hover);
}

void JourneyCalendarGrid::setData(CalendarData data) {
  const bool resized = data.columns.size() != _data.columns.size();
  // The same weeks again (a refresh for new movement): only the squares whose tint or
  // ring changed are painted again.
  QRegion changed;
  const bool sameWeeks = !resized && data.start == _data.start;
  if (sameWeeks) {
    for (int w = 0; w < int(data.columns.size()); ++w) {
      for (int d = 0; d < 7; ++d) {
        const CalendarCell &a = data.columns[size_t(w)].cells[d],
                           &b = _data.columns[size_t(w)].cells[d];
        if (a.key != b.key || a.level != b.level || a.ring != b.ring) changed |= cellRect(w, d);
      }
    }
  }
  _data = std::move(data);
  _fade->setDuration(kFadeMs + kStaggerMs * std::max(0, int(_data.columns.size()) - 1));
  if (resized) updateGeometry();
  if (!sameWeeks) {
    update();
  } else if (!changed.isEmpty()) {
    update(changed);
  }
}

void JourneyCalendarGrid::showEvent(QShowEvent*) {
  if (_faded) return;
  _faded = true;
  _fade->start();
}

double JourneyCalendarGrid::columnOpacity(int column) const {
  if (_fade->state() != QAbstractAnimation::Running)
    return _faded && _fade->currentTime() == 0 ? 0.0 : 1.0;
  const double t =
      std::clamp(double(_fade->currentTime() - column * kStaggerMs) / kFadeMs, 0.0, 1.0);
  return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}

QSize JourneyCalendarGrid::sizeHint() const {
  const int n = int(_data.columns.size());
  return {kLabelWidth + kGap + n * (kCell + kGap), kMonthRow + 7 * (kCell + kGap)};
}

QRect JourneyCalendarGrid::cellRect(int column, int row) const {
  return {kLabelWidth + kGap + column * (kCell + kGap), kMonthRow + row * (kCell + kGap), kCell,
          kCell};
}

std::optional<std::pair<int, int>> JourneyCalendarGrid::cellAt(QPoint p) const {
  const int x = p.x() - kLabelWidth - kGap, y = p.y() - kMonthRow;
  if (x < 0 || y < 0) return std::nullopt;
  const int c = x / (kCell + kGap), r = y / (kCell + kGap);
  if (c >= int(_data.columns.size()) || r >= 7) return std::nullopt;
  if (!cellRect(c, r).contains(p)) return std::nullopt;
  return std::pair{c, r};
}

bool JourneyCalendarGrid::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    const auto at = cellAt(he->pos());
    if (at && !_data.columns[size_t(at->first)].cells[at->second].key.empty()) {
      QToolTip::showText(he->globalPos(),
                         _data.columns[size_t(at->first)].cells[at->second].toolTip, this,
                         cellRect(at->first, at->second));
    } else {
      QToolTip::hideText();
      e->ignore();
    }
    return true;
  }
  return QWidget::event(e);
}

void JourneyCalendarGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  QFont small = appFont(10);
  p.setFont(small);
  p.setPen(QColor::fromRgba(c.textMuted));
  static const char* kRows[7] = {"一", "", "三", "", "五", "", ""};
  for (int r = 0; r < 7; ++r) {
    if (!*kRows[r]) continue;
    p.drawText(QRect(0, kMonthRow + r * (kCell + kGap) - 1, kLabelWidth, kCell + 2),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kRows[r]));
  }
  const QColor accent = QColor::fromRgba(c.accent);
  QColor levels[5];
  for (int i = 0; i < 5; ++i) levels[i] = heatColorOfLevel(i);
  for (int w = 0; w < int(_data.columns.size()); ++w) {
    const CalendarColumn& col = _data.columns[size_t(w)];
    const double opacity = columnOpacity(w);
    if (opacity <= 0) continue;
    p.setOpacity(opacity);
    if (!col.monthLabel.isEmpty()) {
      p.setPen(QColor::fromRgba(c.textMuted));
      p.drawText(QRect(cellRect(w, 0).left(), 0, 40, kMonthRow - 2),
                 Qt::AlignLeft | Qt::AlignVCenter, col.monthLabel);
    }
    for (int d = 0; d < 7; ++d) {
      const CalendarCell& cell = col.cells[d];
      if (cell.key.empty()) continue;
      const QRectF r = cellRect(w, d);
      p.setPen(Qt::NoPen);
      p.setBrush(levels[cell.level]);
      p.drawRoundedRect(r, 2.5, 2.5);
      if (cell.ring != CellRing::none) {
        const bool best = cell.ring == CellRing::best;
        const double width = best ? 1.6 : 1.2;
        p.setPen(QPen(best ? QColor::fromRgba(kAmber) : accent, width));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(width / 2, width / 2, -width / 2, -width / 2), 2.5, 2.5);
      }
    }
  }
}
