/*
 * Builds the page's column of widgets once and afterwards rewrites their contents in place. The
 * constructor creates the sections from top to bottom with mostly empty texts, then calls arrange
 * for the width-dependent grids and refresh for the figures; both need every section to exist. A
 * refresh reads today's record once, passes it or its values to the tiles, the goal card and the
 * hours, and lets the chart and status helpers query the store and engine themselves. The
 * celebration runs apart from this: a risen goal count opens the banner, a timer closes it, and
 * the confetti is told the count.
 */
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

#include "core/format.h"
#include "data/store.h"
#include "engine/odrix_ffi.h"
#include "theme/theme.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/confetti_burst.h"
#include "ui/widgets/daily_bar_chart.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/glide.h"
#include "ui/widgets/hour_heat_bar.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scaffold.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/segmented_selector.h"
#include "ui/widgets/stat_card.h"
#include "ui/widgets/widget_clock.h"

namespace {
// The banner's height when fully open; the animation scales it between 0 and this.
constexpr int kBannerHeight = 46;

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString dist(double cm) { return qs(formatDistance(cm)); }

ElidedLabel* label(const QString& text, double px, int weight, QRgb AppColors::*role,
                   QWidget* parent) {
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
    // The lowest 8 px stay unpainted as a gap to the header. They match the bottom margin of the
    // banner's layout, so icon and text stay centred in the tinted part, and the gap folds away
    // with the banner.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -8), 10, 10);
  }
};

class Dot : public QWidget {
 public:
  explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
  // A pointer to a member, looked up in appColors() at each paint, so the dot takes up changed
  // colours with its next repaint.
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

OverviewPage::OverviewPage(OdrixStore* store, OdrixEngine* engine,
                           std::function<void(int)> onRangeDaysChanged, int goalHitCount,
                           QWidget* parent)
    : QWidget(parent),
      _store(store),
      _engine(engine),
      _onRange(std::move(onRangeDaysChanged)),
      _goalHitCount(goalHitCount),
      _bannerTimer(new QTimer(this)),
      _bannerAnim(new QVariantAnimation(this)) {
  _bannerTimer->setSingleShot(true);
  _bannerTimer->setInterval(3000);
  // Single shot: closes the banner three seconds after the latest start by _showBanner.
  connect(_bannerTimer, &QTimer::timeout, this, [this] { setBanner(false); });

  auto* v = makePageColumn(this, {QMargins(24, 20, 24, 24), 12});
  QWidget* column = v->parentWidget();
  v->addWidget(_buildBanner(column));
  _buildHeader(v);
  v->addWidget(_buildTiles(column));

  // Goal and chart cards, side by side or stacked (see arrange).
  _cardBox = new QWidget(column);
  _cardGrid = new QGridLayout(_cardBox);
  _cardGrid->setContentsMargins(0, 0, 0, 0);
  _cardGrid->setSpacing(12);
  _goalCard = _buildGoalCard(_cardBox);
  _chartCard = _buildChartCard(_cardBox);
  v->addWidget(_cardBox);

  v->addWidget(_buildHoursCard(column));
  v->addLayout(_buildStatusLine(column));
  v->addStretch(1);

  // The grids are still empty here. This first call places the tiles and both cards, and the
  // refresh after it fills in the texts.
  arrange();
  refresh();
}

QWidget* OverviewPage::_buildBanner(QWidget* column) {
  _banner = new BannerStrip(column);
  auto* bh = new QHBoxLayout(_banner);
  bh->setContentsMargins(14, 0, 14, 8);
  bh->setSpacing(8);
  bh->addWidget(
      new IconView(QStringLiteral("emoji_events_outlined"), 18, &AppColors::positive, _banner));
  _bannerLabel = label({}, 13.5, QFont::DemiBold, &AppColors::positive, _banner);
  bh->addWidget(_bannerLabel, 1);
  _bannerFade = new QGraphicsOpacityEffect(_banner);
  // The widget takes ownership of the effect. Height and opacity start at 0, the same state the
  // animation has at its value 0, so the banner takes up no height until it is first opened.
  _banner->setGraphicsEffect(_bannerFade);
  _banner->setMaximumHeight(0);
  _bannerFade->setOpacity(0);
  _bannerAnim->setDuration(260);
  // One range serves both ways: setBanner plays it forward to open and backward to close.
  _bannerAnim->setStartValue(0.0);
  _bannerAnim->setEndValue(1.0);
  connect(_bannerAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& val) {
    const double t = val.toDouble();
    // The maximum height is what squeezes the banner inside the column. With the OutCubic curve,
    // half the opening time gives 0.875, so 40 of the 46 px are already there.
    _banner->setMaximumHeight(int(std::round(kBannerHeight * t)));
    _bannerFade->setOpacity(t);
  });
  return _banner;
}

