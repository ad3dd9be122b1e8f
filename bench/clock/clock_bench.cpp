// What following the system's zone costs the clock refresh: Now(), which
// asks the C library to look at the zone again (with TZ unset one stat of
// /etc/localtime), against the same clock and local-time conversion without
// that look, in the same run.
//
//   cmake --preset release && cmake --build --preset release --target clock_bench
//   build/release/bin/clock_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "sysutils.h"

namespace {

void BM_LocalTimeWithoutLook(benchmark::State& state) {
  unsetenv("TZ");
  tzset();
  for (auto _ : state) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    benchmark::DoNotOptimize(localtime_r(&ts.tv_sec, &local));
  }
}
BENCHMARK(BM_LocalTimeWithoutLook);

void BM_NowSystemZone(benchmark::State& state) {
  unsetenv("TZ");
  for (auto _ : state) benchmark::DoNotOptimize(Now());
}
BENCHMARK(BM_NowSystemZone);

void BM_NowWithTz(benchmark::State& state) {
  setenv("TZ", "Europe/Berlin", 1);
  for (auto _ : state) benchmark::DoNotOptimize(Now());
  unsetenv("TZ");
}
BENCHMARK(BM_NowWithTz);

}  // namespace

BENCHMARK_MAIN();
