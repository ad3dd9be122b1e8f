// The forms layer's behaviours on Qt that need Qt's own means to be seen,
// on small forms of the tests' own: a form made from a design table, a
// label's link style, the memo's and the combo box's lists, presses, the
// timer, the destruction of a form with its widgets. What reads alike on
// every toolkit is in forms_shared_test.cpp.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/design.h"
#include "platform/forms/messages.h"
#include "platform/forms/qt/qtaccess.h"
#include "tests/forms/designed_form.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/scoped_seam.h"

namespace chronalt::test {
namespace {

using forms::MessageBoxRequest;
using forms::qt::widget;

// --- A form from its design ------------------------------------------------

TEST(Design, MakesEveryRowWhereTheTableSaysAndRunsOnCreateLast) {
  TDesignedForm form(nullptr);
  EXPECT_TRUE(form.made);
  QWidget* window = widget(&form);
  EXPECT_EQ(window->objectName(), "Designed");
  EXPECT_EQ(window->windowTitle(), "A designed form");
  EXPECT_EQ(window->size(), QSize(300, 200));

  auto* title = window->findChild<QLabel*>("Title");
  ASSERT_EQ(title, widget(form.Title));
  EXPECT_EQ(title->text(), "Made");
  EXPECT_TRUE(title->font().bold());
  EXPECT_EQ(form.Title->ControlId(), 7);
  EXPECT_EQ(form.Box->Parent(), form.First);
  EXPECT_EQ(widget(form.Box)->parentWidget(), widget(form.First));
  EXPECT_EQ(widget(form.Later)->geometry(), QRect(10, 40, 75, 25));
  EXPECT_EQ(widget<QPushButton>(form.Later)->text(), "&Later");
  ASSERT_EQ(form.Pages->PageCount(), 2);
  EXPECT_EQ(form.Pages->Pages(1), form.Second);
  EXPECT_EQ(widget<QTabWidget>(form.Pages)->tabText(1), "Two");
  EXPECT_EQ(form.Pages->ActivePage(), form.First);
  EXPECT_EQ(forms::qt::timer(form.Ticker)->objectName(), "Ticker");
  EXPECT_EQ(form.Ticker->Interval(), 250u);
  EXPECT_FALSE(forms::qt::timer(form.Ticker)->isActive());

  widget<QPushButton>(form.Sooner)->click();
  EXPECT_EQ(form.clickedBy, form.Sooner);
}

// Where Tab goes from the widget, which takes the focus first.
QWidget* tabFrom(QWidget* start) {
  start->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  return QApplication::focusWidget();
}

TEST(Design, TabVisitsTheTabStopsByTabOrder) {
  TDesignedForm form(nullptr);
  EXPECT_EQ(form.TabChain(),
            (std::vector<TWinControl*>{form.Pages, form.Sooner, form.Box, form.Later}));
  form.Show();
  widget(&form)->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(widget(&form)));
  QTabBar* tabs = widget<QTabWidget>(form.Pages)->tabBar();
  EXPECT_TRUE(tabs->hasFocus()) << "the first tab stop has the focus";
  EXPECT_EQ(tabFrom(tabs), widget(form.Sooner));
  EXPECT_EQ(tabFrom(widget(form.Sooner)), widget(form.Box));
  EXPECT_EQ(tabFrom(widget(form.Box)), widget(form.Later));
  // A changed order takes effect at once.
  form.Later->SetTabOrder(0);
  EXPECT_EQ(form.TabChain()[1], form.Later);
  EXPECT_EQ(tabFrom(tabs), widget(form.Later));
}

TEST(Design, AnErrorInOnCreateEndsInTheErrorBoxAndTheFormIsMade) {
  std::vector<MessageBoxRequest> boxes;
  ScopedSeam presenter(forms::setMessagePresenter,
                       [&](const MessageBoxRequest& request) { boxes.push_back(request); });
  TForm form(nullptr);
  form.OnCreate = [](TObject*) { throw EConvertError("Invalid argument to date encode"); };
  form.DoCreate();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, MessageBoxRequest::Kind::Error);
  EXPECT_EQ(boxes[0].caption, "forms_test");
  EXPECT_EQ(boxes[0].text, "Invalid argument to date encode.");
}

// --- Labels ------------------------------------------------------------------

TEST_F(FormTest, LinkStyleAndCursor) {
  auto* label = new TLabel(form.get(), form.get());
  label->SetFont({{fsUnderline}, ColorFromRGB(0, 128, 255)});
  label->SetCursor(crHandPoint);
  QWidget* w = widget(label);
  EXPECT_TRUE(w->font().underline());
  EXPECT_FALSE(w->font().bold());
  EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0, 128, 255));
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
  label->SetFont({});
  label->SetCursor(crDefault);
  EXPECT_FALSE(w->font().underline());
  EXPECT_EQ(w->palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));
  EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor));
}

// --- String lists ------------------------------------------------------------

TEST_F(FormTest, MemoLinesAHandlerAddsEndWithoutALineEnd) {
  auto* memo = new TMemo(form.get(), form.get());
  TMemoLines& lines = *memo->Lines();
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(lines.Add("first"), 0);
  EXPECT_EQ(lines.Add("second"), 1);
  EXPECT_EQ(widget<QPlainTextEdit>(memo)->toPlainText(), "first\nsecond");
  EXPECT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Strings(1), "second");
  EXPECT_EQ(lines.Text(), "first\nsecond\n");
  EXPECT_THROW(lines.Strings(2), EStringListError);
  EXPECT_THROW(lines.Strings(-1), EStringListError);
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_TRUE(widget<QPlainTextEdit>(memo)->toPlainText().isEmpty());
}

