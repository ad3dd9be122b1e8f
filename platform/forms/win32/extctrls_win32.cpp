// Pictures and the timer on Win32.

#include <algorithm>
#include <cstdint>

#include "platform/api/windows.h"
#include "platform/forms/extctrls.h"
#include "platform/forms/win32/peer.h"
#include "platform/forms/win32/presses.h"
#include "platform/rtl/sysutils.h"

namespace chronalt::forms {
namespace {

// The artwork's background colour, drawn transparently.
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// An owner-drawn STATIC showing the artwork: the icon of that name at the
// picture's size where the program has one (its own alpha), else the bitmap
// with its magenta left out.
class ImagePeer final : public ControlPeer {
 public:
  ImagePeer(TImage& owner, HWND parent)
      : ControlPeer(owner, newChild(WC_STATICW, SS_OWNERDRAW | SS_NOTIFY, 0, parent)),
        image_(owner) {}
  ~ImagePeer() override { release(); }

  void setPicture(const std::string& name) {
    release();
    const std::wstring resource = api::ToWide(name);
    const RECT r = bounds();
    icon_ = static_cast<HICON>(LoadImageW(instance(), resource.c_str(), IMAGE_ICON,
                                          r.right - r.left, r.bottom - r.top, 0));
    if (icon_ == nullptr) {
      bitmap_ = static_cast<HBITMAP>(
          LoadImageW(instance(), resource.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    }
    InvalidateRect(window(), nullptr, TRUE);
  }

  bool drawItem(const DRAWITEMSTRUCT& item) override {
    const RECT& r = item.rcItem;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Where the picture draws nothing, its parent's colour shows.
    FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (icon_ != nullptr) {
      DrawIconEx(item.hDC, r.left, r.top, icon_, width, height, 0, nullptr, DI_NORMAL);
    } else if (bitmap_ != nullptr) {
      BITMAP info{};
      GetObjectW(bitmap_, sizeof info, &info);
      HDC source = CreateCompatibleDC(item.hDC);
      const HGDIOBJ previous = SelectObject(source, bitmap_);
      TransparentBlt(item.hDC, r.left, r.top, width, height, source, 0, 0, info.bmWidth,
                     info.bmHeight, kTransparent);
      SelectObject(source, previous);
      DeleteDC(source);
    }
    return true;
  }

  bool message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (pressMessage(image_, image_.OnMouseDown, msg, wParam, lParam)) return true;
    return ControlPeer::message(msg, wParam, lParam, result);
  }

 private:
  void release() {
    if (icon_ != nullptr) DestroyIcon(icon_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    icon_ = nullptr;
    bitmap_ = nullptr;
  }

  TImage& image_;
  HICON icon_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

// A timer ticks on its form's window.
HWND timerWindow(TComponent* owner) {
  auto* control = dynamic_cast<TControl*>(owner);
  if (control == nullptr) throw EInvalidOperation("A timer needs a form or control as its owner");
  return windowOf(*control);
}

}  // namespace
}  // namespace chronalt::forms

TImage::TImage(TComponent* AOwner, TWinControl* AParent)
    : TControl(AOwner, AParent,
               chronalt::forms::PeerPtr<chronalt::forms::ControlPeer>(
                   new chronalt::forms::ImagePeer(*this, chronalt::forms::containerOf(AParent)))) {}

void TImage::SetPicture(const std::string& ArtworkName) {
  static_cast<chronalt::forms::ImagePeer*>(Peer())->setPicture(ArtworkName);
}

TTimer::TTimer(TComponent* AOwner)
    : TComponent(AOwner),
      FPeer(new chronalt::forms::TimerPeer(*this, chronalt::forms::timerWindow(AOwner))) {
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (FEnabled && FInterval > 0) {
    // SetTimer takes at most USER_TIMER_MAXIMUM (about 24.8 days).
    FPeer->start(std::min<uint32_t>(FInterval, USER_TIMER_MAXIMUM));
  } else {
    FPeer->stop();
  }
}

void TTimer::SetName(const std::string& Value) { TComponent::SetName(Value); }
