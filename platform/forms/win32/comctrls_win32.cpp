// The page control and its pages on Win32: a tab control, and a window of
// the layer's own per page. The pages stand beside the tab control, above it
// over its display area, in the window that holds it: so they are drawn
// over it, and Tab visits their controls right before the tab control (the
// same round as the tab chain's, which has the page control first).

#include <algorithm>

#include "platform/api/windows.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/win32/peer.h"
#include "platform/rtl/sysutils.h"

namespace chronalt::forms {
namespace {

const wchar_t kPageClass[] = L"TTabSheet";

TPageControl& pageControlOf(TWinControl* parent) {
  auto* pages = dynamic_cast<TPageControl*>(parent);
  if (pages == nullptr) throw EInvalidOperation("A page needs a page control as its parent");
  return *pages;
}

// The first tab stop of the page in the window's tab chain.
TWinControl* firstTabStopOn(const TTabSheet& page) {
  const TWinControl* top = &page;
  while (top->Parent() != nullptr) top = top->Parent();
  const auto* form = dynamic_cast<const TForm*>(top);
  if (form == nullptr) return nullptr;
  for (TWinControl* control : form->TabChain()) {
    for (const TWinControl* p = control->Parent(); p != nullptr; p = p->Parent()) {
      if (p == &page) return control;
    }
  }
  return nullptr;
}

class PageControlPeer final : public ControlPeer {
 public:
  PageControlPeer(TPageControl& owner, HWND parent)
      : ControlPeer(
            owner, newChild(WC_TABCONTROLW, WS_TABSTOP | WS_CLIPSIBLINGS | TCS_FOCUSONBUTTONDOWN, 0,
                            parent)),
        pages_(owner) {}

  void setBounds(const RECT& r) override {
    ControlPeer::setBounds(r);
    for (int i = 0; i < pages_.PageCount(); ++i) place(*pages_.Pages(i));
  }

  // Over the tab control's display area.
  void place(const TTabSheet& page) const {
    RECT area{};
    GetClientRect(window(), &area);
    SendMessageW(window(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    MapWindowPoints(window(), GetParent(window()), reinterpret_cast<POINT*>(&area), 2);
    MoveWindow(windowOf(page), area.left, area.top, area.right - area.left, area.bottom - area.top,
               TRUE);
  }

  // Shows the page in front alone; the focus left on a page that goes moves
  // to the first control of the new one.
  void showCurrent() {
    const int current = pages_.ActivePageIndex();
    HWND focus = GetFocus();
    bool focusGoes = false;
    for (int i = 0; i < pages_.PageCount(); ++i) {
      HWND page = windowOf(*pages_.Pages(i));
      if (i != current && IsWindowVisible(page) && (page == focus || IsChild(page, focus))) {
        focusGoes = true;
      }
    }
    if (current < 0 || current >= pages_.PageCount()) return;
    ShowWindow(windowOf(*pages_.Pages(current)), SW_SHOW);
    if (focusGoes) {
      TWinControl* first = firstTabStopOn(*pages_.Pages(current));
      ::SetFocus(first != nullptr ? windowOf(*first) : window());
    }
    for (int i = 0; i < pages_.PageCount(); ++i) {
      if (i != current) ShowWindow(windowOf(*pages_.Pages(i)), SW_HIDE);
    }
  }

  bool notify(const NMHDR& header, LRESULT& result) override {
    if (header.code != static_cast<UINT>(TCN_SELCHANGE)) return false;
    showCurrent();
    if (pages_.OnChange) deliver(pages_, [this] { pages_.OnChange(&pages_); });
    result = 0;
    return true;
  }

 private:
  TPageControl& pages_;
};

LRESULT CALLBACK pageProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A multi-line edit box asks its parent to close on Escape: a page does
  // not close.
  if (msg == WM_CLOSE) return 0;
  return containerMessage(window, msg, wParam, lParam);
}

class PagePeer final : public ControlPeer {
 public:
  PagePeer(TTabSheet& owner, TPageControl& pages)
      : ControlPeer(owner, newPage(pages), OwnClass{}), pages_(pages) {}

  // Relative to the page control; the page control places it.
  RECT bounds() const override {
    RECT r{};
    GetWindowRect(window(), &r);
    MapWindowPoints(HWND_DESKTOP, windowOf(pages_), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  void setBounds(const RECT&) override {}

 private:
  static HWND newPage(TPageControl& pages) {
    registerWindowClass(kPageClass, &pageProc);
    HWND control = windowOf(pages);
    HWND page = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD, 0, 0, 0, 0,
                                GetParent(control), nullptr, instance(), nullptr);
    if (page == nullptr) throw EInvalidOperation("A page's window could not be made");
    // Just above the tab control, over which it is drawn.
    HWND above = GetWindow(control, GW_HWNDPREV);
    SetWindowPos(page, above != nullptr ? above : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return page;
  }

  TPageControl& pages_;
};

PageControlPeer& peerOf(const TPageControl& pages) {
  return *static_cast<PageControlPeer*>(pages.Peer());
}

}  // namespace
}  // namespace chronalt::forms

using chronalt::forms::windowOf;

TPageControl::TPageControl(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(
          AOwner, AParent,
          chronalt::forms::PeerPtr<chronalt::forms::ControlPeer>(
              new chronalt::forms::PageControlPeer(*this, chronalt::forms::containerOf(AParent))),
          true) {}

int TPageControl::ActivePageIndex() const {
  return static_cast<int>(SendMessageW(windowOf(*this), TCM_GETCURSEL, 0, 0));
}

// TCM_SETCURSEL sends no TCN_SELCHANGE: a page chosen from code is no change.
void TPageControl::SetActivePageIndex(int Value) {
  SendMessageW(windowOf(*this), TCM_SETCURSEL, static_cast<WPARAM>(Value), 0);
  chronalt::forms::peerOf(*this).showCurrent();
}

TTabSheet::TTabSheet(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(
          AOwner, AParent,
          chronalt::forms::PeerPtr<chronalt::forms::ControlPeer>(
              new chronalt::forms::PagePeer(*this, chronalt::forms::pageControlOf(AParent))),
          false),
      FPageControl(&chronalt::forms::pageControlOf(AParent)) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(L"");
  // The first page added comes to the front with no change either.
  SendMessageW(windowOf(*FPageControl), TCM_INSERTITEMW, FPageControl->FPages.size(),
               reinterpret_cast<LPARAM>(&item));
  FPageControl->FPages.push_back(this);
  chronalt::forms::PageControlPeer& pages = chronalt::forms::peerOf(*FPageControl);
  pages.place(*this);
  pages.showCurrent();
}

void TTabSheet::SetCaption(const std::string& Value) {
  if (FPageControl == nullptr) return;
  std::wstring text = chronalt::api::ToWide(Value);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  const auto& pages = FPageControl->FPages;
  const auto index = std::find(pages.begin(), pages.end(), this) - pages.begin();
  SendMessageW(windowOf(*FPageControl), TCM_SETITEMW, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(&item));
  // The display area follows the tabs' height.
  chronalt::forms::peerOf(*FPageControl).place(*this);
}
