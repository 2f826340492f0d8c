#include "ui/pages/overview_page.h"

#include <QDate>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "data/store.h"
#include "engine/odrix_ffi.h"
#include "core/format.h"
#include "theme/theme.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/confetti_burst.h"
#include "ui/widgets/daily_bar_chart.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/glide.h"
#include "ui/widgets/hour_heat_bar.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/segmented_selector.h"
#include "ui/widgets/stat_card.h"
#include "ui/widgets/widget_clock.h"
#include "ui/widgets/page_scaffold.h"

namespace {
constexpr int kBannerHeight = 46;

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString dist(double cm) { return qs(formatDistance(cm)); }

ElidedLabel* label(const QString& text, double px, int weight, QRgb AppColors::*role, QWidget* parent) {
  return new ElidedLabel(text, {appFont(px, weight), role}, parent);
}

// The goal banner's strip: a rounded tint of the success colour.
class BannerStrip : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = QColor::fromRgba(appColors().positive);
    c.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -8), 10, 10);
  }
};

class Dot : public QWidget {
 public:
  explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
  QRgb AppColors::*role = &AppColors::accent;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(appColors().*role));
    p.drawEllipse(QRectF(0, 0, 8, 8));
  }
};
}  // namespace

OverviewPage::OverviewPage(OdrixStore* store, OdrixEngine* engine, std::function<void(int)> onRangeDaysChanged,
                           int goalHitCount, QWidget* parent)
    : QWidget(parent),
      store_(store),
      engine_(engine),
      onRange_(std::move(onRangeDaysChanged)),
      goalHitCount_(goalHitCount),
      bannerTimer_(new QTimer(this)),
      bannerAnim_(new QVariantAnimation(this)) {
  bannerTimer_->setSingleShot(true);
  bannerTimer_->setInterval(3000);
  connect(bannerTimer_, &QTimer::timeout, this, [this] { setBanner(false); });

  auto* v = makePageColumn(this, {QMargins(24, 20, 24, 24), 12});
  QWidget* column = v->parentWidget();
  v->addWidget(_buildBanner(column));
  _buildHeader(v);
  v->addWidget(_buildTiles(column));

  // Goal and chart cards, side by side or stacked (see arrange).
  cardBox_ = new QWidget(column);
  cardGrid_ = new QGridLayout(cardBox_);
  cardGrid_->setContentsMargins(0, 0, 0, 0);
  cardGrid_->setSpacing(12);
  goalCard_ = _buildGoalCard(cardBox_);
  chartCard_ = _buildChartCard(cardBox_);
  v->addWidget(cardBox_);

  v->addWidget(_buildHoursCard(column));
  v->addLayout(_buildStatusLine(column));
  v->addStretch(1);

  arrange();
  refresh();
}

QWidget* OverviewPage::_buildBanner(QWidget* column) {
  banner_ = new BannerStrip(column);
  auto* bh = new QHBoxLayout(banner_);
  bh->setContentsMargins(14, 0, 14, 8);
  bh->setSpacing(8);
  bh->addWidget(new IconView(QStringLiteral("emoji_events_outlined"), 18, &AppColors::positive, banner_));
  bannerLabel_ = label({}, 13.5, QFont::DemiBold, &AppColors::positive, banner_);
  bh->addWidget(bannerLabel_, 1);
  bannerFade_ = new QGraphicsOpacityEffect(banner_);
  banner_->setGraphicsEffect(bannerFade_);
  banner_->setMaximumHeight(0);
  bannerFade_->setOpacity(0);
  bannerAnim_->setDuration(260);
  bannerAnim_->setStartValue(0.0);
  bannerAnim_->setEndValue(1.0);
  connect(bannerAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& val) {
    const double t = val.toDouble();
    banner_->setMaximumHeight(int(std::round(kBannerHeight * t)));
    bannerFade_->setOpacity(t);
  });
  return banner_;
}

