// Labels, buttons, edit boxes, combo boxes and memos on the Win32 controls.

#include <memory>

#include "platform/api/windows.h"
#include "platform/forms/stdctrls.h"
#include "platform/forms/win32/memolines.h"
#include "platform/forms/win32/peer.h"
#include "platform/forms/win32/presses.h"

namespace chronalt::forms {
namespace {

// A STATIC that sizes itself to its caption and reports presses.
class LabelPeer final : public ControlPeer {
 public:
  LabelPeer(TLabel& owner, HWND parent)
      : ControlPeer(owner, newChild(WC_STATICW, SS_NOTIFY | SS_NOPREFIX, 0, parent)),
        label_(owner) {
    applyStyle();
  }

  void setAutoSize(bool value) {
    autoSize_ = value;
    adjustBounds();
  }
  void setWordWrap(bool value) {
    wordWrap_ = value;
    applyStyle();
  }
  void setAlignment(TAlignment value) {
    alignment_ = value;
    applyStyle();
  }
  void setTransparent(bool value) {
    transparent = value;
    repaint(bounds());
  }

  bool message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (msg == WM_SETTEXT || msg == WM_SETFONT) {
      const RECT before = bounds();
      result = callClass(msg, wParam, lParam);
      adjustBounds();
      // A transparent label's old text stays until its parent draws over it.
      if (transparent) {
        RECT both;
        const RECT after = bounds();
        UnionRect(&both, &before, &after);
        repaint(both);
      }
      return true;
    }
    if (pressMessage(label_, label_.OnMouseDown, msg, wParam, lParam)) return true;
    return ControlPeer::message(msg, wParam, lParam, result);
  }

 private:
  void applyStyle() {
    LONG_PTR style = GetWindowLongPtrW(window(), GWL_STYLE) & ~LONG_PTR{SS_TYPEMASK};
    if (alignment_ == taRightJustify) {
      style |= SS_RIGHT;
    } else {
      style |= wordWrap_ ? SS_LEFT : SS_LEFTNOWORDWRAP;
    }
    SetWindowLongPtrW(window(), GWL_STYLE, style);
    InvalidateRect(window(), nullptr, TRUE);
  }

  // The width of the caption, keeping the left edge, or the right edge when
  // right-aligned; a word-wrapped label keeps its bounds.
  void adjustBounds() {
    if (!autoSize_ || wordWrap_) return;
    const std::wstring text = api::ToWide(windowText(window()));
    HDC dc = GetDC(window());
    const HGDIOBJ previous = SelectObject(dc, designFont(font.Style));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(window(), dc);
    RECT r = bounds();
    if (alignment_ == taRightJustify) {
      r.left = r.right - extent.cx;
    } else {
      r.right = r.left + extent.cx;
    }
    setBounds(r);
  }

  // Has the parent draw its background under the area, then the label.
  void repaint(const RECT& area) {
    RedrawWindow(GetParent(window()), &area, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW | RDW_UPDATENOW);
  }

  TLabel& label_;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  TAlignment alignment_ = taLeftJustify;
};

class ButtonPeer final : public ControlPeer {
 public:
  ButtonPeer(TButton& owner, HWND parent)
      : ControlPeer(owner, newChild(WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0, parent)),
        button_(owner) {}

  bool command(WORD code) override {
    if (code != BN_CLICKED) return false;
    if (button_.OnClick) deliver(button_, [this] { button_.OnClick(&button_); });
    return true;
  }

  bool message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    // The dialog manager makes a focused button the default one, which Enter
    // would press: no button of the window is a default button.
    if (msg == BM_SETSTYLE && (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      result = callClass(msg, (wParam & ~WPARAM{BS_TYPEMASK}) | BS_PUSHBUTTON, lParam);
      return true;
    }
    return ControlPeer::message(msg, wParam, lParam, result);
  }

 private:
  TButton& button_;
};

// Whether the focus that `to` takes stays inside the window of `from`.
bool sameWindow(HWND from, HWND to) {
  return to != nullptr && GetAncestor(to, GA_ROOT) == GetAncestor(from, GA_ROOT);
}

class EditPeer final : public ControlPeer {
 public:
  EditPeer(TEdit& owner, HWND parent)
      : ControlPeer(owner,
                    newChild(WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, parent)),
        edit_(owner) {}

