#include "designfont.h"

#include <QFontDatabase>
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
  } else {
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPixelSize(kCharacterHeightPx);
  return font;
}

}  // namespace chronalt::forms