void OverviewPage::_buildHeader(QVBoxLayout* v) {
  QWidget* column = v->parentWidget();
  _range = new SegmentedSelector<int>(
      {{7, QStringLiteral("7 天")}, {14, QStringLiteral("14 天")}, {30, QStringLiteral("30 天")}},
      _store->config.rangeDays,
      [this](int d) {
        if (_onRange) _onRange(d);
      },
      column);
  v->addWidget(makePageHeader(QStringLiteral("概览"), nullptr, _range, column));
  _date = label({}, 13, QFont::Normal, &AppColors::textMuted, column);
  v->addWidget(_date);
}

QWidget* OverviewPage::_buildTiles(QWidget* column) {
  _tileBox = new QWidget(column);
  _tileGrid = new QGridLayout(_tileBox);
  _tileGrid->setContentsMargins(0, 0, 0, 0);
  _tileGrid->setSpacing(12);
  _tiles[0] = new StatCard(QStringLiteral("straighten"), QStringLiteral("今日距离"), {}, {}, true,
                           _tileBox);
  _tiles[1] = new StatCard(QStringLiteral("local_fire_department_outlined"),
                           QStringLiteral("连续记录"), {}, {}, false, _tileBox);
  _tiles[2] =
      new StatCard(QStringLiteral("timeline"), QStringLiteral("累计里程"), {}, {}, false, _tileBox);
  _tiles[3] = new StatCard(QStringLiteral("mouse_outlined"), QStringLiteral("今日滚轮滚动"), {}, {},
                           false, _tileBox);
  // The streak tile at index 1 is missing because its day count is set directly. The glides
  // therefore sit in slots 0, 1 and 2 for tiles 0, 2 and 3, a mapping _refreshTiles depends on.
  const std::pair<StatCard*, std::function<QString(double)>> animated[] = {
      {_tiles[0], dist}, {_tiles[2], dist}, {_tiles[3], [](double m) {
                                               return qs(formatScroll(m));
                                             }}};
  for (const auto& [tile, fmt] : animated) {
    auto g = std::make_unique<Glide>(this, 450);
    // The unique_ptr is moved into _glides below, but the Glide itself stays where it is, so the
    // lambda can keep this plain pointer as long as the vector holds the object.
    Glide* raw = g.get();
    connect(raw->animation(), &QVariantAnimation::valueChanged, tile,
            [tile, fmt, raw] { tile->setValue(fmt(raw->current())); });
    _glides.push_back(std::move(g));
    _glideFormat.push_back(fmt);
  }
  return _tileBox;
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
  _ring = new ProgressRing(0, 0, {}, 176, ringBox);
  rh->addWidget(_ring, 0, Qt::AlignCenter);
  // Kept out of the row's layout, since it is larger than the ring and has to overlap it; arrange
  // sets its geometry.
  _confetti = new ConfettiBurst(_goalHitCount, 280, ringBox);
  _confetti->setAttribute(Qt::WA_TransparentForMouseEvents);
  gv->addWidget(ringBox);
  _percent = label({}, 13, QFont::DemiBold, &AppColors::textMuted, goal);
  _percent->setAlignment(Qt::AlignCenter);
  gv->addWidget(_percent);
  _comparisonRow = new QWidget(goal);
  auto* crh = new QHBoxLayout(_comparisonRow);
  crh->setContentsMargins(0, 0, 0, 0);
  crh->setSpacing(4);
  crh->addStretch(1);
  _comparisonIcon = new IconView(QStringLiteral("emoji_events_outlined"), 14, &AppColors::textMuted,
                                 _comparisonRow);
  // The trophy keeps this amber instead of a theme role; _refreshGoalCard shows it for a new
  // record only.
  _comparisonIcon->setFixedColor(QColor::fromRgba(kAmber));
  crh->addWidget(_comparisonIcon);
  _comparison = label({}, 12, QFont::Normal, &AppColors::textMuted, _comparisonRow);
  crh->addWidget(_comparison);
  crh->addStretch(1);
  gv->addWidget(_comparisonRow);
  gv->addStretch(1);
  return goal;
}

