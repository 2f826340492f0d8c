#include "ui/widgets/role_label.h"

#include <QEvent>
#include <QFontInfo>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>
#include <cmath>

#include "ui/widgets/line_breaks.h"

RoleLabel::RoleLabel(const QString& text, const TextStyle& style, QWidget* parent)
    : RoleLabel(text, style, 0, parent) {}

RoleLabel::RoleLabel(const QString& text, const TextStyle& style, double lineHeight,
                     QWidget* parent)
    : QLabel(parent), _style(style), _lineHeight(lineHeight) {
  setForegroundRole(QPalette::WindowText);
  setFont(_style.font);
  _plain = text;
  applyText();
  applyColor();
}

void RoleLabel::setPlainText(const QString& text) {
  if (text == plainText() && !this->text().isEmpty()) return;
  _plain = text;
  applyText();
}

void RoleLabel::applyText() {
  // Texts may come from elsewhere; never let them be read as markup.
  setTextFormat(Qt::PlainText);
  for (Paragraph& p : _laidOut) p.layout.reset();
  _hints.valid = false;
  setText(_plain);
  if (_lineHeight > 0) updateGeometry();
}

// A multiple of the font size, as the pages mean it: a percentage would multiply the font's
// own line height, which for the Chinese faces is already about 1.45 of the size.
int RoleLabel::lineHeightPx() const {
  const int px = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
  return qRound(_lineHeight * px);
}

// Lines as a rich-text label with a CSS line height set them, without a text document:
// every line at least the line height tall, its text at the bottom of that height.
const RoleLabel::Paragraph& RoleLabel::paragraphAt(qreal width) const {
  const Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask;
  const bool wrap = wordWrap();
  Paragraph* oldest = &_laidOut[0];
  for (Paragraph& p : _laidOut) {
    if (laidOutAs(p, width)) {
      p.used = ++_lastUsed;
      return p;
    }
    if (p.used < oldest->used) oldest = &p;
  }
  Paragraph& p = *oldest;
  p.used = ++_lastUsed;
  p.width = width;
  p.align = align;
  p.wrap = wrap;
  p.font = font();
  // Wrapped, the last line keeps the paragraph rule's breaks (no lone character).
  QString text = wrap && width > 0 ? line_breaks::withLineBreaks(_plain, font(), width) : _plain;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  p.layout = std::make_unique<QTextLayout>(text, font());
  QTextOption option(QStyle::visualAlignment(layoutDirection(), align));
  option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
  p.layout->setTextOption(option);
  const qreal minLine = lineHeightPx();
  qreal y = 0, widest = 0;
  p.layout->beginLayout();
  for (QTextLine line = p.layout->createLine(); line.isValid(); line = p.layout->createLine()) {
    // Unwrapped, a line ends only at a line break.
    line.setLineWidth(wrap || width >= 0 ? width : qreal(QWIDGETSIZE_MAX));
    const qreal h = qMax(minLine, line.height());
    line.setPosition(QPointF(0, y + h - line.height()));
    y += h;
    widest = qMax(widest, line.naturalTextWidth());
  }
  p.layout->endLayout();
  // Word-wrapped, the paragraph is as wide as asked unless one word is wider; unwrapped, as
  // wide as its longest line.
  p.size = QSizeF(wrap ? qMax(width, widest) : widest, y);
  p.ideal = widest;
  return p;
}

namespace {

unsigned intSqrt(unsigned n) { return unsigned(std::sqrt(double(n))); }

struct MeasureKey {
  QString text;
  QFont font;
  qreal width;
  int align;
  bool wrap;
  int minLine;
  bool operator==(const MeasureKey&) const = default;
};
size_t qHash(const MeasureKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.text, k.font, k.width, k.align, k.wrap, k.minLine);
}

}  // namespace

bool RoleLabel::laidOutAs(const Paragraph& p, qreal width) const {
  return p.layout && p.width == width && p.align == (alignment() & Qt::AlignHorizontal_Mask) &&
         p.wrap == wordWrap() && p.font == font();
}

// A page is built anew at every visit and its paragraphs are asked the same widths again:
// what they measured is kept for every label with the same text, font and line height.
RoleLabel::Measure RoleLabel::measureAt(qreal width) const {
  for (const Paragraph& p : _laidOut)
    if (laidOutAs(p, width)) return {p.size, p.ideal};
  static QHash<MeasureKey, Measure> known;
  MeasureKey key{_plain,     font(),        width, int(alignment() & Qt::AlignHorizontal_Mask),
                 wordWrap(), lineHeightPx()};
  if (auto it = known.constFind(key); it != known.constEnd()) return *it;
  const Paragraph& p = paragraphAt(width);
  if (known.size() >= 4096) known.clear();
  return *known.insert(std::move(key), {p.size, p.ideal});
}

