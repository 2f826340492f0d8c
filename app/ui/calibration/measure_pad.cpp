/*
 * Draws the measuring area and turns mouse presses and releases into the start and stop callbacks.
 * It runs no measurement itself: the owner passes the run's state to setState, which swaps the
 * idle row for the live count and starts a fade when a run begins or ends. The fade's value
 * reaches paintEvent through runAmount and blends the colours and border width. The mouse handlers
 * depend on the state last set, so the owner must call setState after each start, stop or cancel.
 */
#include "ui/calibration/measure_pad.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/format.h"
#include "theme/theme.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/role_label.h"

namespace {
// Blends linearly, alpha included: t = 0 gives a and t = 1 gives b.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(
      a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
      a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

const QString kIdleHint = QStringLiteral("按住不放，把鼠标移到终点再松开　·　也可以按空格键");
const QString kRunHint = QStringLiteral("走到终点后松开左键（或按空格）结束　·　Esc 取消");
const QString kIdleName = QStringLiteral("测量区");
const QString kRunName = QStringLiteral("测量区，正在测量");
}  // namespace

MeasurePad::MeasurePad(std::function<void()> onStart, std::function<void()> onStop, QWidget* parent)
    : QWidget(parent), _onStart(std::move(onStart)), _onStop(std::move(onStop)) {
  setObjectName(QStringLiteral("measurePad"));
  setFixedHeight(kHeight);
  setAccessibleName(kIdleName);
  _fade = new QVariantAnimation(this);
  _fade->setDuration(kFadeMs);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  // Each step of the fade asks for a repaint, and paintEvent then reads the current value.
  connect(_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(8);
  column->addStretch(1);

  _idleRow = new QWidget(this);
  auto* idle = new QHBoxLayout(_idleRow);
  idle->setContentsMargins(0, 0, 0, 0);
  idle->setSpacing(8);
  _icon = new IconView(QStringLiteral("touch_app"), 22, &AppColors::textMuted, _idleRow);
  _title = new RoleLabel(QString(), {appFont(14.5, QFont::DemiBold)}, _idleRow);
  idle->addStretch(1);
  idle->addWidget(_icon);
  idle->addWidget(_title);
  idle->addStretch(1);

  _countRow = new QWidget(this);
  auto* count = new QHBoxLayout(_countRow);
  count->setContentsMargins(0, 0, 0, 0);
  count->setSpacing(6);
  QFont figures(QStringLiteral("Consolas"));
  figures.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                       QStringLiteral("monospace")});
  figures.setPixelSize(40);
  figures.setBold(true);
  _count = new RoleLabel(QStringLiteral("0"), {figures, &AppColors::accent}, _countRow);
  _unit = new RoleLabel(QStringLiteral("个计数"), {appFont(13), &AppColors::textMuted}, _countRow);
  count->addStretch(1);
  count->addWidget(_count, 0, Qt::AlignBaseline);
  count->addWidget(_unit, 0, Qt::AlignBaseline);
  count->addStretch(1);

  _hint = new RoleLabel(kIdleHint, {appFont(12), &AppColors::textMuted}, this);
  _hint->setAlignment(Qt::AlignCenter);

  column->addWidget(_idleRow);
  column->addWidget(_countRow);
  column->addWidget(_hint);
  column->addStretch(1);
  // Presses on the icon or the labels go through to the pad, so its whole surface starts a run.
  // The loop reaches only children that exist by now; one added later needs the same attribute.
  for (QWidget* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
  setState(false, 0, false);
}

// While the fade runs its value counts; at rest the result comes from _measuring alone, 1 during a
// run and 0 otherwise.
double MeasurePad::runAmount() const {
  return _fade->state() == QAbstractAnimation::Running ? _fade->currentValue().toDouble()
                                                       : (_measuring ? 1.0 : 0.0);
}

// May be called for every new live count: the texts are set each time, but the fade restarts only
// when measuring differs from the last call.
void MeasurePad::setState(bool measuring, double liveCounts, bool engineReady) {
  const bool changed = measuring != _measuring;
  _measuring = measuring;
  _liveCounts = liveCounts;
  _engineReady = engineReady;
  _idleRow->setVisible(!measuring);
  _countRow->setVisible(measuring);
  _title->setPlainText(engineReady ? QStringLiteral("在这里按住鼠标左键开始测量")
                                   : QStringLiteral("采集引擎未启动"));
  _count->setPlainText(QString::fromStdString(fixedText(liveCounts, 0)));
  _hint->setPlainText(measuring ? kRunHint : kIdleHint);
  // A new name and description are what a screen reader hears when a run starts or ends.
  setAccessibleName(measuring ? kRunName : kIdleName);
  setAccessibleDescription(measuring ? kRunHint : kIdleHint);
  setCursor(engineReady || measuring ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (changed) {
    // From the look shown now, so a quick stop after a start fades back without a jump.
    const double from = _fade->state() == QAbstractAnimation::Running
                            ? _fade->currentValue().toDouble()
                            : (measuring ? 0.0 : 1.0);
    _fade->stop();
    _fade->setStartValue(from);
    _fade->setEndValue(measuring ? 1.0 : 0.0);
    _fade->start();
  }
  update();
}

void MeasurePad::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  const double t = runAmount();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double borderWidth = 1.0 + 0.6 * t;
  QColor accentFill = QColor::fromRgba(c.accent);
  accentFill.setAlphaF(0.10);
  const QColor fill = mix(QColor::fromRgba(c.bg), accentFill, t);
  const QColor border = mix(QColor::fromRgba(c.border), QColor::fromRgba(c.accent), t);
  // The pen is centred on the outline, so moving it in by half its width keeps the whole stroke
  // inside the widget: 0.5 when idle, 0.8 at the full width of 1.6.
  const double inset = borderWidth / 2;
  p.setPen(QPen(border, borderWidth));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
  if (_ring) paintFocusRing(p, QRectF(rect()), 12);
}

void MeasurePad::setFocusRing(bool shown) {
  if (_ring == shown) return;
  _ring = shown;
  update();
}

void MeasurePad::mousePressEvent(QMouseEvent* e) {
  // A press during a run that the space key started does nothing here, and neither does one before
  // the engine is ready.
  if ((e->buttons() & Qt::LeftButton) && _engineReady && !_measuring && _onStart) _onStart();
  e->accept();
}

void MeasurePad::mouseReleaseEvent(QMouseEvent* e) {
  // Qt sends the release to the widget that took the press, so a run also ends when the pointer
  // has left the pad. After a cancel _measuring is already false and the release has no effect.
  if (_measuring && _onStop) _onStop();
  e->accept();
}
