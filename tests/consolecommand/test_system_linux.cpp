#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <filesystem>

#include "tests/consolecommand/test_system.h"
#include "tests/support/proc_state.h"

namespace chronalt::test {

void runLater(int milliseconds, std::function<void()> work) {
  QTimer::singleShot(milliseconds, std::move(work));
}

struct Ticker::State {
  QTimer timer;
};

Ticker::Ticker(int milliseconds, std::function<void()> work) : state_(std::make_unique<State>()) {
  QObject::connect(&state_->timer, &QTimer::timeout, std::move(work));
  state_->timer.start(milliseconds);
}

Ticker::~Ticker() = default;

void askToQuit() { QCoreApplication::quit(); }

bool runMainLoop(int boundMilliseconds) {
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  bound.start(boundMilliseconds);
  return QCoreApplication::exec() == 0;
}

std::string scratchPath(const std::string& name) {
  static std::atomic<int> serial{0};
  return (std::filesystem::temp_directory_path() /
          ("chronalt-console-" + std::to_string(::getpid()) + "-" +
           std::to_string(serial.fetch_add(1)) + "-" + name))
      .string();
}

uint32_t endProcess(long pid) {
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  return 128 + SIGTERM;
}

bool processGone(long pid, int waitMilliseconds) {
  for (int waited = 0; waited < waitMilliseconds && !processEnded(static_cast<pid_t>(pid));
       waited += 10)
    ::usleep(10000);
  return processEnded(static_cast<pid_t>(pid));
}

}  // namespace chronalt::test
