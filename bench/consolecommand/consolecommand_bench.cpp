// 100,000 lines of command output through TConsoleCommand, into a plain list
// and into a plain-text edit through the window's own memo adapter, while a 1-ms timer
// measures how late the UI thread serves it. Baselines in the same run: the
// same output read straight from the pipe with no UI thread involved, and the
// timer on an idle event loop.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/latency_probe.h"
#include "platform/consolecommand/consolecommand.h"
#include "platform/forms/memolines.h"

extern char** environ;

namespace {

constexpr int kLines = 100000;
const std::string kCommand =
    "seq -f \"output line %06g of the command, as long as a service tool's line\" 1 100000";

using chronalt::bench::LatencyProbe;
using chronalt::bench::percentile;

void reportLatency(benchmark::State& state, const std::vector<double>& samples) {
  state.counters["late_median_ms"] = percentile(samples, 0.5);
  state.counters["late_p99_ms"] = percentile(samples, 0.99);
  state.counters["late_max_ms"] = percentile(samples, 1.0);
}

void runCommand(benchmark::State& state, chronalt::console::LineList& lines) {
  LatencyProbe probe;
  probe.start();
  for (auto _ : state) {
    state.PauseTiming();
    lines.clear();
    state.ResumeTiming();
    TConsoleCommand command;
    command.CommandLine = kCommand;
    command.OutputLines = &lines;
    command.ExecuteAndWait();
    if (lines.count() != kLines) state.SkipWithError("lines lost");
  }
  probe.stop();
  state.SetItemsProcessed(state.iterations() * kLines);
  reportLatency(state, probe.samples());
}

void BM_OutputIntoList(benchmark::State& state) {
  chronalt::console::VectorLineList lines;
  runCommand(state, lines);
}

void BM_OutputIntoPlainTextEdit(benchmark::State& state) {
  QPlainTextEdit edit;
  edit.setUndoRedoEnabled(false);
  edit.resize(400, 300);
  edit.show();
  chronalt::forms::MemoLines lines(edit);
  runCommand(state, lines);
}

// The floor: the same child, its output read and dropped by this thread.
void BM_BaselineRawPipe(benchmark::State& state) {
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) state.SkipWithError("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string format = "output line %06g of the command, as long as a service tool's line";
    std::string seq = "seq", f = "-f", one = "1", last = std::to_string(kLines);
    char* argv[] = {seq.data(), f.data(), format.data(), one.data(), last.data(), nullptr};
    pid_t pid = 0;
    ::posix_spawnp(&pid, "seq", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char buffer[65536];
    long lines = 0;
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
      lines += std::count(buffer, buffer + n, '\n');
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    if (lines != kLines) state.SkipWithError("lines lost");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

// The timer on an event loop with nothing else to do, for as long as a run.
void BM_BaselineIdleLatency(benchmark::State& state) {
  LatencyProbe probe;
  probe.start();
  for (auto _ : state) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  probe.stop();
  reportLatency(state, probe.samples());
}

BENCHMARK(BM_BaselineIdleLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BaselineRawPipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OutputIntoList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OutputIntoPlainTextEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
