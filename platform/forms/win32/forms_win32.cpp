// The form, the application object and the screen's cursor on Win32.

#include <map>

#include "platform/api/windows.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/win32/peer.h"
#include "platform/rtl/sysutils.h"

namespace chronalt::forms {
namespace {

// A dialog frame: caption, window menu and close button, no minimise or
// maximise box, fixed size; its controls take part in Tab and mnemonics.
constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

LRESULT CALLBACK formProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The window class of a form is its design name with T before it
// ("TForm1" for Form1), "TForm" for a form without one.
const wchar_t kUnnamedFormClass[] = L"TForm";
std::wstring windowClassOf(const TForm& form) {
  return form.Name().empty() ? kUnnamedFormClass : L"T" + api::ToWide(form.Name());
}

HWND newFormWindow(const std::wstring& windowClass) {
  registerWindowClass(windowClass, &formProc);
  HWND window = CreateWindowExW(kFormExStyle, windowClass.c_str(), L"", kFormStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance(), nullptr);
  if (window == nullptr) throw EInvalidOperation("A form's window could not be made");
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(designFont({})), FALSE);
  return window;
}

class FormPeer final : public ControlPeer {
 public:
  // Made while the form is: it has no name yet.
  explicit FormPeer(TForm& owner)
      : ControlPeer(owner, newFormWindow(kUnnamedFormClass), OwnClass{}), form_(owner) {}

  // Made again under its name's class while it holds nothing yet.
  void renamed() override {
    const std::wstring wanted = windowClassOf(form_);
    wchar_t current[256] = {};
    GetClassNameW(window(), current, 256);
    if (wanted == current || GetWindow(window(), GW_CHILD) != nullptr) return;
    HWND old = window();
    HWND made = newFormWindow(wanted);
    RECT r{};
    GetWindowRect(old, &r);
    SetWindowPos(made, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(made, api::ToWide(windowText(old)).c_str());
    replaceWindow(made);
    DestroyWindow(old);
  }

  RECT bounds() const override {
    RECT r{};
    GetWindowRect(window(), &r);
    return r;
  }

  // The control that has the focus while the window is inactive, or that is
  // to take it once the window is shown.
  HWND focus = nullptr;
  bool shown = false;

 private:
  TForm& form_;
};

FormPeer& peerOf(const TForm& form) { return *static_cast<FormPeer*>(form.Peer()); }

const TForm* formOf(const TControl& control) {
  const TControl* top = &control;
  while (top->Parent() != nullptr) top = top->Parent();
  return dynamic_cast<const TForm*>(top);
}

LRESULT CALLBACK formProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* peer = static_cast<FormPeer*>(ControlPeer::of(window));
  if (peer != nullptr) {
    switch (msg) {
      case WM_CLOSE:
        // Closing hides the window; closing the main one ends the loop.
        ShowWindow(window, SW_HIDE);
        if (Application != nullptr && Application->Peer()->mainWindow == window) PostQuitMessage(0);
        return 0;
      case WM_ACTIVATE:
        // The focus control is the window's own across its deactivation.
        if (LOWORD(wParam) == WA_INACTIVE) {
          HWND focused = GetFocus();
          if (IsChild(window, focused)) peer->focus = focused;
        } else if (peer->focus != nullptr && IsWindow(peer->focus)) {
          SetFocus(peer->focus);
          return 0;
        }
        break;
      default:
        break;
    }
  }
  return containerMessage(window, msg, wParam, lParam);
}

// The page control a Ctrl+Tab in that window switches: the one whose page
// holds it, or which it is.
TPageControl* pageControlAround(HWND window) {
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    ControlPeer* peer = ControlPeer::of(w);
    if (peer == nullptr) continue;
    if (auto* pages = dynamic_cast<TPageControl*>(&peer->owner())) return pages;
    if (auto* page = dynamic_cast<TTabSheet*>(&peer->owner())) {
      return dynamic_cast<TPageControl*>(page->Parent());
    }
  }
  return nullptr;
}

// Ctrl+Tab and Ctrl+Shift+Tab bring the next or previous page to the front,
// as the user's own page change.
bool switchPage(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0) {
    return false;
  }
  TPageControl* pages = pageControlAround(msg.hwnd);
  if (pages == nullptr || pages->PageCount() == 0) return false;
  const int step = GetKeyState(VK_SHIFT) < 0 ? pages->PageCount() - 1 : 1;
  const int next = (pages->ActivePageIndex() + step) % pages->PageCount();
  SendMessageW(windowOf(*pages), TCM_SETCURFOCUS, static_cast<WPARAM>(next), 0);
  return true;
}

bool isForm(HWND window) {
  ControlPeer* peer = ControlPeer::of(window);
  return peer != nullptr && dynamic_cast<TForm*>(&peer->owner()) != nullptr;
}

