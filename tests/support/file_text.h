#pragma once
// A whole file's bytes as text, for a test's checks; empty when it cannot be
// read.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace chronalt::test {

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace chronalt::test
