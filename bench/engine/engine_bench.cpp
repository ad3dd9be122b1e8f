// Run: cmake --preset release && cmake --build --preset release --target engine_bench
//      build/release/bin/engine_bench
// Reports the median and p99 of one exchange for the engine and for a raw
// socket client against the same loopback server, their ratio and the
// engine's overhead, and the CPU share of a 2-second wait for silence.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "netclock/engine/netclockengine.h"
#include "tests/support/fake_time_server.h"

namespace {

using chronalt::test::FakeTimeServer;
using chronalt::test::k2030;
using chronalt::test::timeReply;
using Clock = std::chrono::steady_clock;

// The same exchange by hand: socket, connect, send, wait, receive, close.
bool RawExchange(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            send(fd, "time?", 5, 0) == 5;
  pollfd p{fd, POLLIN, 0};
  uint8_t reply[8192];
  ok = ok && poll(&p, 1, 5000) == 1 && recv(fd, reply, sizeof reply, 0) >= 4;
  close(fd);
  return ok;
}

struct Latencies {
  double median = 0;
  double p99 = 0;
};
Latencies rawResult;
Latencies engineResult;

Latencies Summarise(std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  if (us.empty()) return {};
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

void Report(benchmark::State& state, std::vector<double>& us, Latencies& out) {
  out = Summarise(us);
  state.counters["median_us"] = out.median;
  state.counters["p99_us"] = out.p99;
}

void BM_RawClientExchange(benchmark::State& state) {
  FakeTimeServer server(timeReply(k2030));
  std::vector<double> us;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!RawExchange(server.port())) state.SkipWithError("no answer");
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  Report(state, us, rawResult);
}
BENCHMARK(BM_RawClientExchange)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_EngineGetTime(benchmark::State& state) {
  FakeTimeServer server(timeReply(k2030));
  void* engine = NetClockEngine_Create(nullptr, nullptr);
  NetClockEngine_Set(engine, NETCLOCKENGINE_PROP_TIMESERVER, 0, const_cast<char*>("127.0.0.1"), 0);
  NetClockEngine_Set(engine, NETCLOCKENGINE_PROP_TIMEPORT, 0,
                     reinterpret_cast<void*>(static_cast<intptr_t>(server.port())), 0);
  NetClockEngine_Set(engine, NETCLOCKENGINE_PROP_TIMEOUT, 0, reinterpret_cast<void*>(5), 0);
  std::vector<double> us;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (NetClockEngine_Do(engine, NETCLOCKENGINE_METHOD_GETTIME, 0, nullptr, nullptr) != 0) {
      state.SkipWithError(NetClockEngine_GetLastError(engine));
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  NetClockEngine_Destroy(engine);
  Report(state, us, engineResult);
}
BENCHMARK(BM_EngineGetTime)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The two above, compared (run after them).
void BM_EngineOverBaseline(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(engineResult);
  if (rawResult.median <= 0) {
    state.SkipWithError("run the two exchange benchmarks first");
    return;
  }
  state.counters["median_ratio"] = engineResult.median / rawResult.median;
  state.counters["p99_ratio"] = engineResult.p99 / rawResult.p99;
  state.counters["median_overhead_us"] = engineResult.median - rawResult.median;
  state.counters["p99_overhead_us"] = engineResult.p99 - rawResult.p99;
}
BENCHMARK(BM_EngineOverBaseline)->Iterations(1);

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_EngineWaitForSilence(benchmark::State& state) {
  FakeTimeServer server;
  void* engine = NetClockEngine_Create(nullptr, nullptr);
  NetClockEngine_Set(engine, NETCLOCKENGINE_PROP_TIMESERVER, 0, const_cast<char*>("127.0.0.1"), 0);
  NetClockEngine_Set(engine, NETCLOCKENGINE_PROP_TIMEPORT, 0,
                     reinterpret_cast<void*>(static_cast<intptr_t>(server.port())), 0);
  NetClockEngine_Set(engine, NETCLOCKENGINE_PROP_TIMEOUT, 0, reinterpret_cast<void*>(2), 0);
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    if (NetClockEngine_Do(engine, NETCLOCKENGINE_METHOD_GETTIME, 0, nullptr, nullptr) != 301) {
      state.SkipWithError("expected a time-out");
    }
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    cpu += CpuSeconds() - cpuStart;
  }
  NetClockEngine_Destroy(engine);
  state.counters["cpu_ms"] = cpu * 1000;
  state.counters["cpu_percent_of_core"] = wall > 0 ? 100 * cpu / wall : 0;
}
BENCHMARK(BM_EngineWaitForSilence)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
