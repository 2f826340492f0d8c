/*
 * Lays the store's total distance along the milestones and shows where it falls. JourneyPage's
 * constructor first builds the route and calendar cards, whose widgets start without data, then
 * calls refresh(), which locates the current stretch and pushes the results into the labels, the
 * bar, the strip and the calendar grid. The strip keeps its own copy of the milestones and
 * position and repaints just what a new position touches, while one looping animation owned by the
 * page drives the glow of its current node. Adding a destination runs as a coroutine: it changes
 * the config, refreshes, saves, and takes the entry out again if the save fails.
 */
#include "ui/pages/journey_page.h"

#include <QCoroTimer>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/format.h"
#include "data/store.h"
#include "engine/odrix_ffi.h"
#include "theme/theme.h"
#include "ui/pages/journey_calendar.h"
#include "ui/pages/journey_leg_dialog.h"
#include "ui/pages/journey_scroll.h"
#include "ui/widgets/animated_number.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scaffold.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// `role` points to a member of AppColors, so a caller names a palette entry instead of passing a
// fixed colour.
ElidedLabel* label(const QString& text, double px, int weight, QRgb AppColors::*role,
                   QWidget* parent) {
  return new ElidedLabel(text, {appFont(px, weight), role}, parent);
}

}  // namespace

// ---- SegProgress ----

SegProgress::SegProgress(QWidget* parent) : QWidget(parent) { setFixedHeight(10); }

void SegProgress::setValue(double v) {
  // An unchanged value costs no repaint; NaN never equals itself, so it always gets past this test
  // and is handled when painting.
  if (v == _value) return;
  _value = v;
  update();
}

// Out-of-range values are tamed here, not in setValue(): NaN paints as 0 and the rest is clamped
// to 0..1, while value() still returns what was set.
void SegProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  const double v = std::clamp(std::isnan(_value) ? 0.0 : _value, 0.0, 1.0);
  const double w = width();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(c.track));
  p.drawRoundedRect(QRectF(0, 2, w, 6), 3, 3);
  // At zero the bare track is left, without a dot.
  if (v <= 0) return;
  const QColor accent = QColor::fromRgba(c.accent);
  p.setBrush(accent);
  p.drawRoundedRect(QRectF(0, 2, v * w, 6), 3, 3);
  // The dot is centred on the end of the covered part but kept inside the bar: at width 200, 0.5
  // puts its left edge at 95, and 1.0 would give 195 but is held at 190. The inner max keeps the
  // upper bound from falling below 0 on a bar narrower than the dot, which std::clamp does not
  // allow.
  const double left = std::clamp(v * w - 5, 0.0, std::max(0.0, w - 10));
  QColor glow = accent;
  // Three overlapping ellipses share an alpha of 0.3, so the glow is densest next to the dot and
  // thins outwards.
  glow.setAlphaF(0.3 / 3);
  for (int i = 3; i >= 1; --i) {
    p.setBrush(glow);
    // The dot already fills the height of 10, so cutting the box to the widget squeezes the
    // ellipse: for i = 3 a 16 by 16 box becomes 16 by 10 in mid-bar, and the glow spreads sideways
    // only.
    p.drawEllipse(QRectF(left - i, -i, 10 + 2 * i, 10 + 2 * i).intersected(QRectF(rect())));
  }
  p.setBrush(accent);
  p.drawEllipse(QRectF(left, 0, 10, 10));
}

// ---- JourneyStrip ----

JourneyStrip::JourneyStrip(QVariantAnimation* pulse, QWidget* parent)
    : QWidget(parent), _pulse(pulse) {
  setFixedHeight(kHeight);
  // Only the current node breathes.
  connect(_pulse, &QVariantAnimation::valueChanged, this, [this] {
    // Without milestones there is no current node to repaint.
    if (!_legs.empty()) update(glowRect(_pos.index));
  });
}

