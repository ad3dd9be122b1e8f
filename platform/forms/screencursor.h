#pragma once
// The one cursor of the whole application (the framework's Screen.Cursor):
// default lets each control show its own shape; any other value overrides
// them all.

namespace chronalt::forms {

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;

void setScreenCursor(TCursor cursor);
TCursor screenCursor();

}  // namespace chronalt::forms
