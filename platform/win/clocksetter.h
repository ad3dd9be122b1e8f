#pragma once
// The seam through which SetSystemTime reaches a privileged helper: a
// process without the right to set the clock hands the setting to the setter
// installed here, when there is one. A shared library, so the program and the
// time engine it loads by name see the same setter.

#include <ctime>
#include <optional>

namespace chronalt::win {

// Sets the clock on this process's behalf: the errno of the setting (0 when
// set), or nothing when it cannot be asked (no helper connected), so the
// process tries itself. Called on the thread that sets the clock; it may
// block until the answer comes.
using PrivilegedClockSetter = std::optional<int> (*)(const timespec& instant);

// Installs the setter (nullptr removes it). Any thread; the setter must stay
// callable until it is removed.
void setPrivilegedClockSetter(PrivilegedClockSetter setter);
PrivilegedClockSetter privilegedClockSetter();

// True when this process may set the clock itself (CAP_SYS_TIME effective).
bool mayChangeClock();

}  // namespace chronalt::win
