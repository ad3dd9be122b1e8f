#pragma once
// The form in which the build hands the program its pictures: each drawing
// (an SVG source) rendered once per scale into premultiplied ARGB32 pixels,
// so that the program draws them without an SVG renderer, an image decoder
// or their plugins at start. One file per drawing and scale: this header,
// then height rows of width pixels, in the byte order of the machine that
// built them (the one that runs them).

#include <QImage>
#include <QString>
#include <cstdint>

namespace chronalt::forms {

struct ArtworkPixelsHeader {
  uint32_t width;
  uint32_t height;
};

inline constexpr QImage::Format kArtworkPixelFormat = QImage::Format_ARGB32_Premultiplied;

// The scales each drawing is rendered at: its own size and twice that, for
// screens of a pixel ratio above 1.
inline constexpr int kArtworkScales[] = {1, 2};

// The file's name for a drawing ("clock") and scale: "clock@2x".
inline QString artworkPixelsName(const QString& drawing, int scale) {
  return QStringLiteral("%1@%2x").arg(drawing).arg(scale);
}

}  // namespace chronalt::forms
