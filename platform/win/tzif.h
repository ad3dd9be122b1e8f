#pragma once
// Reads a compiled zone file (TZif, RFC 8536).

#include <optional>
#include <span>

#include "zonedata.h"

namespace chronalt::tz {

// The zone as the file gives it: the transition table of its last data block
// (the 64-bit one of a version 2+ file) and, in a version 2+ file, the
// footer's rule for the time after the table (none when the footer is empty).
// Any damage (short, inconsistent counts, bad indexes, unordered moments, an
// unparsable footer) gives nullopt; no byte sequence reads outside the buffer.
std::optional<TimeZoneData> readTzif(std::span<const unsigned char> bytes);

}  // namespace chronalt::tz
