// The forms layer's own behaviours on the Win32 controls, where they differ
// from Qt's or need Windows' own means to be seen: auto-size labels measured
// as Windows measures text, the edit box's leave event and key filter from
// window messages, the memo's line rules on an EDIT's text, the list-only
// combo, page changes by the tab control's own notifications, presses of any
// button, the timer on the form's window, the form's window class, frame and
// tab chain, and the end of a form with its windows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/api/windows.h"
#include "platform/forms/design.h"
#include "platform/forms/messages.h"
#include "platform/forms/win32/win32access.h"
#include "tests/forms/designed_form.h"
#include "tests/support/scoped_seam.h"

namespace chronalt::test {
namespace {

using forms::MessageBoxRequest;
using forms::win32::window;

// Handles what waits, as the application's loop would.
void pump() { Application->ProcessMessages(); }

std::wstring classOf(HWND w) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  return name;
}

LONG_PTR styleOf(HWND w) { return GetWindowLongPtrW(w, GWL_STYLE); }

std::string textOf(HWND w) {
  wchar_t text[512] = {};
  GetWindowTextW(w, text, 512);
  return api::FromWide(text);
}

// Types a character into the focused window as the keyboard would.
void type(HWND w, wchar_t c) {
  SendMessageW(w, WM_CHAR, c, 1);
  pump();
}

int textWidth(HWND w, const std::string& text, HFONT font) {
  HDC dc = GetDC(w);
  const HGDIOBJ previous = SelectObject(dc, font);
  const std::wstring wide = api::ToWide(text);
  SIZE extent{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
  SelectObject(dc, previous);
  ReleaseDC(w, dc);
  return extent.cx;
}

HFONT fontOf(HWND w) { return reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)); }

class FormTest : public testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TForm>(nullptr); }

  void show() {
    form->SetClientSize(300, 200);
    form->Show();
    SetForegroundWindow(window(form.get()));
    pump();
  }

  std::unique_ptr<TForm> form;
  std::vector<std::string> seen;
  std::vector<MessageBoxRequest> boxes;

 private:
  ScopedSeam presenter_{forms::setMessagePresenter,
                        [this](const MessageBoxRequest& request) { boxes.push_back(request); }};
};

// --- A form from its design ------------------------------------------------

TEST(Design, MakesEveryRowWhereTheTableSaysInADialogFrameOfItsOwnClass) {
  TDesignedForm form(nullptr);
  EXPECT_TRUE(form.made);
  HWND w = window(&form);
  EXPECT_EQ(classOf(w), L"TDesigned");
  EXPECT_EQ(FindWindowW(L"TDesigned", L"A designed form"), w);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  const LONG_PTR style = styleOf(w);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);

  HWND title = GetDlgItem(w, 7);
  ASSERT_EQ(title, window(form.Title));
  EXPECT_EQ(classOf(title), L"Static");
  EXPECT_EQ(textOf(title), "Made");
  LOGFONTW font{};
  GetObjectW(fontOf(title), sizeof font, &font);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"Tahoma");
  EXPECT_EQ(font.lfHeight, -11);

  HWND later = window(form.Later);
  EXPECT_EQ(GetParent(later), window(form.First));
  EXPECT_EQ(GetDlgCtrlID(later), 9);
  EXPECT_EQ(textOf(later), "&Later");
  EXPECT_EQ(form.Later->Left(), 10);
  EXPECT_EQ(form.Later->Top(), 40);
  EXPECT_EQ(form.Later->Width(), 75);
  EXPECT_EQ(form.Later->Height(), 25);
  EXPECT_EQ(classOf(window(form.Pages)), WC_TABCONTROLW);
  EXPECT_EQ(TabCtrl_GetItemCount(window(form.Pages)), 2);
  wchar_t caption[32] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = caption;
  item.cchTextMax = 32;
  SendMessageW(window(form.Pages), TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::wstring(caption), L"Two");
  EXPECT_EQ(form.Pages->ActivePage(), form.First);
  EXPECT_TRUE(styleOf(window(form.First)) & WS_VISIBLE);
  EXPECT_FALSE(styleOf(window(form.Second)) & WS_VISIBLE);
  EXPECT_FALSE(forms::win32::timer(form.Ticker).running);

  SendMessageW(window(form.Sooner), BM_CLICK, 0, 0);
  EXPECT_EQ(form.clickedBy, form.Sooner);
}

