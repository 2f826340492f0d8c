// Pictures for the avatar tests: encoding, an EXIF orientation tag put into a JPEG, the
// frame markers of a JPEG, and a picture of four coloured quadrants.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <cstdlib>
#include <vector>

namespace test_pictures {

inline const QColor kRed(220, 30, 30), kGreen(30, 200, 30), kBlue(30, 30, 220),
    kYellow(230, 220, 30), kGrey(128, 128, 128);

// The picture in the format ("png", "jpeg"); JPEGs at quality 100. Empty when it fails.
inline QByteArray encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  QImageWriter w(&b, format);
  if (QByteArray(format) == "jpeg") w.setQuality(100);
  if (!w.write(image)) return {};
  return bytes;
}

// Colours near enough after one JPEG round trip.
inline bool near(QRgb a, QColor b) {
  return std::abs(qRed(a) - b.red()) < 40 && std::abs(qGreen(a) - b.green()) < 40 &&
         std::abs(qBlue(a) - b.blue()) < 40;
}

// 800×600 with a 100 px grey margin left and right outside the centre square; the square's
// quadrants red, green / blue, yellow.
inline QImage quadrants() {
  QImage stored(800, 600, QImage::Format_RGB32);
  stored.fill(kGrey);
  for (int y = 0; y < 600; ++y)
    for (int x = 100; x < 700; ++x) {
      const bool right = x >= 400, bottom = y >= 300;
      stored.setPixel(x, y, (bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed)).rgb());
    }
  return stored;
}

// Inserts an EXIF segment carrying only the orientation right after the JPEG's SOI.
inline QByteArray withOrientation(QByteArray jpeg, int orientation) {
  QByteArray tiff("MM\0*\0\0\0\x08", 8);
  tiff += QByteArray("\0\x01", 2);                    // one entry
  tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);  // orientation, SHORT, count 1
  tiff += char(0);
  tiff += char(orientation);
  tiff += QByteArray("\0\0", 2);
  tiff += QByteArray("\0\0\0\0", 4);  // no next directory
  QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
  const int len = app1.size() + 2;
  QByteArray segment("\xFF\xE1", 2);
  segment += char(len >> 8);
  segment += char(len & 0xFF);
  segment += app1;
  return jpeg.insert(2, segment);
}

// The frame markers of a JPEG, walking its segments up to the first scan: {0xC0} for one
// baseline frame.
inline std::vector<int> frameMarkers(const QByteArray& jpeg) {
  std::vector<int> out;
  int i = 2;
  while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
    const int marker = uchar(jpeg[i + 1]);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      out.push_back(marker);
    if (marker == 0xDA) break;
    i += 2 + (uchar(jpeg[i + 2]) << 8 | uchar(jpeg[i + 3]));
  }
  return out;
}

}  // namespace test_pictures
