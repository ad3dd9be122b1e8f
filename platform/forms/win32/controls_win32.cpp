// The controls' common members on Win32.

#include "platform/forms/controls.h"
#include "platform/forms/win32/peer.h"

namespace chronalt::forms {

void PeerDeleter::operator()(ControlPeer* peer) const noexcept { delete peer; }
void PeerDeleter::operator()(TimerPeer* peer) const noexcept { delete peer; }
void PeerDeleter::operator()(ApplicationPeer* peer) const noexcept { delete peer; }

}  // namespace chronalt::forms

int TControl::Left() const { return Peer()->bounds().left; }
int TControl::Top() const { return Peer()->bounds().top; }
int TControl::Width() const {
  const RECT r = Peer()->bounds();
  return r.right - r.left;
}
int TControl::Height() const {
  const RECT r = Peer()->bounds();
  return r.bottom - r.top;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  Peer()->setBounds({ALeft, ATop, ALeft + AWidth, ATop + AHeight});
}

void TControl::SetControlId(uint16_t Value) {
  FControlId = Value;
  // A top-level window's ID field is its menu.
  HWND window = chronalt::forms::windowOf(*this);
  if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) {
    SetWindowLongPtrW(window, GWLP_ID, static_cast<LONG_PTR>(Value));
  }
}

void TControl::SetCursor(TCursor Value) { Peer()->cursor = Value; }

void TControl::SetFont(const TFont& Value) {
  chronalt::forms::ControlPeer& peer = *Peer();
  peer.font = Value;
  SendMessageW(peer.window(), WM_SETFONT,
               reinterpret_cast<WPARAM>(chronalt::forms::designFont(Value.Style)), TRUE);
}

// Windows find controls by their IDs (GetDlgItem); a form's name gives its
// window class.
void TControl::SetName(const std::string& Value) {
  TComponent::SetName(Value);
  Peer()->renamed();
}
