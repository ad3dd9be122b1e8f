#pragma once
// Reads the time zone rule out of a compiled zone file (TZif, RFC 8536).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "posixtz.h"

namespace chronalt::tz {

// The rule for the present and the future: the footer's POSIX rule of a
// version 2+ file. A file without one (version 1, or an empty footer) yields
// the time type of its last transition as a zone without daylight time.
// Any damage (short, inconsistent counts, bad indexes, an unparsable footer)
// gives nullopt; no byte sequence reads outside the buffer.
std::optional<PosixTimeZone> readTzif(std::span<const unsigned char> bytes);

}  // namespace chronalt::tz
