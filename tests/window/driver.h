#pragma once
// Drives the real window of another process from a Windows test program, as
// a user or an accessibility tool would: starts the program, finds its
// window (class TForm1, caption "Chronalt v3.5") and each control by the
// control ID its design name has (app/Form1Controls.h), reads classes, texts
// and bounds, switches pages, picks list entries, presses buttons, answers
// message boxes and takes screenshots. Usable for any of the window's tests
// (the repair console's, the links', the control panel's too).

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace chronalt::test::window {

using namespace std::chrono_literals;

// Polls until the condition holds or the time is up; whether it held.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// A program started for a test, with its main window; ended at the end of
// the scope (its window closed, then, if it lingers, the process ended).
class Program {
 public:
  // `executable` relative to this test program's folder; the environment is
  // this program's, with `extra` ("NAME=value") added.
  explicit Program(const std::wstring& executable, const std::vector<std::wstring>& extra = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The main window once it is shown; null when it is not within the limit.
  HWND form(std::chrono::milliseconds limit = std::chrono::seconds(20));
  DWORD processId() const { return process_.dwProcessId; }
  // Closes the window as its close button does; the exit code once the
  // program has ended within the limit, or nothing.
  bool close(DWORD* exitCode, std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  PROCESS_INFORMATION process_{};
  HWND form_ = nullptr;
};

// The folder of this test program, ending in a backslash.
std::wstring ownFolder();

// A control of the window by its design name; null when it has none.
HWND control(HWND form, std::string_view name);

std::wstring className(HWND window);
// WM_GETTEXT, as UTF-8.
std::string text(HWND window);
void setText(HWND window, const std::string& text);
// Left, top, width and height relative to the window's parent (a page's
// controls relative to their page).
struct Bounds {
  int left, top, width, height;
  bool operator==(const Bounds&) const = default;
};
Bounds bounds(HWND window);
bool visible(HWND window);
// The control that has the focus in the window's thread.
HWND focusOf(HWND window);

// The tab control's captions and the page in front; bringing one to the
// front as a click on its tab does (TCM_SETCURFOCUS: the program sees a
// page change).
std::vector<std::string> tabCaptions(HWND tabControl);
int currentTab(HWND tabControl);
void showTab(HWND tabControl, int index);

// A list-only combo box's entries and pick; picking as the user does (the
// selection, then its CBN_SELCHANGE, which CB_SETCURSEL does not send).
std::vector<std::string> comboItems(HWND combo);
int comboPick(HWND combo);
void pickComboItem(HWND combo, int index);

// Presses a button (or puts the focus in an edit box) with the mouse, from
// the program's own queue: returns at once, the handler runs there.
void press(HWND window);

// A message box of the process (the dialog class #32770) with its caption
// and text (the STATIC of ID 0xFFFF); null window when none is open.
struct MessageBox {
  HWND window = nullptr;
  std::string caption;
  std::string text;
};
MessageBox findMessageBox(DWORD processId);
// Presses its OK button.
void answer(const MessageBox& box);

// The window as it stands on the screen, as a 24-bit BMP file.
bool screenshot(HWND window, const std::wstring& path);

}  // namespace chronalt::test::window
