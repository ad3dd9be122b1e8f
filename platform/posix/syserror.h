#pragma once
// A failed system call as an exception: the thread's errno with what was
// being done.

#include <cerrno>
#include <string>
#include <system_error>

namespace chronalt::posix {

[[noreturn]] inline void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace chronalt::posix
