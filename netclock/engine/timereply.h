#pragma once
// The time client's wire formats: the requests it sends, and what a time
// server's datagram says — the time it carries, or why it is not taken.
// No socket and no state: every byte of the datagram is outside input.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace netclockengine {

inline constexpr size_t kSntpPacketSize = 48;

// What a datagram is to the exchange that waits for it.
enum class ReplyVerdict {
  Taken,        // the reply, holding a time the exchange uses
  NoTime,       // the reply, holding no time: ends the exchange
  TimeRefused,  // the reply of a server without a trustworthy time: ends the exchange
  NotTheReply,  // not the answer to this request: dropped, the wait goes on
};

struct TimeReply {
  ReplyVerdict verdict = ReplyVerdict::NoTime;
  uint32_t seconds = 0;   // since 1900; not 0 when taken
  uint32_t fraction = 0;  // SNTP with all 48 bytes: ten-thousandths of a second from 1; 0: none
  std::string reason;     // why it is not taken
};

// The engine's result code for a verdict: 0 when taken.
int32_t VerdictCode(ReplyVerdict verdict);

// The SNTP request: leap indicator 0, version 3, mode 3 (client), the given
// transmit timestamp at offset 40, every other byte zero.
std::array<uint8_t, kSntpPacketSize> SntpRequest(uint64_t transmit);

// Time Protocol: seconds since 1900 in bytes 0 to 3; the rest is ignored.
TimeReply ReadTimeProtocolReply(const uint8_t* data, size_t length);
// SNTP: checked as careful clients check it; requestTransmit is the transmit
// timestamp the request carried, which the server's reply carries back as
// its originate timestamp.
TimeReply ReadSntpReply(const uint8_t* data, size_t length, uint64_t requestTransmit);

}  // namespace netclockengine
