#include "ui/first_run/glyph.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// 24 × 24 outlines; "C" is replaced by the colour.
const char* glyphSvg(Glyph glyph) {
  switch (glyph) {
    case Glyph::timeline:
      return R"(<polyline points="3,17 9,11 13,15 21,7" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/><circle cx="3" cy="17" r="1.8" fill="C"/><circle cx="9" cy="11" r="1.8" fill="C"/><circle cx="13" cy="15" r="1.8" fill="C"/><circle cx="21" cy="7" r="1.8" fill="C"/>)";
    case Glyph::info:
      return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="1.8"/><line x1="12" y1="11" x2="12" y2="16.5" stroke="C" stroke-width="2" stroke-linecap="round"/><circle cx="12" cy="7.6" r="1.2" fill="C"/>)";
    case Glyph::shield:
      return R"(<path d="M12 3 L19 6 V11 C19 15.5 16 19.3 12 21 C8 19.3 5 15.5 5 11 V6 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><path d="M9 12 L11.2 14.2 L15.2 10.2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)";
    case Glyph::document:
      return R"(<path d="M6.5 3 H14 L18.5 7.5 V21 H6.5 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><path d="M14 3 V7.5 H18.5" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><line x1="9.5" y1="12" x2="15.5" y2="12" stroke="C" stroke-width="1.6" stroke-linecap="round"/><line x1="9.5" y1="16" x2="15.5" y2="16" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)";
    case Glyph::check:
      return R"(<path d="M5 12.5 L9.5 17 L19 7.5" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case Glyph::mouse:
      return R"(<rect x="6" y="3" width="12" height="18" rx="6" fill="none" stroke="C" stroke-width="1.8"/><line x1="12" y1="6.5" x2="12" y2="10" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
    case Glyph::gamepad:
      return R"(<path d="M7.5 7.5 H16.5 A4.5 4.5 0 0 1 21 12 V13.5 A3.5 3.5 0 0 1 14.8 15.7 L14 14.6 H10 L9.2 15.7 A3.5 3.5 0 0 1 3 13.5 V12 A4.5 4.5 0 0 1 7.5 7.5 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><line x1="8" y1="10" x2="8" y2="13" stroke="C" stroke-width="1.6" stroke-linecap="round"/><line x1="6.5" y1="11.5" x2="9.5" y2="11.5" stroke="C" stroke-width="1.6" stroke-linecap="round"/><circle cx="15.5" cy="10.8" r="1" fill="C"/><circle cx="17.3" cy="12.6" r="1" fill="C"/>)";
    case Glyph::keyboard:
      return R"(<rect x="2.5" y="6" width="19" height="12" rx="2" fill="none" stroke="C" stroke-width="1.8"/><circle cx="6.5" cy="10" r="0.9" fill="C"/><circle cx="10" cy="10" r="0.9" fill="C"/><circle cx="13.5" cy="10" r="0.9" fill="C"/><circle cx="17" cy="10" r="0.9" fill="C"/><line x1="7.5" y1="14" x2="16.5" y2="14" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)";
    case Glyph::ruler:
      return R"(<path d="M3 16.5 L16.5 3 L21 7.5 L7.5 21 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><line x1="7" y1="12.5" x2="9" y2="14.5" stroke="C" stroke-width="1.5" stroke-linecap="round"/><line x1="10" y1="9.5" x2="12.5" y2="12" stroke="C" stroke-width="1.5" stroke-linecap="round"/><line x1="13" y1="6.5" x2="15" y2="8.5" stroke="C" stroke-width="1.5" stroke-linecap="round"/>)";
    case Glyph::cloud:
      return R"(<path d="M7 18.5 H17.5 A4 4 0 0 0 18 10.53 A6 6 0 0 0 6.4 9.7 A4.4 4.4 0 0 0 7 18.5 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
    case Glyph::computer:
      return R"(<rect x="3" y="4" width="18" height="12" rx="1.5" fill="none" stroke="C" stroke-width="1.8"/><line x1="12" y1="16" x2="12" y2="20" stroke="C" stroke-width="1.8"/><line x1="8.5" y1="20" x2="15.5" y2="20" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
    case Glyph::openInNew:
      return R"(<path d="M14 4 H20 V10" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/><line x1="20" y1="4" x2="11" y2="13" stroke="C" stroke-width="1.8" stroke-linecap="round"/><path d="M18 14 V19 A1 1 0 0 1 17 20 H5 A1 1 0 0 1 4 19 V7 A1 1 0 0 1 5 6 H10" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)";
    case Glyph::back:
      return R"(<line x1="19" y1="12" x2="5.5" y2="12" stroke="C" stroke-width="2" stroke-linecap="round"/><path d="M11 6 L5 12 L11 18" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
  }
  return "";
}

}  // namespace

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& rect, const QColor& color) {
  QByteArray body(glyphSvg(glyph));
  body.replace("\"C\"", ("\"" + color.name(QColor::HexRgb) + "\"").toLatin1());
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" + body + "</svg>";
  QSvgRenderer renderer(svg);
  painter.save();
  painter.setOpacity(painter.opacity() * color.alphaF());
  renderer.render(&painter, rect);
  painter.restore();
}

GlyphView::GlyphView(Glyph glyph, int size, Role role, QWidget* parent)
    : QWidget(parent), glyph_(glyph), role_(role) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

GlyphView::GlyphView(Glyph glyph, int size, QRgb fixed, QWidget* parent)
    : QWidget(parent), glyph_(glyph), fixed_(fixed) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphView::setRole(Role role) {
  role_ = role;
  update();
}

void GlyphView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRgb c = role_ ? appColors().*role_ : fixed_;
  paintGlyph(p, glyph_, QRectF(rect()), QColor::fromRgba(c));
}
