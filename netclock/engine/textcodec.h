#pragma once
// Conversions between the engine's 8-bit texts (in its code page) and the
// UTF-16 texts of the flat interface's +10000 identifiers.

#include <cstdint>
#include <string>
#include <string_view>

namespace netclockengine {

// Code page 0 (the system's) and 65001 are UTF-8; any other number n is the
// system's "CPn" character set, or UTF-8 when the system does not know it.
// Bytes that do not convert become U+FFFD (to UTF-16) or '?' (to 8-bit).
std::u16string ToUtf16(std::string_view text, int32_t codePage);
std::string FromUtf16(std::u16string_view text, int32_t codePage);

}  // namespace netclockengine
