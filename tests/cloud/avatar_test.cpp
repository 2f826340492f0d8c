// The avatar picture: the centre square, the EXIF orientation, nearest-pixel scaling, the
// white under transparent pixels, a baseline JPEG, and the refusals (not a picture, a file
// or a picture too large) before anything is sent.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include "data/avatar.h"
#include "data/json.h"
#include "support/fake_cloud_service.h"
#include "support/qt_app.h"
#include "support/run_task.h"
#include "support/test_pictures.h"

using namespace test_pictures;

namespace {

QImage decode(const QByteArray& jpeg) {
  QImage image;
  EXPECT_TRUE(image.loadFromData(jpeg, "JPEG"));
  return image;
}

// A picture whose bands along one axis have the given colours at the given boundaries.
QImage bands(int w, int h, bool alongX, std::vector<std::pair<int, QColor>> from) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int at = alongX ? x : y;
      QColor c = from.front().second;
      for (const auto& [start, colour] : from)
        if (at >= start) c = colour;
      image.setPixel(x, y, c.rgb());
    }
  return image;
}

uint32_t crc32(const QByteArray& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : data) {
    c ^= uchar(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A PNG that declares width×height and holds almost nothing: a decompression bomb's header.
QByteArray pngHeaderOnly(uint32_t width, uint32_t height) {
  auto be = [](uint32_t v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (24 - 8 * i));
    return b;
  };
  QByteArray ihdr = QByteArray("IHDR") + be(width) + be(height) + QByteArray("\x08\x02\0\0\0", 5);
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png += be(13) + ihdr + be(crc32(ihdr));
  QByteArray idat("IDAT");
  png += be(0) + idat + be(crc32(idat));
  return png;
}

}  // namespace

TEST(Avatar, CentreSquareOfLandscapeAndPortraitPictures) {
  ensureQtApp();
  struct Case {
    int w, h;
    bool alongX;
  };
  for (const Case c : {Case{1000, 600, true}, Case{600, 1000, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // 0–199 and 800– lie outside the square; 200–499 green, 500–799 blue.
    const QImage in =
        bands(c.w, c.h, c.alongX, {{0, kRed}, {200, kGreen}, {500, kBlue}, {800, kRed}});
    const QImage out = decode(compressAvatar(encode(in, "png")));
    ASSERT_EQ(out.size(), QSize(256, 256));
    for (int t : {2, 60, 125}) {
      const QPoint first = c.alongX ? QPoint(t, 128) : QPoint(128, t);
      const QPoint second = c.alongX ? QPoint(255 - t, 128) : QPoint(128, 255 - t);
      EXPECT_TRUE(near(out.pixel(first), kGreen)) << t;
      EXPECT_TRUE(near(out.pixel(second), kBlue)) << t;
    }
  }
  EXPECT_EQ(centreSquare({1000, 600}).x, 200);
  EXPECT_EQ(centreSquare({1001, 600}).x, 200);  // rounds down
  EXPECT_EQ(centreSquare({600, 1000}).y, 200);
}

TEST(Avatar, EveryExifOrientationComesOutUprightCentredBaseline) {
  ensureQtApp();
  // The stored quadrants red, green / blue, yellow in an 800×600 picture with a grey margin
  // outside the square. Each orientation names the colours that must show at the
  // top-left, top-right, bottom-left and bottom-right once turned upright.
  const QByteArray plain = encode(quadrants(), "jpeg");
  struct Case {
    int orientation;
    QColor topLeft, topRight, bottomLeft, bottomRight;
  };
  const Case cases[] = {
      {1, kRed, kGreen, kBlue, kYellow},  // as stored
      {2, kGreen, kRed, kYellow, kBlue},  // mirrored left to right
      {3, kYellow, kBlue, kGreen, kRed},  // half a turn
      {4, kBlue, kYellow, kRed, kGreen},  // flipped top to bottom
      {5, kRed, kBlue, kGreen, kYellow},  // mirrored along the main diagonal
      {6, kBlue, kRed, kYellow, kGreen},  // a clockwise quarter turn (a phone held upright)
      {7, kYellow, kGreen, kBlue, kRed},  // mirrored along the other diagonal
      {8, kGreen, kYellow, kRed, kBlue},  // an anticlockwise quarter turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation));
    const QByteArray jpeg = compressAvatar(withOrientation(plain, c.orientation));
    EXPECT_EQ(frameMarkers(jpeg), std::vector<int>{0xC0});  // one baseline frame
    const QImage out = decode(jpeg);
    ASSERT_EQ(out.size(), QSize(256, 256));
    // Near the corners (the grey margin outside the square is gone) and inside them.
    for (int t : {1, 40}) {
      EXPECT_TRUE(near(out.pixel(t, t), c.topLeft)) << t;
      EXPECT_TRUE(near(out.pixel(255 - t, t), c.topRight)) << t;
      EXPECT_TRUE(near(out.pixel(t, 255 - t), c.bottomLeft)) << t;
      EXPECT_TRUE(near(out.pixel(255 - t, 255 - t), c.bottomRight)) << t;
    }
  }
}

TEST(Avatar, OrientedSamplingPicksTheSamePixelsAsTurningThePictureFirst) {
  ensureQtApp();
  // Noise (decoded at full size, so sampling alone picks the pixels): the avatar of each
  // oriented JPEG is byte for byte the avatar of the same JPEG turned upright by the image
  // library and given losslessly, so no pixel is off by one. The large picture, with a
  // margin beside its square, is decoded in bands.
  for (const QSize size : {QSize(400, 400), QSize(1300, 1100)}) {
    QImage noise(size, QImage::Format_RGB32);
    uint32_t seed = 7;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        seed = seed * 1664525u + 1013904223u;
        noise.setPixel(x, y, seed >> 8);
      }
    const QByteArray plain = encode(noise, "jpeg");
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::to_string(size.width()) + " px, orientation " +
                   std::to_string(orientation));
      const QByteArray oriented = withOrientation(plain, orientation);
      QBuffer buffer;
      buffer.setData(oriented);
      QImageReader reader(&buffer, "jpeg");
      reader.setAutoTransform(true);  // the library applies the tag
      const QImage upright = reader.read();
      ASSERT_FALSE(upright.isNull());
      EXPECT_EQ(compressAvatar(oriented), compressAvatar(encode(upright, "png")));
    }
  }
}

