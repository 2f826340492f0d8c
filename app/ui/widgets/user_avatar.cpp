/*
 * Keeps an account's picture in step with its data and paints it, for the widget itself and for
 * callers that bring their own painter. setData stores the values, fixes the widget's size and,
 * when the address or diameter changed, drops the old image and starts a load whose callback
 * stores the result and repaints. look() derives the state from the address, the failure flag and
 * the image, and paintEvent turns it into arguments for the static paintAvatar, which reads no
 * member.
 */
#include "ui/widgets/user_avatar.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

#include "theme/theme.h"
#include "ui/widgets/app_resources.h"
#include "ui/widgets/avatar_url.h"
#include "ui/widgets/network_image_cache.h"

namespace {
constexpr double kFrameScale = 1.33;
}

UserAvatar::UserAvatar(const QString& userId, int avatarVersion, const QString& name,
                       double diameter, const QString& frame, QWidget* parent)
    : QWidget(parent) {
  setData(userId, avatarVersion, name, diameter, frame);
}

void UserAvatar::setData(const QString& userId, int avatarVersion, const QString& name,
                         double diameter, const QString& frame) {
  // The diameter counts as part of the address because the decode width follows from it: a new
  // size needs a new load.
  const bool addressChanged = userId != _userId || avatarVersion != _version || diameter != _size;
  bool changed = addressChanged || name != _name || frame != _frame;
  _userId = userId;
  _version = avatarVersion;
  _name = name;
  _size = diameter;
  _frame = frame;
  // The tiny subtraction keeps floating-point noise just above a whole number from adding a pixel.
  // A framed 26 gives 34.58, so 35.
  const int side = int(std::ceil(boxSide() - 1e-9));
  if (size() != QSize(side, side)) setFixedSize(side, side);
  // Without an address the load is set up even if nothing differs, which covers a first call whose
  // values equal the member defaults.
  if (addressChanged || !_url) {
    changed = true;
    _url = avatarUrl(_userId, _version);
    _image = QImage();
    _failed = false;
    startLoad();
  }
  if (changed) update();
}

int UserAvatar::decodeWidth() const { return qMax(1, int(std::lround(2 * _size))); }

void UserAvatar::startLoad() {
  if (!_url) return;
  const QUrl url = *_url;
  const int width = decodeWidth();
  NetworkImageCache::instance().load(url, width, this, [this, url](const QImage& img, bool ok) {
    // A reply for an earlier address must not replace the current account's picture.
    if (!_url || *_url != url) return;  // the address changed meanwhile
    _image = img;
    _failed = !ok;
    update();
  });
}

UserAvatar::Look UserAvatar::look() const {
  // Failure is tested before the image, since a null image alone would read as still loading.
  if (!_url || _failed) return Look::initial;
  return _image.isNull() ? Look::loading : Look::picture;
}

double UserAvatar::boxSide() const { return _frame.isEmpty() ? _size : _size * kFrameScale; }

QSize UserAvatar::sizeHint() const {
  const int side = int(std::ceil(boxSide() - 1e-9));
  return QSize(side, side);
}

void UserAvatar::paintInitial(QPainter& p, const QRectF& disc, const QString& initial, double px,
                              const QColor& color) {
  QFont f = appFont(px, QFont::Bold);
  // The square inside the circle is about 0.7 of its width.
  const double room = disc.width() * 0.7;
  const QRectF ink = QFontMetricsF(f).boundingRect(initial);
  // Ink and advance can differ for a glyph, so the wider one decides.
  const double wide = std::max(ink.width(), QFontMetricsF(f).horizontalAdvance(initial));
  // Scales by the overshoot and rounds down: 24 wide at 12 px in a 26 disc has 18.2 of room,
  // giving 9 px. The floor of 1 is there because a pixel size must be positive.
  if (wide > room && wide > 0) f.setPixelSize(std::max(1, int(px * room / wide)));
  p.save();
  p.setFont(f);
  p.setPen(color);
  p.drawText(disc, Qt::AlignCenter | Qt::TextSingleLine, initial);
  p.restore();
}

QString UserAvatar::initialOf(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  finder.toStart();
  const qsizetype end = finder.toNextBoundary();
  const QString first = name.left(end > 0 ? end : name.size());
  // Upper-casing can lengthen the text: "ß" becomes "SS".
  return first.toUpper();
}

QStringList UserAvatar::knownFrames() {
  // Listed once per process; the resources must be registered before the directory is read.
  static const QStringList ids = [] {
    ensureAppResources();
    QStringList out;
    for (const QString& f :
         QDir(QStringLiteral(":/assets/frames")).entryList({QStringLiteral("*.png")}))
      out << f.chopped(4);
    return out;
  }();
  return ids;
}

QString UserAvatar::frameResource(const QString& frameId) {
  // Only an exact shipped id: the text from the service never becomes part of a path.
  if (frameId.isEmpty() || !knownFrames().contains(frameId)) return {};
  return QStringLiteral(":/assets/frames/") + frameId + QStringLiteral(".png");
}

void UserAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Look shown = look();
  paintAvatar(p, QRectF(rect()), _size, _name, shown == Look::picture ? _image : QImage(),
              shown == Look::initial, _frame);
}

void UserAvatar::paintAvatar(QPainter& p, const QRectF& area, double size, const QString& name,
                             const QImage& picture, bool showInitial, const QString& frameId) {
  const AppColors& c = appColors();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPointF centre = area.center();
  const QRectF disc(centre.x() - size / 2, centre.y() - size / 2, size, size);
  QPainterPath circle;
  circle.addEllipse(disc);

  if (!picture.isNull()) {
    // This inner save confines the clip to the picture, so the frame drawn later can reach beyond
    // the disc.
    p.save();
    p.setClipPath(circle);
    // Cover the disc, cropping a picture that is not square around its centre.
    const QSizeF src = picture.size();
    // The larger ratio covers the disc: a 200 × 100 picture on a 26 disc scales by 0.26 to 52 ×
    // 26, losing 13 at each side.
    const double scale = std::max(disc.width() / src.width(), disc.height() / src.height());
    const QSizeF drawn = src * scale;
    p.drawImage(QRectF(centre.x() - drawn.width() / 2, centre.y() - drawn.height() / 2,
                       drawn.width(), drawn.height()),
                picture);
    p.restore();
  } else if (showInitial) {
    QColor tint = QColor::fromRgba(c.accent);
    tint.setAlphaF(0.14);
    p.fillPath(circle, tint);
    paintInitial(p, disc, initialOf(name), 0.46 * size, QColor::fromRgba(c.accent));
  }

  const QString frame = frameResource(frameId);
  if (!frame.isEmpty()) {
    // Decoded frames are shared by all avatars and never freed. A null image is stored too, so a
    // failed decode is not repeated on each paint.
    static auto& frames = *new QHash<QString, QImage>;
    auto it = frames.find(frame);
    if (it == frames.end()) it = frames.insert(frame, QImage(frame));
    const QImage& img = *it;
    if (!img.isNull()) {
      const double box = size * kFrameScale;
      const QSizeF fit = QSizeF(img.size()).scaled(QSizeF(box, box), Qt::KeepAspectRatio);
      p.drawImage(QRectF(centre.x() - fit.width() / 2, centre.y() - fit.height() / 2, fit.width(),
                         fit.height()),
                  img);
    }
  }
  p.restore();
}
