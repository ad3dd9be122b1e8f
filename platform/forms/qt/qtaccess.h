#pragma once
// For tests of the Qt build only: the widget below a control and the QTimer
// below a timer, to drive them as a user would (QTest clicks and keys) or
// look at what Qt shows.

#include <QTimer>
#include <QWidget>

#include "platform/forms/controls.h"
#include "platform/forms/extctrls.h"

namespace chronalt::forms::qt {

QWidget* widget(const TControl* control);
QTimer* timer(const TTimer* timer);

// The widget as its Qt class (QTabWidget, QPlainTextEdit...); null when it
// is not one.
template <typename W>
W* widget(const TControl* control) {
  return qobject_cast<W*>(widget(control));
}

}  // namespace chronalt::forms::qt
