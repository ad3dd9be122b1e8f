// The forms layer's own behaviours on Qt, on small forms of the tests' own:
// a form made from a design table, auto-size labels, the edit box's leave
// event and key filter, the memo's and the combo box's lists, page changes,
// presses, the timer, the guard around every handler and the destruction of
// a form with its controls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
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
#include "tests/support/scoped_seam.h"

namespace chronalt::test {
namespace {

using forms::MessageBoxRequest;
using forms::qt::widget;

// A form the tests fill by hand, shown and active.
class FormTest : public testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TForm>(nullptr); }

  void show() {
    form->SetClientSize(300, 200);
    form->Show();
    widget(form.get())->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget(form.get())));
  }

  std::unique_ptr<TForm> form;
  std::vector<std::string> seen;
  std::vector<MessageBoxRequest> boxes;

 private:
  ScopedSeam presenter_{forms::setMessagePresenter,
                        [this](const MessageBoxRequest& request) { boxes.push_back(request); }};
};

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

TEST_F(FormTest, AutoSizeLabelsKeepTheEdgeTheirAlignmentNames) {
  struct Case {
    const char* what;
    TAlignment alignment;
    bool autoSize;
    bool wordWrap;
    bool keepsLeft;
    bool keepsRight;
  };
  const Case cases[] = {
      {"auto-size, left", taLeftJustify, true, false, true, false},
      {"auto-size, right-aligned", taRightJustify, true, false, false, true},
      {"fixed size", taLeftJustify, false, false, true, true},
      {"auto-size but word-wrapped", taLeftJustify, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* label = new TLabel(form.get(), form.get());
    label->SetBounds(40, 10, 120, 13);
    label->SetAlignment(c.alignment);
    label->SetWordWrap(c.wordWrap);
    label->SetAutoSize(c.autoSize);
    for (const char* caption : {"a longer caption than before", "short"}) {
      label->SetCaption(caption);
      const QFontMetrics metrics(widget(label)->font());
      if (c.keepsLeft) {
        EXPECT_EQ(label->Left(), 40) << caption;
      }
      if (c.keepsRight) {
        EXPECT_EQ(label->Left() + label->Width(), 160) << caption;
      }
      if (!c.keepsLeft || !c.keepsRight) {
        EXPECT_EQ(label->Width(), metrics.horizontalAdvance(caption)) << caption;
      }
      EXPECT_EQ(label->Top(), 10);
      EXPECT_EQ(label->Height(), 13);
    }
  }
}

TEST_F(FormTest, AutoSizeLabelFollowsItsFont) {
  auto* label = new TLabel(form.get(), form.get());
  label->SetBounds(200, 10, 100, 13);
  label->SetAlignment(taRightJustify);
  label->SetCaption("Visit us at the address");
  const int plain = label->Width();
  label->SetFont({{fsBold}});
  EXPECT_EQ(label->Width(), QFontMetrics(widget(label)->font())
                                .horizontalAdvance(QStringLiteral("Visit us at the address")));
  EXPECT_NE(label->Width(), plain);
  EXPECT_EQ(label->Left() + label->Width(), 300);
}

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

// --- The edit box ------------------------------------------------------------

TEST_F(FormTest, LeaveOnlyWhenTheFocusGoesToAnotherControlOfTheWindow) {
  auto* box = new TEdit(form.get(), form.get());
  auto* other = new TButton(form.get(), form.get());
  box->OnExit = [&](TObject* sender) { seen.push_back(sender == box ? "exit" : "?"); };
  show();
  box->SetFocus();
  ASSERT_TRUE(widget(box)->hasFocus());
  // Another program, or the box's own context menu: the window keeps its
  // focus control.
  for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    QFocusEvent away(QEvent::FocusOut, reason);
    QApplication::sendEvent(widget(box), &away);
  }
  EXPECT_TRUE(seen.empty());
  QTest::keyClick(widget(box), Qt::Key_Tab);
  EXPECT_TRUE(widget(other)->hasFocus());
  EXPECT_EQ(seen, std::vector<std::string>{"exit"});
}