// Compares the new data with the old before replacing it, then asks for the smallest repaint that
// covers the difference; identical data causes none.
void JourneyStrip::setData(const std::vector<Leg>& legs, LegPosition pos) {
  const auto same = [](const Leg& a, const Leg& b) {
    return a.name == b.name && a.icon == b.icon && a.km == b.km && a.id == b.id;
  };
  // The four-iterator form also reports lists of different lengths as unequal, without reading
  // past the shorter one.
  const bool sameLegs = std::equal(legs.begin(), legs.end(), _legs.begin(), _legs.end(), same);
  const LegPosition before = _pos;
  const bool resized = legs.size() != _legs.size();
  _legs = legs;
  _pos = pos;
  // The width depends on the number of milestones alone. It has to be set after _legs is replaced,
  // because sizeHint() counts the stored list.
  if (resized) {
    setFixedWidth(sizeHint().width());
    updateGeometry();
  }
  // A new index changes the state of nodes and the fill of links on both sides of it, so the whole
  // strip is repainted.
  if (!sameLegs || pos.index != before.index) {
    update();
  } else if (pos.fraction != before.fraction) {
    // Movement within the stretch: only the link into the current node fills further.
    update(linkRect(pos.index));
  }
}

// Taller than the painted bar to leave room for its soft edge: the bar covers y 21.5 to 24.5, this
// rectangle 20 to 26. For node 0 it lies left of the widget, where no link is drawn.
QRect JourneyStrip::linkRect(int i) const {
  const int cy = int(kTop + kCircle / 2);
  return {nodeRect(i).left() - kLink, cy - 3, kLink, 6};
}

// Three milestones give 16 + 76 + 2 * 132 = 356. An empty list is sized as if it had one node, so
// the width never drops below 92.
QSize JourneyStrip::sizeHint() const {
  const int n = std::max(1, int(_legs.size()));
  return {kMargin * 2 + kNode + (n - 1) * (kNode + kLink), kHeight};
}

// Nodes repeat every 132 px (node plus link) after the margin, so node 1 starts at 140 and its
// link covers 84 to 140. The full height is included because the name and distance sit under the
// circle.
QRect JourneyStrip::nodeRect(int i) const {
  return {kMargin + i * (kNode + kLink), 0, kNode, kHeight};
}

// The current node's glow, antialiased edge included: all a pulse frame changes.
QRect JourneyStrip::glowRect(int i) const {
  // The circle must match the one paintEvent() draws, and kGlow must cover its widest ring (6 *
  // 1.5 = 9); otherwise pulse frames would leave stale pixels at the rim.
  const QRect node = nodeRect(i);
  const QRectF circle(node.center().x() + 0.5 - kCircle / 2, kTop, kCircle, kCircle);
  return circle.adjusted(-kGlow - 1, -kGlow - 1, kGlow + 1, kGlow + 1).toAlignedRect();
}

// Being custom matters only for nodes still ahead; a passed or current one looks like any other.
// `i` must be below count(), since the list is indexed without a check.
JourneyStrip::NodeState JourneyStrip::stateOf(int i) const {
  if (i < _pos.index) return NodeState::passed;
  if (i == _pos.index) return NodeState::current;
  return _legs[size_t(i)].custom() ? NodeState::aheadCustom : NodeState::ahead;
}

// With the current index at 3 and a fraction of 0.4, the links before nodes 1 and 2 are full, the
// one before node 3 is 40% filled and later ones are empty.
double JourneyStrip::linkFill(int i) const {
  if (i < _pos.index) return 1.0;
  if (i == _pos.index) return std::clamp(_pos.fraction, 0.0, 1.0);
  return 0.0;
}

