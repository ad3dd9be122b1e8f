#pragma once
// The description rule every result code without a text of its own follows,
// with the socket layer's table of texts.

#include <cstdint>
#include <string>

namespace netclockengine {

// "Interrupted." for 301, "Out of memory." for 200, else "[code] text" from
// the socket-layer table, or the system's text for a system error, or
// "[code] (no description available)".
std::string DescribeError(int32_t code);

}  // namespace netclockengine
