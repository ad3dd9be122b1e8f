#include "platform/posix/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

namespace {

// The name of a temporary file of `name`: "." + name + "." + mkostemp's six
// characters.
bool temporaryOf(std::string_view entry, const std::string& name) {
  return entry.size() == name.size() + 8 && entry[0] == '.' &&
         entry.substr(1, name.size()) == name && entry[name.size() + 1] == '.';
}

// Removes the temporary files of `name` in `folder` that no writer holds.
void removeStrayTemporaries(const std::string& folder, const std::string& name) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return;
  DIR* listing = ::fdopendir(::dup(dir.get()));
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (!temporaryOf(entry->d_name, name)) continue;
    Fd stray(::openat(dir.get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {};
    struct stat named {};
    // A writer holds its temporary file locked until it is renamed.
    if (stray.get() < 0 || ::fstat(stray.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
        ::flock(stray.get(), LOCK_EX | LOCK_NB) != 0)
      continue;
    if (::fstatat(dir.get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      ::unlinkat(dir.get(), entry->d_name, 0);
  }
  ::closedir(listing);
}

// A new temporary file, locked; tried again should a cleaner have taken it
// between its creation and the lock.
Fd createTemporary(std::string& temp) {
  const std::string pattern = temp;
  for (int attempt = 0; attempt < 3; ++attempt) {
    temp = pattern;
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return fd;
    struct stat st {};
    if (::flock(fd.get(), LOCK_EX) != 0) {
      ::unlink(temp.c_str());
      return Fd();
    }
    if (::fstat(fd.get(), &st) == 0 && st.st_nlink > 0) return fd;
  }
  errno = EAGAIN;
  return Fd();
}

}  // namespace

int replaceFile(const std::string& path, std::string_view content, mode_t mode,
                const std::optional<FileOwner>& owner) {
  const size_t slash = path.rfind('/');
  const std::string folder = folderOf(path);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  removeStrayTemporaries(folder, name);
  std::string temp =
      (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + "." + name + ".XXXXXX";
  Fd fd = createTemporary(temp);
  if (fd.get() < 0) return errno;
  int err = 0;
  if (owner && ::fchown(fd.get(), owner->uid, owner->gid) != 0 && ::geteuid() == 0) err = errno;
  if (err == 0 &&
      (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), content) || ::fsync(fd.get()) != 0))
    err = errno;
  // Renamed while still open, so the lock keeps cleaners off it till then;
  // after fsync closing it has nothing left to report.
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  fd.reset();
  if (err != 0) return err;
  // The rename itself must reach the disk.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return 0;
}

}  // namespace chronalt::posix
