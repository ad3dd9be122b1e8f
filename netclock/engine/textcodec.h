#pragma once
// Conversions between the engine's 8-bit texts (in its code page) and the
// UTF-16 texts of the flat interface's +10000 identifiers.

#include <cstdint>
#include <string>
#include <string_view>

namespace netclockengine {

// Code page 0 is the system's ANSI code page (UTF-8 on Linux), 65001 UTF-8,
// any other number the system's code page of that number, or the system's
// own when it does not know it.
// Bytes that do not convert become U+FFFD (to UTF-16) or '?' (to 8-bit).
std::u16string ToUtf16(std::string_view text, int32_t codePage);
std::string FromUtf16(std::u16string_view text, int32_t codePage);

}  // namespace netclockengine