void JourneyStrip::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  const QColor accent = QColor::fromRgba(c.accent), track = QColor::fromRgba(c.track);
  const double cy = kTop + kCircle / 2;
  for (int i = 0; i < int(_legs.size()); ++i) {
    const QRect node = nodeRect(i);
    // Each node is tested together with the link on its left, so an update of linkRect() alone
    // still reaches the node that paints that link. The glow needs no extra room, as it stays
    // within the node's 76 px.
    if (!e->rect().intersects(node.adjusted(-kLink, 0, 0, 0))) continue;
    if (i > 0) {
      const QRectF link(node.left() - kLink, cy - 1.5, kLink, 3);
      p.setPen(Qt::NoPen);
      p.setBrush(track);
      p.drawRoundedRect(link, 1.5, 1.5);
      const double f = linkFill(i);
      if (f > 0) {
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(link.left(), link.top(), link.width() * f, 3), 1.5, 1.5);
      }
    }
    const NodeState st = stateOf(i);
    const QRectF circle(node.center().x() + 0.5 - kCircle / 2, kTop, kCircle, kCircle);
    QColor fill, ring, icon;
    double ringW = 1;
    switch (st) {
      case NodeState::passed:
        fill = accent;
        ring = accent;
        icon = QColor::fromRgba(kOnAccent);
        break;
      case NodeState::current:
        fill = QColor::fromRgba(c.card);
        ring = accent;
        ringW = 2;
        icon = accent;
        break;
      case NodeState::aheadCustom:
        fill = QColor::fromRgba(c.card);
        ring = accent;
        icon = QColor::fromRgba(c.textMuted);
        break;
      case NodeState::ahead:
        fill = track;
        ring = QColor::fromRgba(c.border);
        icon = QColor::fromRgba(c.textMuted);
        break;
    }
    if (st == NodeState::current) {
      // Runs from 0 to 1 and back, as set up by the page's constructor.
      const double pulse = _pulse->currentValue().toDouble();
      QColor glow = accent;
      for (int k = 6; k >= 1; --k) {
        // The weights (7 - k) / 3.5 add up to 6 over the six rings, so their alphas sum to 0.16 at
        // rest and 0.30 at the peak, with the inner rings strongest. The rings are painted before
        // the disc, which then goes on top of them.
        glow.setAlphaF((0.16 + 0.14 * pulse) / 6.0 * (7 - k) / 3.5);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(circle.adjusted(-k * 1.5, -k * 1.5, k * 1.5, k * 1.5));
      }
    }
    p.setPen(QPen(ring, ringW));
    p.setBrush(fill);
    // The outline is centred on the path, so insetting by half its width keeps the outer edge at
    // 30 px for both the 1 px and the 2 px ring.
    p.drawEllipse(circle.adjusted(ringW / 2, ringW / 2, -ringW / 2, -ringW / 2));
    AppIcon::paint(p, circle.adjusted(7, 7, -7, -7), _legs[size_t(i)].icon, icon);
    const bool strong = st == NodeState::passed || st == NodeState::current;
    QFont nameFont = appFont(12, strong ? QFont::DemiBold : QFont::Normal);
    p.setFont(nameFont);
    p.setPen(QColor::fromRgba(strong ? c.textMain : c.textMuted));
    const QFontMetrics fm(nameFont);
    // Eliding at the node's width keeps a long name from running into its neighbour's space.
    p.drawText(QRect(node.left(), int(kTop + kCircle + 6), kNode, fm.height()), Qt::AlignHCenter,
               fm.elidedText(_legs[size_t(i)].name, Qt::ElideRight, kNode));
    QFont kmFont = appFont(10.5);
    p.setFont(kmFont);
    p.setPen(QColor::fromRgba(c.textMuted));
    // Starts 2 px below the name's box. With kHeight at 88 this line fits while the name font is
    // at most 26 px high (46 + 26 + 16 = 88), so larger fonts need a taller strip.
    p.drawText(QRect(node.left(), int(kTop + kCircle + 8 + fm.height()), kNode, 16),
               Qt::AlignHCenter, _kmText(_legs[size_t(i)].km));
  }
}

// ---- JourneyPage ----

