#include "platform/forms/screencursor.h"

#include <QApplication>
#include <QCursor>

namespace chronalt::forms {
namespace {

TCursor current = crDefault;

Qt::CursorShape shapeOf(TCursor cursor) {
  switch (cursor) {
    case crHourGlass:
      return Qt::WaitCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

void setScreenCursor(TCursor cursor) {
  if (cursor == current) return;
  if (cursor == crDefault) {
    QApplication::restoreOverrideCursor();
  } else if (current == crDefault) {
    QApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
  } else {
    QApplication::changeOverrideCursor(QCursor(shapeOf(cursor)));
  }
  current = cursor;
}

TCursor screenCursor() { return current; }

}  // namespace chronalt::forms
