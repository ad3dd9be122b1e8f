// The window as the program shows it (TForm1, its one-second clock
// running), while its NetClock1 waits for a server that never answers,
// against the same window's event loop with nothing to do, in the same run:
//  - how late the UI thread serves a timer (median and p99 of due time
//    against handler start), in 2-second windows;
//  - the CPU time the process uses over a 60-second wait, and its ratio to
//    60 seconds of the idle window and to 60 seconds of the idle window woken
//    once per wait slice by a timer that does nothing (what any wait in
//    20-ms slices costs at least: each wake-up has a price of its own).
//
//   cmake --preset release && cmake --build --preset release --target sync_bench
//   build/release/bin/sync_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "bench/support/latency_probe.h"
#include "bench/support/program_window.h"
#include "netclock/enginebinding.h"
#include "netclock/netclock.h"
#include "tests/support/fake_time_server.h"

namespace {

using chronalt::bench::LatencyProbe;
using chronalt::bench::percentile;
using chronalt::test::FakeTimeServer;
using Clock = std::chrono::steady_clock;
constexpr int kLatencyWindowMs = 2000;
constexpr int kCpuWindowMs = 60'000;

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

// The window's time component.
TNetClock& windowClock() {
  TForm1& form = chronalt::bench::programWindow();
  if (form.NetClock1 == nullptr) std::abort();
  return *form.NetClock1;
}

// The window's event loop with nothing to do.
void idleFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A GetTime that waits the window out on silence.
void syncOnSilence(TNetClock& clock, const FakeTimeServer& server, int ms) {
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
  FakeTimeServer server;
  TNetClock& clock = windowClock();
  const double slice =
      std::stod(QString::fromStdU16String(clock.Config(u"SelectWaitMillis")).toStdString());
  std::vector<double> idle, syncing;
  for (auto _ : state) {
    LatencyProbe idleProbe;
    idleProbe.start();
    idleFor(kLatencyWindowMs);
    idleProbe.stop();
    idle.insert(idle.end(), idleProbe.samples().begin(), idleProbe.samples().end());

    LatencyProbe syncProbe;
    runInsideTheLoop([&] {
      syncProbe.start();
      syncOnSilence(clock, server, kLatencyWindowMs);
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

// The CPU the process uses while the action runs, in per cent of one core.
double cpuPercentOf(const std::function<void()>& action) {
  const double cpu = processCpuSeconds();
  const auto wall = Clock::now();
  action();
  const double elapsed = std::chrono::duration<double>(Clock::now() - wall).count();
  return 100 * (processCpuSeconds() - cpu) / elapsed;
}

// The window's event loop woken every slice by a timer that does nothing:
// the least a wait in slices of that length can cost on this thread.
void wakeEverySliceFor(int ms, int sliceMs) {
  QTimer slices;
  slices.setTimerType(Qt::PreciseTimer);
  QObject::connect(&slices, &QTimer::timeout, [] {});
  slices.start(sliceMs);
  idleFor(ms);
}

void BM_CpuWhileSyncWaits(benchmark::State& state) {
  FakeTimeServer server;
  TNetClock& clock = windowClock();
  const int slice =
      std::stoi(QString::fromStdU16String(clock.Config(u"SelectWaitMillis")).toStdString());
  double idle = 0, floor = 0, sync = 0;
  for (auto _ : state) {
    idle = cpuPercentOf([] { idleFor(kCpuWindowMs); });
    floor = cpuPercentOf([&] { wakeEverySliceFor(kCpuWindowMs, slice); });
    sync = cpuPercentOf(
        [&] { runInsideTheLoop([&] { syncOnSilence(clock, server, kCpuWindowMs); }); });
  }
  state.counters["idle_cpu_pct_of_core"] = idle;
  state.counters["slice_floor_cpu_pct_of_core"] = floor;
  state.counters["sync_cpu_pct_of_core"] = sync;
  state.counters["cpu_ratio"] = idle > 0 ? sync / idle : 0;
  state.counters["cpu_ratio_to_slice_floor"] = floor > 0 ? sync / floor : 0;
}
BENCHMARK(BM_CpuWhileSyncWaits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setlocale(LC_ALL, "");
  chronalt::netclock::EngineBinding engineBinding;
  if (!chronalt::netclock::engineBound()) return 1;
  TApplication program(argc, argv);
  Application->Initialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
