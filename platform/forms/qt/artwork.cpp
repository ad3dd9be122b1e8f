#include "platform/forms/qt/artwork.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace chronalt::forms {

QPixmap renderArtwork(const QString& name, QSize size, qreal devicePixelRatio) {
  const QSize physical(static_cast<int>(std::lround(size.width() * devicePixelRatio)),
                       static_cast<int>(std::lround(size.height() * devicePixelRatio)));
  QPixmap pixmap(physical);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(QStringLiteral(":/chronalt/%1.svg").arg(name));
  if (renderer.isValid()) {
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(physical)));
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
