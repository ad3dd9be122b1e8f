#include "platform/win/hivefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/posix/fileio.h"
#include "platform/posix/uniquefd.h"
#include "platform/win/registry.h"

namespace chronalt::registry {
namespace {

// A hive holds a handful of values; a file this large is not one of ours.
constexpr off_t kMaxHiveSize = 16 << 20;

[[noreturn]] void fail(const std::string& what, int err) {
  throw ERegistryException(what + ": " + std::strerror(err));
}

void writeHive(const std::string& path, const std::string& content, const struct stat* old) {
  // The new file keeps the old one's permissions and, where we may, its
  // owner; a writer that may not give a file away becomes its owner.
  const mode_t mode = old ? (old->st_mode & 07777) : 0644;
  std::optional<posix::FileOwner> owner;
  if (old) owner = posix::FileOwner{old->st_uid, old->st_gid};
  if (const int err = posix::replaceFile(path, content, mode, owner); err != 0)
    fail("hive " + path, err);
}

}  // namespace

ReadStatus readHiveFile(const std::string& path, std::string& content) {
  content.clear();
  posix::Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxHiveSize)
    return ReadStatus::Failed;
  content.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (true) {
    if (done == content.size()) {
      if (content.size() >= static_cast<size_t>(kMaxHiveSize)) return ReadStatus::Failed;
      content.resize(content.size() + 4096);
    }
    const ssize_t n = read(fd.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadStatus::Failed;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  content.resize(done);
  return ReadStatus::Read;
}

bool hiveFileWritable(const std::string& path) {
  const posix::Fd probe(open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (probe.get() < 0 && errno != ENOENT) return false;
  std::string folder = posix::folderOf(path);
  // A folder still to be made needs the first one that exists to be writable.
  while (access(folder.c_str(), F_OK) != 0 && folder != "/") folder = posix::folderOf(folder);
  return access(folder.c_str(), W_OK) == 0;
}

void changeHiveFile(const std::string& path, const std::function<bool(HiveText&)>& change) {
  const std::string folder = posix::folderOf(path);
  if (const int err = posix::makeFolders(folder, 0755, posix::FolderMode::LessUmask); err != 0)
    fail("hive folder " + folder, err);
  posix::Fd lock(open((path + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
  if (lock.get() < 0) fail("hive lock " + path, errno);
  while (flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) fail("hive lock " + path, errno);

  // Rights follow the file: a hive we may not write is not replaced, even
  // where the folder would let us.
  struct stat old {};
  const bool exists = stat(path.c_str(), &old) == 0;
  if (exists) {
    posix::Fd probe(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (probe.get() < 0) fail("hive " + path, errno);
  }
  std::string content;
  // What cannot be read is never overwritten.
  if (readHiveFile(path, content) == ReadStatus::Failed) fail("hive " + path, EIO);
  HiveText hive = HiveText::parse(content);
  if (!change(hive)) return;
  writeHive(path, hive.serialize(), exists ? &old : nullptr);
}

}  // namespace chronalt::registry
