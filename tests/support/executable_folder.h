#pragma once
// The folder of the running test program, where the build puts the engine.

#include <filesystem>
#include <string>

#include "platform/api/windows.h"

namespace chronalt::test {

inline std::filesystem::path ExecutableFolder() {
  std::u16string path(32768, u'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, api::WideBuffer(path.data()), static_cast<DWORD>(path.size()));
  path.resize(length);
  return std::filesystem::path(path).parent_path();
}

}  // namespace chronalt::test
