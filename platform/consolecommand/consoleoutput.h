#pragma once
// A command's output on its way to the line list: bytes in, from whatever
// source (a child's pipe, a stream from another process), paced and decoded
// deliveries out.
//
// Lines are assembled as lineassembler.h states and decoded from the locale's
// charset (localetext.h); a line cut at kMaxLineBytes ends in kCutMark. Per
// chunk fed, the lines it completes are handed over at once, in order. The
// line in progress is handed over at most once per kLineInProgressInterval
// and only when it changed; a change held back is due when the interval has
// passed, and finish() hands over its last state in any case. Held-back
// states are only ever skipped, never reordered, so the line list ends up as
// if every state had been delivered (linelist.h's rules).
//
// Not thread-safe: one thread (the one reading the source) makes every call,
// and the hand-over runs on it.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/consolecommand/lineassembler.h"

namespace chronalt::console {

inline constexpr std::chrono::milliseconds kLineInProgressInterval{40};
// Shown where a line was cut.
inline constexpr char kCutMark[] = "[\u2026]";

class ConsoleOutput {
 public:
  using Clock = std::chrono::steady_clock;
  // Hands one batch of deliveries (UTF-8 texts) over to the line list's
  // thread and returns once they have been applied.
  using HandOver = std::function<void(const std::vector<LineDelivery>& batch)>;
  using Now = std::function<Clock::time_point()>;

  // The clock and the line cap are seams for tests.
  explicit ConsoleOutput(HandOver handOver, Now now = &Clock::now,
                         size_t maxLineBytes = kMaxLineBytes);

  // One read's bytes.
  void feed(std::string_view chunk);
  // How long until a held-back line in progress is due (zero or less: now);
  // none when nothing is held back. A source that waits for more bytes waits
  // at most this long, then calls deliverDue().
  std::optional<Clock::duration> dueIn() const;
  void deliverDue();
  // The end of the output, with its last bytes: the lines they complete and
  // the line in progress, when not empty, once more, in one batch. Lines
  // that were cut are logged (chronalt.console).
  void finish(std::string_view lastChunk = {});

 private:
  void takeLineIfDue();
  void handOver();

  HandOver handOver_;
  Now now_;
  LineAssembler assembler_;
  std::vector<LineDelivery> batch_;
  std::optional<Clock::time_point> lineHandedOver_;  // when the line in progress last went
};

}  // namespace chronalt::console
