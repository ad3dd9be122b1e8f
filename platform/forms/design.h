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
  void (TOwner::*OnClick)(TObject*) = nullptr;                // button
  void (TOwner::*OnChange)(TObject*) = nullptr;               // combo box, page control
  void (TOwner::*OnExit)(TObject*) = nullptr;                 // edit box
  void (TOwner::*OnKeyPress)(TObject*, char16_t&) = nullptr;  // edit box
  void (TOwner::*OnMouseDown)(TObject*, TMouseButton, TShiftState, int,
                              int) = nullptr;   // label, picture
  void (TOwner::*OnTimer)(TObject*) = nullptr;  // timer
};

template <typename TOwner>
struct FormDesign {
  const char* Name;
  const char* Caption;
  int ClientWidth;
  int ClientHeight;
  void (TOwner::*OnCreate)(TObject*) = nullptr;
  std::span<const ComponentDesign<TOwner>> Components;
};

namespace design {

template <typename T, typename TOwner>
constexpr bool is(const ComponentDesign<TOwner>& Row) {
  return std::holds_alternative<T * TOwner::*>(Row.Field);
}

template <typename TOwner>
constexpr bool isControl(const ComponentDesign<TOwner>& Row) {
  return !is<TTimer>(Row);
}

template <typename TOwner>
constexpr bool isTabStop(const ComponentDesign<TOwner>& Row) {
  return is<TButton>(Row) || is<TEdit>(Row) || is<TComboBox>(Row) || is<TMemo>(Row) ||
         is<TPageControl>(Row);
}

template <typename TOwner>
constexpr bool hasMouseDown(const ComponentDesign<TOwner>& Row) {
  return is<TLabel>(Row) || is<TImage>(Row);
}

// The row of that design name before `Before`; null when there is none.
template <typename TOwner>
constexpr const ComponentDesign<TOwner>* findRow(std::span<const ComponentDesign<TOwner>> Rows,
                                                 std::string_view Name, size_t Before) {
  for (size_t i = 0; i < Before; ++i) {
    if (std::string_view(Rows[i].Name) == Name) return &Rows[i];
  }
  return nullptr;
}

template <typename TOwner>
constexpr void checkParent(std::span<const ComponentDesign<TOwner>> Rows, size_t i) {
  const ComponentDesign<TOwner>& Row = Rows[i];
  if (!isControl(Row)) {
    if (Row.Parent != nullptr) throw "a timer has no parent";
    return;
  }
  const ComponentDesign<TOwner>* Parent =
      Row.Parent == nullptr ? nullptr : findRow(Rows, Row.Parent, i);
  if (Row.Parent != nullptr && Parent == nullptr) throw "the parent is not made before the control";
  if (is<TTabSheet>(Row)) {
    if (Parent == nullptr || !is<TPageControl>(*Parent)) throw "a page's parent is a page control";
  } else if (Parent != nullptr && !is<TTabSheet>(*Parent)) {
    throw "controls stand on the form or on a page";
  }
}

template <typename TOwner>
constexpr void checkProperties(const ComponentDesign<TOwner>& Row) {
  const bool label = is<TLabel>(Row);
  if (Row.Caption != nullptr && !(label || is<TButton>(Row) || is<TTabSheet>(Row)))
    throw "only labels, buttons and pages have a caption";
  if (Row.TabOrder >= 0 && !isTabStop(Row)) throw "a tab order for a control that is no tab stop";
  if (!label && (!Row.AutoSize || Row.WordWrap || Row.Alignment != taLeftJustify ||
                 Row.Transparent || Row.Font != TFont{}))
    throw "label properties on another kind";
  if (Row.Cursor != crDefault && !hasMouseDown(Row)) throw "a cursor for a control without one";
  if ((Row.Picture != nullptr) != is<TImage>(Row)) throw "a picture is what a picture shows";
  if (!is<TTimer>(Row) && (Row.Interval != 1000 || !Row.Enabled))
    throw "timer properties on another kind";
}

template <typename TOwner>
constexpr void checkEvents(const ComponentDesign<TOwner>& Row) {
  if (Row.OnClick && !is<TButton>(Row)) throw "OnClick belongs to buttons";
  if (Row.OnChange && !(is<TComboBox>(Row) || is<TPageControl>(Row)))
    throw "OnChange belongs to combo boxes and page controls";
  if ((Row.OnExit || Row.OnKeyPress) && !is<TEdit>(Row))
    throw "OnExit and OnKeyPress belong to edit boxes";
  if (Row.OnMouseDown && !hasMouseDown(Row)) throw "OnMouseDown belongs to labels and pictures";
  if (Row.OnTimer && !is<TTimer>(Row)) throw "OnTimer belongs to timers";
}

template <typename TOwner>
constexpr void checkUnique(std::span<const ComponentDesign<TOwner>> Rows, size_t i) {
  const ComponentDesign<TOwner>& Row = Rows[i];
  for (size_t j = 0; j < i; ++j) {
    const ComponentDesign<TOwner>& Other = Rows[j];
    if (std::string_view(Other.Name) == Row.Name) throw "two components of one name";
    if (Row.Id != 0 && Other.Id == Row.Id) throw "two controls of one ID";
    const bool sameParent = (Row.Parent == nullptr) == (Other.Parent == nullptr) &&
                            (Row.Parent == nullptr || std::string_view(Row.Parent) == Other.Parent);
    if (Row.TabOrder >= 0 && sameParent && Other.TabOrder == Row.TabOrder)
      throw "two tab stops of one parent with one tab order";
  }
}

template <typename TOwner>
TWinControl* parentOf(TOwner& Form, const char* Name) {
  if (Name == nullptr) return &Form;
  auto* Parent = dynamic_cast<TWinControl*>(Form.FindComponent(Name));
  if (Parent == nullptr) throw EInvalidOperation(std::string("No parent control ") + Name);
  return Parent;
}

// A handler of the form as the event's function.
template <typename TOwner, typename... Args>
std::function<void(Args...)> bind(TOwner& Form, void (TOwner::*Handler)(Args...)) {
  if (Handler == nullptr) return {};
  return [&Form, Handler](Args... args) { (Form.*Handler)(args...); };
}

template <typename TOwner>
void applyControl(TControl& Made, const ComponentDesign<TOwner>& Row) {
  Made.SetControlId(Row.Id);
  Made.SetBounds(Row.Bounds.Left, Row.Bounds.Top, Row.Bounds.Width, Row.Bounds.Height);
  if (Row.Cursor != crDefault) Made.SetCursor(Row.Cursor);
  if (auto* Win = dynamic_cast<TWinControl*>(&Made); Win != nullptr && Row.TabOrder >= 0)
    Win->SetTabOrder(Row.TabOrder);
}

// A label's alignment and size rule come before its caption, so an auto-size
// label keeps the edge its alignment names.
template <typename TOwner>
void apply(TOwner& Form, const ComponentDesign<TOwner>& Row, TLabel& Made) {
  applyControl(Made, Row);
  if (Row.Alignment != taLeftJustify) Made.SetAlignment(Row.Alignment);
  if (Row.WordWrap) Made.SetWordWrap(true);
  if (!Row.AutoSize) Made.SetAutoSize(false);
  if (Row.Transparent) Made.SetTransparent(true);
  if (Row.Font != TFont{}) Made.SetFont(Row.Font);
  if (Row.Caption != nullptr) Made.SetCaption(Row.Caption);
  Made.OnMouseDown = bind(Form, Row.OnMouseDown);
}

template <typename TOwner>
void apply(TOwner& Form, const ComponentDesign<TOwner>& Row, TButton& Made) {
  applyControl(Made, Row);
  if (Row.Caption != nullptr) Made.SetCaption(Row.Caption);
  Made.OnClick = bind(Form, Row.OnClick);
}

template <typename TOwner>
void apply(TOwner& Form, const ComponentDesign<TOwner>& Row, TEdit& Made) {
  applyControl(Made, Row);
  Made.OnExit = bind(Form, Row.OnExit);
  Made.OnKeyPress = bind(Form, Row.OnKeyPress);
}

template <typename TOwner>
void apply(TOwner& Form, const ComponentDesign<TOwner>& Row, TComboBox& Made) {
  applyControl(Made, Row);
  Made.OnChange = bind(Form, Row.OnChange);
}

template <typename TOwner>
void apply(TOwner&, const ComponentDesign<TOwner>& Row, TMemo& Made) {
  applyControl(Made, Row);
}

template <typename TOwner>
void apply(TOwner& Form, const ComponentDesign<TOwner>& Row, TImage& Made) {
  applyControl(Made, Row);
  Made.SetPicture(Row.Picture);
  Made.OnMouseDown = bind(Form, Row.OnMouseDown);
}

template <typename TOwner>
void apply(TOwner& Form, const ComponentDesign<TOwner>& Row, TPageControl& Made) {
  applyControl(Made, Row);
  Made.OnChange = bind(Form, Row.OnChange);
}

template <typename TOwner>
void apply(TOwner&, const ComponentDesign<TOwner>& Row, TTabSheet& Made) {
  applyControl(Made, Row);
  if (Row.Caption != nullptr) Made.SetCaption(Row.Caption);
}

template <typename TOwner>
void apply(TOwner& Form, const ComponentDesign<TOwner>& Row, TTimer& Made) {
  Made.SetInterval(Row.Interval);
  Made.OnTimer = bind(Form, Row.OnTimer);
  Made.SetEnabled(Row.Enabled);
}

template <typename TOwner, typename T>
T* make(TOwner& Form, const ComponentDesign<TOwner>& Row) {
  T* Made;
  if constexpr (std::is_base_of_v<TControl, T>) {
    Made = new T(&Form, parentOf(Form, Row.Parent));
  } else {
    Made = new T(&Form);
  }
  // Owned by the form from here on, whatever happens next.
  Made->SetName(Row.Name);
  apply(Form, Row, *Made);
  return Made;
}

}  // namespace design

