#pragma once
// Decoding a child's output bytes into UTF-8. Linux: text in the charset of
// the process's locale (LC_CTYPE). Windows: text in the system's OEM code
// page, which console programs write in.

#include <string>
#include <string_view>

namespace chronalt::console {

// Whether the text ends where its writer ended it, or was cut short by us.
enum class TextEnd { Whole, Cut };

// Never fails: a byte that does not start a valid character of the charset,
// and a character cut off by the end of the text, become U+FFFD (Windows:
// the code page's own replacement where it has one); where we cut the text
// ourselves, a character cut off by its end is dropped instead. Safe to call
// from any thread.
std::string decodeLocaleText(std::string_view bytes, TextEnd end = TextEnd::Whole);

}  // namespace chronalt::console