namespace {

// A square of the heat legend painted by an event filter on a plain widget.
template <typename Paint>
QWidget* paintedSquare(QWidget* parent, Paint paint) {
  // Holds its own copy of the paint callable, which therefore has to capture by value whatever it
  // needs after the caller returns.
  struct Filter : QObject {
    explicit Filter(Paint f) : paint(std::move(f)) {}
    Paint paint;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() != QEvent::Paint) return false;
      QPainter p(static_cast<QWidget*>(o));
      p.setRenderHint(QPainter::Antialiasing);
      paint(p);
      // The event is consumed, so the plain widget's own paint handler does not run.
      return true;
    }
  };
  auto* sq = new QWidget(parent);
  sq->setFixedSize(10, 10);
  auto* f = new Filter(std::move(paint));
  // Ownership by the square makes the filter live exactly as long as the widget it paints.
  f->setParent(sq);
  sq->installEventFilter(f);
  return sq;
}

// The calendar's legend: 少, the five heat levels, 多 and, shown only when there is a best
// day, the ring that marks it.
QHBoxLayout* heatLegend(QWidget* card, QWidget** bestOut) {
  auto* legend = new QHBoxLayout;
  legend->setSpacing(4);
  legend->addWidget(label(QStringLiteral("少"), 11, QFont::Normal, &AppColors::textMuted, card));
  for (int level = 0; level < 5; ++level) {
    // `level` is captured by value because the squares are painted long after the loop has ended.
    legend->addWidget(paintedSquare(card, [level](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(heatColorOfLevel(level));
      p.drawRoundedRect(QRectF(0, 0, 10, 10), 2.5, 2.5);
    }));
  }
  legend->addWidget(label(QStringLiteral("多"), 11, QFont::Normal, &AppColors::textMuted, card));
  legend->addSpacing(12);
  // The ring and its text share one widget so that the caller can hide both with a single
  // setVisible() through bestOut.
  auto* best = new QWidget(card);
  auto* lb = new QHBoxLayout(best);
  lb->setContentsMargins(0, 0, 0, 0);
  lb->setSpacing(4);
  lb->addWidget(paintedSquare(best, [](QPainter& p) {
    p.setPen(QPen(QColor::fromRgba(kAmber), 1.4));
    p.setBrush(Qt::NoBrush);
    // Inset by half of the 1.4 pen, so the ring's outer edge fills the 10 px square exactly.
    p.drawRoundedRect(QRectF(0.7, 0.7, 8.6, 8.6), 2.5, 2.5);
  }));
  lb->addWidget(label(QStringLiteral("历史最佳"), 11, QFont::Normal, &AppColors::textMuted, best));
  legend->addWidget(best);
  legend->addStretch(1);
  *bestOut = best;
  return legend;
}

}  // namespace

// _pulse is created in the initialiser list because _buildRouteCard() hands it to the strip. The
// engine is merely stored here, which lets paintAhead() construct a page without one.
JourneyPage::JourneyPage(OdrixStore* store, OdrixEngine* engine, QWidget* parent)
    : QWidget(parent), _store(store), _engine(engine), _pulse(new QVariantAnimation(this)) {
  // Starting and ending at the same value makes the endless loop seamless: up to 1 after 1.4 s,
  // then back to 0.
  _pulse->setStartValue(0.0);
  _pulse->setKeyValueAt(0.5, 1.0);
  _pulse->setEndValue(0.0);
  _pulse->setDuration(2800);
  _pulse->setLoopCount(-1);

  auto* v = makePageColumn(this, {QMargins(24, 20, 24, 24), 14});
  QWidget* column = v->parentWidget();

  // The note sits closer to the title than on the statistics pages, and level with its foot.
  RoleLabel* note = nullptr;
  v->addWidget(makePageHeader(QStringLiteral("旅程"), &note, nullptr, column,
                              {.spacing = 11, .noteSize = 12.5, .noteAlignment = Qt::AlignBottom}));
  note->setText(QStringLiteral("你的手，正在走一段很远的路"));

  v->addWidget(_buildRouteCard(column));
  v->addWidget(_buildCalendarCard(column));
  v->addStretch(1);

  _pulse->start();
  // Must come after both cards are built, since it writes to widgets of each.
  refresh();
}