void OverviewPage::_buildHeader(QVBoxLayout* v) {
  QWidget* column = v->parentWidget();
  range_ = new SegmentedSelector<int>({{7, QStringLiteral("7 天")}, {14, QStringLiteral("14 天")}, {30, QStringLiteral("30 天")}},
                                      store_->config.rangeDays,
                                      [this](int d) {
                                        if (onRange_) onRange_(d);
                                      },
                                      column);
  v->addWidget(makePageHeader(QStringLiteral("概览"), nullptr, range_, column));
  date_ = label({}, 13, QFont::Normal, &AppColors::textMuted, column);
  v->addWidget(date_);
}

QWidget* OverviewPage::_buildTiles(QWidget* column) {
  tileBox_ = new QWidget(column);
  tileGrid_ = new QGridLayout(tileBox_);
  tileGrid_->setContentsMargins(0, 0, 0, 0);
  tileGrid_->setSpacing(12);
  tiles_[0] = new StatCard(QStringLiteral("straighten"), QStringLiteral("今日距离"), {}, {}, true, tileBox_);
  tiles_[1] = new StatCard(QStringLiteral("local_fire_department_outlined"), QStringLiteral("连续记录"), {}, {}, false, tileBox_);
  tiles_[2] = new StatCard(QStringLiteral("timeline"), QStringLiteral("累计里程"), {}, {}, false, tileBox_);
  tiles_[3] = new StatCard(QStringLiteral("mouse_outlined"), QStringLiteral("今日滚轮滚动"), {}, {}, false, tileBox_);
  const std::pair<StatCard*, std::function<QString(double)>> animated[] = {
      {tiles_[0], dist}, {tiles_[2], dist}, {tiles_[3], [](double m) { return qs(formatScroll(m)); }}};
  for (const auto& [tile, fmt] : animated) {
    auto g = std::make_unique<Glide>(this, 450);
    Glide* raw = g.get();
    connect(raw->animation(), &QVariantAnimation::valueChanged, tile,
            [tile, fmt, raw] { tile->setValue(fmt(raw->current())); });
    glides_.push_back(std::move(g));
    glideFormat_.push_back(fmt);
  }
  return tileBox_;
}

QWidget* OverviewPage::_buildGoalCard(QWidget* box) {
  auto* goal = new AppCard(QMargins(16, 16, 16, 16), false, box);
  auto* gv = goal->contentLayout();
  gv->setSpacing(8);
  gv->addWidget(label(QStringLiteral("今日目标"), 15, QFont::DemiBold, &AppColors::textMain, goal));
  auto* ringBox = new QWidget(goal);
  ringBox->setFixedHeight(176);
  auto* rh = new QHBoxLayout(ringBox);
  rh->setContentsMargins(0, 0, 0, 0);
  ring_ = new ProgressRing(0, 0, {}, 176, ringBox);
  rh->addWidget(ring_, 0, Qt::AlignCenter);
  confetti_ = new ConfettiBurst(goalHitCount_, 280, ringBox);
  confetti_->setAttribute(Qt::WA_TransparentForMouseEvents);
  gv->addWidget(ringBox);
  percent_ = label({}, 13, QFont::DemiBold, &AppColors::textMuted, goal);
  percent_->setAlignment(Qt::AlignCenter);
  gv->addWidget(percent_);
  comparisonRow_ = new QWidget(goal);
  auto* crh = new QHBoxLayout(comparisonRow_);
  crh->setContentsMargins(0, 0, 0, 0);
  crh->setSpacing(4);
  crh->addStretch(1);
  comparisonIcon_ = new IconView(QStringLiteral("emoji_events_outlined"), 14, &AppColors::textMuted, comparisonRow_);
  comparisonIcon_->setFixedColor(QColor::fromRgba(kAmber));
  crh->addWidget(comparisonIcon_);
  comparison_ = label({}, 12, QFont::Normal, &AppColors::textMuted, comparisonRow_);
  crh->addWidget(comparison_);
  crh->addStretch(1);
  gv->addWidget(comparisonRow_);
  gv->addStretch(1);
  return goal;
}

