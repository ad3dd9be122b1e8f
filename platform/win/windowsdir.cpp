#include "platform/win/windowsdir.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

#include "cmake/buildconfig.h"

namespace {

QString windowsDirectory() {
  const char* overridden = std::getenv("CHRONALT_WINDOWS_DIR");
  QString dir = overridden != nullptr && *overridden != '\0'
                    ? QString::fromLocal8Bit(overridden)
                    : QStringLiteral(CHRONALT_DEFAULT_WINDOWS_DIR);
  // The root keeps its one separator; any other folder is named without one.
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  return dir;
}

}  // namespace

UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  const QString dir = windowsDirectory();
  const auto length = static_cast<UINT>(dir.size());
  if (lpBuffer == nullptr || uSize <= length) return length + 1;
  std::copy_n(reinterpret_cast<const char16_t*>(dir.utf16()), length, lpBuffer);
  lpBuffer[length] = u'\0';
  return length;
}
