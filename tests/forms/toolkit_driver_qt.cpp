// The shared forms tests' actions on Qt, through QTest's events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "platform/forms/qt/qtaccess.h"
#include "tests/forms/toolkit_driver.h"

namespace chronalt::test::toolkit {

using forms::qt::widget;

void showActive(TForm* form) {
  form->Show();
  widget(form)->activateWindow();
  if (!QTest::qWaitForWindowActive(widget(form))) ADD_FAILURE() << "the form never became active";
}

bool hasFocus(TWinControl* control) { return widget(control)->hasFocus(); }

int textWidth(TControl* control, const std::string& text) {
  return QFontMetrics(widget(control)->font()).horizontalAdvance(QString::fromStdString(text));
}

void focusLeavesTheWindow(TWinControl* focused) {
  for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    QFocusEvent away(QEvent::FocusOut, reason);
    QApplication::sendEvent(widget(focused), &away);
  }
}

void pressTab(TWinControl* focused) { QTest::keyClick(widget(focused), Qt::Key_Tab); }

void pressCtrlTab(TWinControl* focused) {
  QTest::keyClick(widget(focused), Qt::Key_Tab, Qt::ControlModifier);
}

void type(TWinControl* focused, const std::string& text) {
  QTest::keyClicks(widget(focused), QString::fromStdString(text));
}

void pressBackspace(TWinControl* focused) { QTest::keyClick(widget(focused), Qt::Key_Backspace); }

void pressDown(TWinControl* focused) { QTest::keyClick(widget(focused), Qt::Key_Down); }

void click(TButton* button) { widget<QPushButton>(button)->click(); }

void clickTab(TPageControl* pages, int index) {
  QTabBar* tabs = widget<QTabWidget>(pages)->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

}  // namespace chronalt::test::toolkit
