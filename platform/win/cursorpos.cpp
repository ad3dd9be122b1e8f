#include "platform/win/cursorpos.h"

#include <QCursor>
#include <QGuiApplication>

BOOL GetCursorPos(POINT* lpPoint) {
  if (lpPoint == nullptr || qGuiApp == nullptr) return 0;
  const QPoint pos = QCursor::pos();
  *lpPoint = POINT{pos.x(), pos.y()};
  return 1;
}

BOOL SetCursorPos(int X, int Y) {
  if (qGuiApp == nullptr) return 0;
  QCursor::setPos(X, Y);
  return 1;
}
