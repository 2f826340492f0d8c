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
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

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

// A pixel drawn over white (premultiplied: colour + white × (1 − alpha)).
QRgb onWhite(QRgb pixel) {
  const QRgb p = qPremultiply(pixel);
  const int under = 255 - qAlpha(p);
  return qRgb(qRed(p) + under, qGreen(p) + under, qBlue(p) + under);
}

// The column (or row) of the square that output column (or row) i samples.
int sampled(int i, int n, int side) { return int(qint64(i) * n / side); }

// Nearest-pixel scaling of the upright square to side×side, transparent pixels drawn over
// white. Only the sampled pixels are read and converted: converting the whole picture
// first spread over every core (the image library splits big conversions) and took them
// from the user-interface thread.
QImage nearestOnWhite(const QImage& src, int side, QImageIOHandler::Transformations t) {
  const int n = std::min(src.width(), src.height());
  QImage out(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y) {
    const int sy = sampled(y, n, side);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < side; ++x) {
      const StoredPoint at = storedPoint(sampled(x, n, side), sy, n - 1, t);
      line[x] = onWhite(src.pixel(at.x, at.y));
    }
  }
  return out;
}

// Squares from this side on are decoded in bands on several threads. A JPEG decoded at a
// reduced scale would be quicker still, but its pixels are block averages, not the
// picture's own pixels that nearest sampling takes.
constexpr int kBandsFromSide = 1024;
// At most this many bytes of decoded picture per band (the image library refuses to
// allocate more than 128 MB for one picture).
constexpr qint64 kBandBytes = 32LL * 1024 * 1024;

// The square of a JPEG scaled as nearestOnWhite does, decoded at full size in horizontal
// bands of stored rows, each by its own reader on one of a few threads of its own: the
// decoder passes over the rows above a band without rebuilding their pixels, so the bands
// together cost little more than one decode, and no more than a band is held at a time
// per thread. Null when a band cannot be decoded.
QImage nearestOnWhiteInBands(const QByteArray& bytes, SquareCrop crop, int side,
                             QImageIOHandler::Transformations t) {
  const int n = crop.side;
  // Up to four threads (this one and helpers), one core always left to the window.
  const int threads = std::clamp(QThread::idealThreadCount() - 1, 1, 4);
  const int bands =
      int(std::max<qint64>(threads, (qint64(n) * n * 4 + kBandBytes - 1) / kBandBytes));
  QImage out(side, side, QImage::Format_RGB32);
  QRgb* const pixels = reinterpret_cast<QRgb*>(out.bits());  // detached here, written below
  const qsizetype stride = out.bytesPerLine() / qsizetype(sizeof(QRgb));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  const auto decodeBands = [&] {
    for (int band = next++; band < bands && !failed; band = next++) {
      const int top = int(qint64(band) * n / bands), bottom = int(qint64(band + 1) * n / bands);
      QBuffer buffer;
      buffer.setData(bytes);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer, "jpeg");
      reader.setAutoTransform(false);
      reader.setClipRect(QRect(crop.x, crop.y + top, n, bottom - top));
      const QImage part = reader.read();
      if (part.size() != QSize(n, bottom - top)) {
        failed = true;
        return;
      }
      // Each output pixel samples one stored row, so exactly one band writes it.
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          const StoredPoint at = storedPoint(sampled(x, n, side), sampled(y, n, side), n - 1, t);
          if (at.y >= top && at.y < bottom)
            pixels[y * stride + x] = onWhite(part.pixel(at.x, at.y - top));
        }
    }
  };
  auto work = [&]() noexcept {
    try {
      decodeBands();
    } catch (...) {  // out of memory: the picture is refused like any other
      failed = true;
    }
  };
  // The helpers yield to the window's thread where the system lets a priority say so.
  std::vector<std::unique_ptr<QThread>> helpers;
  for (int i = 1; i < threads; ++i) {
    std::unique_ptr<QThread> helper(QThread::create(work));
    helper->start(QThread::LowPriority);
    helpers.push_back(std::move(helper));
  }
  work();
  for (const auto& helper : helpers) helper->wait();
  return failed ? QImage() : out;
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
  QImage image;
  if (reader.format() == "jpeg" && crop.side >= kBandsFromSide) {
    image = nearestOnWhiteInBands(bytes, crop, avatar::kSide, orientation);
    if (image.isNull()) throw AvatarFormatError();
  } else {
    image = reader.read();  // the first frame of an animation
    if (image.isNull()) throw AvatarFormatError();
    image = nearestOnWhite(image, avatar::kSide, orientation);
  }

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
