// Renders an SVG drawing for the build: the program's pictures as pixels at
// a scale of its own size (artworkpixels.h), and the icon theme's PNGs at a
// square size.
// Usage: chronalt-render-artwork SOURCE.svg --scale N OUTPUT
//        chronalt-render-artwork SOURCE.svg --size PX OUTPUT.png

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/forms/qt/artworkpixels.h"

namespace {

constexpr int kLargestSide = 4096;

QImage render(QSvgRenderer& renderer, QSize size) {
  QImage image(size, chronalt::forms::kArtworkPixelFormat);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  painter.end();
  return image;
}

bool writePixels(const QImage& image, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const chronalt::forms::ArtworkPixelsHeader header{static_cast<uint32_t>(image.width()),
                                                    static_cast<uint32_t>(image.height())};
  bool written = file.write(reinterpret_cast<const char*>(&header), sizeof header) == sizeof header;
  for (int y = 0; written && y < image.height(); ++y) {
    const qint64 row = static_cast<qint64>(image.width()) * 4;
    written = file.write(reinterpret_cast<const char*>(image.constScanLine(y)), row) == row;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool byScale = argc == 5 && std::strcmp(argv[2], "--scale") == 0;
  const bool bySize = argc == 5 && std::strcmp(argv[2], "--size") == 0;
  if (!byScale && !bySize) {
    std::fprintf(stderr, "usage: %s SOURCE.svg (--scale N OUTPUT | --size PX OUTPUT.png)\n",
                 argv[0]);
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  const int number = std::atoi(argv[3]);
  const QSize size = byScale ? renderer.defaultSize() * number : QSize(number, number);
  if (!renderer.isValid() || number <= 0 || size.isEmpty() || size.width() > kLargestSide ||
      size.height() > kLargestSide) {
    std::fprintf(stderr, "cannot render %s with %s %s\n", argv[1], argv[2], argv[3]);
    return 1;
  }
  const QImage image = render(renderer, size);
  const QString output = QString::fromLocal8Bit(argv[4]);
  return (byScale ? writePixels(image, output) : image.save(output, "PNG")) ? 0 : 1;
}