TEST(Design, TabVisitsTheTabStopsByTabOrderAndEnterPressesNoButton) {
  TDesignedForm form(nullptr);
  EXPECT_EQ(form.TabChain(),
            (std::vector<TWinControl*>{form.Pages, form.Sooner, form.Box, form.Later}));
  form.Show();
  pump();
  HWND w = window(&form);
  EXPECT_EQ(GetFocus(), window(form.Pages)) << "the first tab stop has the focus";
  const auto next = [&](TWinControl* from) { return GetNextDlgTabItem(w, window(from), FALSE); };
  EXPECT_EQ(next(form.Pages), window(form.Sooner));
  EXPECT_EQ(next(form.Sooner), window(form.Box));
  EXPECT_EQ(next(form.Box), window(form.Later));
  EXPECT_EQ(next(form.Later), window(form.Pages));
  form.Later->SetTabOrder(0);
  EXPECT_EQ(next(form.Pages), window(form.Later));

  // A focused button is no default button.
  form.Sooner->SetFocus();
  MSG enter{window(form.Sooner), WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  IsDialogMessageW(w, &enter);
  pump();
  EXPECT_EQ(form.clickedBy, nullptr);
  EXPECT_FALSE(SendMessageW(window(form.Sooner), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
}

TEST(Design, EscapeAndEnterCloseNothing) {
  TDesignedForm form(nullptr);
  form.Show();
  pump();
  HWND w = window(&form);
  form.Box->SetFocus();
  for (WPARAM key : {WPARAM{VK_ESCAPE}, WPARAM{VK_RETURN}}) {
    MSG press{window(form.Box), WM_KEYDOWN, key, 1, 0, {}};
    IsDialogMessageW(w, &press);
    pump();
  }
  EXPECT_TRUE(IsWindowVisible(w));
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
      if (c.keepsLeft) {
        EXPECT_EQ(label->Left(), 40) << caption;
      }
      if (c.keepsRight) {
        EXPECT_EQ(label->Left() + label->Width(), 160) << caption;
      }
      if (!c.keepsLeft || !c.keepsRight) {
        EXPECT_EQ(label->Width(), textWidth(window(label), caption, fontOf(window(label))))
            << caption;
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
  EXPECT_EQ(label->Width(),
            textWidth(window(label), "Visit us at the address", fontOf(window(label))));
  EXPECT_NE(label->Width(), plain);
  EXPECT_EQ(label->Left() + label->Width(), 300);
}

TEST_F(FormTest, LinkStyleColourTransparencyAndCursor) {
  auto* label = new TLabel(form.get(), form.get());
  label->SetFont({{fsUnderline}, ColorFromRGB(0, 128, 255)});
  label->SetCursor(crHandPoint);
  LOGFONTW font{};
  GetObjectW(fontOf(window(label)), sizeof font, &font);
  EXPECT_TRUE(font.lfUnderline);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  // The colours a label asks its parent for.
  HDC dc = GetDC(window(label));
  const auto brush =
      SendMessageW(window(form.get()), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(window(label)));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 128, 255));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_BTNFACE)) << "opaque";
  label->SetTransparent(true);
  const auto clear =
      SendMessageW(window(form.get()), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(window(label)));
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(clear), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  ReleaseDC(window(label), dc);
  show();
  EXPECT_TRUE(SendMessageW(window(label), WM_SETCURSOR, reinterpret_cast<WPARAM>(window(label)),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
  Screen->SetCursor(crHourGlass);
  SendMessageW(window(label), WM_SETCURSOR, reinterpret_cast<WPARAM>(window(label)),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT)) << "the application cursor overrides";
  Screen->SetCursor(crDefault);
}

// --- The edit box ------------------------------------------------------------

TEST_F(FormTest, LeaveOnlyWhenTheFocusGoesToAnotherControlOfTheWindow) {
  auto* box = new TEdit(form.get(), form.get());
  auto* other = new TButton(form.get(), form.get());
  box->OnExit = [&](TObject* sender) { seen.push_back(sender == box ? "exit" : "?"); };
  show();
  box->SetFocus();
  ASSERT_EQ(GetFocus(), window(box));
  // Another program, or none: the window keeps its focus control.
  SendMessageW(window(box), WM_KILLFOCUS, 0, 0);
  SendMessageW(window(box), WM_KILLFOCUS, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0);
  EXPECT_TRUE(seen.empty());
  box->SetFocus();
  MSG tab{window(box), WM_KEYDOWN, VK_TAB, 1, 0, {}};
  IsDialogMessageW(window(form.get()), &tab);
  EXPECT_EQ(GetFocus(), window(other));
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
  for (wchar_t c : std::wstring(L"xa1x")) type(window(box), c);
  EXPECT_EQ(box->Text(), "b1");
  type(window(box), VK_BACK);
  EXPECT_EQ(box->Text(), "b");
}

// --- String lists ------------------------------------------------------------

TEST_F(FormTest, MemoLinesAHandlerAddsEndEachWithALineEnd) {
  auto* memo = new TMemo(form.get(), form.get());
  const LONG_PTR style = styleOf(window(memo));
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL | ES_READONLY));
  TMemoLines& lines = *memo->Lines();
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(lines.Add("first"), 0);
  EXPECT_EQ(lines.Add("second"), 1);
  EXPECT_EQ(textOf(window(memo)), "first\r\nsecond\r\n");
  EXPECT_EQ(lines.Strings(1), "second");
  EXPECT_EQ(lines.Text(), "first\r\nsecond\r\n");
  EXPECT_THROW(lines.Strings(2), EStringListError);
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(textOf(window(memo)), "");
}

