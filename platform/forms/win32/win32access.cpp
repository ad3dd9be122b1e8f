#include "platform/forms/win32/win32access.h"

#include "platform/forms/win32/peer.h"

namespace chronalt::forms::win32 {

HWND window(const TControl* control) { return control->Peer()->window(); }

TimerWindow timer(const TTimer* timer) {
  const TimerPeer& peer = *timer->Peer();
  return {peer.window(), peer.id(), peer.running()};
}

}  // namespace chronalt::forms::win32
