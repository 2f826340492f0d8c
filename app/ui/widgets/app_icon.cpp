/*
 * Turns an icon name and a colour into a square pixmap. svgSource reads and keeps the SVG text,
 * render colours and rasterises it, and pixmap keeps the results that paint draws. The two caches
 * are plain hashes without a lock, so calls belong on the GUI thread.
 */
#include "ui/widgets/app_icon.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/widgets/app_resources.h"

namespace {

QByteArray svgSource(const QString& name) {
  ensureAppResources();
  static auto& sources = *new QHash<QString, QByteArray>;
  auto it = sources.find(name);
  if (it != sources.end()) return *it;
  QFile f(QStringLiteral(":/icons/%1.svg").arg(name));
  QByteArray data;
  if (f.open(QIODevice::ReadOnly)) data = f.readAll();
  // A file that cannot be opened is kept as empty data, so it is not tried again; exists then says
  // false and render gives a transparent pixmap.
  sources.insert(name, data);
  return data;
}

}  // namespace

namespace AppIcon {

bool exists(const QString& name) { return !svgSource(name).isEmpty(); }

QPixmap render(QByteArray svg, const QColor& color, double size, double dpr) {
  const int px = qMax(1, qRound(size * dpr));
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  if (!svg.isEmpty()) {
    // The hex name carries no alpha, so a translucent colour is applied below as the painter's
    // opacity.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (color.alpha() < 255) p.setOpacity(color.alphaF());
    renderer.render(&p, QRectF(0, 0, px, px));
  }
  QPixmap pm = QPixmap::fromImage(img);
  pm.setDevicePixelRatio(dpr);
  return pm;
}

QPixmap pixmap(const QString& name, const QColor& color, double size, double dpr) {
  // Leaked on purpose: pixmaps must not outlive the application object at exit.
  static auto& cache = *new QHash<QString, QPixmap>;
  const int px = qMax(1, qRound(size * dpr));
  const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(color.rgba()).arg(px);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  QPixmap pm = render(svgSource(name), color, size, dpr);
  // Past 512 entries the whole cache is dropped, which bounds its memory without tracking use.
  if (cache.size() > 512) cache.clear();
  cache.insert(key, pm);
  return pm;
}

void paint(QPainter& p, const QRectF& rect, const QString& name, const QColor& color) {
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QPixmap pm = pixmap(name, color, rect.width(), dpr);
  // The source rect is in the pixmap's own pixels: 32 of them fill 16 logical units at ratio 2.
  p.drawPixmap(rect, pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
}

}  // namespace AppIcon
