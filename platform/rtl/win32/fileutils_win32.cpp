#include "platform/api/windows.h"
#include "platform/rtl/sysutils.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool FileExists(const std::string& FileName) {
  if (FileName.empty()) return false;
  const DWORD attributes = GetFileAttributesW(chronalt::api::ToWide(FileName).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string ExtractFileDir(const std::string& FileName) {
  const size_t last = FileName.find_last_of("\\/:");
  if (last == std::string::npos) return {};
  // The separator goes unless it follows a drive or another separator (the
  // root's).
  const bool dropSeparator = isSeparator(FileName[last]) && last > 0 &&
                             !isSeparator(FileName[last - 1]) && FileName[last - 1] != ':';
  return FileName.substr(0, dropSeparator ? last : last + 1);
}
