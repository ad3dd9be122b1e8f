#include <sys/stat.h>

#include "platform/rtl/sysutils.h"

bool FileExists(const std::string& FileName) {
  struct stat info {};
  return !FileName.empty() && ::stat(FileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ExtractFileDir(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return FileName.substr(0, slash);
}