// True for a table whose every row fits its kind; otherwise not a constant
// (the compiler names the check that failed).
template <typename TOwner>
consteval bool validDesign(const FormDesign<TOwner>& Design) {
  for (size_t i = 0; i < Design.Components.size(); ++i) {
    design::checkParent(Design.Components, i);
    design::checkProperties(Design.Components[i]);
    design::checkEvents(Design.Components[i]);
    design::checkUnique(Design.Components, i);
  }
  return true;
}

// Makes the form from its design, binds its events, loads it (tab chain,
// first focus) and runs its OnCreate in the guard.
template <typename TOwner>
void createFromDesign(TOwner& Form, const FormDesign<TOwner>& Design) {
  Form.SetName(Design.Name);
  Form.SetCaption(Design.Caption);
  Form.SetClientSize(Design.ClientWidth, Design.ClientHeight);
  for (const ComponentDesign<TOwner>& Row : Design.Components) {
    std::visit(
        [&](auto Field) {
          using Kind = std::remove_pointer_t<std::remove_reference_t<decltype(Form.*Field)>>;
          Form.*Field = design::make<TOwner, Kind>(Form, Row);
        },
        Row.Field);
  }
  Form.Loaded();
  Form.OnCreate = design::bind(Form, Design.OnCreate);
  Form.DoCreate();
}

}  // namespace chronalt::forms