TEST_F(FormTest, MemoLinesAConsoleDeliversEndEachLine) {
  auto* memo = new TMemo(form.get(), form.get());
  console::LineList& output = *memo->Lines();
  console::DeliveryApplier applier;
  output.beginUpdate();
  applier.apply(output, {"", false});
  applier.apply(output, {"in prog", true});
  output.endUpdate();
  applier.apply(output, {"in progress", false});
  // An empty first line is a line of its own, apart from an empty memo.
  EXPECT_EQ(widget<QPlainTextEdit>(memo)->toPlainText(), "\nin progress\n");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(0), "");
}

TEST_F(FormTest, ComboIsListOnlyAndItsTextEndsEachItem) {
  auto* units = new TComboBox(form.get(), form.get());
  for (const char* unit : {"seconds", "minutes", "hours"}) units->Items()->Add(unit);
  EXPECT_EQ(units->Items()->Text(), "seconds\nminutes\nhours\n");
  EXPECT_FALSE(widget<QComboBox>(units)->isEditable());
}

// --- Presses -----------------------------------------------------------------

TEST_F(FormTest, PressesArriveWithTheButtonKeysAndPlace) {
  auto* picture = new TImage(form.get(), form.get());
  picture->SetBounds(0, 0, 50, 50);
  struct Press {
    TMouseButton button;
    TShiftState shift;
    int x;
    int y;
  };
  std::vector<Press> presses;
  picture->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    presses.push_back({button, shift, x, y});
  };
  show();
  QTest::mouseClick(widget(picture), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier,
                    QPoint(3, 4));
  QTest::mouseClick(widget(picture), Qt::MiddleButton, Qt::AltModifier, QPoint(5, 6));
  QTest::mouseClick(widget(picture), Qt::XButton2, {}, QPoint(1, 1));
  const QPointF at(7, 8);
  QMouseEvent second(QEvent::MouseButtonDblClick, at, widget(picture)->mapToGlobal(at),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget(picture), &second);
  ASSERT_EQ(presses.size(), 4u);
  EXPECT_EQ(presses[0].button, mbRight);
  EXPECT_EQ(presses[0].shift, (TShiftState{ssShift, ssCtrl, ssRight}));
  EXPECT_EQ(presses[0].x, 3);
  EXPECT_EQ(presses[0].y, 4);
  EXPECT_EQ(presses[1].button, mbMiddle);
  EXPECT_EQ(presses[1].shift, (TShiftState{ssAlt, ssMiddle}));
  EXPECT_EQ(presses[2].button, mbExtra2);
  EXPECT_EQ(presses[3].button, mbLeft);
  EXPECT_EQ(presses[3].shift, (TShiftState{ssLeft, ssDouble}));
  EXPECT_EQ(presses[3].x, 7);
}

// --- The timer ---------------------------------------------------------------

TEST_F(FormTest, TimerTicksWhileEnabledWithAnInterval) {
  auto* timer = new TTimer(form.get());
  QTimer* ticking = forms::qt::timer(timer);
  EXPECT_EQ(ticking->parent(), widget(form.get()));
  EXPECT_TRUE(ticking->isActive()) << "made enabled, at 1000 ms";
  EXPECT_EQ(ticking->interval(), 1000);
  int ticks = 0;
  timer->OnTimer = [&](TObject* sender) { ticks += sender == timer ? 1 : 100; };
  timer->SetInterval(10);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000));
  timer->SetEnabled(false);
  EXPECT_FALSE(ticking->isActive());
  timer->SetEnabled(true);
  timer->SetInterval(0);
  EXPECT_FALSE(ticking->isActive()) << "no interval, no ticks";
}

// --- The end of a form -------------------------------------------------------

TEST_F(FormTest, AFormGoesWithItsControlsAndTheirWidgets) {
  auto* pages = new TPageControl(form.get(), form.get());
  auto* page = new TTabSheet(form.get(), pages);
  auto* button = new TButton(form.get(), page);
  const QPointer<QWidget> window = widget(form.get());
  const QPointer<QWidget> buttonWidget = widget(button);
  const QPointer<QTimer> timer = forms::qt::timer(new TTimer(form.get()));
  ASSERT_EQ(page->ControlCount(), 1);
  // A control destroyed early leaves its parent.
  delete button;
  EXPECT_TRUE(buttonWidget.isNull());
  EXPECT_EQ(page->ControlCount(), 0);
  form.reset();
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(timer.isNull());
}

// --- The application ---------------------------------------------------------

TEST(Application, ProcessMessagesHandlesWhatWaitsAndTheTitleIsTheExecutablesName) {
  ASSERT_NE(Application, nullptr);
  EXPECT_EQ(Application->Title(), "forms_test");
  bool handled = false;
  QTimer::singleShot(0, [&] { handled = true; });
  Application->ProcessMessages();
  EXPECT_TRUE(handled);
}

}  // namespace
}  // namespace chronalt::test
