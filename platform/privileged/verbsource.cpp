/*
 * Turns the helper's event stream into the start, read, finish and kill calls of a console output
 * source. start() waits for the first event and keeps it, and the first read() hands that one out
 * before the stream is asked for more. finish() drains what is left and returns the last code
 * stored.
 */
#include "verbsource.h"

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

namespace chronalt::privileged {
namespace {

class VerbStreamSource : public console::OutputSource {
 public:
  explicit VerbStreamSource(std::shared_ptr<VerbStream> stream) : stream_(std::move(stream)) {}

  // The helper tells whether the verb started with its first event.
  bool start(uint32_t& exitCode) override {
    next(std::nullopt);
    if (event_ != VerbStream::Event::NotStarted) return true;
    // As in a shell, 127 stands for a program not found and 126 for one that could not be run.
    exitCode = code_ == ENOENT ? 127 : 126;
    ended_ = true;
    return false;
  }

  console::ReadResult read(std::string& chunk,
                           std::optional<std::chrono::milliseconds> limit) override {
    chunk.clear();
    // A held event is handed out at once, whatever the limit; asking for another here would
    // overwrite the verb's first output.
    if (!held_) next(limit);
    held_ = false;
    switch (event_) {
      case VerbStream::Event::TimedOut:
        return console::ReadResult::TimedOut;
      case VerbStream::Event::Output:
        chunk = std::move(bytes_);
        return console::ReadResult::Output;
      default:
        // Lost ends the source too, so the loop in finish() stops when the helper goes away.
        ended_ = true;
        return console::ReadResult::Ended;
    }
  }

  uint32_t finish() override {
    std::string ignored;
    while (!ended_) read(ignored, std::nullopt);
    return static_cast<uint32_t>(code_);
  }

  void kill() noexcept override {
    try {
      stream_->cancel();
    } catch (...) {
      // Nothing to end once the helper has gone.
    }
  }

 private:
  void next(std::optional<std::chrono::milliseconds> limit) {
    event_ = stream_->next(bytes_, code_, limit);
    held_ = true;
  }

  const std::shared_ptr<VerbStream> stream_;
  VerbStream::Event event_ = VerbStream::Event::Lost;
  std::string bytes_;
  int code_ = 0;
  bool held_ = false;  // the event read last is still to be handed out
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<console::OutputSource> verbStreamSource(std::shared_ptr<VerbStream> stream) {
  return std::make_unique<VerbStreamSource>(std::move(stream));
}

}  // namespace chronalt::privileged
