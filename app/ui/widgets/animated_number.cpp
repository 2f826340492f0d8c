#include "ui/widgets/animated_number.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/widgets/tabular_text.h"

AnimatedNumber::AnimatedNumber(double value, Formatter formatter, const TextStyle& style,
                               int durationMs, QWidget* parent)
    : QWidget(parent), formatter_(std::move(formatter)), style_(style), glide_(this, durationMs) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  glide_.setTarget(value);
  connect(glide_.animation(), &QVariantAnimation::valueChanged, this, [this] {
    // The width follows the text: "9.9" to "10.0" grows by one cell.
    const QString t = text();
    if (t.size() != lastText_.size()) updateGeometry();
    lastText_ = t;
    update();
  });
  glide_.start();
}

void AnimatedNumber::setValue(double value) { glide_.retarget(value); }

void AnimatedNumber::setStyle(const TextStyle& style) {
  style_ = style;
  updateGeometry();
  update();
}

void AnimatedNumber::setFormatter(Formatter formatter) {
  formatter_ = std::move(formatter);
  update();
}

void AnimatedNumber::setAlignment(Qt::Alignment a) {
  align_ = a;
  update();
}

QString AnimatedNumber::text() const {
  return formatter_ ? formatter_(glide_.current()) : QString::number(glide_.current());
}

QSize AnimatedNumber::sizeHint() const {
  // Room for the larger of the start and the end text, so the layout does not jump.
  const double w =
      qMax(TabularText::width(style_.font, text()),
           formatter_ ? TabularText::width(style_.font, formatter_(glide_.to())) : 0.0);
  return QSize(int(std::ceil(w)) + 1, int(std::ceil(QFontMetricsF(style_.font).height())));
}

QSize AnimatedNumber::minimumSizeHint() const { return QSize(12, sizeHint().height()); }

void AnimatedNumber::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(style_.color());
  TabularText::draw(p, rect(), align_, style_.font, text());
}
