// The program's start against a bare Qt dialog of the same size and kind
// (startup_bare_dialog), interleaved on a private X server (Xvfb, no window
// manager): the time from exec to the window being mapped (MapNotify seen by
// a client that watches the screen's root), and the resident memory once the
// window is shown. A third start, the dialog with one line of text, shows
// what any window with text pays. Each round starts the three in turns, the
// first turning from round to round, after one round that warms the caches
// and is not counted.
//
//   cmake --preset release && cmake --build --preset release
//   build/release/bin/startup_bench
//   build/release/bin/startup_bench --program=DIR/chronalt   # another layout
//
// The installed layout: unpack the package (dpkg-deb -x chronalt_*.deb DIR)
// and pass DIR/usr/lib/<arch>/chronalt/chronalt.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRounds = 15;
constexpr auto kMapLimit = 20s;
// From the map until the resident memory is read: the first paint is done.
constexpr auto kSettle = 300ms;

std::string programPath;
std::string baselinePath;

std::string selfFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// A child process of the benchmark, ended and reaped when it goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<std::string> args = argv, vars = env;
    std::vector<char*> rawArgs, rawEnv;
    for (std::string& a : args) rawArgs.push_back(a.data());
    rawArgs.push_back(nullptr);
    for (std::string& v : vars) rawEnv.push_back(v.data());
    rawEnv.push_back(nullptr);
    if (posix_spawn(&pid_, rawArgs[0], actions, nullptr, rawArgs.data(), rawEnv.data()) != 0)
      pid_ = 0;
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

std::vector<std::string> environmentWith(const std::vector<std::string>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string& s) {
      return s.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (!replaced && name != "QT_QPA_PLATFORM") env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// A private X server, which writes its display number once it takes clients.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                 "0", "1024x768x24", "-nolisten", "tcp"},
        environmentWith({}), &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    char number[16] = {};
    if (::poll(&ready, 1, 30'000) == 1 && ::read(fds[0], number, sizeof number - 1) > 0)
      display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    ::close(fds[0]);
  }
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<Child> server_;
  std::string display_;
};

// Sees top-level windows being mapped on the screen.
class MapWatcher {
 public:
  explicit MapWatcher(const std::string& display)
      : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  ~MapWatcher() { xcb_disconnect(connection_); }
  MapWatcher(const MapWatcher&) = delete;
  MapWatcher& operator=(const MapWatcher&) = delete;

  bool ok() const { return xcb_connection_has_error(connection_) == 0; }

  // Drops what earlier runs left.
  void forget() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }

  // When the next window that is not a popup is mapped; none within the limit.
  std::optional<Clock::time_point> nextMap() {
    const Clock::time_point limit = Clock::now() + kMapLimit;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        std::free(event);
        if (mapped) return Clock::now();
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
      if (left <= 0ms || xcb_connection_has_error(connection_)) return std::nullopt;
      pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&readable, 1, static_cast<int>(left.count()));
    }
  }

 private:
  xcb_connection_t* connection_;
};

long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

struct Start {
  double ms = 0;
  double residentMb = 0;
};

std::optional<Start> startOnce(MapWatcher& watcher, const std::vector<std::string>& argv,
                               const std::vector<std::string>& env) {
  watcher.forget();
  const Clock::time_point exec = Clock::now();
  Child child(argv, env);
  if (child.pid() <= 0) return std::nullopt;
  const std::optional<Clock::time_point> mapped = watcher.nextMap();
  if (!mapped) return std::nullopt;
  std::this_thread::sleep_for(kSettle);
  return Start{std::chrono::duration<double, std::milli>(*mapped - exec).count(),
               static_cast<double>(residentKb(child.pid())) / 1024};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// What is started, and its starts so far.
struct Series {
  const char* name;
  std::vector<std::string> argv;
  std::vector<double> ms, residentMb;
};

void BM_StartAgainstABareDialog(benchmark::State& state) {
  XServer server;
  if (server.display().empty()) return state.SkipWithError("Xvfb did not start");
  MapWatcher watcher(server.display());
  if (!watcher.ok()) return state.SkipWithError("no connection to Xvfb");
  char hive[] = "/tmp/startup_bench.XXXXXX";
  if (::mkdtemp(hive) == nullptr) return state.SkipWithError("no scratch folder");
  const std::vector<std::string> env =
      environmentWith({"DISPLAY=" + server.display(), std::string("CHRONALT_HIVE_DIR=") + hive});

  // The bare dialog is the baseline; the same dialog with a line of text
  // shows what drawing any text at all costs (Qt reads the system's fonts).
  Series series[] = {{"program", {programPath}, {}, {}},
                     {"dialog", {baselinePath}, {}, {}},
                     {"dialog_with_text", {baselinePath, "--text"}, {}, {}}};
  constexpr int kKinds = static_cast<int>(std::size(series));
  for (auto _ : state) {
    for (int round = -1; round < kRounds; ++round) {
      for (int turn = 0; turn < kKinds; ++turn) {
        // Who goes first turns from round to round.
        Series& s = series[(turn + std::max(round, 0)) % kKinds];
        const std::optional<Start> start = startOnce(watcher, s.argv, env);
        if (!start) return state.SkipWithError("a window was not mapped in time");
        if (round < 0) continue;  // warming the caches
        s.ms.push_back(start->ms);
        s.residentMb.push_back(start->residentMb);
      }
    }
  }
  std::filesystem::remove_all(hive);
  state.counters["rounds"] = static_cast<double>(series[0].ms.size());
  for (const Series& s : series) {
    state.counters[std::string(s.name) + "_median_ms"] = median(s.ms);
    state.counters[std::string(s.name) + "_rss_mb"] = median(s.residentMb);
  }
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  state.counters["start_ratio"] = ratio(median(series[0].ms), median(series[1].ms));
  state.counters["rss_ratio"] = ratio(median(series[0].residentMb), median(series[1].residentMb));
  state.counters["start_ratio_to_text"] = ratio(median(series[0].ms), median(series[2].ms));
  state.counters["rss_ratio_to_text"] =
      ratio(median(series[0].residentMb), median(series[2].residentMb));
}
BENCHMARK(BM_StartAgainstABareDialog)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  programPath = selfFolder() + "/chronalt";
  baselinePath = selfFolder() + "/startup_bare_dialog";
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--program=", 10) == 0)
      programPath = argv[i] + 10;
    else
      rest.push_back(argv[i]);
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