  bool message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (msg == WM_CHAR && edit_.OnKeyPress) {
      char16_t key = static_cast<char16_t>(wParam);
      deliver(edit_, [&] { edit_.OnKeyPress(&edit_, key); });
      result = key == 0 ? 0 : callClass(msg, key, lParam);
      return true;
    }
    if (msg == WM_KILLFOCUS) {
      result = callClass(msg, wParam, lParam);
      // Another program, or no window at all, takes the focus: the window
      // keeps the box as its focus control, so it is no leave.
      if (edit_.OnExit && sameWindow(window(), reinterpret_cast<HWND>(wParam))) {
        deliver(edit_, [this] { edit_.OnExit(&edit_); });
      }
      return true;
    }
    return ControlPeer::message(msg, wParam, lParam, result);
  }

 private:
  TEdit& edit_;
};

// A drop-down list's window is as high as its field and its list together;
// the list shows this many items.
constexpr int kDroppedItems = 8;
// CB_GETITEMHEIGHT and CB_SETITEMHEIGHT of the field rather than an item.
constexpr WPARAM kField = static_cast<WPARAM>(-1);

class ComboPeer final : public ControlPeer {
 public:
  ComboPeer(TComboBox& owner, HWND parent)
      : ControlPeer(owner,
                    newChild(WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, parent)),
        combo_(owner) {}

  void setBounds(const RECT& r) override {
    // The window reaches down over the list; the field, as high as its
    // font makes it, takes the designed height.
    const int field = r.bottom - r.top;
    const auto item = [this](WPARAM which) {
      return static_cast<int>(SendMessageW(window(), CB_GETITEMHEIGHT, which, 0));
    };
    const auto move = [&] {
      MoveWindow(window(), r.left, r.top, r.right - r.left, field + kDroppedItems * item(0) + 2,
                 TRUE);
    };
    const auto shown = [this] {
      const RECT closed = ControlPeer::bounds();
      return static_cast<int>(closed.bottom - closed.top);
    };
    move();
    // The field's height as the combo box sets it is not the height it
    // reports, and neither is the window's: corrected by what is seen, a few
    // times at most.
    int asked = item(kField);
    for (int tries = 0; tries < 3 && shown() != field; ++tries) {
      asked += field - shown();
      if (asked <= 0) break;
      SendMessageW(window(), CB_SETITEMHEIGHT, kField, asked);
      move();
    }
  }

  bool command(WORD code) override {
    if (code != CBN_SELCHANGE) return false;
    if (combo_.OnChange) deliver(combo_, [this] { combo_.OnChange(&combo_); });
    return true;
  }

 private:
  TComboBox& combo_;
};

// A combo box's items.
class ComboItems final : public TStrings {
 public:
  explicit ComboItems(HWND combo) : combo_(combo) {}

  int Count() const override { return static_cast<int>(SendMessageW(combo_, CB_GETCOUNT, 0, 0)); }
  int Add(const std::string& S) override {
    return static_cast<int>(
        SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(api::ToWide(S).c_str())));
  }
  void Clear() override { SendMessageW(combo_, CB_RESETCONTENT, 0, 0); }

 protected:
  std::string Get(int Index) const override {
    const LRESULT length = SendMessageW(combo_, CB_GETLBTEXTLEN, static_cast<WPARAM>(Index), 0);
    if (length < 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo_, CB_GETLBTEXT, static_cast<WPARAM>(Index),
                 reinterpret_cast<LPARAM>(text.data()));
    return api::FromWide(text.c_str());
  }

 private:
  HWND combo_;
};

class MemoPeer final : public ControlPeer {
 public:
  MemoPeer(TMemo& owner, HWND parent)
      : ControlPeer(owner,
                    newChild(WC_EDITW, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP,
                             WS_EX_CLIENTEDGE, parent)) {
    // No limit but the system's on what the memo holds.
    SendMessageW(window(), EM_SETLIMITTEXT, 0, 0);
  }

