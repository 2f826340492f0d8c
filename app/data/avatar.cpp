#include "data/avatar.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <memory>

#include "data/off_thread.h"

namespace {

// Where the square's pixel (x, y), as shown, lies in the square as stored: the EXIF
// orientation (mirror and flip first, then a quarter turn clockwise, as the reader applies
// it) undone in the sampling coordinates, so no turned copy of the picture is made.
struct StoredPoint {
  int x, y;
};
StoredPoint storedPoint(int x, int y, int last, QImageIOHandler::Transformations t) {
  if (t & QImageIOHandler::TransformationRotate90) {
    const int shownX = x;
    x = y;
    y = last - shownX;
  }
  if (t & QImageIOHandler::TransformationMirror) x = last - x;
  if (t & QImageIOHandler::TransformationFlip) y = last - y;
  return {x, y};
}

// Nearest-pixel scaling of the upright square to side×side, transparent pixels drawn over
// white. Only the sampled pixels are read and converted: converting the whole picture
// first spread over every core (the image library splits big conversions) and took them
// from the user-interface thread.
QImage nearestOnWhite(const QImage& src, int side, QImageIOHandler::Transformations t) {
  const int n = std::min(src.width(), src.height());
  QImage out(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y) {
    const int sy = int(qint64(y) * n / side);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < side; ++x) {
      const StoredPoint at = storedPoint(int(qint64(x) * n / side), sy, n - 1, t);
      const QRgb p = qPremultiply(src.pixel(at.x, at.y));
      const int under = 255 - qAlpha(p);  // premultiplied: colour + white × (1 − alpha)
      line[x] = qRgb(qRed(p) + under, qGreen(p) + under, qBlue(p) + under);
    }
  }
  return out;
}

// The avatar's own worker thread. Not the shared pool: in this Qt the user-interface
// thread splits big picture conversions and smooth scalings over the shared pool and waits
// for the pieces, which would queue behind a compression taking every pool thread (one
// on a one-core machine) and freeze the window until it ends.
template <typename Work>
auto onAvatarThread(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
  using T = std::invoke_result_t<Work&>;
  static QPointer<QThreadPool> pool;
  if (!pool) {
    pool = new QThreadPool(QCoreApplication::instance());  // joined when the program ends
    pool->setMaxThreadCount(1);
    pool->setObjectName(QStringLiteral("avatar"));
  }
  auto outcome = std::make_shared<off_thread_detail::Outcome<T>>();
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> done = promise->future();
  promise->start();
  pool->start([work = std::move(work), outcome, promise]() mutable {
    try {
      outcome->value.emplace(work());
    } catch (...) {
      outcome->error = std::current_exception();
    }
    promise->finish();
  });
  return off_thread_detail::awaitOutcome<T>(std::move(done), std::move(outcome));
}

}  // namespace

SquareCrop centreSquare(QSize stored) {
  const int s = std::min(stored.width(), stored.height());
  return {(stored.width() - s) / 2, (stored.height() - s) / 2, s};
}

QByteArray compressAvatar(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);
  // The size comes from the header alone: the decoder never sees a picture too large.
  const QSize stored = reader.size();
  if (!reader.canRead() || !stored.isValid() || stored.isEmpty() ||
      qint64(stored.width()) * stored.height() > avatar::kMaxPixels)
    throw AvatarFormatError();
  const QImageIOHandler::Transformations orientation = reader.transformation();
  const SquareCrop crop = centreSquare(stored);
  if (stored.width() != stored.height())
    reader.setClipRect(QRect(crop.x, crop.y, crop.side, crop.side));
  // A JPEG decodes at 1/2, 1/4 or 1/8 of its size for a fraction of the work; the square
  // is still at least 256 px then, so nearest sampling below loses nothing of it.
  if (reader.format() == "jpeg") {
    int k = 8;
    while (k > 1 && crop.side / k < avatar::kSide) k /= 2;
    if (k > 1) reader.setScaledSize(QSize(crop.side / k, crop.side / k));
  }
  QImage image = reader.read();  // the first frame of an animation
  if (image.isNull()) throw AvatarFormatError();
  image = nearestOnWhite(image, avatar::kSide, orientation);

  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  QImageWriter writer(&out, "jpeg");
  writer.setQuality(avatar::kQuality);
  writer.setProgressiveScanWrite(false);
  writer.setOptimizedWrite(false);
  if (!writer.write(image)) throw InternalError(QStringLiteral("JPEG 编码失败"));
  return jpeg;
}

QCoro::Task<QByteArray> compressAvatarOffThread(QByteArray bytes) {
  auto work = [bytes = std::move(bytes)] { return compressAvatar(bytes); };
  return onAvatarThread(std::move(work));
}

QCoro::Task<std::optional<QByteArray>> pickAndCompressAvatar(AvatarFileChooser choose) {
  if (!choose) co_return std::nullopt;
  const std::optional<QString> path = co_await choose();
  if (!path) co_return std::nullopt;
  const QString file = *path;
  auto read = [file]() -> QByteArray {
    // The size first: a huge file is refused before a byte of it is read.
    if (QFileInfo(file).size() > avatar::kMaxFileBytes) throw AvatarFormatError();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw InternalError(QStringLiteral("读不了这个文件"));
    QByteArray bytes = f.read(avatar::kMaxFileBytes + 1);
    if (bytes.size() > avatar::kMaxFileBytes) throw AvatarFormatError();
    return compressAvatar(bytes);
  };
  co_return co_await onAvatarThread(std::move(read));
}

QCoro::Task<std::optional<CloudResult>> pickCompressAndUpload(std::string token,
                                                              AvatarFileChooser choose) {
  const std::optional<QByteArray> jpeg = co_await pickAndCompressAvatar(std::move(choose));
  if (!jpeg) co_return std::nullopt;
  const std::string data = jpeg->toBase64().toStdString();
  co_return co_await CloudApi::uploadAvatar(token, data);
}
