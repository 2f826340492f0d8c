/*
 * Renders SVG pictures, kept as strings in a table built on first use, into pixmaps of a given
 * colour and pixel size, and passes names outside the table on to AppIcon. pageIcon does the
 * lookup and keeps what it rendered; pageSign and PageIconView both draw through it at paint time,
 * so colour and screen density are taken afresh at each paint. The pixmap store is a plain static
 * without a lock, so calls belong on the GUI thread, as QPixmap work does.
 */
#include "ui/calibration/page_icons.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/widgets/app_icon.h"

namespace {

// A macro and not a constant, because the compiler joins only adjacent string literals. Each entry
// below continues this opening tag and has to bring its own closing svg tag.
#define SVG_OPEN                                                                       \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "    \
  "stroke=\"currentColor\" stroke-width=\"1.8\" stroke-linecap=\"round\" "            \
  "stroke-linejoin=\"round\">"

// The function-local static is filled once, on the first call, and handed out by reference
// afterwards. Strokes 0.01 units long, such as the one under the question mark, show as dots:
// their round caps make a circle as wide as the 2.4 stroke.
const QHash<QString, QByteArray>& ownIcons() {
  static const QHash<QString, QByteArray> icons = {
      {QStringLiteral("help_outline"),
       SVG_OPEN "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M9.6 9.4a2.5 2.5 0 0 1 4.8 1"
                "c0 1.7-2.4 2-2.4 3.6\"/><path d=\"M12 17h.01\" stroke-width=\"2.4\"/></svg>"},
      {QStringLiteral("center_focus"),
       SVG_OPEN "<path d=\"M4 8V5.5A1.5 1.5 0 0 1 5.5 4H8\"/><path d=\"M16 4h2.5A1.5 1.5 0 0 1 20 5.5V8\"/>"
                "<path d=\"M20 16v2.5a1.5 1.5 0 0 1-1.5 1.5H16\"/><path d=\"M8 20H5.5A1.5 1.5 0 0 1 4 18.5V16\"/>"
                "<circle cx=\"12\" cy=\"12\" r=\"3\"/></svg>"},
      {QStringLiteral("touch_app"),
       SVG_OPEN "<path d=\"M9.5 13V6a1.5 1.5 0 0 1 3 0v5l4.1.9a2 2 0 0 1 1.5 2.3l-.8 4.3A2 2 0 0 1 15.3 20"
                "H11a2 2 0 0 1-1.6-.8l-3-4a1.4 1.4 0 0 1 2-2z\"/><path d=\"M6.6 8.5a5 5 0 1 1 8.8 0\"/></svg>"},
      {QStringLiteral("add_circle_outline"),
       SVG_OPEN "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M12 8v8M8 12h8\"/></svg>"},
      {QStringLiteral("check_circle_outline"),
       SVG_OPEN "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M8.3 12.3l2.5 2.5 5-5.2\"/></svg>"},
      {QStringLiteral("save_outlined"),
       SVG_OPEN "<path d=\"M5 4h11l3 3v11.5A1.5 1.5 0 0 1 17.5 20h-11A1.5 1.5 0 0 1 5 18.5z\"/>"
                "<path d=\"M8 4v4.5h7V4\"/><circle cx=\"12\" cy=\"14.5\" r=\"2.3\"/></svg>"},
      {QStringLiteral("show_chart"),
       SVG_OPEN "<path d=\"M3.5 17l5.5-5.5 4 4 7.5-8\"/><path d=\"M16 7.5h4.5V12\"/></svg>"},
      {QStringLiteral("shield_outlined"),
       SVG_OPEN "<path d=\"M12 3.5l7 2.8v5.2c0 4.3-2.9 7.6-7 9-4.1-1.4-7-4.7-7-9V6.3z\"/></svg>"},
      {QStringLiteral("privacy_tip_outlined"),
       SVG_OPEN "<path d=\"M12 3.5l7 2.8v5.2c0 4.3-2.9 7.6-7 9-4.1-1.4-7-4.7-7-9V6.3z\"/>"
                "<path d=\"M12 11v4.5\"/><path d=\"M12 8.2h.01\" stroke-width=\"2.4\"/></svg>"},
      {QStringLiteral("description_outlined"),
       SVG_OPEN "<path d=\"M6.5 3.5H14l4.5 4.5v11a1.5 1.5 0 0 1-1.5 1.5H6.5A1.5 1.5 0 0 1 5 19V5"
                "a1.5 1.5 0 0 1 1.5-1.5z\"/><path d=\"M13.5 3.5V8.5h5\"/><path d=\"M8.5 13h7M8.5 16.5h7\"/></svg>"},
      {QStringLiteral("block"),
       SVG_OPEN "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M6 6l12 12\"/></svg>"},
      {QStringLiteral("volunteer_activism"),
       SVG_OPEN "<path d=\"M15.5 3.8c-1.3 0-2.3.8-2.8 1.7-.5-.9-1.5-1.7-2.8-1.7A2.9 2.9 0 0 0 7 6.7"
                "c0 2.6 3.1 4.6 5.7 6.8 2.6-2.2 5.7-4.2 5.7-6.8a2.9 2.9 0 0 0-2.9-2.9z\"/>"
                "<path d=\"M3 14.5h2.5v6H3z\"/><path d=\"M5.5 15.5h3.8l3.2 1.2a1.2 1.2 0 0 1-.6 2.3H9\"/>"
                "<path d=\"M11.5 19l5.3-2.3a1.3 1.3 0 0 1 1.6 2l-4.5 2.3H5.5\"/></svg>"},
      {QStringLiteral("celebration_outlined"),
       SVG_OPEN "<path d=\"M4 20l4.5-12 7.5 7.5z\"/><path d=\"M13.5 5.5c.8-.8 1-2 .6-3\"/>"
                "<path d=\"M17 10c1.2-1.4 3-1.7 4.3-.9\"/><path d=\"M15.5 7.5l2.5-2.5\"/>"
                "<path d=\"M19 3.5h.01M21 6h.01M11 3h.01\" stroke-width=\"2.4\"/></svg>"},
  };
  return icons;
}

#undef SVG_OPEN

}  // namespace

