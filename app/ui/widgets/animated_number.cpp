/*
 * Paints a number that glides towards its target. Glide holds the shown and the target value; each
 * animation step lets the widget format the shown value again, repaint, and ask for a new layout
 * if the text changed length. Painting and sizing both go through text(), so they agree on what is
 * shown.
 */
#include "ui/widgets/animated_number.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/widgets/tabular_text.h"

AnimatedNumber::AnimatedNumber(double value, Formatter formatter, const TextStyle& style,
                               int durationMs, QWidget* parent)
    : QWidget(parent), _formatter(std::move(formatter)), _style(style), _glide(this, durationMs) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  _glide.setTarget(value);
  connect(_glide.animation(), &QVariantAnimation::valueChanged, this, [this] {
    // The width follows the text: "9.9" to "10.0" grows by one cell.
    const QString t = text();
    // Tabular digits share one width, so "8.1" to "9.9" needs no new layout. Comparing lengths
    // spares the parent a layout pass at every frame.
    if (t.size() != _lastText.size()) updateGeometry();
    _lastText = t;
    update();
  });
  // Started after the connection, so the first count's steps are heard.
  _glide.start();
}

void AnimatedNumber::setValue(double value) { _glide.retarget(value); }

void AnimatedNumber::setStyle(const TextStyle& style) {
  _style = style;
  updateGeometry();
  update();
}

void AnimatedNumber::setFormatter(Formatter formatter) {
  _formatter = std::move(formatter);
  update();
}

void AnimatedNumber::setAlignment(Qt::Alignment a) {
  _align = a;
  update();
}

QString AnimatedNumber::text() const {
  // Without a formatter the plain number is shown.
  return _formatter ? _formatter(_glide.current()) : QString::number(_glide.current());
}

QSize AnimatedNumber::sizeHint() const {
  // Room for the larger of the start and the end text, so the layout does not jump.
  const double w =
      qMax(TabularText::width(_style.font, text()),
           _formatter ? TabularText::width(_style.font, _formatter(_glide.to())) : 0.0);
  // Rounded up with a spare pixel: a text 40.2 wide asks for 41 + 1 = 42.
  return QSize(int(std::ceil(w)) + 1, int(std::ceil(QFontMetricsF(_style.font).height())));
}

// Lets a tight layout shrink the number to 12 pixels wide, but never cut its height.
QSize AnimatedNumber::minimumSizeHint() const { return QSize(12, sizeHint().height()); }

void AnimatedNumber::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(_style.color());
  TabularText::draw(p, rect(), _align, _style.font, text());
}
