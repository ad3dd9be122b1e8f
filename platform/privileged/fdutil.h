#pragma once
// A complete write to a descriptor.

#include <string_view>

namespace chronalt::privileged {

// Writes every byte, going on after interruptions: false when the other end
// has gone or the write fails (errno then says why).
bool writeAll(int fd, std::string_view bytes);

}  // namespace chronalt::privileged
