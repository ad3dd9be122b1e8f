#include "platform/posix/trustedpath.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/fileio.h"

namespace chronalt::posix {
namespace {

std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// One step of the walk: the file or folder may be changed by root or `owner`
// only.
bool trustedEntry(const std::string& path, bool folder, uid_t owner, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  const char* kind = folder ? "folder " : "file ";
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
    why = std::string(kind) + path + " is not a " + (folder ? "folder" : "regular file");
    return false;
  }
  const bool ownedRight = st.st_uid == 0 || st.st_uid == owner;
  const bool sticky = folder && (st.st_mode & S_ISVTX) != 0;
  const bool othersMayWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky;
  if (!ownedRight || othersMayWrite) {
    why = std::string(kind) + path + " is owned by uid " + std::to_string(st.st_uid) +
          " with mode " + modeText(st.st_mode) + ": others may change it";
    return false;
  }
  return true;
}

}  // namespace

bool trustedPath(const std::string& path, uid_t owner, std::string& why) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  std::string at = resolved;
  if (!trustedEntry(at, false, owner, why)) return false;
  do {
    at = folderOf(at);
    if (!trustedEntry(at, true, owner, why)) return false;
  } while (at != "/");
  return true;
}

}  // namespace chronalt::posix
