#include "platform/forms/qt/designfont.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace chronalt::forms {
namespace {

constexpr int kCharacterHeightPx = 11;

// This Tahoma carries hand-tuned bitmaps, bold ones too, for the small sizes
// of a 96 dpi screen, drawn only without antialiasing: they are used at a
// pixel ratio of 1, the outlines at any other.
bool drawsBitmaps() { return qGuiApp != nullptr && qGuiApp->devicePixelRatio() == 1.0; }

// Registers a face from one read of its file: Qt keeps the bytes, and its
// font engine draws from them rather than opening the file again. The face's
// family, or empty when it cannot be had.
QString registerFace(const char* file) {
  QFile face(QString::fromLatin1(file));
  if (!face.open(QIODevice::ReadOnly)) return {};
  const int id = QFontDatabase::addApplicationFontFromData(face.readAll());
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

// The regular face always; the bold one only where its bitmaps are drawn.
// Elsewhere the font engine bolds the regular outlines, as this bold face's
// own are no heavier than them.
QString registerTahoma() {
  const QString family = registerFace("/usr/share/wine/fonts/tahoma.ttf");
  if (!family.isEmpty() && drawsBitmaps()) registerFace("/usr/share/wine/fonts/tahomabd.ttf");
  return family;
}

const QString& tahomaFamily() {
  static const QString family = registerTahoma();
  return family;
}

}  // namespace

bool tahomaAvailable() { return !tahomaFamily().isEmpty(); }

QFont designFont() {
  QFont font;
  if (tahomaAvailable()) {
    font.setFamily(tahomaFamily());
    if (drawsBitmaps()) font.setStyleStrategy(QFont::NoAntialias);
  } else {
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPixelSize(kCharacterHeightPx);
  return font;
}

}  // namespace chronalt::forms
