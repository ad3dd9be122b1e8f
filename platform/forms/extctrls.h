#pragma once
// A picture and the timer. User-interface thread only.

#include <cstdint>
#include <string>

#include "platform/forms/controls.h"

// A picture from the program's artwork, drawn at the size of its bounds from
// its top left corner; the artwork's transparent parts let the parent
// through.
class TImage : public TControl {
 public:
  TImage(TComponent* AOwner, TWinControl* AParent);

  // By the artwork's name ("clock", "banner"...), at the current bounds.
  void SetPicture(const std::string& ArtworkName);

  // A press of any mouse button; a double click's second press too.
  TMouseEvent OnMouseDown;
};

// Ticks on the user-interface thread every Interval milliseconds while
// Enabled (as made: 1000 ms, enabled). A tick that falls due while the thread
// is busy comes once when it is free; ticks do not pile up.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);

  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t Value) {
    FInterval = Value;
    UpdateTimer();
  }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) {
    FEnabled = Value;
    UpdateTimer();
  }

  void SetName(const std::string& Value) override;

  TNotifyEvent OnTimer;

  chronalt::forms::TimerPeer* Peer() const { return FPeer.get(); }

 private:
  // Ticks every FInterval from now while enabled with an interval; stops
  // otherwise.
  void UpdateTimer();

  uint32_t FInterval = 1000;
  bool FEnabled = true;
  chronalt::forms::PeerPtr<chronalt::forms::TimerPeer> FPeer;
};
