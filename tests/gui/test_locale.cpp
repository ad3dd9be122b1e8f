// The window's date-time texts follow the process's locale, read once when
// main starts: these tests pin it to en_US before that happens.

#include <cstdlib>

namespace {

const bool pinned = [] { return setenv("LC_ALL", "en_US.UTF-8", 1) == 0; }();

}  // namespace
