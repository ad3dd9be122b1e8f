#include "netclock/engine/timereply.h"

#include <optional>
#include <utility>

#include "netclock/engine/netclockengine.h"

namespace netclockengine {
namespace {

// RFC 868: the reply is the seconds since 1900, nothing else. RFC 4330
// section 4: the layout of an SNTP message.
constexpr size_t kTimeProtocolSize = 4;
constexpr size_t kReferenceIdOffset = 12;
constexpr size_t kOriginateOffset = 24;
constexpr size_t kTransmitOffset = 40;
constexpr size_t kFractionOffset = 44;
constexpr int kVersion3 = 3;
constexpr int kModeClient = 3;
constexpr int kModeServer = 4;
constexpr int kLeapNotSynchronised = 3;
constexpr int kStratumKissOfDeath = 0;
constexpr int kStratumUnsynchronised = 16;

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint64_t BigEndian64(const uint8_t* p) {
  return (uint64_t{BigEndian32(p)} << 32) | BigEndian32(p + 4);
}

TimeReply NotTaken(ReplyVerdict verdict, std::string reason) {
  return TimeReply{verdict, 0, 0, std::move(reason)};
}

TimeReply NoTime(const std::string& why) {
  return NotTaken(ReplyVerdict::NoTime, "No time in the server's reply: " + why + ".");
}

TimeReply NotTheReply(const std::string& why) {
  return NotTaken(ReplyVerdict::NotTheReply, "Not the reply, dropped: " + why + ".");
}

std::string TooShort(size_t length, size_t needed) {
  return std::to_string(length) + " bytes, " + std::to_string(needed) + " needed";
}

// The four letters of a kiss-o'-death, or none when the reference is not
// printable ASCII (zero, for one: a server without a reference).
std::optional<std::string> KissCode(const uint8_t* p) {
  for (size_t i = 0; i < 4; ++i) {
    if (p[i] < 0x20 || p[i] >= 0x7F) return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(p), 4);
}

}  // namespace

int32_t VerdictCode(ReplyVerdict verdict) {
  switch (verdict) {
    case ReplyVerdict::Taken:
      return 0;
    case ReplyVerdict::NoTime:
      return NETCLOCKENGINE_RESULT_NO_TIME;
    case ReplyVerdict::TimeRefused:
      return NETCLOCKENGINE_RESULT_TIME_REFUSED;
    case ReplyVerdict::NotTheReply:
      return NETCLOCKENGINE_RESULT_NOT_THE_REPLY;
  }
  return NETCLOCKENGINE_RESULT_NO_TIME;
}

std::array<uint8_t, kSntpPacketSize> SntpRequest(uint64_t transmit) {
  std::array<uint8_t, kSntpPacketSize> request{};
  request[0] = kVersion3 << 3 | kModeClient;  // 0x1B
  for (size_t i = 0; i < 8; ++i) {
    request[kTransmitOffset + i] = static_cast<uint8_t>(transmit >> (56 - 8 * i));
  }
  return request;
}

TimeReply ReadTimeProtocolReply(const uint8_t* data, size_t length) {
  // Fewer bytes cannot hold the seconds.
  if (length < kTimeProtocolSize) return NoTime(TooShort(length, kTimeProtocolSize));
  const uint32_t seconds = BigEndian32(data);
  // Seconds 0 are a server's way of having no time to tell.
  if (seconds == 0) return NoTime("its seconds are 0");
  return TimeReply{ReplyVerdict::Taken, seconds, 0, {}};
}

TimeReply ReadSntpReply(const uint8_t* data, size_t length, uint64_t requestTransmit) {
  // The checks are RFC 4330's for a client (section 5), in the order that
  // decides what the datagram is: not the reply at all, then a reply without
  // a time to trust, then the time.
  // Without the transmit timestamp's seconds there is no time to read.
  if (length < kTransmitOffset + 4) return NoTime(TooShort(length, kTransmitOffset + 4));
  const int leap = data[0] >> 6;
  const int version = (data[0] >> 3) & 7;
  const int mode = data[0] & 7;
  const int stratum = data[1];
  // Other versions lay their fields out otherwise: nothing more can be read
  // (section 4: versions 1 to 4 share the layout).
  if (version < 1 || version > 4) return NotTheReply("NTP version " + std::to_string(version));
  // Only a server's answer is a reply (section 5: mode 4 for unicast); mode
  // 3, for one, is a request (ours reflected).
  if (mode != kModeServer) {
    return NotTheReply("mode " + std::to_string(mode) + ", not 4 (server)");
  }
  // A server answers with the request's transmit timestamp as the originate
  // (sections 5 and 6): any other value answers another request, or none.
  if (BigEndian64(data + kOriginateOffset) != requestTransmit) {
    return NotTheReply("its originate timestamp is not the request's transmit timestamp");
  }
  // Stratum 0 carries a kiss-o'-death code in place of the reference
  // (section 8), or no reference at all from a server not synchronised yet:
  // no time either way.
  if (stratum == kStratumKissOfDeath) {
    const std::optional<std::string> kiss = KissCode(data + kReferenceIdOffset);
    return NotTaken(ReplyVerdict::TimeRefused,
                    "The server refused to give the time: " +
                        (kiss ? "kiss-o'-death " + *kiss
                              : std::string("unsynchronised (stratum 0, no reference)")) +
                        ".");
  }
  // The server's own clock is not synchronised (section 5: leap indicator 3,
  // the alarm condition): its time is not to be trusted.
  if (leap == kLeapNotSynchronised) {
    return NotTaken(ReplyVerdict::TimeRefused,
                    "The server's time is not synchronised: leap indicator 3.");
  }
  // Stratum 16 and above (section 4: reserved): the server has no
  // synchronised source.
  if (stratum >= kStratumUnsynchronised) {
    return NotTaken(ReplyVerdict::TimeRefused, "The server's time is not synchronised: stratum " +
                                                   std::to_string(stratum) + ".");
  }
  const uint32_t seconds = BigEndian32(data + kTransmitOffset);
  // A transmit timestamp of 0 is no time at all (section 5).
  if (seconds == 0) return NoTime("its transmit timestamp is 0");
  uint32_t fraction = 0;
  if (length >= kSntpPacketSize) {
    // Whole ten-thousandths of a second, counted from 1: 0 keeps meaning that
    // the reply carried no fraction (a Time Protocol reply, or an SNTP one
    // cut before it).
    const uint64_t f = BigEndian32(data + kFractionOffset);
    fraction = static_cast<uint32_t>((f * 10000) >> 32) + 1;
  }
  return TimeReply{ReplyVerdict::Taken, seconds, fraction, {}};
}

}  // namespace netclockengine
