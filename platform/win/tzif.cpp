#include "tzif.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace chronalt::tz {
namespace {

constexpr size_t kHeaderSize = 44;

struct Header {
  uint64_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;
  char version;
};

uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::optional<Header> readHeader(std::span<const unsigned char> bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < kHeaderSize) return std::nullopt;
  const unsigned char* p = bytes.data() + at;
  if (std::memcmp(p, "TZif", 4) != 0) return std::nullopt;
  Header h{be32(p + 20), be32(p + 24), be32(p + 28),           be32(p + 32),
           be32(p + 36), be32(p + 40), static_cast<char>(p[4])};
  // The consistency rules of the format; every valid file keeps them.
  if (h.typecnt == 0 || (h.isstdcnt != 0 && h.isstdcnt != h.typecnt) ||
      (h.isutcnt != 0 && h.isutcnt != h.typecnt))
    return std::nullopt;
  return h;
}

// Size of a data block whose transition times and leap-second times are
// timeSize bytes wide. The counts are at most 2^32 each, so this cannot
// overflow 64 bits.
uint64_t blockSize(const Header& h, uint64_t timeSize) {
  return h.timecnt * timeSize + h.timecnt + h.typecnt * 6 + h.charcnt + h.leapcnt * (timeSize + 4) +
         h.isstdcnt + h.isutcnt;
}

// The zone as its last transition (or, without transitions, its first time
// type) leaves it, without daylight rules.
std::optional<PosixTimeZone> lastTimeType(std::span<const unsigned char> block, const Header& h,
                                          uint64_t timeSize) {
  const unsigned char* indexes = block.data() + h.timecnt * timeSize;
  const unsigned char* types = indexes + h.timecnt;
  const unsigned char* chars = types + h.typecnt * 6;
  const uint64_t type = h.timecnt == 0 ? 0 : indexes[h.timecnt - 1];
  if (type >= h.typecnt) return std::nullopt;
  const unsigned char* t = types + type * 6;
  const auto offset = static_cast<int32_t>(be32(t));
  const uint64_t abbrIndex = t[5];
  // RFC 8536 bounds the offset to (-2^31, 2^31) and, sanely, to a day.
  if (offset <= -86400 * 2 || offset >= 86400 * 2 || abbrIndex >= h.charcnt) return std::nullopt;
  const auto* abbr = reinterpret_cast<const char*>(chars + abbrIndex);
  const size_t len = strnlen(abbr, h.charcnt - abbrIndex);
  if (len == h.charcnt - abbrIndex) return std::nullopt;  // not NUL-terminated
  PosixTimeZone zone;
  zone.standardName.assign(abbr, len);
  zone.standardOffset = offset;
  return zone;
}

}  // namespace

std::optional<PosixTimeZone> readTzif(std::span<const unsigned char> bytes) {
  const auto v1 = readHeader(bytes, 0);
  if (!v1) return std::nullopt;
  const uint64_t v1Size = blockSize(*v1, 4);
  if (v1Size > bytes.size() - kHeaderSize) return std::nullopt;
  if (v1->version == '\0') return lastTimeType(bytes.subspan(kHeaderSize, v1Size), *v1, 4);

  const size_t v2At = kHeaderSize + v1Size;
  const auto v2 = readHeader(bytes, v2At);
  if (!v2) return std::nullopt;
  const uint64_t v2Size = blockSize(*v2, 8);
  if (v2Size > bytes.size() - v2At - kHeaderSize) return std::nullopt;
  const auto block = bytes.subspan(v2At + kHeaderSize, v2Size);

  // The footer: a newline, the rule (possibly empty), a newline, at the end.
  const auto rest = bytes.subspan(v2At + kHeaderSize + v2Size);
  const std::string_view footer(reinterpret_cast<const char*>(rest.data()), rest.size());
  if (footer.size() < 2 || footer.front() != '\n' || footer.back() != '\n') return std::nullopt;
  const std::string_view rule = footer.substr(1, footer.size() - 2);
  if (rule.find('\n') != std::string_view::npos) return std::nullopt;
  if (rule.empty()) return lastTimeType(block, *v2, 8);
  return parsePosixTimeZone(rule);
}

}  // namespace chronalt::tz
