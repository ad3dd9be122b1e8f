#include "clocksetter.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace chronalt::win {
namespace {

std::atomic<PrivilegedClockSetter> installed{nullptr};

}  // namespace

void setPrivilegedClockSetter(PrivilegedClockSetter setter) { installed.store(setter); }

PrivilegedClockSetter privilegedClockSetter() { return installed.load(); }

bool mayChangeClock() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  // When the sets cannot be read, the setting itself will tell.
  if (syscall(SYS_capget, &header, data) != 0) return true;
  return (data[CAP_SYS_TIME / 32].effective & (1u << (CAP_SYS_TIME % 32))) != 0;
}

}  // namespace chronalt::win