QWidget* OverviewPage::_buildChartCard(QWidget* box) {
  auto* chartCard = new AppCard(QMargins(16, 16, 16, 16), false, box);
  auto* chv = chartCard->contentLayout();
  chv->setSpacing(8);
  auto* chh = new QHBoxLayout;
  chh->setSpacing(8);
  chh->addWidget(label(QStringLiteral("每日距离"), 15, QFont::DemiBold, &AppColors::textMain, chartCard));
  chartSub_ = label({}, 12, QFont::Normal, &AppColors::textMuted, chartCard);
  chh->addWidget(chartSub_, 1);
  chartTotal_ = label({}, 12.5, QFont::DemiBold, &AppColors::textMain, chartCard);
  chartTotal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  chh->addWidget(chartTotal_);
  chv->addLayout(chh);
  chart_ = new DailyBarChart({}, 196, 26, std::nullopt, chartCard);
  chv->addWidget(chart_);
  chv->addStretch(1);
  return chartCard;
}

QWidget* OverviewPage::_buildHoursCard(QWidget* column) {
  auto* hoursCard = new AppCard(QMargins(16, 16, 16, 16), false, column);
  auto* hv = hoursCard->contentLayout();
  auto* hh = new QHBoxLayout;
  hh->setSpacing(8);
  hh->addWidget(label(QStringLiteral("今日时段分布"), 15, QFont::DemiBold, &AppColors::textMain, hoursCard));
  hh->addWidget(label(QStringLiteral("看出你几点最忙"), 12, QFont::Normal, &AppColors::textMuted, hoursCard), 1);
  hv->addLayout(hh);
  hours_ = new HourHeatBar({}, true, hoursCard);
  hv->addWidget(hours_);
  return hoursCard;
}

QHBoxLayout* OverviewPage::_buildStatusLine(QWidget* column) {
  auto* status = new QHBoxLayout;
  status->setSpacing(6);
  auto* dot = new Dot(column);
  dot_ = nullptr;
  status->addWidget(dot);
  recording_ = label({}, 12, QFont::Normal, &AppColors::textMuted, column);
  status->addWidget(recording_);
  status->addSpacing(14);
  status->addWidget(new IconView(QStringLiteral("lock_outline"), 14, &AppColors::textMuted, column));
  status->addWidget(label(QStringLiteral("数据只存本机，云功能自愿启用"), 12, QFont::Normal, &AppColors::textMuted, column));
  status->addStretch(1);
  estimate_ = new QWidget(column);
  auto* eh = new QHBoxLayout(estimate_);
  eh->setContentsMargins(0, 0, 0, 0);
  eh->setSpacing(4);
  eh->addWidget(new IconView(QStringLiteral("info_outline"), 14, &AppColors::accent, estimate_));
  eh->addWidget(label(QStringLiteral("鼠标精度未实测，距离为估算值"), 12, QFont::Normal, &AppColors::accent, estimate_));
  status->addWidget(estimate_);
  recording_->setProperty("dot", QVariant::fromValue<void*>(dot));
  return status;
}

OverviewPage::~OverviewPage() { bannerTimer_->stop(); }

void OverviewPage::setGoalHitCount(int count) {
  const bool rose = count > goalHitCount_;
  goalHitCount_ = count;
  if (rose) _showBanner();
  confetti_->setTrigger(count);
}

void OverviewPage::_showBanner() {
  bannerTimer_->stop();
  setBanner(true);
  bannerTimer_->start();
}

