#include "tzif.h"

#include <cstring>
#include <string_view>

namespace chronalt::tz {
namespace {

constexpr size_t kHeaderSize = 44;
// RFC 8536's range for a time type's offset: more than -25 h, less than 26 h.
constexpr int32_t kMinOffset = -89999;
constexpr int32_t kMaxOffset = 93599;

struct Header {
  uint64_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;
  char version;
};

uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

int64_t be64(const unsigned char* p) {
  return static_cast<int64_t>((uint64_t{be32(p)} << 32) | be32(p + 4));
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

// The transition times and their type indexes; the caller has checked that
// the block holds them.
bool readTransitions(const unsigned char* p, const Header& h, uint64_t timeSize,
                     TimeZoneData& zone) {
  zone.transitionTimes.reserve(h.timecnt);
  for (uint64_t i = 0; i < h.timecnt; ++i, p += timeSize) {
    const int64_t at = timeSize == 8 ? be64(p) : static_cast<int32_t>(be32(p));
    // The C library searches the moments: they must ascend strictly.
    if (!zone.transitionTimes.empty() && at <= zone.transitionTimes.back()) return false;
    zone.transitionTimes.push_back(at);
  }
  zone.transitionTypes.assign(p, p + h.timecnt);
  for (const uint8_t type : zone.transitionTypes)
    if (type >= h.typecnt) return false;
  return true;
}

// The local time types, each with a NUL-terminated name from the block's
// characters.
bool readTypes(const unsigned char* p, const Header& h, TimeZoneData& zone) {
  const unsigned char* chars = p + h.typecnt * 6;
  zone.types.reserve(h.typecnt);
  for (uint64_t i = 0; i < h.typecnt; ++i, p += 6) {
    const auto offset = static_cast<int32_t>(be32(p));
    const uint8_t isDaylight = p[4];
    const uint64_t nameAt = p[5];
    if (offset < kMinOffset || offset > kMaxOffset || isDaylight > 1 || nameAt >= h.charcnt)
      return false;
    const auto* name = reinterpret_cast<const char*>(chars + nameAt);
    const size_t length = strnlen(name, h.charcnt - nameAt);
    if (length == h.charcnt - nameAt) return false;  // not NUL-terminated
    zone.types.push_back({offset, isDaylight == 1, std::string(name, length)});
  }
  return true;
}

std::optional<TimeZoneData> readTable(std::span<const unsigned char> block, const Header& h,
                                      uint64_t timeSize) {
  TimeZoneData zone;
  const unsigned char* p = block.data();
  if (!readTransitions(p, h, timeSize, zone)) return std::nullopt;
  if (!readTypes(p + h.timecnt * (timeSize + 1), h, zone)) return std::nullopt;
  return zone;
}

}  // namespace

std::optional<TimeZoneData> readTzif(std::span<const unsigned char> bytes) {
  const auto v1 = readHeader(bytes, 0);
  if (!v1) return std::nullopt;
  const uint64_t v1Size = blockSize(*v1, 4);
  if (v1Size > bytes.size() - kHeaderSize) return std::nullopt;
  if (v1->version == '\0') return readTable(bytes.subspan(kHeaderSize, v1Size), *v1, 4);

  const size_t v2At = kHeaderSize + v1Size;
  const auto v2 = readHeader(bytes, v2At);
  if (!v2) return std::nullopt;
  const uint64_t v2Size = blockSize(*v2, 8);
  if (v2Size > bytes.size() - v2At - kHeaderSize) return std::nullopt;
  auto zone = readTable(bytes.subspan(v2At + kHeaderSize, v2Size), *v2, 8);
  if (!zone) return std::nullopt;

  // The footer: a newline, the rule (possibly empty), a newline, at the end.
  const auto rest = bytes.subspan(v2At + kHeaderSize + v2Size);
  const std::string_view footer(reinterpret_cast<const char*>(rest.data()), rest.size());
  if (footer.size() < 2 || footer.front() != '\n' || footer.back() != '\n') return std::nullopt;
  const std::string_view rule = footer.substr(1, footer.size() - 2);
  if (rule.find('\n') != std::string_view::npos) return std::nullopt;
  if (rule.empty()) return zone;
  zone->rule = parsePosixTimeZone(rule);
  if (!zone->rule) return std::nullopt;
  return zone;
}

}  // namespace chronalt::tz
