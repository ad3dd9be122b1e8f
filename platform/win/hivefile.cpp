#include "platform/win/hivefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/posix/fileio.h"
#include "platform/posix/uniquefd.h"
#include "platform/win/registry.h"

namespace chronalt::registry {
namespace {

// A hive holds a handful of values; a file this large is not one of ours.
constexpr off_t kMaxHiveSize = 16 << 20;

// The writers' lock lies in a folder of its own beside the hive that only
// its owner may enter: a lock file another user can open, that user can
// hold, and every write would wait on it.
constexpr char kLockFolder[] = ".locks";
// A writer holds the lock for one small write; one that stays held fails
// the write rather than stalling its caller.
constexpr std::chrono::milliseconds kLockWait{500};
constexpr std::chrono::milliseconds kLockRetry{10};

// A file's own flags: no link followed, no wait on a FIFO put in its place.
constexpr int kFileFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

[[noreturn]] void fail(const std::string& what, int err) {
  throw ERegistryException(what + ": " + std::strerror(err), err);
}

// The lock folder, made when missing and tightened when others may enter it.
posix::Fd openLockFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    fail("hive lock folder " + folder, errno);
  posix::Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (dir.get() < 0 || fstat(dir.get(), &st) != 0) fail("hive lock folder " + folder, errno);
  // Another user's folder is not ours to lock in.
  if (st.st_uid != geteuid())
    fail("hive lock folder " + folder + " of uid " + std::to_string(st.st_uid), EPERM);
  if ((st.st_mode & 077) != 0 && fchmod(dir.get(), 0700) != 0)
    fail("hive lock folder " + folder, errno);
  return dir;
}

// The hive's writers' lock, held until the descriptor goes; waits at most
// kLockWait, then fails with EWOULDBLOCK.
posix::Fd lockHive(const std::string& path) {
  const posix::Fd dir = openLockFolder(posix::folderOf(path) + "/" + kLockFolder);
  const std::string name = path.substr(path.rfind('/') + 1) + ".lock";
  posix::Fd lock(openat(dir.get(), name.c_str(), O_RDWR | O_CREAT | kFileFlags, 0600));
  if (lock.get() < 0) fail("hive lock " + path, errno);
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) fail("hive lock " + path, errno);
    if (std::chrono::steady_clock::now() >= deadline)
      fail("hive lock " + path + " held by another writer", EWOULDBLOCK);
    std::this_thread::sleep_for(kLockRetry);
  }
  return lock;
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
  posix::Fd fd(open(path.c_str(), O_RDONLY | kFileFlags));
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

int hiveFileWriteError(const std::string& path) {
  const posix::Fd probe(open(path.c_str(), O_WRONLY | kFileFlags));
  if (probe.get() < 0 && errno != ENOENT) return errno;
  std::string folder = posix::folderOf(path);
  // A folder still to be made needs the first one that exists to be writable.
  while (access(folder.c_str(), F_OK) != 0 && folder != "/") folder = posix::folderOf(folder);
  return access(folder.c_str(), W_OK) == 0 ? 0 : errno;
}

void changeHiveFile(const std::string& path, const std::function<bool(HiveText&)>& change) {
  const std::string folder = posix::folderOf(path);
  if (const int err = posix::makeFolders(folder, 0755, posix::FolderMode::LessUmask); err != 0)
    fail("hive folder " + folder, err);
  const posix::Fd lock = lockHive(path);

  // Rights follow the file: a hive we may not write is not replaced, even
  // where the folder would let us.
  struct stat old {};
  const bool exists = stat(path.c_str(), &old) == 0;
  if (exists) {
    posix::Fd probe(open(path.c_str(), O_WRONLY | kFileFlags));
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
