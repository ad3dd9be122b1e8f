#include "platform/forms/qt/artwork.h"

#include <QResource>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/forms/qt/artworkpixels.h"

namespace chronalt::forms {
namespace {

// A drawing's pixels at one scale, as the resources hold them.
struct Pixels {
  ArtworkPixelsHeader header;
  const uchar* rows;
};

std::optional<Pixels> findPixels(const QString& drawing, int scale) {
  const QResource resource(QStringLiteral(":/chronalt/") + artworkPixelsName(drawing, scale));
  // Stored as they are, so the bytes are read in place.
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
      static_cast<size_t>(resource.size()) < sizeof(ArtworkPixelsHeader))
    return std::nullopt;
  Pixels pixels{};
  std::memcpy(&pixels.header, resource.data(), sizeof pixels.header);
  const qint64 expected = static_cast<qint64>(sizeof pixels.header) +
                          static_cast<qint64>(pixels.header.width) * pixels.header.height * 4;
  if (pixels.header.width == 0 || pixels.header.height == 0 || resource.size() != expected)
    return std::nullopt;
  pixels.rows = resource.data() + sizeof pixels.header;
  return pixels;
}

// The smallest scale that covers the size (else the largest), copied out.
QImage pixelsFor(const QString& drawing, QSize size) {
  std::optional<Pixels> chosen;
  for (int scale : kArtworkScales) {
    if (std::optional<Pixels> found = findPixels(drawing, scale)) {
      chosen = found;
      if (found->header.width >= static_cast<uint32_t>(size.width()) &&
          found->header.height >= static_cast<uint32_t>(size.height()))
        break;
    }
  }
  if (!chosen) return {};
  QImage image(static_cast<int>(chosen->header.width), static_cast<int>(chosen->header.height),
               kArtworkPixelFormat);
  const size_t row = static_cast<size_t>(chosen->header.width) * 4;
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(image.scanLine(y), chosen->rows + row * static_cast<size_t>(y), row);
  return image;
}

}  // namespace

QPixmap renderArtwork(const QString& name, QSize size, qreal devicePixelRatio) {
  const QSize physical(static_cast<int>(std::lround(size.width() * devicePixelRatio)),
                       static_cast<int>(std::lround(size.height() * devicePixelRatio)));
  QImage image = pixelsFor(name, physical);
  QPixmap pixmap;
  if (image.isNull()) {
    pixmap = QPixmap(physical);
    pixmap.fill(Qt::transparent);
  } else {
    if (image.size() != physical)
      image = image.scaled(physical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pixmap = QPixmap::fromImage(std::move(image));
  }
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

QIcon artworkIcon(const QString& name) {
  QIcon icon;
  for (int side : {16, 32, 48, 64, 72, 96, 128}) {
    icon.addPixmap(renderArtwork(name, QSize(side, side), 1.0));
  }
  return icon;
}

}  // namespace chronalt::forms
