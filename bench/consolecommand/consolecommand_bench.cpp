// A repair step's output into the window's own memo: TForm1::RunCommand with
// Memo2 on the shown Repair Service page, as a step button runs it, for
//  - 100,000 service-tool lines,
//  - 10 MB as one line with blanks and no line end,
//  - 10 MB of 80-byte lines,
// while a 1-ms timer measures how late the UI thread serves it, and with the
// resident memory's peak growth over the run. Baselines in the same run: the
// same output read straight from the pipe with no UI thread involved, the
// same lines put into a bare memo's document in one piece (the least Qt's
// text document costs for them: a block per line; run after Memo2, so its
// memory is not counted in Memo2's), and the timer on an idle event loop.
//
// The output comes from this executable itself (--emit KIND), so the memo and
// the baseline read exactly the same bytes.
//
//   cmake --preset release && cmake --build --preset release --target consolecommand_bench
//   build/release/bin/consolecommand_bench

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "bench/support/latency_probe.h"
#include "bench/support/program_window.h"
#include "platform/consolecommand/consoleoutput.h"
#include "platform/forms/qt/qtaccess.h"
#include "platform/win/sound.h"

extern char** environ;

namespace {

using chronalt::bench::LatencyProbe;
using chronalt::bench::percentile;

constexpr size_t kTenMegabytes = 10 * 1000 * 1000;
constexpr size_t kLineBytes = 80;  // line end included

enum class Output { ServiceLines, OneLine, ShortLines };

// Each output: its name on the command line (--emit) and in the benchmarks'
// names, and how many lines the memo must hold afterwards.
struct OutputRow {
  Output output;
  const char* name;
  size_t lines;
};
constexpr OutputRow kOutputs[] = {
    {Output::ServiceLines, "service-lines", 100000},
    {Output::OneLine, "one-line", 1},
    {Output::ShortLines, "short-lines", kTenMegabytes / kLineBytes},
};

const OutputRow& rowOf(Output output) {
  for (const OutputRow& row : kOutputs)
    if (row.output == output) return row;
  return kOutputs[0];
}

// This program, which writes an output when asked with --emit.
std::string selfPath() { return "/proc/" + std::to_string(::getpid()) + "/exe"; }

// Writes the output to stdout, in the pieces a program's stdio writes.
int writeOutput(const std::string& name) {
  const OutputRow* row = nullptr;
  for (const OutputRow& r : kOutputs)
    if (name == r.name) row = &r;
  if (row == nullptr) return 2;
  std::string out;
  if (row->output == Output::ServiceLines) {
    char line[96];
    for (int i = 1; i <= 100000; ++i) {
      std::snprintf(line, sizeof line,
                    "output line %06d of the command, as long as a service tool's line\n", i);
      out += line;
    }
  } else if (row->output == Output::OneLine) {
    const std::string words = "lorem ipsum dolor sit amet, consectetur adipiscing elit ";
    while (out.size() < kTenMegabytes) out += words;
    out.resize(kTenMegabytes);
  } else {
    const std::string text =
        "a line of a chatty command, eighty bytes with its line end, blanks in between ";
    for (size_t i = 0; i < kTenMegabytes / kLineBytes; ++i) {
      out.append(text, 0, kLineBytes - 1);
      out += '\n';
    }
  }
  for (size_t at = 0; at < out.size(); at += 4096)
    std::fwrite(out.data() + at, 1, std::min<size_t>(4096, out.size() - at), stdout);
  return 0;
}

std::string selfCommand(Output output) { return selfPath() + " --emit " + rowOf(output).name; }

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
  return 0;
}

// The peak resident memory counts from here on.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void reportLatency(benchmark::State& state, const std::vector<double>& samples) {
  state.counters["late_median_ms"] = percentile(samples, 0.5);
  state.counters["late_p99_ms"] = percentile(samples, 0.99);
  state.counters["late_max_ms"] = percentile(samples, 1.0);
}

// The window as the program shows it, on the Repair Service page, with the
// end-of-step sound muted.
TForm1& window() {
  static TForm1& form = []() -> TForm1& {
    chronalt::sound::setPlayer([](const std::string&) { return 1; });
    TForm1& shown = chronalt::bench::programWindow();
    chronalt::forms::qt::widget<QTabWidget>(shown.PageControl1)
        ->setCurrentWidget(chronalt::forms::qt::widget(shown.TabSheet3));
    QApplication::processEvents();
    return shown;
  }();
  return form;
}

