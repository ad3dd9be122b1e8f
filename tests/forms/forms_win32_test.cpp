// The forms layer's behaviours on the Win32 controls that differ from Qt's
// or need Windows' own means to be seen: the form's window class, frame and
// tab chain, a label's link style and colours, the memo's line rules on an
// EDIT's text, the list-only combo box, the pages' windows, presses of any
// button, the timer on the form's window, and the end of a form with its
// windows. What reads alike on every toolkit is in forms_shared_test.cpp.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/api/windows.h"
#include "platform/forms/design.h"
#include "platform/forms/messages.h"
#include "platform/forms/win32/win32access.h"
#include "tests/forms/designed_form.h"
#include "tests/forms/form_fixture.h"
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

HFONT fontOf(HWND w) { return reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)); }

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

TEST_F(FormTest, ComboIsAListOnlyComboBoxOfTheDesignedHeight) {
  auto* units = new TComboBox(form.get(), form.get());
  units->SetBounds(10, 10, 169, 21);
  EXPECT_EQ(units->Height(), 21) << "the closed field, as designed";
  for (const char* unit : {"seconds", "minutes", "hours"}) units->Items()->Add(unit);
  EXPECT_EQ(classOf(window(units)), L"ComboBox");
  EXPECT_EQ(styleOf(window(units)) & 3, CBS_DROPDOWNLIST);
  EXPECT_EQ(units->Height(), 21) << "the closed field";
}

// --- Pages -------------------------------------------------------------------

TEST_F(PageTest, APageChosenFromCodeIsTheOneShown) {
  pages->SetActivePageIndex(1);
  EXPECT_TRUE(IsWindowVisible(window(second)) || !IsWindowVisible(window(form.get())));
  EXPECT_FALSE(styleOf(window(first)) & WS_VISIBLE);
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

// --- The end of a form -------------------------------------------------------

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
