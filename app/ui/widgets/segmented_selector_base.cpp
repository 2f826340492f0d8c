/*
 * Draws a rounded track with one button per label and fades the chosen segment's pill in and out.
 * setLabels builds the buttons, setSelectedIndex passes the choice on to them, and a click only
 * reports its index through segmentTapped, so the drawn choice stays put until setSelectedIndex is
 * called. Labels come first, since new buttons start with nothing chosen.
 */
#include "ui/widgets/segmented_selector_base.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "theme/theme.h"
#include "ui/widgets/control_accessible.h"
#include "ui/widgets/focus_ring.h"

namespace {
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(
      a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
      a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
// The colour with alpha 0 rather than Qt::transparent, which is black: blended towards the full
// colour, only the alpha moves, so an opaque card at t = 0.5 is the same card colour at half
// alpha, with no grey on the way.
QColor transparentOf(QRgb rgb) {
  QColor c = QColor::fromRgba(rgb);
  c.setAlpha(0);
  return c;
}
}  // namespace

SegmentButton::SegmentButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent), _anim(new QVariantAnimation(this)) {
  setText(text);
  setCheckable(true);
  markAsChoice(this);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  _anim->setDuration(140);
  _anim->setStartValue(0.0);
  _anim->setEndValue(0.0);
  connect(_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

double SegmentButton::chosenAmount() const { return _anim->currentValue().toDouble(); }

void SegmentButton::setChosen(bool chosen, bool animate) {
  // Repeating the current state stops here; a refresh during a fade would otherwise restart it.
  if (chosen == _chosen && _anim->endValue().toDouble() == (chosen ? 1.0 : 0.0)) return;
  _chosen = chosen;
  setChecked(chosen);
  // Read before the start value changes, so a reversal goes on from what is on screen: at 0.4 on
  // the way in, the way out runs from 0.4 to 0.0, again over the full 140 ms.
  const double now = chosenAmount();
  _anim->stop();
  _anim->setStartValue(animate ? now : (chosen ? 1.0 : 0.0));
  _anim->setEndValue(chosen ? 1.0 : 0.0);
  _anim->setCurrentTime(0);
  if (animate)
    _anim->start();
  else
    _anim->setCurrentTime(_anim->duration());
  update();
}

QSize SegmentButton::sizeHint() const {
  // Measured in DemiBold, the chosen weight, so a segment needs no more room once chosen. The 28
  // and 12 px are the 14 and 6 px that paintEvent leaves on each side.
  const QFontMetricsF fm(appFont(12, QFont::DemiBold));
  return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 28, int(std::ceil(fm.height())) + 12);
}

void SegmentButton::focusInEvent(QFocusEvent* e) {
  _keyboardFocus = showsFocusRing(e->reason());
  QAbstractButton::focusInEvent(e);
}

void SegmentButton::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  QAbstractButton::focusOutEvent(e);
}

void SegmentButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  const double t = chosenAmount();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool ring = _keyboardFocus && hasFocus();
  if (t > 0) {
    // The chosen pill steps inside the focus ring, clear of it.
    QPainterPath path;
    if (ring)
      path.addRoundedRect(insideFocusRing(QRectF(rect())), 7 - kFocusGap, 7 - kFocusGap);
    else
      path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.fillPath(path, mix(transparentOf(c.card), QColor::fromRgba(c.card), t));
    p.setPen(QPen(mix(transparentOf(c.border), QColor::fromRgba(c.border), t), 1));
    p.drawPath(path);
  }
  p.setFont(appFont(12, _chosen ? QFont::DemiBold : QFont::Normal));
  p.setPen(QColor::fromRgba(_chosen ? c.textMain : c.textMuted));
  p.drawText(QRectF(rect()).adjusted(14, 6, -14, -6), Qt::AlignCenter | Qt::TextSingleLine, text());
  if (ring) paintFocusRing(p, QRectF(rect()), 7);
}

SegmentedSelectorBase::SegmentedSelectorBase(QWidget* parent)
    : QWidget(parent), _row(new QHBoxLayout(this)) {
  _row->setContentsMargins(3, 3, 3, 3);
  _row->setSpacing(0);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] {
    update();
    for (auto* b : _buttons) b->update();
  });
}

QStringList SegmentedSelectorBase::labels() const {
  QStringList out;
  for (auto* b : _buttons) out << b->text();
  return out;
}

void SegmentedSelectorBase::setLabels(const QStringList& labels) {
  // A refresh with the same labels keeps the buttons, and with them the focus, the choice and a
  // running fade.
  if (labels == this->labels()) return;
  // Any difference rebuilds every segment, so the index each click handler captures stays equal to
  // its place in _buttons.
  qDeleteAll(_buttons);
  _buttons.clear();
  _selected = -1;
  for (int i = 0; i < labels.size(); ++i) {
    auto* b = new SegmentButton(labels[i], this);
    connect(b, &QAbstractButton::clicked, this, [this, i] { segmentTapped(i); });
    _row->addWidget(b);
    _buttons.append(b);
  }
}

void SegmentedSelectorBase::setSelectedIndex(int i) {
  // With no choice yet and the widget not visible, the choice is placed at once; otherwise it
  // fades.
  const bool first = _selected == -1 && !isVisible();
  _selected = (i >= 0 && i < _buttons.size()) ? i : -1;
  for (int k = 0; k < _buttons.size(); ++k) _buttons[k]->setChosen(k == _selected, !first);
}

void SegmentedSelectorBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 9, 9);
  p.fillPath(path, QColor::fromRgba(appColors().track));
}