// Creates the route card and stores the widgets that refresh() fills later; the order in which
// they are added is the order on screen.
AppCard* JourneyPage::_buildRouteCard(QWidget* column) {
  auto* route = new AppCard(QMargins(18, 16, 18, 14), true, column);
  auto* rv = route->contentLayout();
  rv->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(
      label(QStringLiteral("旅途路线"), 15, QFont::DemiBold, &AppColors::textMain, route));
  _summary = label({}, 12, QFont::Normal, &AppColors::textMuted, route);
  // The stretch factor gives the summary the spare width, which pushes the chip to the right edge.
  header->addWidget(_summary, 1);
  // The chip that opens the destination dialog: a plus and the text on a light accent tint.
  auto* add = new AppButton(QStringLiteral("自定义目的地"), AppButton::Kind::tonal,
                            &AppButton::Look::chip, route);
  add->setSign(PaintedIcon::shared(QStringLiteral("add")));
  _addChip = add;
  // The returned task is dropped. A QCoro task starts at once and goes on without its handle, so
  // nobody awaits its outcome and the coroutine reports a failed save itself.
  connect(_addChip, &QPushButton::clicked, this, [this] { _addCustomLeg(); });
  header->addWidget(_addChip);
  rv->addLayout(header);

  auto* statusRow = new QHBoxLayout;
  auto* status = new QVBoxLayout;
  status->setSpacing(3);
  _heading = label({}, 12, QFont::Normal, &AppColors::textMuted, route);
  _target = label({}, 20, QFont::Bold, &AppColors::textMain, route);
  _stretch = label({}, 12, QFont::Normal, &AppColors::textMuted, route);
  status->addWidget(_heading);
  status->addWidget(_target);
  status->addWidget(_stretch);
  statusRow->addLayout(status, 1);
  _percent = new AnimatedNumber(
      0, [](double x) { return QString::fromStdString(fixedText(x, 0)) + QStringLiteral("%"); },
      {appFont(30, QFont::Bold), &AppColors::accent}, 450, route);
  _percent->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  statusRow->addWidget(_percent, 0, Qt::AlignBottom);
  rv->addLayout(statusRow);
  _seg = new SegProgress(route);
  rv->addWidget(_seg);
  _progress = label({}, 12, QFont::Normal, &AppColors::textMuted, route);
  rv->addWidget(_progress);
  _routeScroll = new WheelDragScroll(false, route);
  _routeScroll->setFixedHeight(JourneyStrip::kHeight);
  _strip = new JourneyStrip(_pulse, _routeScroll);
  _routeScroll->setWidget(_strip);
  // Placed after setWidget(), because QScrollArea turns this property on there and the strip would
  // then cover the card with its own background.
  _strip->setAutoFillBackground(false);
  rv->addWidget(_routeScroll);
  return route;
}

