/*
 * Draws a glyph by one of two routes: by name through the shared icon set, or from an SVG outline
 * kept here. paintGlyph() asks sharedIconName() first and turns to ownGlyphSvg() when that returns
 * null. glyphSign() wraps the same drawing for controls that supply their own painter, rectangle
 * and colour.
 */
#include "ui/first_run/glyph.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/widgets/app_icon.h"

namespace {

// The shared icon set's name for a glyph it has.
const char* sharedIconName(Glyph glyph) {
  // A new glyph needs a case here or in ownGlyphSvg(). Both switches have a default, so one that
  // is forgotten draws nothing and may pass without a compiler warning.
  switch (glyph) {
    case Glyph::timeline:
      return "timeline";
    case Glyph::info:
      return "info_outline";
    case Glyph::check:
      return "check";
    case Glyph::mouse:
      return "mouse_outlined";
    case Glyph::keyboard:
      return "keyboard_outlined";
    case Glyph::ruler:
      return "straighten";
    case Glyph::cloud:
      return "cloud_outlined";
    case Glyph::openInNew:
      return "open_in_new";
    case Glyph::back:
      return "arrow_back";
    default:
      return nullptr;
  }
}

// 24 × 24 outlines in the shared set's stroke for the glyphs only these screens use; "C"
// is replaced by the colour.
const char* ownGlyphSvg(Glyph glyph) {
  switch (glyph) {
    case Glyph::shield:
      return R"(<path d="M12 3 L19 6 V11 C19 15.5 16 19.3 12 21 C8 19.3 5 15.5 5 11 V6 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><path d="M9 12 L11.2 14.2 L15.2 10.2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)";
    case Glyph::document:
      return R"(<path d="M6.5 3 H14 L18.5 7.5 V21 H6.5 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><path d="M14 3 V7.5 H18.5" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><line x1="9.5" y1="12" x2="15.5" y2="12" stroke="C" stroke-width="1.6" stroke-linecap="round"/><line x1="9.5" y1="16" x2="15.5" y2="16" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)";
    case Glyph::gamepad:
      return R"(<path d="M7.5 7.5 H16.5 A4.5 4.5 0 0 1 21 12 V13.5 A3.5 3.5 0 0 1 14.8 15.7 L14 14.6 H10 L9.2 15.7 A3.5 3.5 0 0 1 3 13.5 V12 A4.5 4.5 0 0 1 7.5 7.5 Z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><line x1="8" y1="10" x2="8" y2="13" stroke="C" stroke-width="1.6" stroke-linecap="round"/><line x1="6.5" y1="11.5" x2="9.5" y2="11.5" stroke="C" stroke-width="1.6" stroke-linecap="round"/><circle cx="15.5" cy="10.8" r="1" fill="C"/><circle cx="17.3" cy="12.6" r="1" fill="C"/>)";
    case Glyph::computer:
      return R"(<rect x="3" y="4" width="18" height="12" rx="1.5" fill="none" stroke="C" stroke-width="1.8"/><line x1="12" y1="16" x2="12" y2="20" stroke="C" stroke-width="1.8"/><line x1="8.5" y1="20" x2="15.5" y2="20" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
    default:
      return "";
  }
}

}  // namespace

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& rect, const QColor& color) {
  if (const char* name = sharedIconName(glyph)) {
    AppIcon::paint(painter, rect, QString::fromLatin1(name), color);
    return;
  }
  QByteArray body(ownGlyphSvg(glyph));
  // The quotes are part of the search, so only colour attributes match and the curve commands in
  // the path data, such as C19 15.5, stay intact. With pure red, stroke="C" becomes
  // stroke="#ff0000".
  body.replace("\"C\"", ("\"" + color.name(QColor::HexRgb) + "\"").toLatin1());
  QByteArray svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" + body + "</svg>";
  QSvgRenderer renderer(svg);
  painter.save();
  // HexRgb drops the alpha, so it is applied as opacity instead. Multiplying respects what the
  // painter already has: 0.5 on the painter and 0.5 in the colour give 0.25.
  painter.setOpacity(painter.opacity() * color.alphaF());
  renderer.render(&painter, rect);
  painter.restore();
}

PaintedIcon glyphSign(Glyph glyph) {
  // The glyph is captured by value, since the sign is drawn long after this call has returned.
  return PaintedIcon([glyph](QPainter& p, const QRectF& rect, const QColor& color) {
    // Saving and restoring keeps the antialiasing hint from leaking into the control's further
    // painting.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintGlyph(p, glyph, rect, color);
    p.restore();
  });
}
