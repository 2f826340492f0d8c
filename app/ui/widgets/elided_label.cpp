#include "ui/widgets/elided_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/widgets/tabular_text.h"

ElidedLabel::ElidedLabel(const QString& text, const TextStyle& style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void ElidedLabel::setStyle(const TextStyle& style) {
  const bool fontChanged = style.font != style_.font;
  style_ = style;
  if (fontChanged) updateGeometry();
  update();
}

void ElidedLabel::setAlignment(Qt::Alignment a) {
  align_ = a;
  update();
}

void ElidedLabel::setTabularDigits(bool on) {
  tabular_ = on;
  updateGeometry();
  update();
}

void ElidedLabel::setOverflow(Overflow o) {
  overflow_ = o;
  update();
}

void ElidedLabel::setLineHeight(double factor) {
  lineHeight_ = factor;
  updateGeometry();
}

void ElidedLabel::setExactLineHeight(double factor) {
  exactLine_ = factor > 0;
  setLineHeight(factor);
}

double ElidedLabel::textWidth() const {
  if (tabular_) return TabularText::width(style_.font, text_);
  return QFontMetricsF(style_.font).horizontalAdvance(text_);
}

QString ElidedLabel::shownText() const {
  if (overflow_ != Overflow::ellipsis || textWidth() <= width() + 0.5) return text_;
  return QFontMetricsF(style_.font).elidedText(text_, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetricsF fm(style_.font);
  const double h = lineHeight_ > 0 ? style_.font.pixelSize() * lineHeight_ : fm.height();
  return QSize(int(std::ceil(textWidth())) + 1,
               int(std::ceil(exactLine_ ? h : qMax(h, fm.height()))));
}

QSize ElidedLabel::minimumSizeHint() const {
  return QSize(overflow_ == Overflow::ellipsis ? qMin(sizeHint().width(), 12) : 1,
               sizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(style_.color());
  QFont font = style_.font;
  const QRectF r = rect();
  if (overflow_ == Overflow::shrink) {
    const double w = textWidth();
    if (w > r.width() && w > 0) {
      const double scale = r.width() / w;
      font.setPixelSize(qMax(1, int(font.pixelSize() * scale)));
    }
  }
  if (tabular_) {
    TabularText::draw(p, r, align_, font, text_);
    return;
  }
  p.setFont(font);
  const QString shown = overflow_ != Overflow::ellipsis
                            ? text_
                            : QFontMetricsF(font).elidedText(text_, Qt::ElideRight, r.width());
  p.drawText(r, int(align_) | Qt::TextSingleLine, shown);
}
