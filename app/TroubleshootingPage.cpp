#include "app/TroubleshootingPage.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "app/LogCategories.h"
#include "app/MakerPages.h"
#include "app/TimeServiceHelper.h"
#include "platform/consolecommand/childprocess.h"
#include "platform/consolecommand/consolecommand.h"
#include "platform/timesvc/detect.h"

namespace chronalt::app {
namespace {

using Clock = std::chrono::steady_clock;
using console::OutputSource;
using console::ReadResult;

std::chrono::milliseconds queryLimit{3000};

// How the query ended, when not by the command's own end.
struct QueryEnd {
  std::atomic<bool> overdue{false};  // the limit passed
  // Ended by the console command: the application is quitting (or reading
  // the output failed); no page is chosen then.
  std::atomic<bool> killed{false};
};

// The command run as a child, ended once its answer is overdue.
class LimitedSource final : public OutputSource {
 public:
  LimitedSource(std::string commandLine, Clock::time_point deadline, std::shared_ptr<QueryEnd> end)
      : child_(console::childProcessSource(std::move(commandLine))),
        deadline_(deadline),
        end_(std::move(end)) {}

  bool start(uint32_t& exitCode) override { return child_->start(exitCode); }

  ReadResult read(std::string& chunk, std::optional<std::chrono::milliseconds> limit) override {
    if (!end_->overdue) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
      if (left <= std::chrono::milliseconds::zero()) {
        end_->overdue = true;
        child_->kill();
      } else if (!limit || *limit > left) {
        limit = left;
      }
    }
    return child_->read(chunk, limit);
  }

  uint32_t finish() override { return child_->finish(); }

  void kill() noexcept override {
    end_->killed = true;
    child_->kill();
  }

 private:
  std::unique_ptr<OutputSource> child_;
  const Clock::time_point deadline_;
  std::shared_ptr<QueryEnd> end_;
};

std::string commandLineOf(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& word : argv) {
    if (!line.empty()) line += ' ';
    line += quoteProgram(word);
  }
  return line;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// The service manager's answer while the window serves its events; none
// when the application is quitting.
std::optional<timesvc::Detection> askServiceManager() {
  const std::vector<std::string> argv = timesvc::detectionCommand();
  const std::string commandLine = commandLineOf(argv);
  auto end = std::make_shared<QueryEnd>();
  const Clock::time_point deadline = Clock::now() + queryLimit;
  console::VectorLineList output;
  TConsoleCommand query(nullptr);
  query.CommandLine = commandLine;
  query.OutputLines = &output;
  query.Source = [commandLine, deadline, end] {
    return std::make_unique<LimitedSource>(commandLine, deadline, end);
  };
  bool started = true;
  uint32_t exitCode = 0;
  try {
    exitCode = query.ExecuteAndWait();
  } catch (const std::exception& e) {
    lcLaunch.info("Asking for the time service failed: %s", e.what());
    started = false;
  }
  if (end->killed) return std::nullopt;
  if (end->overdue) {
    lcLaunch.info("%s gave no answer within %lld ms", commandLine.c_str(),
                  static_cast<long long>(queryLimit.count()));
  }
  return timesvc::detectionFrom(started, static_cast<int>(exitCode), joinLines(output.lines()));
}

}  // namespace

std::optional<std::string> troubleshootingPage() {
  if (!timesvc::serviceManagerRunning(timesvc::systemRoot())) return kTroubleshootingUrl;
  const std::optional<timesvc::Detection> d = askServiceManager();
  if (!d) return std::nullopt;
  return d->service && d->service->kind == timesvc::ServiceKind::Chrony ? kChronyTroubleshootingUrl
                                                                        : kTroubleshootingUrl;
}

std::chrono::milliseconds setServiceQueryLimit(std::chrono::milliseconds limit) {
  return std::exchange(queryLimit, limit);
}

}  // namespace chronalt::app