// Creates the calendar card. The trophy, the best-day label and the legend's ring are kept as
// members because refresh() shows or hides them together.
AppCard* JourneyPage::_buildCalendarCard(QWidget* column) {
  auto* cal = new AppCard(QMargins(18, 16, 18, 14), false, column);
  auto* cv = cal->contentLayout();
  cv->setSpacing(10);
  auto* ch = new QHBoxLayout;
  ch->setSpacing(8);
  ch->addWidget(label(QStringLiteral("热力日历"), 15, QFont::DemiBold, &AppColors::textMain, cal));
  ch->addWidget(label(QStringLiteral("最近一年"), 12, QFont::Normal, &AppColors::textMuted, cal));
  ch->addStretch(1);
  auto* trophy =
      new IconView(QStringLiteral("emoji_events_outlined"), 15, &AppColors::textMuted, cal);
  trophy->setFixedColor(QColor::fromRgba(kAmber));
  _bestIcon = trophy;
  ch->addWidget(trophy);
  _best = label({}, 12, QFont::Normal, &AppColors::textMain, cal);
  _best->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ch->addWidget(_best);
  _count = label({}, 12, QFont::Normal, &AppColors::textMuted, cal);
  ch->addWidget(_count);
  cv->addLayout(ch);
  _calendarScroll = new WheelDragScroll(true, cal);
  _grid = new JourneyCalendarGrid(_calendarScroll);
  _calendarScroll->setWidget(_grid);
  _grid->setAutoFillBackground(false);
  // A grid narrower than the card starts at its left edge, under the header and legend.
  _calendarScroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Read once, before the grid has data, and not updated afterwards, so the card relies on the
  // grid's height not growing with its contents.
  _calendarScroll->setFixedHeight(_grid->sizeHint().height() + 2);
  cv->addWidget(_calendarScroll);
  cv->addLayout(heatLegend(cal, &_legendBest));
  return cal;
}

JourneyPage::~JourneyPage() = default;

