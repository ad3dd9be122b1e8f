#include "platform/posix/clocklog.h"

#include <syslog.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace chronalt::posix {
namespace {

std::string utcText(const timespec& t) {
  std::tm utc{};
  gmtime_r(&t.tv_sec, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld UTC", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                t.tv_nsec / 1'000'000);
  return text;
}

// The step in seconds with a sign, to the millisecond.
std::string stepText(const timespec& before, const timespec& target) {
  const int64_t ms = (static_cast<int64_t>(target.tv_sec) - before.tv_sec) * 1000 +
                     (target.tv_nsec - before.tv_nsec) / 1'000'000;
  const int64_t whole = (ms < 0 ? -ms : ms) / 1000;
  char text[48];
  std::snprintf(text, sizeof text, "%c%" PRId64 ".%03" PRId64 " s", ms < 0 ? '-' : '+', whole,
                (ms < 0 ? -ms : ms) % 1000);
  return text;
}

}  // namespace

void logClockSetting(const timespec& before, const timespec& target, uid_t requester, int error) {
  const std::string from = utcText(before);
  const std::string to = utcText(target);
  const unsigned uid = static_cast<unsigned>(requester);
  if (error == 0) {
    syslog(LOG_AUTHPRIV | LOG_NOTICE, "Clock stepped from %s to %s (%s), asked by uid %u.",
           from.c_str(), to.c_str(), stepText(before, target).c_str(), uid);
  } else {
    syslog(LOG_AUTHPRIV | LOG_WARNING, "Clock not set from %s to %s, asked by uid %u: %s.",
           from.c_str(), to.c_str(), uid, std::strerror(error));
  }
}

}  // namespace chronalt::posix
