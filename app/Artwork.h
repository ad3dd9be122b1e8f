#pragma once
// The program's own pictures, drawn from the SVG sources compiled into the
// program, rendered sharp for the screen's pixel ratio.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace chronalt::app {

// `name` is a source in the artwork resource ("clock", "info", "banner"...);
// `size` in logical pixels.
QPixmap renderArtwork(const QString& name, QSize size, qreal devicePixelRatio);

// The analogue wall clock at 16, 32, 48, 64, 72, 96 and 128 pixels.
QIcon programIcon();

}  // namespace chronalt::app