// The page lives on the stack and is never shown; rendering it makes its widgets paint, and the
// picture is thrown away with the image.
void JourneyPage::paintAhead(OdrixStore* store, QSize size, qreal devicePixelRatio) {
  JourneyPage page(store, nullptr);
  page.resize(size);
  // The image is allocated in device pixels and then told its ratio: 800 by 600 at ratio 2 gives
  // 1600 by 1200 pixels, while the page still paints in 800 by 600 units.
  QImage frame(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(devicePixelRatio);
  // A new QImage has undefined contents, so it is cleared before anything is blended onto it.
  frame.fill(Qt::transparent);
  page.render(&frame);
}

// Recomputes the whole page from the store and may be called at any time after construction.
// Whoever changes the custom destinations has to call it, since nothing here watches the config.
void JourneyPage::refresh() {
  const double total = _store->totalCm();
  const double x = total / 100000.0;
  _legs = _mergedLegs(_store->config.customLegs);
  _pos = _locate(_legs, x);
  // Relies on _locate() returning an index from 1 to the last milestone; 0 would read before the
  // start of the list.
  const Leg& prev = _legs[size_t(_pos.index - 1)];
  const Leg& next = _legs[size_t(_pos.index)];
  const double stretch = next.km - prev.km;
  // Past the last milestone there is no next one to name, so the texts below switch to the
  // finished wording and the last milestone's figures.
  const bool done = x >= _legs.back().km;

  // The number shown is of stretches, one fewer than the milestones that bound them.
  _summary->setText(QStringLiteral("共 %1 段 · 累计 ").arg(int(_legs.size()) - 1) +
                    qs(formatDistance(total)));
  _heading->setText(done ? QStringLiteral("已走完全程，传奇！") : QStringLiteral("正在前往"));
  _target->setText(done ? _legs.back().name : next.name);
  _stretch->setText(done ? QStringLiteral("每一段路，都算数。")
                         : prev.name + QStringLiteral(" → ") + next.name +
                               QStringLiteral(" · 本段 ") + _kmText(stretch));
  _percent->setValue(_pos.fraction * 100);
  _seg->setValue(_pos.fraction);
  // Between milestones at 10 and 30 km, a fraction of 0.25 reads as 5 of 20 km.
  _progress->setText(done ? QStringLiteral("全程 ") + _kmText(_legs.back().km) +
                                QStringLiteral("，全部完成")
                          : QStringLiteral("本段已走 ") + _kmText(stretch * _pos.fraction) +
                                QStringLiteral(" / ") + _kmText(stretch));
  _strip->setData(_legs, _pos);

  // The texts that need the calendar are set before it is moved into the grid below.
  CalendarData cal = calendarData(*_store);
  const bool hasBest = cal.bestKey.has_value();
  _best->setVisible(hasBest);
  _bestIcon->setVisible(hasBest);
  _legendBest->setVisible(hasBest);
  if (hasBest) {
    _best->setText(QStringLiteral("历史最佳 ") + _shortDate(qs(*cal.bestKey)) +
                   QStringLiteral(" ") + qs(formatDistance(cal.bestCm)));
  }
  _count->setText(QStringLiteral("共 %1 天有记录").arg(cal.count));
  _grid->setData(std::move(cal));
  // The grid is sized by hand to its new hint, so this has to follow setData().
  _grid->resize(_grid->sizeHint());
}

// Scrolls on the first show only; on later visits the strip stays where the user left it.
void JourneyPage::showEvent(QShowEvent*) {
  if (_scrolledOnce) return;
  _scrolledOnce = true;
  // After the first frame, when the strip has its width.
  QTimer::singleShot(0, this, [this] { _scrollToCurrent(); });
}

// Locates the position from the store again instead of using _pos, so it does not depend on an
// earlier refresh().
void JourneyPage::_scrollToCurrent() {
  if (!_routeScroll->isVisible()) return;
  const int index =
      _locate(_mergedLegs(_store->config.customLegs), _store->totalCm() / 100000.0).index;
  if (_routeScroll->maxExtent() > 0) {
    // About 200 px in from the left, the left edge then moved into the middle of a link so
    // that no sliver of a node's name shows there.
    constexpr int step = JourneyStrip::kNode + JourneyStrip::kLink;
    // For index 5 this is 460; (460 + 28) / 132 rounds to k = 4, and the offset 8 + 528 - 28 = 508
    // is the middle of the link before node 4, leaving node 5 at 160 px from the left. For index 1
    // it is negative, k becomes 0 and the strip stays at its start, margin included.
    const int wanted = index * step - 200;
    const int k = std::max(0, int(std::lround(double(wanted + JourneyStrip::kLink / 2) / step)));
    const int offset = k == 0 ? 0 : JourneyStrip::kMargin + k * step - JourneyStrip::kLink / 2;
    _routeScroll->animateTo(std::clamp(offset, 0, _routeScroll->maxExtent()), 500);
  }
}

// The page can be destroyed while the dialog is open or the save is running, so after each
// co_await it is reached through `self`, and only once that has been checked.
QCoro::Task<void> JourneyPage::_addCustomLeg() {
  QPointer<JourneyPage> self(this);
  const StoreGuard store = guardOf(_store);
  const Guarded<OdrixEngine> engine = guardOf(_engine);
  ImeRequest ime(engine);
  std::optional<CustomLeg> leg = co_await showCustomLegDialog(this, store.get());
  ime.release();
  if (!leg || !self || !store) co_return;
  std::vector<CustomLeg> legs = store->config.customLegs;
  legs.push_back(*leg);
  store->setConfig(&AppConfig::customLegs, std::move(legs));
  // Shows the new destination before the save has finished, so the user does not wait for the
  // disk.
  self->refresh();
  try {
    co_await store->save();
  } catch (...) {
    // Not written: the list goes back to what the data folder holds, and the user is told.
    const QString why = saveErrorText(std::current_exception());
    // The current list is read again and just this entry is removed by its id. Putting back a copy
    // from before the save would also undo other changes made to the list while it was being
    // awaited.
    std::vector<CustomLeg> legs = store->config.customLegs;
    std::erase_if(legs, [&](const CustomLeg& c) { return c.id == leg->id; });
    store->setConfig(&AppConfig::customLegs, std::move(legs));
    if (self) {
      self->refresh();
      showSnackBar(self, QStringLiteral("目的地没有保存：") + why, 4000);
    }
    co_return;
  }
  // Deferred to the event loop so that the layout can take in the strip's new width first;
  // otherwise the scroll range could still be the old one.
  if (self)
    QTimer::singleShot(0, self, [self] {
      if (self) self->_scrollToCurrent();
    });
}
