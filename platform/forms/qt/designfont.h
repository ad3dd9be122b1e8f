#pragma once
// The window's font: Tahoma with a character height of 11 pixels (8 points
// at 96 dpi), bold where a control asks for it at any pixel ratio. Debian's
// fonts-wine ships a free Tahoma outside fontconfig's search path; it is
// registered with Qt on first use, and the closest sans face stands in when
// it is missing.

#include <QFont>

namespace chronalt::forms {

QFont designFont();
// True when the registered face is a real Tahoma, not a stand-in.
bool tahomaAvailable();

}  // namespace chronalt::forms