QWidget* OverviewPage::_buildChartCard(QWidget* box) {
  auto* chartCard = new AppCard(QMargins(16, 16, 16, 16), false, box);
  auto* chv = chartCard->contentLayout();
  chv->setSpacing(8);
  auto* chh = new QHBoxLayout;
  chh->setSpacing(8);
  chh->addWidget(
      label(QStringLiteral("每日距离"), 15, QFont::DemiBold, &AppColors::textMain, chartCard));
  _chartSub = label({}, 12, QFont::Normal, &AppColors::textMuted, chartCard);
  chh->addWidget(_chartSub, 1);
  _chartTotal = label({}, 12.5, QFont::DemiBold, &AppColors::textMain, chartCard);
  _chartTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  chh->addWidget(_chartTotal);
  chv->addLayout(chh);
  // Empty to begin with; _refreshChartCard supplies the days, the size that suits the range and
  // the best day's date.
  _chart = new DailyBarChart({}, 196, 26, std::nullopt, chartCard);
  chv->addWidget(_chart);
  chv->addStretch(1);
  return chartCard;
}

QWidget* OverviewPage::_buildHoursCard(QWidget* column) {
  auto* hoursCard = new AppCard(QMargins(16, 16, 16, 16), false, column);
  auto* hv = hoursCard->contentLayout();
  auto* hh = new QHBoxLayout;
  hh->setSpacing(8);
  hh->addWidget(
      label(QStringLiteral("今日时段分布"), 15, QFont::DemiBold, &AppColors::textMain, hoursCard));
  hh->addWidget(
      label(QStringLiteral("看出你几点最忙"), 12, QFont::Normal, &AppColors::textMuted, hoursCard),
      1);
  hv->addLayout(hh);
  _hours = new HourHeatBar({}, true, hoursCard);
  hv->addWidget(_hours);
  return hoursCard;
}

QHBoxLayout* OverviewPage::_buildStatusLine(QWidget* column) {
  auto* status = new QHBoxLayout;
  status->setSpacing(6);
  auto* dot = new Dot(column);
  _dot = nullptr;
  status->addWidget(dot);
  _recording = label({}, 12, QFont::Normal, &AppColors::textMuted, column);
  status->addWidget(_recording);
  status->addSpacing(14);
  status->addWidget(
      new IconView(QStringLiteral("lock_outline"), 14, &AppColors::textMuted, column));
  status->addWidget(label(QStringLiteral("数据只存本机，云功能自愿启用"), 12, QFont::Normal,
                          &AppColors::textMuted, column));
  status->addStretch(1);
  _estimate = new QWidget(column);
  auto* eh = new QHBoxLayout(_estimate);
  eh->setContentsMargins(0, 0, 0, 0);
  eh->setSpacing(4);
  eh->addWidget(new IconView(QStringLiteral("info_outline"), 14, &AppColors::accent, _estimate));
  eh->addWidget(label(QStringLiteral("鼠标精度未实测，距离为估算值"), 12, QFont::Normal,
                      &AppColors::accent, _estimate));
  status->addWidget(_estimate);
  // Dot is local to this source file, so the header can't name it. The pointer travels as void* in
  // a property of the label, and _refreshStatusLine casts it back to the same type. Both widgets
  // have the column as parent, so neither is meant to outlive the other.
  _recording->setProperty("dot", QVariant::fromValue<void*>(dot));
  return status;
}

