#include "platform/posix/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/uniquefd.h"

namespace chronalt::posix {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int makeFolders(const std::string& folder, mode_t mode, FolderMode how) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  if (const int err = makeFolders(folderOf(folder), mode, how); err != 0) return err;
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return errno;
  if (how == FolderMode::Exact && ::chmod(folder.c_str(), mode) != 0) return errno;
  return 0;
}

int replaceFile(const std::string& path, std::string_view content, mode_t mode,
                const std::optional<FileOwner>& owner) {
  const size_t slash = path.rfind('/');
  const std::string folder = folderOf(path);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp =
      (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + "." + name + ".XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return errno;
  int err = 0;
  if (owner && ::fchown(fd.get(), owner->uid, owner->gid) != 0 && ::geteuid() == 0) err = errno;
  if (err == 0 &&
      (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), content) || ::fsync(fd.get()) != 0))
    err = errno;
  if (err == 0 && ::close(fd.release()) != 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return err;
  }
  // The rename itself must reach the disk.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return 0;
}

}  // namespace chronalt::posix
