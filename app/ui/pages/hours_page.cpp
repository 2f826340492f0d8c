/*
 * Shows at which hours the computer is used and how weekdays compare with weekends. Choosing a
 * range stores it in _range and calls refresh(), which loads the days, lets compute() derive the
 * figures in one go and then only copies them into the widgets. compute() works from the day list
 * alone, so the hours, peaks, averages and verdict belong to the same data. Without any distance
 * in the range the empty card replaces the three others.
 */
#include "ui/pages/hours_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "theme/theme.h"
#include "ui/widgets/hour_heat_bar.h"
#include "ui/widgets/icon_view.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Monday 1 … Sunday 7 of the calendar date a key names; 0 when it names none.
int weekdayOfKey(const std::string& key) {
  // Works on the date named by the key, so the local time zone has no influence on the weekday.
  const auto day = dayOfDateKey(key);
  if (!day) return 0;
  const unsigned iso = std::chrono::weekday(*day).iso_encoding();
  return int(iso);
}

// A peak chip: accent text on a lightly tinted accent pill.
class PeakChip : public RoleLabel {
 public:
  explicit PeakChip(QWidget* parent)
      : RoleLabel({}, {appFont(12, QFont::DemiBold), &AppColors::accent}, parent) {
    // Leaves room around the text for the rounded pill painted behind it.
    setContentsMargins(10, 4, 10, 4);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = roleColor(appColors().accent);
    fill.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // The painter must be finished before the base class paints the text, as two painters can't be
    // active on one widget. The order also keeps the text above the fill.
    p.end();
    RoleLabel::paintEvent(e);
  }
};

}  // namespace

CompareCard::CompareCard(const QString& title, const QString& subtitle, double averageCm,
                         QWidget* parent)
    : AppCard(QMargins(16, 16, 16, 16), false, parent) {
  auto* col = contentLayout();
  col->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->addWidget(new RoleLabel(title, {appFont(14, QFont::DemiBold)}, this));
  top->addStretch(1);
  _subtitle = new RoleLabel({}, {appFont(12), &AppColors::textMuted}, this);
  top->addWidget(_subtitle);
  col->addLayout(top);
  _average = new RoleLabel({}, {appFont(24, QFont::Bold)}, this);
  col->addWidget(_average);
  col->addWidget(new RoleLabel(QStringLiteral("日均"), {appFont(12), &AppColors::textMuted}, this));
  // The labels are created blank and filled here, so the first display follows the same rules as
  // later updates.
  setData(subtitle, averageCm);
}

void CompareCard::setData(const QString& subtitle, double averageCm) {
  _subtitle->setText(subtitle);
  // An average of zero means no recorded day of that kind, shown as a dash and not as a distance
  // of 0.
  _average->setText(averageCm > 0 ? qs(formatDistance(averageCm)) : QStringLiteral("—"));
}

HoursPage::HoursPage(OdrixStore* store, QWidget* parent) : QWidget(parent), _store(store) {
  auto* col = makePageColumn(this);
  _selector =
      new SegmentedSelector<HistoryRange>(historyRangeOptions(), _range, [this](HistoryRange r) {
        _range = r;
        refresh();
      });
  RoleLabel* note = nullptr;
  col->addWidget(makePageHeader(QStringLiteral("时段分析"), &note, _selector, this));
  note->setText(QStringLiteral("看你什么时候在用电脑"));

  _hoursCard = makeHeadedCard(QStringLiteral("一天 24 小时"), 12, &_hoursNote, nullptr, this);
  _heat = new HourHeatBar({}, false, _hoursCard);
  _hoursCard->contentLayout()->addWidget(_heat);
  _chipRow = new QWidget(_hoursCard);
  auto* chipLayout = new QHBoxLayout(_chipRow);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  chipLayout->setSpacing(8);
  // Three chips match the three peaks _topHours() returns at most; refresh() hides the ones it
  // doesn't need.
  for (int i = 0; i < 3; ++i) {
    auto* chip = new PeakChip(_chipRow);
    _chips.push_back(chip);
    chipLayout->addWidget(chip);
  }
  chipLayout->addStretch(1);
  _hoursCard->contentLayout()->addWidget(_chipRow);
  col->addWidget(_hoursCard);

  _compareRow = new QWidget(this);
  auto* cmp = new QHBoxLayout(_compareRow);
  cmp->setContentsMargins(0, 0, 0, 0);
  cmp->setSpacing(12);
  _work = new CompareCard(QStringLiteral("工作日"), {}, 0, _compareRow);
  _weekend = new CompareCard(QStringLiteral("周末"), {}, 0, _compareRow);
  cmp->addWidget(_work, 1);
  cmp->addWidget(_weekend, 1);
  col->addWidget(_compareRow);

  _verdictCard = new AppCard(QMargins(16, 14, 16, 14), false, this);
  auto* vrow = new QHBoxLayout;
  vrow->setSpacing(10);
  vrow->addWidget(
      new IconView(QStringLiteral("lightbulb_outline"), 20, &AppColors::accent, _verdictCard), 0,
      Qt::AlignTop);
  _verdictLabel = new RoleLabel({}, {appFont(14)}, _verdictCard);
  _verdictLabel->setWordWrap(true);
  vrow->addWidget(_verdictLabel, 1);
  _verdictCard->contentLayout()->addLayout(vrow);
  col->addWidget(_verdictCard);

  _empty =
      new EmptyStateCard(QStringLiteral("schedule_outlined"), QStringLiteral("还没有足够的数据"),
                         QStringLiteral("用几天电脑后，这里会画出你的作息规律。"), this);
  col->addWidget(_empty);
  col->addStretch(1);
  // Runs last because it fills or hides the widgets built above.
  refresh();
}

