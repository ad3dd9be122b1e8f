#include "zonedata.h"

#include <algorithm>

#include "civildays.h"

namespace chronalt::tz {

using rtl::yearOfSeconds;

namespace {

LocalTimeType ruleTimeAt(const PosixTimeZone& rule, int64_t utc) {
  if (daylightInForce(rule, utc)) return {rule.daylightOffset, true, rule.daylightName};
  return {rule.standardOffset, false, rule.standardName};
}

// The moments in (from, to] at which the rule changes between its two times,
// ascending. A change lies within days of its own year (offsets under a day,
// rule times under a week), so the neighbouring years are looked at too.
void appendRuleMoments(const PosixTimeZone& rule, int64_t from, int64_t to,
                       std::vector<int64_t>& moments) {
  if (!rule.hasDaylight) return;
  const size_t first = moments.size();
  for (int64_t year = yearOfSeconds(from) - 1; year <= yearOfSeconds(to) + 1; ++year) {
    for (const int64_t at : {transitionUtc(rule.start, year, rule.standardOffset),
                             transitionUtc(rule.end, year, rule.daylightOffset)}) {
      if (at > from && at <= to) moments.push_back(at);
    }
  }
  std::sort(moments.begin() + static_cast<std::ptrdiff_t>(first), moments.end());
  moments.erase(std::unique(moments.begin() + static_cast<std::ptrdiff_t>(first), moments.end()),
                moments.end());
}

}  // namespace

TimeZoneData zoneFromRule(const PosixTimeZone& rule) {
  TimeZoneData zone;
  zone.rule = rule;
  return zone;
}

LocalTimeType timeTypeAt(const TimeZoneData& zone, int64_t utc) {
  const auto& times = zone.transitionTimes;
  // Like the C library, the rule already governs the table's last moment.
  if (zone.rule && (times.empty() || utc >= times.back())) return ruleTimeAt(*zone.rule, utc);
  const auto next = std::upper_bound(times.begin(), times.end(), utc);
  if (next == times.begin()) return zone.types.front();
  return zone.types[zone.transitionTypes[static_cast<size_t>(next - times.begin() - 1)]];
}

std::vector<OffsetChange> offsetChanges(const TimeZoneData& zone, int64_t from, int64_t to) {
  const auto& times = zone.transitionTimes;
  std::vector<int64_t> moments(std::upper_bound(times.begin(), times.end(), from),
                               std::upper_bound(times.begin(), times.end(), to));
  if (zone.rule) {
    // The rule's own changes count only after the table's end.
    appendRuleMoments(*zone.rule, times.empty() ? from : std::max(from, times.back()), to, moments);
  }
  std::vector<OffsetChange> changes;
  for (const int64_t at : moments) {
    // at > from, so at - 1 cannot overflow.
    LocalTimeType before = timeTypeAt(zone, at - 1);
    LocalTimeType after = timeTypeAt(zone, at);
    if (before.offset != after.offset) changes.push_back({at, std::move(before), std::move(after)});
  }
  return changes;
}

}  // namespace chronalt::tz