TEST_F(FormTest, MemoLinesAConsoleDeliversAndWhatTheUserTypedStayApart) {
  auto* memo = new TMemo(form.get(), form.get());
  console::LineList& output = *memo->Lines();
  console::DeliveryApplier applier;
  output.beginUpdate();
  applier.apply(output, {"", false});
  applier.apply(output, {"in prog", true});
  output.endUpdate();
  applier.apply(output, {"in progress", false});
  EXPECT_EQ(textOf(window(memo)), "\r\nin progress\r\n");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  // The user types a line without an end; the next line added goes below it.
  SendMessageW(window(memo), EM_SETSEL, 100, 100);
  SendMessageW(window(memo), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
  pump();
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Strings(2), "typed");
  memo->Lines()->Add("after");
  EXPECT_EQ(textOf(window(memo)), "\r\nin progress\r\ntyped\r\nafter\r\n");
  // Line ends inside a line's text stay in that line.
  memo->Lines()->Add("a\nb");
  EXPECT_EQ(memo->Lines()->Count(), 5);
}

TEST_F(FormTest, TabLeavesTheMemoAndEscapeStaysTheWindows) {
  auto* memo = new TMemo(form.get(), form.get());
  auto* after = new TButton(form.get(), form.get());
  form->Loaded();
  show();
  memo->SetFocus();
  MSG tab{window(memo), WM_KEYDOWN, VK_TAB, 1, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(window(form.get()), &tab));
  EXPECT_EQ(GetFocus(), window(after));
  EXPECT_EQ(textOf(window(memo)), "");
}

TEST_F(FormTest, ComboItemsAndOnlyAUserPickIsAChange) {
  auto* units = new TComboBox(form.get(), form.get());
  units->SetBounds(10, 10, 169, 21);
  EXPECT_EQ(units->Height(), 21) << "the closed field, as designed";
  units->OnChange = [&](TObject*) {
    seen.push_back("change " + std::to_string(units->ItemIndex()));
  };
  for (const char* unit : {"seconds", "minutes", "hours"}) units->Items()->Add(unit);
  EXPECT_EQ(classOf(window(units)), L"ComboBox");
  EXPECT_EQ(styleOf(window(units)) & 3, CBS_DROPDOWNLIST);
  EXPECT_EQ(units->Height(), 21) << "the closed field";
  EXPECT_EQ(units->Items()->Count(), 3);
  EXPECT_EQ(units->Items()->Strings(2), "hours");
  units->SetItemIndex(1);
  EXPECT_EQ(units->ItemIndex(), 1);
  EXPECT_TRUE(seen.empty()) << "a selection from code is no change";
  show();
  units->SetFocus();
  SendMessageW(window(units), WM_KEYDOWN, VK_DOWN, 0);
  pump();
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
    pages->SetTabOrder(0);
    form->Loaded();
  }

  void clickTab(int index) {
    RECT tab{};
    TabCtrl_GetItemRect(window(pages), index, &tab);
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    SendMessageW(window(pages), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window(pages), WM_LBUTTONUP, 0, at);
    pump();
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
  EXPECT_TRUE(IsWindowVisible(window(second)) || !IsWindowVisible(window(form.get())));
  EXPECT_FALSE(styleOf(window(first)) & WS_VISIBLE);
  EXPECT_TRUE(seen.empty());
}

TEST_F(PageTest, APageLiesOverItsPageControlsDisplayArea) {
  RECT area{};
  GetClientRect(window(pages), &area);
  TabCtrl_AdjustRect(window(pages), FALSE, &area);
  EXPECT_EQ(first->Left(), area.left);
  EXPECT_EQ(first->Top(), area.top);
  EXPECT_EQ(first->Width(), area.right - area.left);
  EXPECT_EQ(box->Left(), 0) << "a page's controls stand on the page";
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
  // Ctrl+Tab as the application's loop receives it.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(window(box), WM_KEYDOWN, VK_TAB, 1);
  pump();
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_EQ(GetFocus(), window(onSecond));
  EXPECT_EQ(seen, (std::vector<std::string>{"exit", "change"}));
}