// One message as the application's loop handles it: the windows' keyboard
// interface (Tab, mnemonics, page switching), then its window.
void dispatch(MSG& msg) {
  if (switchPage(msg)) return;
  HWND root = msg.hwnd == nullptr ? nullptr : GetAncestor(msg.hwnd, GA_ROOT);
  if (root != nullptr && isForm(root) && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace
}  // namespace chronalt::forms

using chronalt::forms::windowOf;

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, nullptr,
                  chronalt::forms::PeerPtr<chronalt::forms::ControlPeer>(
                      new chronalt::forms::FormPeer(*this)),
                  false) {}

void TForm::SetCaption(const std::string& Value) {
  chronalt::forms::setWindowText(windowOf(*this), Value);
}

void TForm::SetClientSize(int AClientWidth, int AClientHeight) {
  RECT r{0, 0, AClientWidth, AClientHeight};
  AdjustWindowRectEx(&r, chronalt::forms::kFormStyle, FALSE, chronalt::forms::kFormExStyle);
  SetWindowPos(windowOf(*this), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
  chronalt::forms::FormPeer& peer = chronalt::forms::peerOf(*this);
  HWND window = windowOf(*this);
  if (!peer.shown) {
    peer.shown = true;
    // Centred on the screen's work area the first time.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT r{};
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - (r.right - r.left)) / 2,
                 work.top + (work.bottom - work.top - (r.bottom - r.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Application != nullptr) {
      const chronalt::forms::ApplicationPeer& app = *Application->Peer();
      if (app.bigIcon != nullptr) {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(app.bigIcon));
      }
      if (app.smallIcon != nullptr) {
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(app.smallIcon));
      }
      // The main form's own taskbar button.
      if (Application->MainFormOnTaskBar && Owner() == Application &&
          Application->ComponentCount() > 0 && Application->Components(0) == this) {
        SetWindowLongPtrW(window, GWL_EXSTYLE,
                          GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_APPWINDOW);
      }
    }
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  if (peer.focus != nullptr && IsWindow(peer.focus)) ::SetFocus(peer.focus);
}

void TForm::ApplyTabChain() {
  // Tab visits the windows that hold the focus in their z-order: each
  // container's tab stops go to its top in chain order, a page control's
  // pages right above it.
  std::map<HWND, HWND> lastIn;
  const auto place = [&](HWND window) {
    HWND container = GetParent(window);
    const auto last = lastIn.find(container);
    SetWindowPos(window, last == lastIn.end() ? HWND_TOP : last->second, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    lastIn[container] = window;
  };
  for (TWinControl* control : TabChain()) {
    if (auto* pages = dynamic_cast<TPageControl*>(control)) {
      for (int i = 0; i < pages->PageCount(); ++i) place(windowOf(*pages->Pages(i)));
    }
    place(windowOf(*control));
  }
}

void TWinControl::SetFocus() {
  const TForm* form = chronalt::forms::formOf(*this);
  HWND window = windowOf(*this);
  // A window not shown yet takes the focus when it is.
  if (form != nullptr && form != this && !IsWindowVisible(windowOf(*form))) {
    chronalt::forms::peerOf(*form).focus = window;
    return;
  }
  ::SetFocus(window);
}

TApplication::TApplication(int&, char**)
    : TComponent(nullptr), FPeer(new chronalt::forms::ApplicationPeer) {
  Application = this;
}

void TApplication::Initialize() {
  // The tab control and the version 6 controls the manifest asks for.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
}

void TApplication::SetIcon(const std::string& ArtworkName) {
  const std::wstring name = chronalt::api::ToWide(ArtworkName);
  const auto load = [&](int side) {
    return static_cast<HICON>(
        LoadImageW(chronalt::forms::instance(), name.c_str(), IMAGE_ICON, side, side, 0));
  };
  FPeer->bigIcon = load(GetSystemMetrics(SM_CXICON));
  FPeer->smallIcon = load(GetSystemMetrics(SM_CXSMICON));
}

int TApplication::Run() {
  if (FMainForm != nullptr) {
    FPeer->mainWindow = windowOf(*FMainForm);
    FMainForm->Show();
  }
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) chronalt::forms::dispatch(msg);
  FPeer->mainWindow = nullptr;
  DestroyComponents();
  return static_cast<int>(msg.wParam);
}

HWND__* TApplication::Handle() const { return FPeer->mainWindow; }

void TApplication::ProcessMessages() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The application's own loop must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    chronalt::forms::dispatch(msg);
  }
}

void TScreen::SetCursor(TCursor Value) {
  FCursor = Value;
  if (Value != crDefault) {
    ::SetCursor(chronalt::forms::cursorOf(Value));
    return;
  }
  // The window under the pointer shows its own cursor again.
  POINT at{};
  GetCursorPos(&at);
  HWND under = WindowFromPoint(at);
  if (chronalt::forms::ControlPeer::of(under) != nullptr) {
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  }
}
