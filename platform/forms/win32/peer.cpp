#include "platform/forms/win32/peer.h"

#include <array>
#include <map>

#include "platform/api/windows.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/sysutils.h"

namespace chronalt::forms {
namespace {

// The window property that leads from a window to its peer.
const wchar_t kPeerProperty[] = L"chronalt.forms.peer";

constexpr int kDesignFontHeightPx = 11;

// The four faces of the design font, made when first asked for.
class DesignFonts {
 public:
  DesignFonts() = default;
  ~DesignFonts() {
    for (HFONT font : fonts_) {
      if (font != nullptr) DeleteObject(font);
    }
  }
  DesignFonts(const DesignFonts&) = delete;
  DesignFonts& operator=(const DesignFonts&) = delete;

  HFONT get(TFontStyles style) {
    const bool bold = style.Contains(fsBold);
    const bool underline = style.Contains(fsUnderline);
    HFONT& font = fonts_[(bold ? 1 : 0) + (underline ? 2 : 0)];
    if (font == nullptr) {
      font =
          CreateFontW(-kDesignFontHeightPx, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                      underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    }
    return font;
  }

 private:
  std::array<HFONT, 4> fonts_{};
};

// The timers by window and ID.
std::map<std::pair<HWND, UINT_PTR>, TTimer*>& timers() {
  static std::map<std::pair<HWND, UINT_PTR>, TTimer*> all;
  return all;
}

UINT_PTR nextTimerId() {
  static UINT_PTR last = 0;
  return ++last;
}

// The application cursor, when it overrides the controls' own.
bool applicationCursor() {
  if (Screen->Cursor() == crDefault) return false;
  SetCursor(cursorOf(Screen->Cursor()));
  return true;
}

}  // namespace

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

HFONT designFont(TFontStyles style) {
  static DesignFonts fonts;
  return fonts.get(style);
}

COLORREF colourOf(TColor color) {
  // A system colour's index is in the low byte.
  if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color);
}

HCURSOR cursorOf(TCursor cursor) {
  switch (cursor) {
    case crHourGlass:
      return LoadCursorA(nullptr, IDC_WAIT);
    case crHandPoint:
      return LoadCursorA(nullptr, IDC_HAND);
    default:
      return LoadCursorA(nullptr, IDC_ARROW);
  }
}

std::string windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  return api::FromWide(text.c_str());
}

void setWindowText(HWND window, const std::string& text) {
  SetWindowTextW(window, api::ToWide(text).c_str());
}

void registerWindowClass(const std::wstring& name, WNDPROC procedure) {
  WNDCLASSEXW known{};
  known.cbSize = sizeof known;
  if (GetClassInfoExW(instance(), name.c_str(), &known)) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name.c_str();
  if (RegisterClassExW(&wc) == 0) throw EInvalidOperation("A window class could not be registered");
}

HWND newChild(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND parent) {
  HWND window = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                                0, parent, nullptr, instance(), nullptr);
  if (window == nullptr) throw EInvalidOperation("A control's window could not be made");
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(designFont({})), FALSE);
  return window;
}

HWND containerOf(const TWinControl* parent) {
  if (parent == nullptr) return nullptr;
  // Pages stand beside their page control, in the window that holds both.
  if (dynamic_cast<const TPageControl*>(parent) != nullptr) return GetParent(windowOf(*parent));
  return windowOf(*parent);
}

ControlPeer::ControlPeer(TControl& owner, HWND window, OwnClass) : owner_(owner), window_(window) {
  SetPropW(window_, kPeerProperty, this);
}

ControlPeer::ControlPeer(TControl& owner, HWND window) : ControlPeer(owner, window, OwnClass{}) {
  classProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassProc)));
}

ControlPeer::~ControlPeer() {
  if (window_ == nullptr) return;
  HWND window = window_;
  forget();
  DestroyWindow(window);
}

