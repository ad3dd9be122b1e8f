#pragma once
// Lets the calling thread see a zone file of the test's choice at
// /etc/localtime, without touching the machine's own: the thread moves into
// a private copy of the mount namespace (propagation made private first, so
// nothing reaches the host) and binds the file over /etc/localtime there.
// Binding another file replaces it the way a new /etc/localtime does: the
// path then names another file. Needs the right to mount (root, as in CI).
// leave() (or the destructor) returns the thread to the namespace it came
// from.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace chronalt::test {

class PrivateLocalTime {
 public:
  static constexpr const char* kPath = "/etc/localtime";

  // nullptr, with the reason in `why`, where no private namespace can be had.
  static std::unique_ptr<PrivateLocalTime> open(std::string& why) {
    if (access(kPath, R_OK) != 0) {
      why = std::string("no readable ") + kPath + " to bind over";
      return nullptr;
    }
    const int original = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (original < 0) {
      why = std::string("cannot open the mount namespace: ") + std::strerror(errno);
      return nullptr;
    }
    std::unique_ptr<PrivateLocalTime> made(new PrivateLocalTime(original));
    if (unshare(CLONE_NEWNS) != 0) {
      why = std::string("no private mount namespace: ") + std::strerror(errno);
      return nullptr;
    }
    made->unshared_ = true;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why = std::string("cannot make the mounts private: ") + std::strerror(errno);
      return nullptr;
    }
    return made;
  }

  // Binds the zone file over /etc/localtime, in place of the one bound before.
  bool use(const std::string& zoneFile) {
    if (bound_ && umount2(kPath, MNT_DETACH) != 0) return false;
    bound_ = mount(zoneFile.c_str(), kPath, nullptr, MS_BIND, nullptr) == 0;
    return bound_;
  }

  // Unbinds and returns to the original namespace (the private copy goes
  // with its last thread); false when the thread could not return.
  bool leave() {
    if (bound_) umount2(kPath, MNT_DETACH);
    bound_ = false;
    // A thread started meanwhile shares this one's file system context, which
    // a change of mount namespace needs for itself alone: it takes a copy.
    if (unshared_ && (unshare(CLONE_FS) != 0 || setns(original_, CLONE_NEWNS) != 0)) return false;
    unshared_ = false;
    return true;
  }

  ~PrivateLocalTime() {
    leave();
    close(original_);
  }

  PrivateLocalTime(const PrivateLocalTime&) = delete;
  PrivateLocalTime& operator=(const PrivateLocalTime&) = delete;

 private:
  explicit PrivateLocalTime(int original) : original_(original) {}

  int original_;
  bool unshared_ = false;
  bool bound_ = false;
};

}  // namespace chronalt::test
