// Renders the program's icon (app/assets/app_icon.svg: the sidebar's logo tile) into a
// Windows icon file with the sizes the shell asks for. Each size is a 32-bit DIB with its
// mask, which every Windows and Wine reads; 256 px is stored as PNG, as the shell expects.
//   make_app_icon app/assets/app_icon.svg app/assets/nimbrel.ico
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <vector>

namespace {

void put16(QByteArray& b, int v) {
  b.append(char(v & 0xFF));
  b.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& b, quint32 v) {
  put16(b, int(v & 0xFFFF));
  put16(b, int(v >> 16));
}

// BITMAPINFOHEADER (height doubled for the mask), the colour rows bottom-up in BGRA,
// then the 1-bit mask (all clear: the alpha channel carries the shape).
QByteArray dib(const QImage& image) {
  const int side = image.width();
  QByteArray b;
  put32(b, 40);
  put32(b, quint32(side));
  put32(b, quint32(side * 2));
  put16(b, 1);
  put16(b, 32);
  put32(b, 0);  // BI_RGB
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  for (int y = side - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < side; ++x) put32(b, line[x]);  // 0xAARRGGBB is B, G, R, A in memory
  }
  const int maskRow = ((side + 31) / 32) * 4;
  b.append(QByteArray(maskRow * side, '\0'));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_app_icon icon.svg out.ico\n");
    return 64;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "not a picture: %s\n", argv[1]);
    return 1;
  }
  const std::vector<int> sides = {16, 20, 24, 32, 40, 48, 64, 256};
  std::vector<QByteArray> images;
  for (const int side : sides) {
    QImage image(side, side, QImage::Format_ARGB32);  // not premultiplied, as icons are
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      svg.render(&p, QRectF(0, 0, side, side));
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (side < 256) {
      images.push_back(dib(image));
    } else {
      QByteArray png;
      QBuffer out(&png);
      out.open(QIODevice::WriteOnly);
      image.save(&out, "PNG");
      images.push_back(png);
    }
  }
  QByteArray ico;
  put16(ico, 0);
  put16(ico, 1);  // icon
  put16(ico, int(sides.size()));
  quint32 offset = 6 + 16 * quint32(sides.size());
  for (size_t i = 0; i < sides.size(); ++i) {
    ico.append(char(sides[i] >= 256 ? 0 : sides[i]));
    ico.append(char(sides[i] >= 256 ? 0 : sides[i]));
    ico.append(char(0));  // no palette
    ico.append(char(0));
    put16(ico, 1);   // planes
    put16(ico, 32);  // bits per pixel
    put32(ico, quint32(images[i].size()));
    put32(ico, offset);
    offset += quint32(images[i].size());
  }
  for (const QByteArray& image : images) ico.append(image);
  QFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