// The label's size around its paragraph laid out at a width, as QLabel measures rich text:
// -1 asks for the width a wrapped label chooses itself, about five to three.
QSize RoleLabel::paragraphHint(int width) const {
  const QMargins m = contentsMargins();
  const int extra = 2 * margin() + m.left() + m.right();
  const int extraV = 2 * margin() + m.top() + m.bottom();
  if (minimumWidth() > 0) width = qMax(width, minimumWidth());
  QSizeF text;
  if (!wordWrap()) {
    text = measureAt(-1).size;
  } else if (width >= 0) {
    text = measureAt(qMax(width - extra, 0)).size;
  } else {
    const int widest = QFontMetrics(font()).horizontalAdvance(QLatin1Char('x')) * 80;
    Measure m = measureAt(widest);
    if (m.size.width() != 0) {
      int w = int(intSqrt(unsigned(5 * m.size.height() * m.size.width() / 3)));
      m = measureAt(qMin(w, widest));
      if (w * 3 < 5 * m.size.height()) {
        w = int(intSqrt(unsigned(2 * m.size.height() * m.size.width())));
        m = measureAt(qMin(w, widest));
      }
    }
    text = measureAt(m.ideal).size;
  }
  return QSize(qCeil(text.width()) + extra, qCeil(text.height()) + extraV)
      .expandedTo(minimumSize());
}

void RoleLabel::checkHints() const {
  ensurePolished();
  Hints& h = _hints;
  if (h.valid && h.wrap == wordWrap() && h.font == font() && h.minimum == minimumSize() &&
      h.maximum == maximumSize() && h.margins == contentsMargins())
    return;
  h.valid = true;
  h.wrap = wordWrap();
  h.font = font();
  h.minimum = minimumSize();
  h.maximum = maximumSize();
  h.margins = contentsMargins();
  h.hint = paragraphHint(-1);
  // As wide as the widest word, as tall as one line per paragraph but never above the hint.
  h.minimumHint = QSize(paragraphHint(0).width(),
                        qMin(paragraphHint(QWIDGETSIZE_MAX).height(), h.hint.height()));
}

QSize RoleLabel::sizeHint() const {
  if (_lineHeight <= 0) return _memo.sizeHint(*this, [this] { return QLabel::sizeHint(); });
  checkHints();
  return _hints.hint;
}

QSize RoleLabel::minimumSizeHint() const {
  if (_lineHeight <= 0)
    return _memo.minimumSizeHint(*this, [this] { return QLabel::minimumSizeHint(); });
  checkHints();
  return _hints.minimumHint;
}

int RoleLabel::heightForWidth(int width) const {
  if (_lineHeight <= 0)
    return _memo.heightFor(*this, width, [this](int w) { return QLabel::heightForWidth(w); });
  return paragraphHint(width).height();
}

void RoleLabel::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange ||
      e->type() == QEvent::ContentsRectChange) {
    for (Paragraph& p : _laidOut) p.layout.reset();
    _hints.valid = false;
    _memo.clear();
  }
  QLabel::changeEvent(e);
}

void RoleLabel::setStyle(const TextStyle& style) {
  _style = style;
  setFont(_style.font);
  if (_lineHeight > 0) applyText();
  update();
}

void RoleLabel::setRole(Role role) {
  _style.role = role;
  update();
}

void RoleLabel::setFixedColor(std::optional<QColor> color) {
  _style.fixed = color;
  update();
}

void RoleLabel::setAlpha(double alpha) {
  _style.alpha = alpha;
  update();
}

void RoleLabel::applyColor() {
  const QColor c = color();
  if (palette().color(QPalette::WindowText) == c && palette().color(QPalette::Text) == c) return;
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::Text, c);
  setPalette(pal);
}

void RoleLabel::paintEvent(QPaintEvent* e) {
  applyColor();
  if (_lineHeight <= 0) {
    if (!line_breaks::paintLabelWithBreaks(this)) QLabel::paintEvent(e);
    return;
  }
  QPainter painter(this);
  const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const Paragraph& p = paragraphAt(box.width());
  // Placed as a rich-text label places its document: centred or at the bottom by the
  // vertical alignment, never above the top, on a whole pixel.
  qreal top = 0;
  const Qt::Alignment align = alignment();
  if (align & Qt::AlignVCenter) {
    top = qMax((box.height() - p.size.height()) / 2.0, 0.0);
  } else if (align & Qt::AlignBottom) {
    top = qMax(box.height() - p.size.height(), 0.0);
  }
  const QRect area = QRectF(box.x(), box.y() + top, box.width(), box.height()).toAlignedRect();
  painter.setClipRect(area);
  painter.setPen(palette().color(QPalette::Text));
  p.layout->draw(&painter, area.topLeft());
}
