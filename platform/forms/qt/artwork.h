#pragma once
// The program's own pictures, drawn from the pixels the build rendered from
// their SVG sources (chronalt_forms_artwork in CMake, artworkpixels.h): the
// smallest rendering that covers the size asked for, scaled smoothly to it,
// so a picture stays sharp at the screen's pixel ratio.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace chronalt::forms {

// `name` is a source of the artwork ("clock", "info", "banner"...); `size`
// in logical pixels. Transparent where the artwork draws nothing.
QPixmap renderArtwork(const QString& name, QSize size, qreal devicePixelRatio);

// The artwork at 16, 32, 48, 64, 72, 96 and 128 pixels, as one icon.
QIcon artworkIcon(const QString& name);

}  // namespace chronalt::forms
