#pragma once
// A form's design as a table, the way the framework streams a form from its
// design: the window's name, caption and client size, then every control and
// component with its design name, control ID, kind (the type of the form's
// field that receives it), parent, bounds, caption, properties, tab order and
// event bindings, in the order they are made (a parent before what it
// holds). Only what differs from a new control's defaults is applied.
//
// createFromDesign makes the form's components through their own properties,
// so each toolkit builds the same window from one table; validDesign checks
// a table when it is compiled (each check throws its reason, which the
// compiler then names).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/forms/comctrls.h"
#include "platform/forms/extctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/stdctrls.h"
#include "platform/rtl/sysutils.h"

namespace chronalt::forms {

// The form's field that receives the made component; its type is the kind.
template <typename TOwner>
using DesignField =
    std::variant<TLabel * TOwner::*, TButton * TOwner::*, TEdit * TOwner::*, TComboBox * TOwner::*,
                 TMemo * TOwner::*, TImage * TOwner::*, TPageControl * TOwner::*,
                 TTabSheet * TOwner::*, TTimer * TOwner::*>;

struct DesignBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The form's methods that handle events.
template <typename TOwner>
using NotifyHandler = void (TOwner::*)(TObject* Sender);
template <typename TOwner>
using KeyPressHandler = void (TOwner::*)(TObject* Sender, char16_t& Key);
template <typename TOwner>
using MouseDownHandler = void (TOwner::*)(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                          int X, int Y);

// A row's binding of an event to a method of the form; none by default.
// Whether it is bound is kept beside the method: with the null sanitizer,
// GCC does not compare a method pointer with null while it checks a table.
template <typename Method>
struct EventBinding {
  constexpr EventBinding() = default;
  constexpr EventBinding(Method method) : Handler(method), Bound(true) {}
  Method Handler = nullptr;
  bool Bound = false;
};

template <typename TOwner>
struct ComponentDesign {
  DesignField<TOwner> Field;
  const char* Name;
  uint16_t Id = 0;
  // The design name of a control made earlier; the form itself when null.
  const char* Parent = nullptr;
  DesignBounds Bounds{};
  const char* Caption = nullptr;  // label, button, page
  int TabOrder = -1;              // tab stops
  // Labels.
  bool AutoSize = true;
  bool WordWrap = false;
  TAlignment Alignment = taLeftJustify;
  bool Transparent = false;
  TFont Font{};
  TCursor Cursor = crDefault;     // labels and pictures
  const char* Picture = nullptr;  // pictures: the artwork's name
  // The timer.
  uint32_t Interval = 1000;
  bool Enabled = true;
  // Events, bound to methods of the form.
  EventBinding<NotifyHandler<TOwner>> OnClick{};         // button
  EventBinding<NotifyHandler<TOwner>> OnChange{};        // combo box, page control
  EventBinding<NotifyHandler<TOwner>> OnExit{};          // edit box
  EventBinding<KeyPressHandler<TOwner>> OnKeyPress{};    // edit box
  EventBinding<MouseDownHandler<TOwner>> OnMouseDown{};  // label, picture
  EventBinding<NotifyHandler<TOwner>> OnTimer{};         // timer
};

template <typename TOwner>
struct FormDesign {
  const char* Name;
  const char* Caption;
  int ClientWidth;
  int ClientHeight;
  EventBinding<NotifyHandler<TOwner>> OnCreate{};
  std::span<const ComponentDesign<TOwner>> Components;
};

namespace detail {

template <typename T, typename TOwner>
constexpr bool is(const ComponentDesign<TOwner>& row) {
  return std::holds_alternative<T * TOwner::*>(row.Field);
}

template <typename TOwner>
constexpr bool isControl(const ComponentDesign<TOwner>& row) {
  return !is<TTimer>(row);
}

template <typename TOwner>
constexpr bool isTabStop(const ComponentDesign<TOwner>& row) {
  return is<TButton>(row) || is<TEdit>(row) || is<TComboBox>(row) || is<TMemo>(row) ||
         is<TPageControl>(row);
}

template <typename TOwner>
constexpr bool hasMouseDown(const ComponentDesign<TOwner>& row) {
  return is<TLabel>(row) || is<TImage>(row);
}

// The row of that design name before `before`; null when there is none.
template <typename TOwner>
constexpr const ComponentDesign<TOwner>* findRow(std::span<const ComponentDesign<TOwner>> rows,
                                                 std::string_view name, size_t before) {
  for (size_t i = 0; i < before; ++i) {
    if (std::string_view(rows[i].Name) == name) return &rows[i];
  }
  return nullptr;
}

template <typename TOwner>
constexpr void checkParent(std::span<const ComponentDesign<TOwner>> rows, size_t i) {
  const ComponentDesign<TOwner>& row = rows[i];
  if (!isControl(row)) {
    if (row.Parent != nullptr) throw "a timer has no parent";
    return;
  }
  const ComponentDesign<TOwner>* parent =
      row.Parent == nullptr ? nullptr : findRow(rows, row.Parent, i);
  if (row.Parent != nullptr && parent == nullptr) throw "the parent is not made before the control";
  if (is<TTabSheet>(row)) {
    if (parent == nullptr || !is<TPageControl>(*parent)) throw "a page's parent is a page control";
  } else if (parent != nullptr && !is<TTabSheet>(*parent)) {
    throw "controls stand on the form or on a page";
  }
}

template <typename TOwner>
constexpr void checkProperties(const ComponentDesign<TOwner>& row) {
  const bool label = is<TLabel>(row);
  if (row.Caption != nullptr && !(label || is<TButton>(row) || is<TTabSheet>(row)))
    throw "only labels, buttons and pages have a caption";
  if (row.TabOrder >= 0 && !isTabStop(row)) throw "a tab order for a control that is no tab stop";
  if (!label && (!row.AutoSize || row.WordWrap || row.Alignment != taLeftJustify ||
                 row.Transparent || row.Font != TFont{}))
    throw "label properties on another kind";
  if (row.Cursor != crDefault && !hasMouseDown(row)) throw "a cursor for a control without one";
  if ((row.Picture != nullptr) != is<TImage>(row)) throw "pictures, and only they, show a picture";
  if (!is<TTimer>(row) && (row.Interval != 1000 || !row.Enabled))
    throw "timer properties on another kind";
}

template <typename TOwner>
constexpr void checkEvents(const ComponentDesign<TOwner>& row) {
  if (row.OnClick.Bound && !is<TButton>(row)) throw "OnClick belongs to buttons";
  if (row.OnChange.Bound && !(is<TComboBox>(row) || is<TPageControl>(row)))
    throw "OnChange belongs to combo boxes and page controls";
  if ((row.OnExit.Bound || row.OnKeyPress.Bound) && !is<TEdit>(row))
    throw "OnExit and OnKeyPress belong to edit boxes";
  if (row.OnMouseDown.Bound && !hasMouseDown(row))
    throw "OnMouseDown belongs to labels and pictures";
  if (row.OnTimer.Bound && !is<TTimer>(row)) throw "OnTimer belongs to timers";
}

template <typename TOwner>
constexpr void checkUnique(std::span<const ComponentDesign<TOwner>> rows, size_t i) {
  const ComponentDesign<TOwner>& row = rows[i];
  for (size_t j = 0; j < i; ++j) {
    const ComponentDesign<TOwner>& other = rows[j];
    if (std::string_view(other.Name) == row.Name) throw "two components of one name";
    if (row.Id != 0 && other.Id == row.Id) throw "two controls of one ID";
    const bool sameParent = (row.Parent == nullptr) == (other.Parent == nullptr) &&
                            (row.Parent == nullptr || std::string_view(row.Parent) == other.Parent);
    if (row.TabOrder >= 0 && sameParent && other.TabOrder == row.TabOrder)
      throw "two tab stops of one parent with one tab order";
  }
}

template <typename TOwner>
TWinControl* parentOf(TOwner& form, const char* name) {
  if (name == nullptr) return &form;
  auto* parent = dynamic_cast<TWinControl*>(form.FindComponent(name));
  if (parent == nullptr) throw EInvalidOperation(std::string("No parent control ") + name);
  return parent;
}

// A handler of the form as the event's function.
template <typename TOwner, typename... Args>
std::function<void(Args...)> bind(TOwner& form,
                                  const EventBinding<void (TOwner::*)(Args...)>& binding) {
  if (!binding.Bound) return {};
  return [&form, handler = binding.Handler](Args... args) { (form.*handler)(args...); };
}

// Applies what differs from a new component's defaults, each property where
// the kind has it. A label's alignment and size rule come before its
// caption, so an auto-size label keeps the edge its alignment names; a
// timer starts once its handler is bound.
template <typename TOwner, typename T>
void apply(TOwner& form, const ComponentDesign<TOwner>& row, T& made) {
  if constexpr (std::is_base_of_v<TControl, T>) {
    made.SetControlId(row.Id);
    made.SetBounds(row.Bounds.Left, row.Bounds.Top, row.Bounds.Width, row.Bounds.Height);
    if (row.Cursor != crDefault) made.SetCursor(row.Cursor);
  }
  if constexpr (std::is_base_of_v<TWinControl, T>) {
    if (row.TabOrder >= 0) made.SetTabOrder(row.TabOrder);
  }
  if constexpr (std::is_same_v<T, TLabel>) {
    if (row.Alignment != taLeftJustify) made.SetAlignment(row.Alignment);
    if (row.WordWrap) made.SetWordWrap(true);
    if (!row.AutoSize) made.SetAutoSize(false);
    if (row.Transparent) made.SetTransparent(true);
    if (row.Font != TFont{}) made.SetFont(row.Font);
  }
  if constexpr (requires { made.SetCaption(""); }) {
    if (row.Caption != nullptr) made.SetCaption(row.Caption);
  }
  if constexpr (std::is_same_v<T, TImage>) made.SetPicture(row.Picture);
  if constexpr (requires { made.OnClick; }) made.OnClick = bind(form, row.OnClick);
  if constexpr (requires { made.OnChange; }) made.OnChange = bind(form, row.OnChange);
  if constexpr (requires { made.OnExit; }) made.OnExit = bind(form, row.OnExit);
  if constexpr (requires { made.OnKeyPress; }) made.OnKeyPress = bind(form, row.OnKeyPress);
  if constexpr (requires { made.OnMouseDown; }) made.OnMouseDown = bind(form, row.OnMouseDown);
  if constexpr (std::is_same_v<T, TTimer>) {
    made.SetInterval(row.Interval);
    made.OnTimer = bind(form, row.OnTimer);
    made.SetEnabled(row.Enabled);
  }
}

template <typename TOwner, typename T>
T* make(TOwner& form, const ComponentDesign<TOwner>& row) {
  T* made;
  if constexpr (std::is_base_of_v<TControl, T>) {
    made = new T(&form, parentOf(form, row.Parent));
  } else {
    made = new T(&form);
  }
  // Owned by the form from here on, whatever happens next.
  made->SetName(row.Name);
  apply(form, row, *made);
  return made;
}

}  // namespace detail

// True for a table whose every row fits its kind; otherwise not a constant
// (the compiler names the check that failed).
template <typename TOwner>
consteval bool validDesign(const FormDesign<TOwner>& design) {
  for (size_t i = 0; i < design.Components.size(); ++i) {
    detail::checkParent(design.Components, i);
    detail::checkProperties(design.Components[i]);
    detail::checkEvents(design.Components[i]);
    detail::checkUnique(design.Components, i);
  }
  return true;
}

// Makes the form from its design, binds its events, loads it (tab chain,
// first focus) and runs its OnCreate in the guard.
template <typename TOwner>
void createFromDesign(TOwner& form, const FormDesign<TOwner>& design) {
  form.SetName(design.Name);
  form.SetCaption(design.Caption);
  form.SetClientSize(design.ClientWidth, design.ClientHeight);
  for (const ComponentDesign<TOwner>& row : design.Components) {
    std::visit(
        [&](auto Field) {
          using Kind = std::remove_pointer_t<std::remove_reference_t<decltype(form.*Field)>>;
          form.*Field = detail::make<TOwner, Kind>(form, row);
        },
        row.Field);
  }
  form.Loaded();
  form.OnCreate = detail::bind(form, design.OnCreate);
  form.DoCreate();
}

}  // namespace chronalt::forms
