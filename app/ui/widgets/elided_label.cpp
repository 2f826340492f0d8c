#include "ui/widgets/elided_label.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include "ui/widgets/tabular_text.h"

ElidedLabel::ElidedLabel(const QString& text, const TextStyle& style, QWidget* parent)
    : QWidget(parent), _text(text), _style(style) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedLabel::setText(const QString& text) {
  if (text == _text) return;
  _text = text;
  _width = -1;
  updateGeometry();
  update();
}

void ElidedLabel::setStyle(const TextStyle& style) {
  // Set again with every refresh: the same style paints nothing new.
  if (style.font == _style.font && style.role == _style.role && style.fixed == _style.fixed &&
      style.alpha == _style.alpha)
    return;
  const bool fontChanged = style.font != _style.font;
  _style = style;
  if (fontChanged) {
    _width = -1;
    updateGeometry();
  }
  update();
}

void ElidedLabel::setAlignment(Qt::Alignment a) {
  _align = a;
  update();
}

void ElidedLabel::setTabularDigits(bool on) {
  _tabular = on;
  _width = -1;
  updateGeometry();
  update();
}

void ElidedLabel::setOverflow(Overflow o) {
  _overflow = o;
  update();
}

void ElidedLabel::setLineHeight(double factor) {
  _lineHeight = factor;
  updateGeometry();
}

void ElidedLabel::setExactLineHeight(double factor) {
  _exactLine = factor > 0;
  setLineHeight(factor);
}

namespace {
struct WidthKey {
  QString text;
  QFont font;
  bool tabular;
  bool operator==(const WidthKey&) const = default;
};
size_t qHash(const WidthKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.text, k.font, k.tabular);
}
}  // namespace

// Measuring shapes the whole text. The layouts ask for the hints several times before the
// first frame, the paint asks again, and a page is built anew at every visit: the width is
// kept per label and for every label with the same text and font.
double ElidedLabel::textWidth() const {
  if (_width >= 0) return _width;
  static QHash<WidthKey, double> known;
  WidthKey key{_text, _style.font, _tabular};
  if (auto it = known.constFind(key); it != known.constEnd()) return _width = *it;
  _width = _tabular ? TabularText::width(_style.font, _text)
                    : QFontMetricsF(_style.font).horizontalAdvance(_text);
  if (known.size() >= 4096) known.clear();
  known.insert(std::move(key), _width);
  return _width;
}

QString ElidedLabel::shownText() const {
  if (_overflow != Overflow::ellipsis || textWidth() <= width() + 0.5) return _text;
  return QFontMetricsF(_style.font).elidedText(_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetricsF fm(_style.font);
  const double h = _lineHeight > 0 ? _style.font.pixelSize() * _lineHeight : fm.height();
  return QSize(int(std::ceil(textWidth())) + 1,
               int(std::ceil(_exactLine ? h : qMax(h, fm.height()))));
}

QSize ElidedLabel::minimumSizeHint() const {
  return QSize(_overflow == Overflow::ellipsis ? qMin(sizeHint().width(), 12) : 1,
               sizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  if (_text.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(_style.color());
  QFont font = _style.font;
  const QRectF r = rect();
  if (_overflow == Overflow::shrink) {
    const double w = textWidth();
    if (w > r.width() && w > 0) {
      const double scale = r.width() / w;
      font.setPixelSize(qMax(1, int(font.pixelSize() * scale)));
    }
  }
  if (_tabular) {
    TabularText::draw(p, r, _align, font, _text);
    return;
  }
  p.setFont(font);
  // Eliding lays the text out once more; a text that fits comes back from it unchanged.
  const bool fits = textWidth() <= r.width();
  const QString shown = _overflow != Overflow::ellipsis || fits
                            ? _text
                            : QFontMetricsF(font).elidedText(_text, Qt::ElideRight, r.width());
  p.drawText(r, int(_align) | Qt::TextSingleLine, shown);
}
