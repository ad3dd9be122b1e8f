#include "tests/support/no_clock_rights.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace chronalt::test {
namespace {

bool readCaps(__user_cap_header_struct& header, __user_cap_data_struct (&data)[2]) {
  header = {_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

// Version 3 spreads the capabilities over two 32-bit words; CAP_SYS_TIME is 25, so this gives word
// 0, bit 25.
constexpr unsigned kWord = CAP_SYS_TIME / 32;
constexpr unsigned kBit = 1u << (CAP_SYS_TIME % 32);

}  // namespace

bool holdsClockRights() {
  __user_cap_header_struct header;
  __user_cap_data_struct data[2];
  if (!readCaps(header, data)) return true;  // cannot tell: assume the worst
  return (data[kWord].effective & kBit) != 0;
}

bool dropClockRights() {
  // Without CAP_SETPCAP the bounding set cannot shrink; the other sets still can.
  prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0);
  __user_cap_header_struct header;
  __user_cap_data_struct data[2];
  if (readCaps(header, data)) {
    data[kWord].effective &= ~kBit;
    data[kWord].permitted &= ~kBit;
    data[kWord].inheritable &= ~kBit;
    // A failure here shows up in the check below, which still finds the bit.
    syscall(SYS_capset, &header, data);
  }
  return !holdsClockRights();
}

unsigned clockRefusalError() { return EPERM; }

}  // namespace chronalt::test
