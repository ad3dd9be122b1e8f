#pragma once
// Where a console command's output bytes come from: by default a child
// process started here from the command line (childprocess.h); another
// source may stand in, such as a privileged helper running the command and
// streaming its output back.
//
// Threads: start, read and finish are called on the command's worker thread,
// in that order; kill may be called from the calling thread at any time,
// also before start and after finish. The source must not throw from kill.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace chronalt::console {

enum class ReadResult {
  Output,    // the next chunk of output (never empty)
  TimedOut,  // nothing came within the limit
  Ended      // the command has ended; the chunk holds its last bytes, if any
};

class OutputSource {
 public:
  virtual ~OutputSource() = default;

  // Starts the command. False when it cannot be started, with the exit code
  // to report (127: the program was not found; 126: any other reason).
  virtual bool start(uint32_t& exitCode) = 0;
  // Waits for output, at most `limit` (none: until something comes), and
  // puts it in `chunk`. Nothing is read after Ended.
  virtual ReadResult read(std::string& chunk, std::optional<std::chrono::milliseconds> limit) = 0;
  // Waits for the command's end if read has not seen it, then gives its exit
  // code (Linux: 128 + the signal number when it was killed by a signal).
  virtual uint32_t finish() = 0;
  // Ends the command and whatever it started.
  virtual void kill() noexcept = 0;
};

}  // namespace chronalt::console
