// Replies from a time server: any datagram is decoded without harm, and the
// time it carries comes out as the calendar date the seconds stand for.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "netclockclient.h"

namespace {

using namespace std::chrono;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the protocol; the rest is the datagram.
  const int protocol = data[0] & 1;
  const uint8_t* datagram = data + 1;
  const size_t length = size - 1;

  static netclockengine::NetClock client;
  client.SetProtocol(protocol);
  client.DataIn(datagram, length, "127.0.0.1", protocol ? 123 : 37);

  const size_t offset = protocol ? 40 : 0;
  if (length < offset + 4) return 0;
  const uint32_t seconds = bigEndian(datagram + offset);
  if (seconds == 0) return 0;
  const auto calendar = netclockengine::SecondsToCalendar(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d GMT", calendar.month,
                calendar.day, calendar.year, calendar.hour, calendar.minute, calendar.second);
  if (text != expectedText(seconds)) std::abort();
  return 0;
}