// Hours without distance are dropped, so the result can hold fewer than three. The list is built
// from hour 0 upwards and sorted stably, so of two equal hours the earlier comes first.
std::vector<PeakHour> HoursPage::_topHours(const std::array<double, 24>& hours) {
  std::vector<PeakHour> peaks;
  for (int h = 0; h < 24; ++h) {
    if (hours[size_t(h)] > 0) peaks.push_back({hours[size_t(h)], h});
  }
  std::stable_sort(peaks.begin(), peaks.end(),
                   [](const PeakHour& a, const PeakHour& b) { return a.cm > b.cm; });
  if (peaks.size() > 3) peaks.resize(3);
  return peaks;
}

QString HoursPage::_verdict(const std::vector<PeakHour>& peaks, double a, double b) {
  if (peaks.empty()) return QStringLiteral("暂无数据。");
  const QString h = QString::number(peaks.front().hour);
  // The difference is measured against the sum of both averages: 100 and 80 give 20 / 180 = 0.11
  // and count as similar, 100 and 70 give 30 / 170 = 0.18 and do not. Requiring both to be above
  // zero also rules out a division by zero.
  if (a > 0 && b > 0 && std::abs(a - b) / (a + b) < 0.15) {
    return QStringLiteral("工作日和周末的使用强度差不多，最常在 %1 点用电脑。").arg(h);
  }
  if (a > b) {
    return QStringLiteral("工作日明显用得更多（日均 %1），像是工作驱动的使用，高峰在 %2 点。")
        .arg(qs(formatDistance(a)), h);
  }
  return QStringLiteral("周末用得更多（日均 %1），更像是休闲时间在刷，高峰在 %2 点。")
      .arg(qs(formatDistance(b)), h);
}

HoursFigures HoursPage::compute(const std::vector<OdrixStore::DayRef>& days) {
  HoursFigures f;
  f.hours = OdrixStore::aggregateByHour(days);
  double workSum = 0, weekendSum = 0;
  for (const auto& d : days) {
    f.total += d->cm;
    if (!(d->cm > 0)) continue;
    // A key that names no date yields 0 and joins neither group, though its distance is already in
    // the total.
    const int wd = weekdayOfKey(d->date);
    if (wd >= 1 && wd <= 5) {
      ++f.workCount;
      workSum += d->cm;
    } else if (wd >= 6) {
      ++f.weekendCount;
      weekendSum += d->cm;
    }
  }
  // Divides by the days with distance, not by all days of that kind, so idle days don't lower the
  // average. Without such a day it stays 0.
  f.workAverage = f.workCount ? workSum / f.workCount : 0;
  f.weekendAverage = f.weekendCount ? weekendSum / f.weekendCount : 0;
  f.peaks = _topHours(f.hours);
  f.verdict = _verdict(f.peaks, f.workAverage, f.weekendAverage);
  return f;
}

QStringList HoursPage::chipTexts() const {
  QStringList out;
  for (auto* c : _chips) {
    // Skips chips that refresh() has hidden, since they may still carry the text of an earlier
    // range.
    if (!c->isHidden()) out << c->text();
  }
  return out;
}

void HoursPage::refresh() {
  _selector->setSelected(_range);
  const HoursFigures f = compute(daysForRange(*_store, _range));
  // Decided by the summed distance, not the number of days, so a range of idle days also shows the
  // empty card.
  const bool any = f.total > 0;
  _hoursCard->setVisible(any);
  _compareRow->setVisible(any);
  _verdictCard->setVisible(any);
  _empty->setVisible(!any);
  if (!any) return;
  _hoursNote->setText(historyRangePhrase(_range) + QStringLiteral("累计"));
  _heat->setData(f.hours, false);
  for (size_t i = 0; i < _chips.size(); ++i) {
    const bool shown = i < f.peaks.size();
    _chips[i]->setVisible(shown);
    if (shown) {
      _chips[i]->setText(
          QStringLiteral("%1 点 · %2").arg(f.peaks[i].hour).arg(qs(formatDistance(f.peaks[i].cm))));
    }
  }
  // The total and the hours are separate figures, so the row is also hidden when there is distance
  // but no hour stands out with any.
  _chipRow->setVisible(!f.peaks.empty());
  _work->setData(QStringLiteral("%1 天有记录").arg(f.workCount), f.workAverage);
  _weekend->setData(QStringLiteral("%1 天有记录").arg(f.weekendCount), f.weekendAverage);
  _verdictLabel->setText(f.verdict);
}
