#include "app/SiblingProgram.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace chronalt::app {

std::string SiblingProgram::path() const {
  if (!replacement_.empty()) return replacement_;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without its own path the program names the sibling alone.
  if (ec) return name_;
  return (exe.parent_path() / name_).string();
}

std::string SiblingProgram::replace(std::string program) {
  return std::exchange(replacement_, std::move(program));
}

}  // namespace chronalt::app