TEST_F(FormTest, KeyPressFilterDropsOrReplacesWhatIsTyped) {
  auto* box = new TEdit(form.get(), form.get());
  box->OnKeyPress = [](TObject*, char16_t& key) {
    if (key == u'x') key = 0;
    if (key == u'a') key = u'b';
  };
  show();
  box->SetFocus();
  QTest::keyClicks(widget(box), "xa1x");
  EXPECT_EQ(box->Text(), "b1");
  // Backspace is a character the filter sees and passes.
  QTest::keyClick(widget(box), Qt::Key_Backspace);
  EXPECT_EQ(box->Text(), "b");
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

TEST_F(FormTest, ComboItemsAndOnlyAUserPickIsAChange) {
  auto* units = new TComboBox(form.get(), form.get());
  units->OnChange = [&](TObject*) {
    seen.push_back("change " + std::to_string(units->ItemIndex()));
  };
  for (const char* unit : {"seconds", "minutes", "hours"}) units->Items()->Add(unit);
  EXPECT_EQ(units->Items()->Count(), 3);
  EXPECT_EQ(units->Items()->Strings(2), "hours");
  EXPECT_EQ(units->Items()->Text(), "seconds\nminutes\nhours\n");
  EXPECT_FALSE(widget<QComboBox>(units)->isEditable());
  units->SetItemIndex(1);
  EXPECT_EQ(units->ItemIndex(), 1);
  EXPECT_TRUE(seen.empty()) << "a selection from code is no change";
  show();
  units->SetFocus();
  QTest::keyClick(widget(units), Qt::Key_Down);
  EXPECT_EQ(seen, std::vector<std::string>{"change 2"});
  units->Items()->Clear();
  EXPECT_EQ(units->ItemIndex(), -1);
}

// --- Pages -------------------------------------------------------------------

class PageTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    pages = new TPageControl(form.get(), form.get());
    pages->SetBounds(0, 0, 300, 200);
    pages->OnChange = [&](TObject*) { seen.push_back("change"); };
    first = new TTabSheet(form.get(), pages);
    first->SetCaption("One");
    second = new TTabSheet(form.get(), pages);
    second->SetCaption("Two");
    box = new TEdit(form.get(), first);
    box->OnExit = [&](TObject*) { seen.push_back("exit"); };
    onSecond = new TButton(form.get(), second);
    form->Loaded();
  }

  void clickTab(int index) {
    QTabBar* tabs = widget<QTabWidget>(pages)->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  }

  TPageControl* pages = nullptr;
  TTabSheet* first = nullptr;
  TTabSheet* second = nullptr;
  TEdit* box = nullptr;
  TButton* onSecond = nullptr;
};

TEST_F(PageTest, PagesMadeOrChosenFromCodeAreNoChange) {
  EXPECT_EQ(pages->ActivePage(), first);
  pages->SetActivePageIndex(1);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_TRUE(seen.empty());
}

TEST_F(PageTest, AClickOnATabLetsTheControlLeftBehindSeeItsLeaveFirst) {
  show();
  box->SetFocus();
  clickTab(1);
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_EQ(seen, (std::vector<std::string>{"exit", "change"}));
}

TEST_F(PageTest, KeyboardPageSwitchFocusesTheNewPagesFirstControl) {
  show();
  box->SetFocus();
  QTest::keyClick(widget(box), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_TRUE(widget(onSecond)->hasFocus());
}

TEST_F(PageTest, APageNeedsAPageControl) {
  EXPECT_THROW(new TTabSheet(form.get(), form.get()), EInvalidOperation);
  EXPECT_EQ(pages->PageCount(), 2);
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

// --- The guard and the end of a form -----------------------------------------

TEST_F(FormTest, AnErrorEscapingAHandlerEndsInTheErrorBoxAndTheNextClickWorks) {
  auto* button = new TButton(form.get(), form.get());
  int clicks = 0;
  button->OnClick = [&](TObject*) {
    if (++clicks == 1) throw Exception("The first click fails");
  };
  widget<QPushButton>(button)->click();
  widget<QPushButton>(button)->click();
  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, MessageBoxRequest::Kind::Error);
  EXPECT_EQ(boxes[0].caption, Application->Title());
  EXPECT_EQ(boxes[0].text, "The first click fails.");
  ShowMessage("Plain");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].kind, MessageBoxRequest::Kind::Message);
  EXPECT_EQ(boxes[1].text, "Plain") << "no full stop added";
}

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

TEST_F(FormTest, NoEventReachesAHandlerOnceTheFormIsBeingDestroyed) {
  auto* box = new TEdit(form.get(), form.get());
  auto* other = new TButton(form.get(), form.get());
  box->OnExit = [&](TObject*) { seen.push_back("exit"); };
  show();
  box->SetFocus();
  form->Destroying();
  other->SetFocus();
  EXPECT_TRUE(widget(other)->hasFocus());
  EXPECT_TRUE(seen.empty());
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
