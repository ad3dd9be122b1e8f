#include "platform/timesvc/timeservice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include "platform/posix/fileio.h"
#include "platform/posix/syserror.h"

namespace chronalt::timesvc {

namespace fs = std::filesystem;

namespace {

// The services read their configuration as their own users: the folder of
// a configuration file must let everyone in, also one left 0750 by an
// earlier run under a strict umask.
void makeReadableFolder(const fs::path& folder) {
  if (const int err = posix::makeFolders(folder.string(), 0755, posix::FolderMode::Exact);
      err != 0) {
    errno = err;
    posix::throwErrno("cannot create " + folder.string());
  }
  struct stat st {};
  constexpr mode_t kReadable = S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
  if (::stat(folder.c_str(), &st) != 0 ||
      ((st.st_mode & kReadable) != kReadable &&
       ::chmod(folder.c_str(), (st.st_mode & 07777) | kReadable) != 0))
    posix::throwErrno("cannot set the mode of " + folder.string());
}

}  // namespace

std::string systemRoot() {
  // As for the hive folder: a set-id run does not take its root from the
  // environment.
  const char* root = secure_getenv("CHRONALT_TIMESVC_ROOT");
  // An empty variable counts as unset.
  return root != nullptr && *root != '\0' ? root : "/";
}

std::string underRoot(const std::string& root, std::string_view path) {
  // Trailing slashes go because the path brings its own: "/" becomes empty and "/run" stays
  // "/run", while "/tmp/r/" gives "/tmp/r/run".
  std::string out = root;
  while (!out.empty() && out.back() == '/') out.pop_back();
  out += path;
  return out;
}

bool serviceManagerRunning(const std::string& root) {
  std::error_code ec;
  // With the error code passed in, a path that is missing or cannot be looked at gives false
  // instead of an exception.
  return fs::is_directory(underRoot(root, "/run/systemd/system"), ec);
}

std::optional<TimeService> chooseTimeService(std::string_view showOutput) {
  std::optional<TimeService> best;
  size_t bestRow = 0;
  std::vector<std::string> seen;
  size_t at = 0;
  while (at < showOutput.size()) {
    // systemctl show separates units by an empty line; the last block runs to the end of the text.
    size_t end = showOutput.find("\n\n", at);
    std::string_view block = showOutput.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? showOutput.size() : end + 2;
    std::string id = propertyValue(block, "Id");
    std::string load = propertyValue(block, "LoadState");
    // A unit that is not installed still gets a block, with another load state, and is passed over
    // here.
    if (load != "loaded" && load != "masked") continue;
    for (size_t row = 0; row < std::size(kKnownUnits); ++row) {
      const KnownUnit& known = kKnownUnits[row];
      // An alias (chronyd.service) shows the unit it stands for.
      if (id != known.unit || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      std::string active = propertyValue(block, "ActiveState");
      std::string file = propertyValue(block, "UnitFileState");
      // The order of the tests matters: a running unit counts as Active even when masked, and a
      // masked one is never taken for Enabled.
      UnitUse use = active == "active" || active == "activating" || active == "reloading"
                        ? UnitUse::Active
                    : load == "masked"                               ? UnitUse::Masked
                    : file == "enabled" || file == "enabled-runtime" ? UnitUse::Enabled
                                                                     : UnitUse::Installed;
      // The lower UnitUse value wins, and between equals the earlier row of kKnownUnits, so the
      // order of the blocks does not decide between different units.
      if (!best || use < best->use || (use == best->use && row < bestRow)) {
        best = TimeService{known.kind, known.unit, known.name, use};
        bestRow = row;
      }
    }
  }
  return best;
}

std::string propertyValue(std::string_view block, std::string_view name) {
  size_t at = 0;
  while (at < block.size()) {
    size_t end = block.find('\n', at);
    std::string_view line = block.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? block.size() : end + 1;
    // The "=" must follow the name directly, so that "Id" does not match a longer property that
    // begins with it. A missing property and an empty value both come back as an empty string.
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == '=')
      return std::string(line.substr(name.size() + 1));
  }
  return {};
}

TimesyncdPoll timesyncdPoll(int32_t interval) {
  TimesyncdPoll poll{std::clamp(interval, kTimesyncdMinPoll, kTimesyncdMaxPoll), std::nullopt};
  // timesyncd falls back to its defaults when the longest interval is
  // shorter than the shortest one.
  if (poll.maxSeconds < kTimesyncdDefaultMinPoll) poll.minSeconds = poll.maxSeconds;
  return poll;
}

std::string timesyncdDropInText(int32_t interval) {
  TimesyncdPoll poll = timesyncdPoll(interval);
  std::ostringstream out;
  // The comment line shows the interval as asked for, which can be lower than the maximum written
  // below.
  out << "# Written by chronalt-timesvc from the stored poll interval (" << interval << " s).\n"
      << "[Time]\n";
  if (poll.minSeconds) out << "PollIntervalMinSec=" << *poll.minSeconds << "\n";
  out << "PollIntervalMaxSec=" << poll.maxSeconds << "\n";
  return out.str();
}

int chronyPollExponent(int32_t interval) {
  // The rounding is done on the exponent, not on the seconds: 90 has a logarithm of 6.49 and gives
  // 6, 91 has 6.51 and gives 7, both before the clamp. Values under 1 count as 1, since zero and
  // negative numbers have no usable logarithm.
  long exponent = std::lround(std::log2(static_cast<double>(interval < 1 ? 1 : interval)));
  return static_cast<int>(std::clamp<long>(exponent, kChronyMinPoll, kChronyMaxPoll));
}

std::string chronyDropInPath(const std::string& unit) {
  return "/etc/systemd/system/" + unit + ".d/chronalt.conf";
}

std::string chronyDropInText(int32_t interval) {
  // The same exponent is set as minimum and maximum, which pins each source to one interval. The
  // "-" before /bin/sh lets the unit start even if the command fails. The case takes servers and
  // peers and leaves reference clocks alone, as chronySourceAddresses does.
  std::string e = std::to_string(chronyPollExponent(interval));
  // Run as the unit's user, which chronyc may talk to the daemon as; "$$" is
  // a "$" for the shell. Sources not resolved yet are named by their ID.
  return "# Written by chronalt-timesvc from the stored poll interval (" +
         std::to_string(interval) + " s): every source\n# of chronyd polls every 2^" + e +
         " s, set each time the daemon starts.\n"
         "[Service]\n"
         "ExecStartPost=-/bin/sh -c \"chronyc -n -c sources -a | "
         "while IFS=, read -r mode state address rest; do case $$mode in '^'|'=') "
         "chronyc minpoll $$address " +
         e + " && chronyc maxpoll $$address " + e + ";; esac; done >/dev/null\"\n";
}

// Reads a span as systemd prints it, adding up the words in microseconds: "1min 30.500s" is
// 60000000 + 30000000 + 500 * 1000000 / 1000 = 90500000, returned as 90. A word that does not
// parse makes the whole text count as no span.
std::optional<int64_t> timeSpanSeconds(std::string_view text) {
  struct Unit {
    std::string_view name;
    int64_t micros;
  };
  // A year is 365.25 days and a month a twelfth of that.
  static constexpr Unit kUnits[] = {{"y", 31557600000000},
                                    {"month", 2629800000000},
                                    {"w", 604800000000},
                                    {"d", 86400000000},
                                    {"h", 3600000000},
                                    {"min", 60000000},
                                    {"s", 1000000},
                                    {"ms", 1000},
                                    {"us", 1}};
  std::istringstream words{std::string(text)};
  std::string word;
  int64_t micros = 0;
  bool any = false;
  while (words >> word) {
    // Digits, an optional fraction (systemd writes "1.500s"), then the unit.
    int64_t whole = 0, fraction = 0, scale = 1;
    size_t at = 0, digits = 0;
    for (; at < word.size() && std::isdigit(static_cast<unsigned char>(word[at])); ++at, ++digits)
      whole = whole * 10 + (word[at] - '0');
    if (at < word.size() && word[at] == '.')
      for (++at; at < word.size() && std::isdigit(static_cast<unsigned char>(word[at])); ++at)
        if (scale < 1000000) fraction = fraction * 10 + (word[at] - '0'), scale *= 10;
    // At least one digit must come before the point, so ".5s" and "infinity" are both refused.
    if (digits == 0 || digits > 12) return std::nullopt;
    std::string_view unit = std::string_view(word).substr(at);
    const Unit* match = nullptr;
    for (const Unit& u : kUnits)
      if (u.name == unit) match = &u;
    if (match == nullptr) {
      // Zero is the one number accepted without a unit.
      if (word != "0") return std::nullopt;
    } else {
      // A span longer than about 146,000 years is no poll interval.
      if (whole > std::numeric_limits<int64_t>::max() / 4 / match->micros - micros / match->micros)
        return std::nullopt;
      micros += whole * match->micros + fraction * match->micros / scale;
    }
    any = true;
  }
  // Empty or blank text gives no value, which keeps it apart from a span of zero.
  if (!any) return std::nullopt;
  // Part of a second is dropped, so "999ms" gives 0.
  return micros / 1000000;
}

std::vector<std::string> chronySourceAddresses(std::string_view csv) {
  std::vector<std::string> addresses;
  std::istringstream lines{std::string(csv)};
  std::string line;
  // The address is the third field: "^,*,host,2" gives "host". A line that ends after the address
  // is accepted, and one whose address is empty or holds a blank or tab is skipped.
  while (std::getline(lines, line)) {
    // Mode, state, address, ...: '^' a server, '=' a peer, '#' a reference clock.
    if (line.size() < 5 || (line[0] != '^' && line[0] != '=') || line[1] != ',') continue;
    size_t start = line.find(',', 2);
    if (start == std::string::npos) continue;
    size_t end = line.find(',', start + 1);
    std::string address = line.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    if (!address.empty() && address.find_first_of(" \t") == std::string::npos)
      addresses.push_back(address);
  }
  return addresses;
}

void writeFileAtomically(const std::string& path, const std::string& text) {
  makeReadableFolder(fs::path(path).parent_path());
  if (const int err = posix::replaceFile(path, text, 0644); err != 0) {
    errno = err;
    posix::throwErrno("cannot write " + path);
  }
}

}  // namespace chronalt::timesvc