void OverviewPage::setBanner(bool visible) {
  if (visible == bannerVisible_) return;
  bannerVisible_ = visible;
  bannerAnim_->stop();
  bannerAnim_->setEasingCurve(visible ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  bannerAnim_->setDirection(visible ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  bannerAnim_->start();
}

QString OverviewPage::bannerText() const { return bannerVisible_ ? bannerLabel_->text() : QString(); }
QString OverviewPage::percentText() const { return percent_->text(); }
QString OverviewPage::comparisonText() const { return comparisonRow_->isVisibleTo(this) ? comparison_->text() : QString(); }
QString OverviewPage::dateText() const { return date_->text(); }
QString OverviewPage::recordingText() const { return recording_->text(); }
bool OverviewPage::estimateShown() const { return estimate_->isVisibleTo(this); }

void OverviewPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  arrange();
}

void OverviewPage::arrange() {
  const int w = width() - 48;  // the column's side margins
  const int perRow = w >= 720 ? 4 : 2;
  if (perRow != tilesPerRow_) {
    tilesPerRow_ = perRow;
    for (int i = 0; i < 4; ++i) tileGrid_->removeWidget(tiles_[i]);
    for (int i = 0; i < 4; ++i) tileGrid_->addWidget(tiles_[i], i / perRow, i % perRow);
    for (int c = 0; c < 4; ++c) tileGrid_->setColumnStretch(c, c < perRow ? 1 : 0);
  }
  const int side = w >= 760 ? 1 : 0;
  if (side != sideBySide_) {
    sideBySide_ = side;
    cardGrid_->removeWidget(goalCard_);
    cardGrid_->removeWidget(chartCard_);
    if (side) {
      goalCard_->setFixedWidth(268);
      cardGrid_->addWidget(goalCard_, 0, 0);
      cardGrid_->addWidget(chartCard_, 0, 1);
      cardGrid_->setColumnStretch(1, 1);
    } else {
      goalCard_->setMinimumWidth(0);
      goalCard_->setMaximumWidth(QWIDGETSIZE_MAX);
      cardGrid_->addWidget(goalCard_, 0, 0);
      cardGrid_->addWidget(chartCard_, 1, 0);
      cardGrid_->setColumnStretch(1, 0);
    }
  }
  // The confetti square lies centred over the ring and may spill past it.
  if (QWidget* box = ring_->parentWidget()) {
    const QPoint c = ring_->QWidget::geometry().center();
    confetti_->setGeometry(c.x() - 140, c.y() - 140, 280, 280);
    confetti_->raise();
    (void)box;
  }
}

void OverviewPage::refresh() {
  const AppConfig& cfg = store_->config;
  // One reading of today for every figure: the tile, the ring, the hours and the chart.
  const auto today = store_->todayView();
  const double goal = cfg.goalCm;

  bannerLabel_->setText(QStringLiteral("今日目标 ") + dist(goal) + QStringLiteral(" 已达成，继续保持！"));
  range_->setSelected(cfg.rangeDays);
  const QDate local = QDateTime::fromSecsSinceEpoch(std::chrono::duration_cast<std::chrono::seconds>(
                                                        store_->now().time_since_epoch())
                                                        .count())
                          .date();
  date_->setText(QStringLiteral("%1 年 %2 月 %3 日").arg(local.year()).arg(local.month()).arg(local.day()));

  _refreshTiles(*today);
  _refreshGoalCard(today->cm, goal);
  _refreshChartCard(cfg.rangeDays);
  hours_->setData(today->byHour, true);
  _refreshStatusLine();
  arrange();
}

void OverviewPage::_refreshTiles(const DayRecord& today) {
  // The animated ones glide from what is shown.
  const double cm = today.cm;
  const double targets[3] = {cm, store_->totalCm(), today.scrollMeters()};
  for (int i = 0; i < 3; ++i) {
    Glide& g = *glides_[size_t(i)];
    g.retarget(targets[i]);
    if (g.animation()->state() != QAbstractAnimation::Running) {
      tiles_[i == 0 ? 0 : i + 1]->setValue(glideFormat_[size_t(i)](g.current()));
    }
  }
  tiles_[0]->setFootnote(qs(funComparison(cm)));
  const int streak = store_->streak();
  tiles_[1]->setValue(QString::number(streak) + QStringLiteral(" 天"));
  tiles_[1]->setFootnote(streak < 1 ? QStringLiteral("今天动起来") : QStringLiteral("保持住"));
  tiles_[2]->setFootnote(QStringLiteral("共 %1 天有记录").arg(store_->dayBuckets().size()));
  tiles_[3]->setFootnote(qs(formatRevolutions(today.wheel)) + QStringLiteral(" 圈 · 点击 ") +
                         QString::number(today.clicks) + QStringLiteral(" 次"));
}

void OverviewPage::_refreshGoalCard(double cm, double goal) {
  const double fraction = goal > 0 ? cm / goal : 0.0;
  ring_->setData(fraction, cm, goal > 0 ? QStringLiteral("目标 ") + dist(goal) : QStringLiteral("未设目标"));
  confetti_->setTrigger(goalHitCount_);
  if (!(goal > 0)) {
    percent_->setText(QStringLiteral("—"));
    percent_->setStyle({appFont(13, QFont::DemiBold), &AppColors::textMuted});
  } else if (fraction >= 1) {
    percent_->setText(QStringLiteral("目标达成，超额 ") + qs(fixedText((fraction - 1) * 100, 0)) + QStringLiteral("%"));
    percent_->setStyle({appFont(13, QFont::DemiBold), &AppColors::positive});
  } else {
    percent_->setText(QStringLiteral("已完成 ") + qs(fixedText(fraction * 100, 0)) + QStringLiteral("%"));
    percent_->setStyle({appFont(13, QFont::DemiBold), &AppColors::textMuted});
  }
  QString line;
  bool recordLine = false;
  if (cm > 0) {
    const auto record = store_->recordToBeat();
    const auto share = store_->todayBeatFraction();
    if (record && cm > record->cm) {
      line = QStringLiteral("新纪录！超越历史最佳 ") + dist(record->cm);
      recordLine = true;
    } else if (share && *share > 0) {
      line = QStringLiteral("今天已超越 ") + qs(fixedText(*share * 100, 0)) + QStringLiteral("% 的历史天数");
    } else if (record) {
      line = QStringLiteral("距历史最佳还差 ") + dist(record->cm - cm);
    }
  }
  comparisonRow_->setVisible(!line.isEmpty());
  comparisonIcon_->setVisible(recordLine);
  comparison_->setText(line);
  comparison_->setStyle(recordLine ? TextStyle{appFont(12, QFont::DemiBold), &AppColors::textMuted, QColor::fromRgba(kDarkAmber)}
                                   : TextStyle{appFont(12), &AppColors::textMuted});
}

void OverviewPage::_refreshChartCard(int n) {
  const auto days = store_->lastDays(n);
  double rangeTotal = 0;
  std::vector<DayRecord> dayValues;
  dayValues.reserve(days.size());
  for (const auto& d : days) {
    rangeTotal += d->cm;
    dayValues.push_back(*d);
  }
  chartSub_->setText(QStringLiteral("最近 %1 天").arg(n));
  chartTotal_->setText(QStringLiteral("合计 ") + dist(rangeTotal));
  const auto best = store_->bestDay();
  chart_->setData(std::move(dayValues), 196, n <= 7 ? 26 : n <= 14 ? 18 : 10,
                  best ? std::optional<std::string>(best->date) : std::nullopt);
}

void OverviewPage::_refreshStatusLine() {
  const bool running = engine_ && engine_->isRunning();
  recording_->setText(running ? QStringLiteral("正在后台记录") : QStringLiteral("未在记录"));
  if (auto* dot = static_cast<Dot*>(recording_->property("dot").value<void*>())) {
    dot->role = running ? &AppColors::accent : &AppColors::textMuted;
    dot->update();
  }
  const Profile* profile = store_->activeProfile();
  estimate_->setVisible(!profile || profile->source != ProfileSource::measured);
}
