#pragma once
// The run time's integer syntax for text typed by the user: optional leading
// blanks, an optional "+" or "-", then decimal digits within the signed
// 32-bit range, or a hexadecimal number after "$", "0x", "0X", "x" or "X" of
// at most FFFFFFFF taken as a 32-bit pattern; nothing may follow.

#include <cstdint>
#include <optional>
#include <string_view>

namespace chronalt::forms {

std::optional<int32_t> parseInteger(std::u16string_view text);

}  // namespace chronalt::forms