TEST(Avatar, NearestPixelSamplingAndWhiteUnderTransparency) {
  ensureQtApp();
  // One-pixel columns alternating black and white: nearest sampling takes every second
  // or fourth or eighth column (x·side/256, always even, always black), never a grey
  // blend. A JPEG too, at the sizes a decoder could shrink for speed.
  for (const int side : {512, 1024, 2048}) {
    QImage stripes(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
      auto* line = reinterpret_cast<QRgb*>(stripes.scanLine(y));
      for (int x = 0; x < side; ++x) line[x] = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    for (const char* format : {"png", "jpeg"}) {
      SCOPED_TRACE(std::to_string(side) + " px " + format);
      const QImage out = decode(compressAvatar(encode(stripes, format)));
      int lightest = 0;
      for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) lightest = std::max(lightest, qGray(out.pixel(x, y)));
      EXPECT_LT(lightest, 40);
    }
  }

  QImage clear(300, 300, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  const QImage onWhite = decode(compressAvatar(encode(clear, "png")));
  EXPECT_GT(qGray(onWhite.pixel(128, 128)), 245);
}

TEST(Avatar, UnusableInputGivesTheFormatError) {
  ensureQtApp();
  const std::vector<std::pair<std::string, QByteArray>> cases = {
      {"text", QByteArray("this is not a picture, only text")},
      {"empty", QByteArray()},
      {"cut-off JPEG", encode(bands(64, 64, true, {{0, kRed}}), "jpeg").left(40)},
      {"20000x20000 bomb", pngHeaderOnly(20000, 20000)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(compressAvatar(bytes), AvatarFormatError);
  }
}

TEST(Avatar, UploadSendsBase64OfTheJpegAndOversizedFilesSendNothing) {
  ensureQtApp();
  FakeCloudService service;
  ASSERT_TRUE(service.start());
  service.addAccount("alice", "pw", "AAAA-2222");
  const std::string token = service.signIn("AAAA-2222", "dev-1");
  QTemporaryDir dir;
  const QString picture = dir.filePath("photo.png");
  {
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encode(bands(300, 200, true, {{0, kGreen}}), "png"));
  }
  const QString huge = dir.filePath("huge.jpg");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(avatar::kMaxFileBytes + 1));  // sparse: nothing is written
  }
  auto chooser = [](std::optional<QString> path) -> AvatarFileChooser {
    return [path]() -> QCoro::Task<std::optional<QString>> { co_return path; };
  };

  auto none = runTask(pickCompressAndUpload(token, chooser(std::nullopt)));
  ASSERT_TRUE(none.ok()) << none.what();
  EXPECT_FALSE(none.value->has_value());

  auto tooBig = runTask(pickCompressAndUpload(token, chooser(huge)));
  EXPECT_TRUE(tooBig.errorAs<AvatarFormatError>().has_value()) << tooBig.what();
  EXPECT_TRUE(service.requestsTo("/v1/avatar").isEmpty());

  auto sent = runTask(pickCompressAndUpload(token, chooser(picture)));
  ASSERT_TRUE(sent.ok()) << sent.what();
  ASSERT_TRUE(sent.value->has_value());
  EXPECT_TRUE((*sent.value)->ok());
  const auto uploads = service.requestsTo("/v1/avatar");
  ASSERT_EQ(uploads.size(), 1);
  const std::string data = FakeCloudService::bodyOf(uploads[0]).value("data", "");
  const QImage got = decode(QByteArray::fromBase64(QByteArray::fromStdString(data),
                                                   QByteArray::AbortOnBase64DecodingErrors));
  EXPECT_EQ(got.size(), QSize(256, 256));
  EXPECT_TRUE(near(got.pixel(128, 128), kGreen));
}