void BM_StepIntoMemo2(benchmark::State& state, Output output) {
  TForm1& form = window();
  const std::string command = selfCommand(output);
  LatencyProbe probe;
  double worstGrowthMb = 0;
  probe.start();
  for (auto _ : state) {
    state.PauseTiming();
    form.Memo2->Lines()->Clear();
    QApplication::processEvents();
    const long before = statusKb("VmRSS:");
    resetPeak();
    state.ResumeTiming();
    // As a step button does: the memo emptied, then the command run into it.
    form.Memo2->Lines()->Clear();
    form.RunCommand(form.Memo2, command);
    state.PauseTiming();
    worstGrowthMb =
        std::max(worstGrowthMb, static_cast<double>(statusKb("VmHWM:") - before) / 1024);
    const TMemoLines& lines = *form.Memo2->Lines();
    if (lines.count() != rowOf(output).lines) state.SkipWithError("lines lost");
    if (output == Output::OneLine && lines.at(0).size() != chronalt::console::kMaxLineBytes +
                                                               sizeof chronalt::console::kCutMark -
                                                               1)
      state.SkipWithError("the long line is not cut at the cap");
    state.ResumeTiming();
  }
  probe.stop();
  state.counters["rss_growth_mb"] = worstGrowthMb;
  state.counters["undo_steps"] =
      chronalt::forms::qt::widget<QPlainTextEdit>(form.Memo2)->document()->availableUndoSteps();
  reportLatency(state, probe.samples());
}

// Starts this program writing the output; its standard output is the pipe
// whose read end is returned.
int spawnEmitter(Output output, pid_t& pid) {
  const std::string self = selfPath();
  std::string flag = "--emit", kind = rowOf(output).name;
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string program = self;
  char* argv[] = {program.data(), flag.data(), kind.data(), nullptr};
  ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  return fds[0];
}

// Reads the pipe to its end, handing each read to the sink; closes it.
template <typename Sink>
size_t readAll(int fd, Sink sink) {
  std::vector<char> buffer(65536);
  size_t bytes = 0;
  ssize_t n;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
    sink(buffer.data(), static_cast<size_t>(n));
    bytes += static_cast<size_t>(n);
  }
  ::close(fd);
  return bytes;
}

// The floor: the same output, read and dropped by this thread.
void BM_BaselineRawPipe(benchmark::State& state, Output output) {
  double worstGrowthMb = 0;
  for (auto _ : state) {
    const long before = statusKb("VmRSS:");
    resetPeak();
    pid_t pid = 0;
    const size_t bytes = readAll(spawnEmitter(output, pid), [](const char*, size_t) {});
    ::waitpid(pid, nullptr, 0);
    worstGrowthMb =
        std::max(worstGrowthMb, static_cast<double>(statusKb("VmHWM:") - before) / 1024);
    if (bytes == 0) state.SkipWithError("no output");
  }
  state.counters["rss_growth_mb"] = worstGrowthMb;
}

// What a memo's document costs at least for the lines: the output read whole,
// then put into a memo of Memo2's size as one text, one block per line, as
// Memo2 holds them.
void BM_BaselineQtDocument(benchmark::State& state, Output output) {
  QPlainTextEdit memo;
  memo.setUndoRedoEnabled(false);
  memo.resize(chronalt::forms::qt::widget(window().Memo2)->size());
  memo.show();
  for (auto _ : state) {
    state.PauseTiming();
    memo.clear();
    QApplication::processEvents();
    state.ResumeTiming();
    pid_t pid = 0;
    std::string text;
    readAll(spawnEmitter(output, pid), [&](const char* data, size_t n) { text.append(data, n); });
    ::waitpid(pid, nullptr, 0);
    QTextCursor end(memo.document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromStdString(text));
    memo.setTextCursor(end);
    QApplication::processEvents();
    if (static_cast<size_t>(memo.document()->blockCount()) != rowOf(output).lines + 1)
      state.SkipWithError("lines lost");
  }
}

// The timer on the window's event loop with nothing else to do.
void BM_BaselineIdleLatency(benchmark::State& state) {
  window();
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

// Each output read raw first, then into Memo2 and, where it is lines, into a
// bare memo's document.
void registerBenchmarks() {
  benchmark::RegisterBenchmark("BM_BaselineIdleLatency", BM_BaselineIdleLatency)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
  for (const OutputRow& row : kOutputs) {
    const Output output = row.output;
    const std::string name = std::string("/") + row.name;
    std::vector<benchmark::internal::Benchmark*> runs = {
        benchmark::RegisterBenchmark(("BM_BaselineRawPipe" + name).c_str(), BM_BaselineRawPipe,
                                     output),
        benchmark::RegisterBenchmark(("BM_StepIntoMemo2" + name).c_str(), BM_StepIntoMemo2,
                                     output)};
    if (row.lines > 1) {
      runs.push_back(benchmark::RegisterBenchmark(("BM_BaselineQtDocument" + name).c_str(),
                                                  BM_BaselineQtDocument, output));
    }
    for (auto* run : runs) run->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--emit") == 0) return writeOutput(argv[2]);
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setlocale(LC_ALL, "");
  TApplication program(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