  void attach(MemoLines& lines) { lines_ = &lines; }

  bool command(WORD code) override {
    if (code != EN_CHANGE) return false;
    if (lines_ != nullptr) lines_->changed();
    return true;
  }

  bool message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (msg == WM_GETDLGCODE) {
      result = callClass(msg, wParam, lParam);
      // Tab moves on to the next control and Escape goes to the window, as
      // in a one-line box; every other key stays the memo's.
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      if (key != nullptr && key->message == WM_KEYDOWN &&
          (key->wParam == VK_TAB || key->wParam == VK_ESCAPE)) {
        result &= ~LRESULT{DLGC_WANTALLKEYS | DLGC_WANTTAB};
      }
      return true;
    }
    return ControlPeer::message(msg, wParam, lParam, result);
  }

 private:
  MemoLines* lines_ = nullptr;
};

template <typename Peer>
Peer& peerOf(const TControl& control) {
  return *static_cast<Peer*>(control.Peer());
}

}  // namespace
}  // namespace chronalt::forms

using chronalt::forms::containerOf;
using chronalt::forms::peerOf;
using chronalt::forms::PeerPtr;
using chronalt::forms::windowOf;

TLabel::TLabel(TComponent* AOwner, TWinControl* AParent)
    : TControl(AOwner, AParent,
               PeerPtr<chronalt::forms::ControlPeer>(
                   new chronalt::forms::LabelPeer(*this, containerOf(AParent)))) {}

void TLabel::SetCaption(const std::string& Value) {
  chronalt::forms::setWindowText(windowOf(*this), Value);
}

void TLabel::SetAutoSize(bool Value) {
  peerOf<chronalt::forms::LabelPeer>(*this).setAutoSize(Value);
}

void TLabel::SetWordWrap(bool Value) {
  peerOf<chronalt::forms::LabelPeer>(*this).setWordWrap(Value);
}

void TLabel::SetAlignment(TAlignment Value) {
  peerOf<chronalt::forms::LabelPeer>(*this).setAlignment(Value);
}

void TLabel::SetTransparent(bool Value) {
  peerOf<chronalt::forms::LabelPeer>(*this).setTransparent(Value);
}

TButton::TButton(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent,
                  PeerPtr<chronalt::forms::ControlPeer>(
                      new chronalt::forms::ButtonPeer(*this, containerOf(AParent))),
                  true) {}

void TButton::SetCaption(const std::string& Value) {
  chronalt::forms::setWindowText(windowOf(*this), Value);
}

TEdit::TEdit(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent,
                  PeerPtr<chronalt::forms::ControlPeer>(
                      new chronalt::forms::EditPeer(*this, containerOf(AParent))),
                  true) {}

std::string TEdit::Text() const { return chronalt::forms::windowText(windowOf(*this)); }

void TEdit::SetText(const std::string& Value) {
  chronalt::forms::setWindowText(windowOf(*this), Value);
}

TComboBox::TComboBox(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent,
                  PeerPtr<chronalt::forms::ControlPeer>(
                      new chronalt::forms::ComboPeer(*this, containerOf(AParent))),
                  true),
      FItems(std::make_unique<chronalt::forms::ComboItems>(windowOf(*this))) {}

int TComboBox::ItemIndex() const {
  return static_cast<int>(SendMessageW(windowOf(*this), CB_GETCURSEL, 0, 0));
}

// CB_SETCURSEL sends no CBN_SELCHANGE: a selection from code is no change.
void TComboBox::SetItemIndex(int Value) {
  SendMessageW(windowOf(*this), CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

TMemo::TMemo(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent,
                  PeerPtr<chronalt::forms::ControlPeer>(
                      new chronalt::forms::MemoPeer(*this, containerOf(AParent))),
                  true),
      FLines(std::make_unique<chronalt::forms::MemoLines>(windowOf(*this))) {
  peerOf<chronalt::forms::MemoPeer>(*this).attach(
      static_cast<chronalt::forms::MemoLines&>(*FLines));
}
