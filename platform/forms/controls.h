#pragma once
// The framework's control base, shared by every control of a window, and the
// small types their properties and events are made of.
//
// A control is a component owned by its form and placed on a parent control
// (the form, a page), in pixels at 96 dpi relative to that parent. Below each
// control stands its peer, the toolkit's own control (Qt Widgets on Linux,
// the Win32 common controls on Windows), made when the control is made and
// destroyed with it; the toolkit chosen at build time defines the members
// that reach the peer. What the user can change (a text, a pick, a page) is
// read from the peer, so it is never held twice.
//
// Events are public fields holding the handler; each runs inside the guard
// that sends an escaping error to the standard error box (messages.h), and
// none is delivered once the control is being destroyed.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"

// A set of an enumeration's values (the framework's sets), for enumerations
// of fewer than 32 values counted from 0.
template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Items) {
    for (E Item : Items) Include(Item);
  }
  constexpr bool Contains(E Item) const { return (FBits & Bit(Item)) != 0; }
  constexpr void Include(E Item) { FBits |= Bit(Item); }
  constexpr bool operator==(const TSet&) const = default;

 private:
  static constexpr uint32_t Bit(E Item) { return uint32_t{1} << static_cast<unsigned>(Item); }
  uint32_t FBits = 0;
};

// The mouse pointer's shape over a control, and the application cursor.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;

// A colour: 0x00BBGGRR, or a system colour (high bit set).
using TColor = uint32_t;
inline constexpr TColor clWindowText = 0x80000008;
constexpr TColor ColorFromRGB(uint8_t Red, uint8_t Green, uint8_t Blue) {
  return TColor{Red} | (TColor{Green} << 8) | (TColor{Blue} << 16);
}

enum TFontStyle { fsBold, fsUnderline };
using TFontStyles = TSet<TFontStyle>;

// What a control adds to the design font (Tahoma 8 pt, 11 pixels at 96 dpi,
// which every form and control shows): a style and a colour.
struct TFont {
  TFontStyles Style{};
  TColor Color = clWindowText;
  constexpr bool operator==(const TFont&) const = default;
};

// Where a label's text stands in its bounds (always from the top).
enum TAlignment { taLeftJustify, taRightJustify };

// The button of a press; buttons beyond the fifth count on from mbExtra2.
enum TMouseButton : int { mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2 };

// The keys and buttons held at a press, and whether it is a double click's.
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

using TNotifyEvent = std::function<void(TObject* Sender)>;
// A press of a mouse button; X and Y in the control's own pixels.
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
// A typed character (one UTF-16 code unit, control characters such as
// Backspace included) before the control takes it; setting Key to 0 drops it.
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;

namespace chronalt::forms {

// The toolkit's side of a control, a timer and the application; each toolkit
// defines them and their deletion.
class ControlPeer;
class TimerPeer;
class ApplicationPeer;
struct PeerDeleter {
  void operator()(ControlPeer* Peer) const noexcept;
  void operator()(TimerPeer* Peer) const noexcept;
  void operator()(ApplicationPeer* Peer) const noexcept;
};
template <typename Peer>
using PeerPtr = std::unique_ptr<Peer, PeerDeleter>;

}  // namespace chronalt::forms

class TWinControl;

class TControl : public TComponent {
 public:
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  // The control's ID among its window's controls (the Win32 control ID);
  // 0 when it has none.
  uint16_t ControlId() const { return FControlId; }
  void SetControlId(uint16_t Value);

  void SetCursor(TCursor Value);

  void SetFont(const TFont& Value);

  void SetName(const std::string& Value) override;

  // The toolkit's control below this one (opaque above the toolkit).
  chronalt::forms::ControlPeer* Peer() const { return FPeer.get(); }

 protected:
  TControl(TComponent* AOwner, TWinControl* AParent,
           chronalt::forms::PeerPtr<chronalt::forms::ControlPeer> APeer);

 private:
  friend class TWinControl;
  TWinControl* FParent;
  uint16_t FControlId = 0;
  chronalt::forms::PeerPtr<chronalt::forms::ControlPeer> FPeer;
};

// A control that can hold the focus and other controls.
class TWinControl : public TControl {
 public:
  ~TWinControl() override;

  // The controls placed on this one, in the order they were made.
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }

  // Whether Tab stops here, and where among its parent's tab stops: lower
  // first, equal ones in the order they were made (-1: after those with an
  // order). The window's tab chain follows it once the form is loaded.
  bool TabStop() const { return FTabStop; }
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value);

  // Takes the focus (once the window is shown, when it is not yet).
  void SetFocus();

 protected:
  TWinControl(TComponent* AOwner, TWinControl* AParent,
              chronalt::forms::PeerPtr<chronalt::forms::ControlPeer> APeer, bool ATabStop);

 private:
  friend class TControl;
  std::vector<TControl*> FControls;
  bool FTabStop;
  int FTabOrder = -1;
};