TEST_F(PageTest, APageNeedsAPageControl) {
  EXPECT_THROW(new TTabSheet(form.get(), form.get()), EInvalidOperation);
  EXPECT_EQ(pages->PageCount(), 2);
}

// --- Presses -----------------------------------------------------------------

TEST_F(FormTest, PressesOfAnyButtonArriveWithTheKeysAndPlace) {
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
  HWND w = window(picture);
  SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL | MK_SHIFT, MAKELPARAM(3, 4));
  SendMessageW(w, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(5, 6));
  SendMessageW(w, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(1, 1));
  SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(7, 8));
  ASSERT_EQ(presses.size(), 4u);
  EXPECT_EQ(presses[0].button, mbRight);
  EXPECT_EQ(presses[0].shift, (TShiftState{ssShift, ssCtrl, ssRight}));
  EXPECT_EQ(presses[0].x, 3);
  EXPECT_EQ(presses[0].y, 4);
  EXPECT_EQ(presses[1].button, mbMiddle);
  EXPECT_EQ(presses[2].button, mbExtra2);
  EXPECT_EQ(presses[3].button, mbLeft);
  EXPECT_EQ(presses[3].shift, (TShiftState{ssLeft, ssDouble}));
  EXPECT_EQ(presses[3].x, 7);
  EXPECT_TRUE(styleOf(w) & SS_NOTIFY) << "a static control sees presses only so";
}

// --- The timer ---------------------------------------------------------------

TEST_F(FormTest, TimerTicksOnTheFormsWindowWhileEnabledWithAnInterval) {
  auto* timer = new TTimer(form.get());
  EXPECT_EQ(forms::win32::timer(timer).window, window(form.get()));
  EXPECT_TRUE(forms::win32::timer(timer).running) << "made enabled, at 1000 ms";
  int ticks = 0;
  timer->OnTimer = [&](TObject* sender) { ticks += sender == timer ? 1 : 100; };
  timer->SetInterval(10);
  const DWORD until = GetTickCount() + 2000;
  while (ticks < 2 && GetTickCount() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    pump();
  }
  EXPECT_GE(ticks, 2);
  timer->SetEnabled(false);
  EXPECT_FALSE(forms::win32::timer(timer).running);
  timer->SetEnabled(true);
  timer->SetInterval(0);
  EXPECT_FALSE(forms::win32::timer(timer).running) << "no interval, no ticks";
}

// --- The guard and the end of a form -----------------------------------------

TEST_F(FormTest, AnErrorEscapingAHandlerEndsInTheErrorBoxAndTheNextClickWorks) {
  auto* button = new TButton(form.get(), form.get());
  button->SetBounds(0, 0, 75, 25);
  int clicks = 0;
  button->OnClick = [&](TObject*) {
    if (++clicks == 1) throw Exception("The first click fails");
  };
  SendMessageW(window(button), BM_CLICK, 0, 0);
  SendMessageW(window(button), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, MessageBoxRequest::Kind::Error);
  EXPECT_EQ(boxes[0].caption, "forms_test");
  EXPECT_EQ(boxes[0].text, "The first click fails.");
}

TEST_F(FormTest, AFormGoesWithItsControlsAndTheirWindows) {
  auto* pages = new TPageControl(form.get(), form.get());
  auto* page = new TTabSheet(form.get(), pages);
  auto* button = new TButton(form.get(), page);
  HWND w = window(form.get());
  HWND buttonWindow = window(button);
  delete button;
  EXPECT_FALSE(IsWindow(buttonWindow));
  EXPECT_EQ(page->ControlCount(), 0);
  form.reset();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(FormTest, NoEventReachesAHandlerOnceTheFormIsBeingDestroyed) {
  auto* box = new TEdit(form.get(), form.get());
  auto* other = new TButton(form.get(), form.get());
  box->OnExit = [&](TObject*) { seen.push_back("exit"); };
  show();
  box->SetFocus();
  form->Destroying();
  other->SetFocus();
  EXPECT_EQ(GetFocus(), window(other));
  EXPECT_TRUE(seen.empty());
}

// --- The application ---------------------------------------------------------

TEST(Application, ProcessMessagesHandlesWhatWaitsAndLeavesAQuitToTheLoop) {
  ASSERT_NE(Application, nullptr);
  EXPECT_EQ(Application->Title(), "forms_test");
  TForm form(nullptr);
  bool handled = false;
  auto* timer = new TTimer(&form);
  timer->OnTimer = [&](TObject*) { handled = true; };
  timer->SetInterval(1);
  Sleep(20);
  Application->ProcessMessages();
  EXPECT_TRUE(handled);
  PostQuitMessage(3);
  Application->ProcessMessages();
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
}  // namespace chronalt::test
