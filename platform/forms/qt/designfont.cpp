#include "platform/forms/qt/designfont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace chronalt::forms {
namespace {

constexpr int kCharacterHeightPx = 11;

QString registerTahoma() {
  QString family;
  for (const char* file :
       {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (family.isEmpty() && !families.isEmpty()) family = families.first();
  }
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
    // This Tahoma carries hand-tuned bitmaps for the small sizes of a 96 dpi
    // screen, used only without antialiasing; its bold outlines are no
    // heavier than the regular ones, so bold shows only in the bitmaps.
    if (qGuiApp != nullptr && qGuiApp->devicePixelRatio() == 1.0) {
      font.setStyleStrategy(QFont::NoAntialias);
    }
  } else {
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPixelSize(kCharacterHeightPx);
  return font;
}

}  // namespace chronalt::forms
