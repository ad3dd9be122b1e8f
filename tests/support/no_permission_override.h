#pragma once
// Takes the file-permission overrides out of the effective set while it
// lives, so root is refused like any user where the permissions say no.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace chronalt::test {

class NoPermissionOverride {
 public:
  NoPermissionOverride() {
    if (readCaps(saved_)) {
      Caps reduced = saved_;
      for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        reduced.data[cap / 32].effective &= ~(1u << (cap % 32));
      }
      active_ = writeCaps(reduced);
    }
  }
  ~NoPermissionOverride() {
    if (active_) writeCaps(saved_);
  }
  NoPermissionOverride(const NoPermissionOverride&) = delete;
  NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

 private:
  struct Caps {
    __user_cap_header_struct header;
    __user_cap_data_struct data[2];
  };
  static bool readCaps(Caps& caps) {
    caps.header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &caps.header, caps.data) == 0;
  }
  static bool writeCaps(Caps& caps) {
    caps.header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &caps.header, caps.data) == 0;
  }
  Caps saved_{};
  bool active_ = false;
};

}  // namespace chronalt::test
