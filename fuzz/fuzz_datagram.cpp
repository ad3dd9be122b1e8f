// Replies from a time server: any datagram is read without harm; one that is
// taken holds a time and passed every check of its protocol, one that is not
// says why in plain text; and a time taken comes out as the calendar date
// its seconds stand for.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "netclockclient.h"
#include "timereply.h"

namespace {

using namespace std::chrono;
using netclockengine::ReplyVerdict;
using netclockengine::TimeReply;

// The instant of a seconds field: from 1 January 1900, or, below the
// 1904 boundary, from 7 February 2036 06:28:16 (the next era).
std::string expectedText(uint32_t v) {
  constexpr uint32_t k1904 = 126144000;
  const sys_seconds era = v >= k1904 ? sys_days{year{1900} / January / 1}
                                     : sys_days{year{2036} / February / 7} + 6h + 28min + 16s;
  const sys_seconds t = era + seconds{v};
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  char text[64];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d %02d:%02d:%02d GMT", unsigned(ymd.month()),
                unsigned(ymd.day()), int(ymd.year()), int(hms.hours().count()),
                int(hms.minutes().count()), int(hms.seconds().count()));
  return text;
}

uint32_t bigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t bigEndian64(const uint8_t* p) { return uint64_t(bigEndian(p)) << 32 | bigEndian(p + 4); }

bool plainText(const std::string& text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return !text.empty();
}

// What an SNTP reply that is taken must be: mode 4, version 1 to 4, leap
// indicator not 3, stratum 1 to 15, the request's transmit timestamp back.
bool passesSntpChecks(const uint8_t* d, uint64_t transmit) {
  const int version = (d[0] >> 3) & 7;
  return (d[0] & 7) == 4 && version >= 1 && version <= 4 && (d[0] >> 6) != 3 && d[1] >= 1 &&
         d[1] <= 15 && bigEndian64(d + 24) == transmit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the protocol, and for SNTP whether the request's
  // transmit timestamp is the one the datagram carries back; the rest is the
  // datagram.
  const bool sntp = data[0] & 1;
  const uint8_t* datagram = data + 1;
  const size_t length = size - 1;
  uint64_t transmit = 0x0123456789ABCDEFu;
  if ((data[0] & 2) && length >= 32) transmit = bigEndian64(datagram + 24);

  const TimeReply reply = sntp ? netclockengine::ReadSntpReply(datagram, length, transmit)
                               : netclockengine::ReadTimeProtocolReply(datagram, length);
  if (reply.verdict != ReplyVerdict::Taken) {
    if (reply.seconds != 0 || !plainText(reply.reason)) std::abort();
    return 0;
  }
  const size_t offset = sntp ? 40 : 0;
  if (length < offset + 4 || reply.seconds == 0 || reply.seconds != bigEndian(datagram + offset)) {
    std::abort();
  }
  if (sntp && !passesSntpChecks(datagram, transmit)) std::abort();
  if ((reply.fraction != 0) != (sntp && length >= 48)) std::abort();
  const auto calendar = netclockengine::SecondsToCalendar(reply.seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d GMT", calendar.month,
                calendar.day, calendar.year, calendar.hour, calendar.minute, calendar.second);
  if (text != expectedText(reply.seconds)) std::abort();
  return 0;
}
