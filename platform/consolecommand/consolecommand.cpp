#include "platform/consolecommand/consolecommand.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/consolecommand/callerthread.h"
#include "platform/consolecommand/childprocess.h"
#include "platform/consolecommand/consoleoutput.h"
#include "platform/rtl/sysutils.h"
#include "platform/threads/thread.h"

namespace {

using chronalt::console::CallerThread;
using chronalt::console::ConsoleOutput;
using chronalt::console::DeliveryApplier;
using chronalt::console::LineDelivery;
using chronalt::console::LineList;
using chronalt::console::OutputSource;

// One run, shared by the calling thread and its worker. The source's kill
// may come from the calling thread; everything else is touched by one side
// only, or handed over through a blocking call, which orders the accesses.
class Run {
 public:
  // The calling thread is checked before the source is made: a source may
  // start something of its own.
  Run(TConsoleCommand* command, const TConsoleCommand::TSourceFactory& makeSource)
      : command_(command),
        caller_([this] { killChild(); }),
        source_(makeSource ? makeSource()
                           : chronalt::console::childProcessSource(command->CommandLine)) {}

  // --- worker thread ---

  void work() {
    uint32_t exitCode = 0;
    try {
      exitCode = runChild();
    } catch (...) {
      workerError_ = std::current_exception();
      endChild();
    }
    caller_.invoke([this, exitCode] { terminate(exitCode); });
  }

  // --- calling thread ---

  // Ends the command's whole process tree.
  void killChild() { source_->kill(); }

  // Processes the calling thread's events until the run has ended; the
  // first error a handler let escape meanwhile comes back.
  std::exception_ptr serveUntilEnded() {
    std::exception_ptr pumpError;
    while (!ended_) {
      try {
        caller_.processEvents();
      } catch (...) {
        if (!pumpError) pumpError = std::current_exception();
      }
    }
    return pumpError;
  }

  uint32_t exitCode() const { return exitCode_; }
  bool startFailed() const { return startFailed_; }
  // The first exception raised by OnTerminated, the line list or the worker.
  std::exception_ptr error() const { return handlerError_ ? handlerError_ : workerError_; }

 private:
  uint32_t runChild() {
    uint32_t exitCode = 0;
    if (!source_->start(exitCode)) {
      startFailed_ = true;
      return exitCode;
    }
    ConsoleOutput lines([this](const std::vector<LineDelivery>& batch) { deliver(batch); });
    std::string chunk;
    // A wait for output ends when a held-back line in progress is due.
    chronalt::console::ReadResult result;
    while ((result = source_->read(chunk, waitLimit(lines.dueIn()))) !=
           chronalt::console::ReadResult::Ended) {
      if (result == chronalt::console::ReadResult::Output) lines.feed(chunk);
      lines.deliverDue();
    }
    lines.finish(chunk);
    return source_->finish();
  }

  // How long a read may wait, rounded up so that it never ends just before
  // what it waits for is due; none: until output comes.
  static std::optional<std::chrono::milliseconds> waitLimit(
      std::optional<ConsoleOutput::Clock::duration> due) {
    if (!due) return std::nullopt;
    return std::max(std::chrono::milliseconds::zero(),
                    std::chrono::ceil<std::chrono::milliseconds>(*due));
  }

  void endChild() {
    try {
      source_->kill();
      source_->finish();
    } catch (...) {
      // The first error is the one reported.
    }
  }

  // Hands a batch of deliveries to the calling thread and waits until they
  // have been applied.
  void deliver(const std::vector<LineDelivery>& batch) {
    caller_.invoke([this, &batch] { apply(batch); });
  }

  // --- calling thread, inside its event processing ---

  void apply(const std::vector<LineDelivery>& batch) {
    LineList* list = command_->OutputLines;
    if (list == nullptr || handlerError_) return;
    try {
      list->beginUpdate();
    } catch (...) {
      handlerError_ = std::current_exception();
      return;
    }
    try {
      for (const LineDelivery& d : batch) applier_.apply(*list, d);
    } catch (...) {
      handlerError_ = std::current_exception();
    }
    try {
      list->endUpdate();
    } catch (...) {
      if (!handlerError_) handlerError_ = std::current_exception();
    }
  }

  void terminate(uint32_t exitCode) {
    try {
      if (command_->OnTerminated) command_->OnTerminated(command_, exitCode);
    } catch (...) {
      if (!handlerError_) handlerError_ = std::current_exception();
    }
    exitCode_ = exitCode;
    ended_ = true;
  }

  TConsoleCommand* const command_;
  CallerThread caller_;
  const std::unique_ptr<OutputSource> source_;

  // Worker side; read by the calling thread after the final hand-over.
  std::exception_ptr workerError_;
  bool startFailed_ = false;

  // Calling-thread side.
  DeliveryApplier applier_;
  std::exception_ptr handlerError_;
  uint32_t exitCode_ = 0;
  bool ended_ = false;
};

}  // namespace

uint32_t TConsoleCommand::ExecuteAndWait() {
  if (running_) throw Exception("The command is already running.");
  running_ = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{running_};

  Run run(this, Source);
  chronalt::threads::Thread worker([&run] { run.work(); });
  // The worker's hand-overs, including the last one, are applied here; the
  // thread is joined only once nothing can be pending any more.
  const std::exception_ptr pumpError = run.serveUntilEnded();
  worker.join();

  if (std::exception_ptr error = run.error()) std::rethrow_exception(error);
  if (run.startFailed()) throw Exception(CommandLine + " doesn't exist.");
  if (pumpError) std::rethrow_exception(pumpError);
  return run.exitCode();
}
