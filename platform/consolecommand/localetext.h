#pragma once
// Decoding a child's output bytes, which are text in the charset of the
// process's locale (LC_CTYPE), into UTF-8.

#include <string>
#include <string_view>

namespace chronalt::console {

// Never fails: a byte that does not start a valid character of the charset,
// and a character cut off by the end of the text, become U+FFFD. Safe to call
// from any thread.
std::string decodeLocaleText(std::string_view bytes);

}  // namespace chronalt::console
