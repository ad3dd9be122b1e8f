// While a synchronisation waits for a server that never answers, how late
// the UI thread serves a timer (median and p99 of due time against handler
// start) compared with an idle event loop in the same run, and the CPU time
// the process uses during that wait compared with an idle loop.
//
//   cmake --preset release && cmake --build --preset release --target sync_bench
//   build/release/bin/sync_bench

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "bench/support/latency_probe.h"
#include "netclock/enginebinding.h"
#include "netclock/netclock.h"
#include "platform/msgqueue/qt/qtmessagehost.h"

namespace {

using chronalt::bench::LatencyProbe;
using chronalt::bench::percentile;
using Clock = std::chrono::steady_clock;
constexpr int kWindowMs = 2000;

// A loopback UDP port that receives the request and never answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      std::abort();
    }
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { close(fd_); }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the action from inside a handler of a running event loop, as a click
// handler runs, and returns once it has finished.
void runInsideTheLoop(const std::function<void()>& action) {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] {
    action();
    loop.quit();
  });
  loop.exec();
}

// The event loop with nothing to do for the window.
void idleFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A GetTime that waits the window out on silence.
void syncOnSilence(TNetClock& clock, const SilentServer& server, int ms) {
  clock.SetTimeServer(u"127.0.0.1");
  clock.SetTimePort(server.port());
  clock.Config(u"TimeoutInMilliseconds=true");
  clock.SetTimeout(ms);
  try {
    clock.GetTime();
  } catch (const ENetClock& e) {
    if (e.Code != 301) std::abort();
  }
}

void BM_TimerLatencyWhileSyncWaits(benchmark::State& state) {
  SilentServer server;
  TNetClock clock(nullptr);
  const double slice =
      std::stod(QString::fromStdU16String(clock.Config(u"SelectWaitMillis")).toStdString());
  std::vector<double> idle, syncing;
  for (auto _ : state) {
    LatencyProbe idleProbe;
    idleProbe.start();
    idleFor(kWindowMs);
    idleProbe.stop();
    idle.insert(idle.end(), idleProbe.samples().begin(), idleProbe.samples().end());

    LatencyProbe syncProbe;
    runInsideTheLoop([&] {
      syncProbe.start();
      syncOnSilence(clock, server, kWindowMs);
      syncProbe.stop();
    });
    syncing.insert(syncing.end(), syncProbe.samples().begin(), syncProbe.samples().end());
  }
  const double idleP99 = percentile(idle, 0.99);
  const double syncP99 = percentile(syncing, 0.99);
  state.counters["idle_median_ms"] = percentile(idle, 0.5);
  state.counters["idle_p99_ms"] = idleP99;
  state.counters["sync_median_ms"] = percentile(syncing, 0.5);
  state.counters["sync_p99_ms"] = syncP99;
  state.counters["p99_ratio"] = idleP99 > 0 ? syncP99 / idleP99 : 0;
  state.counters["p99_over_idle_ms"] = syncP99 - idleP99;
  state.counters["slice_ms"] = slice;
  state.counters["samples"] = static_cast<double>(syncing.size());
}
BENCHMARK(BM_TimerLatencyWhileSyncWaits)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CpuWhileSyncWaits(benchmark::State& state) {
  SilentServer server;
  TNetClock clock(nullptr);
  double idleCpu = 0, syncCpu = 0, idleWall = 0, syncWall = 0;
  for (auto _ : state) {
    double cpu = processCpuSeconds();
    auto wall = Clock::now();
    idleFor(kWindowMs);
    idleCpu += processCpuSeconds() - cpu;
    idleWall += std::chrono::duration<double>(Clock::now() - wall).count();

    cpu = processCpuSeconds();
    wall = Clock::now();
    runInsideTheLoop([&] { syncOnSilence(clock, server, kWindowMs); });
    syncCpu += processCpuSeconds() - cpu;
    syncWall += std::chrono::duration<double>(Clock::now() - wall).count();
  }
  state.counters["idle_cpu_pct_of_core"] = 100 * idleCpu / idleWall;
  state.counters["sync_cpu_pct_of_core"] = 100 * syncCpu / syncWall;
}
BENCHMARK(BM_CpuWhileSyncWaits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  chronalt::QtMessageHost host;
  if (!chronalt::netclock::bindEngine()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  chronalt::netclock::unbindEngine();
  return 0;
}