void ControlPeer::forget() {
  RemovePropW(window_, kPeerProperty);
  if (classProc_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProc_));
  }
  window_ = nullptr;
}

void ControlPeer::replaceWindow(HWND window) {
  RemovePropW(window_, kPeerProperty);
  window_ = window;
  SetPropW(window_, kPeerProperty, this);
}

ControlPeer* ControlPeer::of(HWND window) {
  return window == nullptr ? nullptr : static_cast<ControlPeer*>(GetPropW(window, kPeerProperty));
}

RECT ControlPeer::bounds() const {
  RECT r{};
  GetWindowRect(window_, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(window_), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void ControlPeer::setBounds(const RECT& r) {
  MoveWindow(window_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

HBRUSH ControlPeer::staticColours(HDC dc) {
  SetTextColor(dc, colourOf(font.Color));
  if (transparent) {
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return GetSysColorBrush(COLOR_BTNFACE);
}

bool ControlPeer::message(UINT msg, WPARAM, LPARAM, LRESULT& result) {
  if (msg != WM_SETCURSOR) return false;
  if (applicationCursor() || (cursor != crDefault && (SetCursor(cursorOf(cursor)), true))) {
    result = TRUE;
    return true;
  }
  return false;
}

LRESULT ControlPeer::callClass(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(classProc_, window_, msg, wParam, lParam);
}

LRESULT CALLBACK ControlPeer::subclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  ControlPeer* peer = of(window);
  LRESULT result = 0;
  if (peer->message(msg, wParam, lParam, result)) return result;
  const WNDPROC classProc = peer->classProc_;
  // A window destroyed with its parent, before its peer: the peer lets go.
  if (msg == WM_NCDESTROY) peer->forget();
  return CallWindowProcW(classProc, window, msg, wParam, lParam);
}

LRESULT containerMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (ControlPeer* child = ControlPeer::of(reinterpret_cast<HWND>(lParam))) {
        if (child->command(HIWORD(wParam))) return 0;
      }
      // Enter and Escape ask the window for its default and cancel buttons:
      // it has neither.
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      LRESULT result = 0;
      if (ControlPeer* child = ControlPeer::of(header.hwndFrom)) {
        if (child->notify(header, result)) return result;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
      if (ControlPeer* child = ControlPeer::of(reinterpret_cast<HWND>(lParam))) {
        return reinterpret_cast<LRESULT>(child->staticColours(reinterpret_cast<HDC>(wParam)));
      }
      break;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (ControlPeer* child = ControlPeer::of(item.hwndItem)) {
        if (child->drawItem(item)) return TRUE;
      }
      break;
    }
    case WM_SETCURSOR:
      if (applicationCursor()) return TRUE;
      break;
    case WM_TIMER:
      if (TTimer* timer = TimerPeer::find(window, wParam)) {
        if (timer->OnTimer) deliver(*timer, [timer] { timer->OnTimer(timer); });
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

TimerPeer::TimerPeer(TTimer& owner, HWND window)
    : owner_(owner), window_(window), id_(nextTimerId()) {
  timers()[{window_, id_}] = &owner_;
}

TimerPeer::~TimerPeer() {
  stop();
  timers().erase({window_, id_});
}

void TimerPeer::start(UINT interval) {
  // Setting it again starts the interval afresh.
  running_ = SetTimer(window_, id_, interval, nullptr) != 0;
}

void TimerPeer::stop() {
  if (running_) KillTimer(window_, id_);
  running_ = false;
}

TTimer* TimerPeer::find(HWND window, UINT_PTR id) {
  const auto found = timers().find({window, id});
  return found == timers().end() ? nullptr : found->second;
}

ApplicationPeer::~ApplicationPeer() {
  if (bigIcon != nullptr) DestroyIcon(bigIcon);
  if (smallIcon != nullptr) DestroyIcon(smallIcon);
}

}  // namespace chronalt::forms