OverviewPage::~OverviewPage() { _bannerTimer->stop(); }

void OverviewPage::setGoalHitCount(int count) {
  // Compared before the new count is stored. Going from 3 to 4 opens the banner; 4 to 4 or 4 to 3
  // doesn't, though the confetti receives the count in each case.
  const bool rose = count > _goalHitCount;
  _goalHitCount = count;
  if (rose) _showBanner();
  _confetti->setTrigger(count);
}

void OverviewPage::_showBanner() {
  // Restarting gives a goal hit while the banner is open a full three seconds from now. The banner
  // itself doesn't replay, because setBanner ignores an unchanged state.
  _bannerTimer->stop();
  setBanner(true);
  _bannerTimer->start();
}

void OverviewPage::setBanner(bool visible) {
  // Without this check a repeated call would play the movement again from its beginning.
  if (visible == _bannerVisible) return;
  _bannerVisible = visible;
  _bannerAnim->stop();
  _bannerAnim->setEasingCurve(visible ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  // Starting a stopped animation begins at the end that fits its direction: value 0 when opening,
  // 1 when closing. The curve is set for each direction as well; InCubic run backward drops fast
  // and settles slowly, with 0.125 left at half time.
  _bannerAnim->setDirection(visible ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  _bannerAnim->start();
}

QString OverviewPage::bannerText() const {
  return _bannerVisible ? _bannerLabel->text() : QString();
}
QString OverviewPage::percentText() const { return _percent->text(); }
QString OverviewPage::comparisonText() const {
  // Asks whether the row is hidden within this page, so the answer also holds while the page
  // itself isn't on screen. estimateShown does the same.
  return _comparisonRow->isVisibleTo(this) ? _comparison->text() : QString();
}
QString OverviewPage::dateText() const { return _date->text(); }
QString OverviewPage::recordingText() const { return _recording->text(); }
bool OverviewPage::estimateShown() const { return _estimate->isVisibleTo(this); }

void OverviewPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  arrange();
}

void OverviewPage::arrange() {
  // The two thresholds differ, so there is a middle state: a page 800 wide leaves 752, enough for
  // four tiles in a row but not for the cards side by side.
  const int w = width() - 48;  // the column's side margins
  const int perRow = w >= 720 ? 4 : 2;
  // The grid is rebuilt only when the count changes, which keeps the calls from each resize and
  // refresh cheap.
  if (perRow != _tilesPerRow) {
    _tilesPerRow = perRow;
    for (int i = 0; i < 4; ++i) _tileGrid->removeWidget(_tiles[i]);
    // Fills row by row: with two per row, tile 3 goes to row 1, column 1.
    for (int i = 0; i < 4; ++i) _tileGrid->addWidget(_tiles[i], i / perRow, i % perRow);
    // Unused columns have to drop back to 0. After a change from four to two, columns 2 and 3
    // would otherwise still claim half of the width.
    for (int c = 0; c < 4; ++c) _tileGrid->setColumnStretch(c, c < perRow ? 1 : 0);
  }
  const int side = w >= 760 ? 1 : 0;
  if (side != _sideBySide) {
    _sideBySide = side;
    _cardGrid->removeWidget(_goalCard);
    _cardGrid->removeWidget(_chartCard);
    if (side) {
      _goalCard->setFixedWidth(268);
      _cardGrid->addWidget(_goalCard, 0, 0);
      _cardGrid->addWidget(_chartCard, 0, 1);
      _cardGrid->setColumnStretch(1, 1);
    } else {
      // setFixedWidth set both the minimum and the maximum, so both are released here; the card
      // would stay 268 wide when stacked.
      _goalCard->setMinimumWidth(0);
      _goalCard->setMaximumWidth(QWIDGETSIZE_MAX);
      _cardGrid->addWidget(_goalCard, 0, 0);
      _cardGrid->addWidget(_chartCard, 1, 0);
      // Column 1 is empty when the cards are stacked and must give up the stretch it had side by
      // side.
      _cardGrid->setColumnStretch(1, 0);
    }
  }
  // The confetti square lies centred over the ring and may spill past it.
  if (QWidget* box = _ring->parentWidget()) {
    // The ring and the confetti share a parent, so the ring's centre can be used directly; 140 is
    // half of the confetti's side of 280.
    const QPoint c = _ring->QWidget::geometry().center();
    _confetti->setGeometry(c.x() - 140, c.y() - 140, 280, 280);
    _confetti->raise();
    (void)box;
  }
}

void OverviewPage::refresh() {
  const AppConfig& cfg = _store->config;
  // One reading of today for every figure: the tile, the ring, the hours and the chart.
  const auto today = _store->todayView();
  const double goal = cfg.goalCm;

  // Written at each refresh even while the banner is closed, so that it opens with the current
  // goal.
  _bannerLabel->setText(QStringLiteral("今日目标 ") + dist(goal) +
                        QStringLiteral(" 已达成，继续保持！"));
  _range->setSelected(cfg.rangeDays);
  // The date comes from the store's clock and not from the system's current date. The seconds
  // since the epoch are turned into a date in local time.
  const QDate local =
      QDateTime::fromSecsSinceEpoch(
          std::chrono::duration_cast<std::chrono::seconds>(_store->now().time_since_epoch())
              .count())
          .date();
  _date->setText(
      QStringLiteral("%1 年 %2 月 %3 日").arg(local.year()).arg(local.month()).arg(local.day()));

  _refreshTiles(*today);
  _refreshGoalCard(today->cm, goal);
  _refreshChartCard(cfg.rangeDays);
  _hours->setData(today->byHour, true);
  _refreshStatusLine();
  arrange();
}

void OverviewPage::_refreshTiles(const DayRecord& today) {
  // The animated ones glide from what is shown.
  const double cm = today.cm;
  // In the order of the glides: today's distance, the total, the scrolled metres.
  const double targets[3] = {cm, _store->totalCm(), today.scrollMeters()};
  for (int i = 0; i < 3; ++i) {
    Glide& g = *_glides[size_t(i)];
    g.retarget(targets[i]);
    // A glide that isn't running sends no valueChanged, so its text is written here. A running one
    // updates the tile through the connection made in _buildTiles.
    if (g.animation()->state() != QAbstractAnimation::Running) {
      _tiles[i == 0 ? 0 : i + 1]->setValue(_glideFormat[size_t(i)](g.current()));
    }
  }
  _tiles[0]->setFootnote(qs(funComparison(cm)));
  const int streak = _store->streak();
  // A whole number of days, set at once without a glide.
  _tiles[1]->setValue(QString::number(streak) + QStringLiteral(" 天"));
  _tiles[1]->setFootnote(streak < 1 ? QStringLiteral("今天动起来") : QStringLiteral("保持住"));
  _tiles[2]->setFootnote(QStringLiteral("共 %1 天有记录").arg(_store->dayBuckets().size()));
  _tiles[3]->setFootnote(qs(formatRevolutions(today.wheel)) + QStringLiteral(" 圈 · 点击 ") +
                         QString::number(today.clicks) + QStringLiteral(" 次"));
}

void OverviewPage::_refreshGoalCard(double cm, double goal) {
  // A goal of zero or less gives an empty ring and avoids the division.
  const double fraction = goal > 0 ? cm / goal : 0.0;
  _ring->setData(fraction, cm,
                 goal > 0 ? QStringLiteral("目标 ") + dist(goal) : QStringLiteral("未设目标"));
  _confetti->setTrigger(_goalHitCount);
  // Written as a negation so that a goal that is not a number also ends up here, with a dash
  // instead of a percentage.
  if (!(goal > 0)) {
    _percent->setText(QStringLiteral("—"));
    _percent->setStyle({appFont(13, QFont::DemiBold), &AppColors::textMuted});
  } else if (fraction >= 1) {
    // Past the goal the text counts only the excess: 150 against a goal of 100 is a fraction of
    // 1.5 and reads 50%. Below the goal the whole share is shown, so 45 of 100 reads 45%.
    _percent->setText(QStringLiteral("目标达成，超额 ") + qs(fixedText((fraction - 1) * 100, 0)) +
                      QStringLiteral("%"));
    _percent->setStyle({appFont(13, QFont::DemiBold), &AppColors::positive});
  } else {
    _percent->setText(QStringLiteral("已完成 ") + qs(fixedText(fraction * 100, 0)) +
                      QStringLiteral("%"));
    _percent->setStyle({appFont(13, QFont::DemiBold), &AppColors::textMuted});
  }
  QString line;
  bool recordLine = false;
  // Without any distance today the line stays empty and the whole row is hidden.
  if (cm > 0) {
    const auto record = _store->recordToBeat();
    const auto share = _store->todayBeatFraction();
    // The first case that fits wins. With a record of 1000, a day of 1200 is a new record and
    // quotes the old best; 900 with a share of 0.8 reads 80%; 300 with a share of zero or none
    // falls through to the 700 still to go.
    if (record && cm > record->cm) {
      line = QStringLiteral("新纪录！超越历史最佳 ") + dist(record->cm);
      recordLine = true;
    } else if (share && *share > 0) {
      line = QStringLiteral("今天已超越 ") + qs(fixedText(*share * 100, 0)) +
             QStringLiteral("% 的历史天数");
    } else if (record) {
      line = QStringLiteral("距历史最佳还差 ") + dist(record->cm - cm);
    }
  }
  _comparisonRow->setVisible(!line.isEmpty());
  _comparisonIcon->setVisible(recordLine);
  _comparison->setText(line);
  _comparison->setStyle(recordLine ? TextStyle{appFont(12, QFont::DemiBold), &AppColors::textMuted,
                                               QColor::fromRgba(kDarkAmber)}
                                   : TextStyle{appFont(12), &AppColors::textMuted});
}

void OverviewPage::_refreshChartCard(int n) {
  const auto days = _store->lastDays(n);
  double rangeTotal = 0;
  std::vector<DayRecord> dayValues;
  dayValues.reserve(days.size());
  for (const auto& d : days) {
    // The total covers the same days the chart draws, so header and bars agree.
    rangeTotal += d->cm;
    // Copies each record, so the vector can be moved into the chart without touching what the
    // store handed out.
    dayValues.push_back(*d);
  }
  _chartSub->setText(QStringLiteral("最近 %1 天").arg(n));
  _chartTotal->setText(QStringLiteral("合计 ") + dist(rangeTotal));
  const auto best = _store->bestDay();
  // The third argument shrinks as the days grow: 26 up to 7 days, 18 up to 14, 10 beyond. Without
  // a best day no date is passed.
  _chart->setData(std::move(dayValues), 196,
                  n <= 7    ? 26
                  : n <= 14 ? 18
                            : 10,
                  best ? std::optional<std::string>(best->date) : std::nullopt);
}

void OverviewPage::_refreshStatusLine() {
  // A missing engine counts as not recording.
  const bool running = _engine && _engine->isRunning();
  _recording->setText(running ? QStringLiteral("正在后台记录") : QStringLiteral("未在记录"));
  if (auto* dot = static_cast<Dot*>(_recording->property("dot").value<void*>())) {
    dot->role = running ? &AppColors::accent : &AppColors::textMuted;
    dot->update();
  }
  const Profile* profile = _store->activeProfile();
  // The note about estimated distances disappears only for an active profile whose source is
  // measured; having no profile shows it too.
  _estimate->setVisible(!profile || profile->source != ProfileSource::measured);
}