bool pageIconExists(const QString& name) {
  return ownIcons().contains(name) || AppIcon::exists(name);
}

QPixmap pageIcon(const QString& name, const QColor& color, double size, double dpr) {
  // The table here is asked first, so a name that AppIcon has as well still gets this file's
  // picture.
  if (!ownIcons().contains(name)) return AppIcon::pixmap(name, color, size, dpr);
  static QHash<QString, QPixmap> cache;
  // Size 18 at a density of 1.5 gives 27 device pixels. Only the key uses this number; render gets
  // size and dpr themselves.
  const int px = qMax(1, qRound(size * dpr));
  // Colour is part of the key because it is drawn into the pixmap, so a new theme colour adds an
  // entry. Chaining arg works because no name in the table holds a percent sign.
  const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(color.rgba()).arg(px);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  QPixmap pm = AppIcon::render(ownIcons().value(name), color, size, dpr);
  // Checked before the insert, so the store can reach 257 entries; the next new picture then
  // empties it and starts again at 1. Pixmaps already handed out stay valid, since copies of a
  // QPixmap share counted data.
  if (cache.size() > 256) cache.clear();
  cache.insert(key, pm);
  return pm;
}

PaintedIcon pageSign(const QString& name) {
  // The name is captured by value because the sign is drawn long after this call has returned.
  return PaintedIcon([name](QPainter& p, const QRectF& rect, const QColor& color) {
    const QPixmap pm = pageIcon(name, color, rect.width(), p.device()->devicePixelRatioF());
    // The source rectangle is in the pixmap's device pixels and takes in all of it, so 36 pixels
    // at density 2 land on a rect 18 units wide.
    p.drawPixmap(rect, pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
  });
}

PageIconView::PageIconView(const QString& name, double size, QRgb AppColors::*role, QWidget* parent)
    : QWidget(parent), _name(name), _size(size), _role(role) {
  // Rounded up so that a fractional icon is not clipped: 18.5 reserves 19.
  setFixedSize(qCeil(size), qCeil(size));
  // Mouse events pass through to the widget behind, so an icon laid over a clickable parent does
  // not swallow its clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageIconView::setName(const QString& name) {
  if (name == _name) return;
  _name = name;
  update();
}

void PageIconView::setRole(QRgb AppColors::*role) {
  _role = role;
  update();
}

void PageIconView::setFixedColor(std::optional<QColor> color) {
  _fixed = color;
  update();
}

// The role is a pointer to a member of AppColors, resolved against the current theme at each call.
// A fixed colour wins until setFixedColor is given an empty optional.
QColor PageIconView::color() const { return _fixed ? *_fixed : QColor::fromRgba(appColors().*_role); }

QSize PageIconView::sizeHint() const { return QSize(qCeil(_size), qCeil(_size)); }

void PageIconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPixmap pm = pageIcon(_name, color(), _size, devicePixelRatioF());
  p.drawPixmap(QRectF(0, 0, _size, _size), pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
}
