#pragma once
// The Win32 side of the forms layer's controls: each control's peer holds its
// window (a system control class, subclassed so the peer sees its messages,
// or one of the layer's own classes for forms and pages); a timer's peer its
// timer on the form's window; the application's peer the program-wide state
// (the icon, the main window). The windows that hold controls (forms, pages)
// hand every notification a control sends its parent back to that control's
// peer.
//
// User-interface thread only.

// The common controls' declarations need Windows' own before them.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <string>
#include <utility>

#include "platform/forms/controls.h"
#include "platform/forms/extctrls.h"
#include "platform/forms/messages.h"

namespace chronalt::forms {

class ControlPeer {
 public:
  // Takes over the window: subclasses it (its own messages reach message())
  // and destroys it with the peer. A peer is made while its control's base
  // is: until the control is made, neither the peer nor the messages it sees
  // may read the control (its name, its events), only keep it.
  ControlPeer(TControl& owner, HWND window);
  virtual ~ControlPeer();
  ControlPeer(const ControlPeer&) = delete;
  ControlPeer& operator=(const ControlPeer&) = delete;

  HWND window() const { return window_; }
  TControl& owner() const { return owner_; }

  // The control's place relative to its parent control.
  virtual RECT bounds() const;
  virtual void setBounds(const RECT& bounds);
  // The control took its design name.
  virtual void renamed() {}

  TCursor cursor = crDefault;
  TFont font{};
  // A label's text shows its parent's background through.
  bool transparent = false;

  // What the control's parent window hands back, each answering whether it
  // handled it: a WM_COMMAND notification, a WM_NOTIFY, the colours of a
  // static control (WM_CTLCOLORSTATIC), an owner-drawn item.
  virtual bool command(WORD) { return false; }
  virtual bool notify(const NMHDR&, LRESULT&) { return false; }
  virtual HBRUSH staticColours(HDC dc);
  virtual bool drawItem(const DRAWITEMSTRUCT&) { return false; }

  // The control's own messages before its class sees them; true when
  // handled (the class then does not see it).
  virtual bool message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Calls the control's class.
  LRESULT callClass(UINT msg, WPARAM wParam, LPARAM lParam);

  // The peer of a window the forms layer made; null for any other.
  static ControlPeer* of(HWND window);

 protected:
  // For the layer's own window classes, whose procedures are
  // containerMessage.
  struct OwnClass {};
  ControlPeer(TControl& owner, HWND window, OwnClass);

  // Points the peer at a window that replaces its own (a form's, made
  // again under another class).
  void replaceWindow(HWND window);

 private:
  static LRESULT CALLBACK subclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  void forget();

  TControl& owner_;
  HWND window_;
  WNDPROC classProc_ = nullptr;
};

// A timer ticks as WM_TIMER on its window with its own ID.
class TimerPeer {
 public:
  TimerPeer(TTimer& owner, HWND window);
  ~TimerPeer();
  TimerPeer(const TimerPeer&) = delete;
  TimerPeer& operator=(const TimerPeer&) = delete;

  void start(UINT interval);
  void stop();
  bool running() const { return running_; }
  HWND window() const { return window_; }
  UINT_PTR id() const { return id_; }

  // The timer of that window and ID; null for none of ours.
  static TTimer* find(HWND window, UINT_PTR id);

 private:
  TTimer& owner_;
  HWND window_;
  UINT_PTR id_;
  bool running_ = false;
};

class ApplicationPeer {
 public:
  ApplicationPeer() = default;
  ~ApplicationPeer();
  ApplicationPeer(const ApplicationPeer&) = delete;
  ApplicationPeer& operator=(const ApplicationPeer&) = delete;

  // The window, taskbar and message box icon at both system sizes; null
  // until set.
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  // The main form's window while Run() runs: closing it ends the loop.
  HWND mainWindow = nullptr;
};

// The module whose resources hold the artwork: the executable.
HINSTANCE instance();

// The control's window.
inline HWND windowOf(const TControl& control) { return control.Peer()->window(); }

// The window a control made on `parent` stands in: the parent's own window,
// or for a page the window its page control stands in.
HWND containerOf(const TWinControl* parent);

// Runs a handler of the sender's event inside the guard, unless the sender
// is being destroyed.
template <typename Handler>
void deliver(const TComponent& sender, Handler&& handler) {
  if (!sender.IsDestroying()) guarded(std::forward<Handler>(handler));
}

// Makes a child window of a system class in the design font.
HWND newChild(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND parent);

// The design font (Tahoma 8 pt, 11 pixels) with a style; owned by the layer.
HFONT designFont(TFontStyles style);
COLORREF colourOf(TColor color);
HCURSOR cursorOf(TCursor cursor);

// The text of a window, UTF-8.
std::string windowText(HWND window);
void setWindowText(HWND window, const std::string& text);

// Registers a window class of the layer's own (once per name): the button
// face behind it, the arrow cursor, double clicks.
void registerWindowClass(const std::wstring& name, WNDPROC procedure);

// The window proc of forms and pages: notifications to the controls' peers,
// the application cursor; everything else to DefWindowProc.
LRESULT containerMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace chronalt::forms
