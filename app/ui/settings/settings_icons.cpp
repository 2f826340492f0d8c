/*
 * Draws the settings icons in a requested colour. paintIcon translates the name and tries the
 * shared AppIcon set first, then falls back to the SVG fragments kept here, and draws nothing if
 * both lack the name. iconSign wraps that call for controls that paint later, and iconPixmap runs
 * it once into a bitmap.
 */
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/settings/settings_parts.h"
#include "ui/widgets/app_icon.h"

namespace settings_parts {

namespace {

// The page's names for what an icon shows, onto the shared set where it has one.
const QHash<QString, QString>& sharedNames() {
  // Built on first use and then kept, so a paint costs only a lookup here.
  static const QHash<QString, QString> names = {
      {"folder", "folder_outlined"},
      {"copy", "content_copy"},
      {"backup", "backup_outlined"},
      {"delete", "delete_outline"},
      {"keyboard", "keyboard_outlined"},
      {"map_pin", "place_outlined"},
      {"cloud", "cloud_outlined"},
      {"eye_off", "visibility_off_outlined"},
      {"ruler", "straighten"},
      {"close", "close"},
      {"restart", "refresh"},
      {"share", "send"},
  };
  return names;
}

// Pictures the shared set lacks, drawn the same way (24-unit box, 1.8 stroke, currentColor).
const QHash<QString, QByteArray>& ownIcons() {
  // The values are bare shapes without an svg element or a colour; paintIcon adds both. A fragment
  // is reached only when the shared set has no icon of that name.
  static const QHash<QString, QByteArray> icons = {
      {"move_folder",
       R"(<path d="M3.5 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2.5H19a1.5 1.5 0 0 1 1.5 1.5v9A1.5 1.5 0 0 1 19 19.5H5a1.5 1.5 0 0 1-1.5-1.5z"/><path d="M9 13.5h6M12.5 11l2.5 2.5-2.5 2.5"/>)"},
      {"save",
       R"(<path d="M5 4.5h11l3.5 3.5v11a1 1 0 0 1-1 1h-13.5a1 1 0 0 1-1-1v-13.5a1 1 0 0 1 1-1z"/><path d="M8 4.5v4.5h7V4.5M8 20v-6h8v6"/>)"},
      {"restore",
       R"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4.5 9"/><path d="M4.5 4.5V9H9M12 8v4.5l3 2"/>)"},
      {"open_file",
       R"(<path d="M6 3.5h8l4.5 4.5v12a.5.5 0 0 1-.5.5H6a.5.5 0 0 1-.5-.5V4a.5.5 0 0 1 .5-.5z"/><path d="M14 3.5V8h4.5M12 17v-6M9.5 13.5 12 11l2.5 2.5"/>)"},
      {"document",
       R"(<path d="M6 3.5h8l4.5 4.5v12a.5.5 0 0 1-.5.5H6a.5.5 0 0 1-.5-.5V4a.5.5 0 0 1 .5-.5z"/><path d="M14 3.5V8h4.5M8.5 13h7M8.5 16.5h7"/>)"},
      {"check_list",
       R"(<path d="M4 6.5l1.5 1.5 2.5-3M4 12.5l1.5 1.5 2.5-3M4 18.5l1.5 1.5 2.5-3M11 7h9M11 13h9M11 19h9"/>)"},
      {"cloud_upload",
       R"(<path d="M7 18.5a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 10a4 4 0 0 1-.5 8.5"/><path d="M12 20v-8M9 14.5l3-3 3 3"/>)"},
      {"sparkle",
       R"(<path d="M12 3.5l1.9 5.1 5.1 1.9-5.1 1.9-1.9 5.1-1.9-5.1-5.1-1.9 5.1-1.9z"/><path d="M18.5 15.5l.7 1.8 1.8.7-1.8.7-.7 1.8-.7-1.8-1.8-.7 1.8-.7z"/>)"},
      {"dock",
       R"(<rect x="3.5" y="5" width="17" height="14" rx="2"/><path d="M3.5 15.5h17M15.5 17.3h2"/>)"},
      {"power", R"(<path d="M12 3.5v8"/><path d="M7.5 6.5a7 7 0 1 0 9 0"/>)"},
      {"pin", R"(<path d="M9 4h6l-1 5 3 3v1.5H7V12l3-3z"/><path d="M12 13.5V20"/>)"},
      {"privacy",
       R"(<path d="M12 3.5l7 2.5v5.5c0 4.5-3 7.8-7 9-4-1.2-7-4.5-7-9V6z"/><path d="M9 12l2 2 4-4"/>)"},
      {"person_off",
       R"(<circle cx="11" cy="8" r="3.5"/><path d="M4.5 19.5c.6-3.3 3.2-5.5 6.5-5.5 1.1 0 2.2.3 3.1.8M16 15.5l4 4M20 15.5l-4 4"/>)"},
  };
  return icons;
}

}  // namespace

void paintIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color) {
  // A name without an entry stands for itself: "copy" becomes "content_copy", while "save" stays
  // "save".
  const QString shared = sharedNames().value(name, name);
  if (AppIcon::exists(shared)) {
    AppIcon::paint(p, rect, shared, color);
    return;
  }
  // Looked up by the page's own name, not the translated one.
  const auto it = ownIcons().find(name);
  if (it == ownIcons().end()) return;
  QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )"
                   R"(stroke="currentColor" stroke-width="1.8" stroke-linecap="round" )"
                   R"(stroke-linejoin="round">)" +
                   it.value() + "</svg>";
  // The colour goes in as text such as #3366ff. HexRgb carries no alpha, so the colour's
  // transparency has no effect on these pictures.
  svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
  QSvgRenderer renderer(svg);
  renderer.render(&p, rect);
}

PaintedIcon iconSign(const QString& name) {
  // The name is captured by value because the closure outlives this call.
  return PaintedIcon([name](QPainter& p, const QRectF& rect, const QColor& color) {
    paintIcon(p, rect, name, color);
  });
}

QPixmap iconPixmap(const QString& name, const QColor& color, int size, double dpr) {
  // Sized in device pixels: size 14 at dpr 1.5 gives a bitmap of 21 by 21.
  QPixmap pm(QSize(size, size) * dpr);
  // Has to come before the painter is opened, so that painting uses logical units and a 14-unit
  // rectangle covers all 21 pixels.
  pm.setDevicePixelRatio(dpr);
  // A new pixmap has undefined contents until it is filled.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  paintIcon(p, QRectF(0, 0, size, size), name, color);
  return pm;
}

}  // namespace settings_parts
