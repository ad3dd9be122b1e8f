#include "timeservice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace chronalt::timesvc {

namespace fs = std::filesystem;

namespace {

// Where unit files live, those of the administrator first.
constexpr std::string_view kUnitDirs[] = {"/etc/systemd/system", "/usr/local/lib/systemd/system",
                                          "/usr/lib/systemd/system", "/lib/systemd/system"};

bool unitInstalled(const std::string& root, std::string_view unit) {
  std::error_code ec;
  for (std::string_view dir : kUnitDirs) {
    fs::path p = fs::path(underRoot(root, dir)) / unit;
    if (fs::exists(fs::symlink_status(p, ec))) return true;
  }
  return false;
}

// Enabled: linked from some target's .wants folder under /etc/systemd/system.
bool unitEnabled(const std::string& root, std::string_view unit) {
  std::error_code ec;
  fs::directory_iterator it(underRoot(root, "/etc/systemd/system"), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& dir = it->path();
    if (dir.extension() == ".wants" && fs::exists(fs::symlink_status(dir / unit, ec))) return true;
  }
  return false;
}

[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

std::string systemRoot() {
  // As for the hive folder: a set-id run does not take its root from the
  // environment.
  const char* root = secure_getenv("CHRONALT_TIMESVC_ROOT");
  return root != nullptr && *root != '\0' ? root : "/";
}

std::string underRoot(const std::string& root, std::string_view path) {
  std::string out = root;
  while (!out.empty() && out.back() == '/') out.pop_back();
  out += path;
  return out;
}

bool serviceManagerRunning(const std::string& root) {
  std::error_code ec;
  return fs::is_directory(underRoot(root, "/run/systemd/system"), ec);
}

std::optional<TimeService> detectTimeService(const std::string& root) {
  std::optional<TimeService> timesyncd;
  if (unitInstalled(root, "systemd-timesyncd.service"))
    timesyncd = TimeService{ServiceKind::Timesyncd, "systemd-timesyncd.service"};
  std::optional<TimeService> chrony;
  for (const char* unit : {"chrony.service", "chronyd.service"}) {
    if (unitInstalled(root, unit)) {
      chrony = TimeService{ServiceKind::Chrony, unit};
      break;
    }
  }
  if (timesyncd && chrony && unitEnabled(root, chrony->unit) && !unitEnabled(root, timesyncd->unit))
    return chrony;
  return timesyncd ? timesyncd : chrony;
}

int32_t timesyncdPollSeconds(int32_t interval) {
  if (interval <= 0) interval = kDefaultPollInterval;
  return interval < kTimesyncdMinPoll ? kTimesyncdMinPoll : interval;
}

std::string timesyncdDropInText(int32_t interval) {
  int32_t seconds = timesyncdPollSeconds(interval);
  std::ostringstream out;
  out << "# Written by chronalt-timesvc from the stored poll interval (" << interval << " s).\n"
      << "[Time]\n"
      << "PollIntervalMinSec=" << seconds << "\n"
      << "PollIntervalMaxSec=" << seconds << "\n";
  return out.str();
}

int chronyPollExponent(int32_t interval) {
  if (interval <= 0) interval = kDefaultPollInterval;
  long exponent = std::lround(std::log2(static_cast<double>(interval)));
  return exponent > kChronyMaxPoll ? kChronyMaxPoll : static_cast<int>(exponent);
}

std::vector<std::string> chronySourceAddresses(std::string_view csv) {
  std::vector<std::string> addresses;
  std::istringstream lines{std::string(csv)};
  std::string line;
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
  fs::path target(path);
  fs::create_directories(target.parent_path());
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throwErrno("cannot create a file in " + target.parent_path().string());
  auto fail = [&](const std::string& what) {
    int saved = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = saved;
    throwErrno(what);
  };
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write " + temp);
    }
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, 0644) != 0) fail("cannot set the mode of " + temp);
  if (::fsync(fd) != 0) fail("cannot write " + temp);
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    throwErrno("cannot write " + temp);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    throwErrno("cannot replace " + path);
  }
}

}  // namespace chronalt::timesvc
