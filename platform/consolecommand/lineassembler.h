#pragma once
// Turns a command's output, read in chunks of any size, into lines.
//
// A CR LF pair, a lone CR and a lone LF each end a line; a CR LF pair counts
// as one line end also when its two bytes arrive in different chunks. NUL
// bytes are dropped (before line ends are looked for, so CR NUL LF is one line
// end). The text after the last line end so far is the line in progress; the
// next chunk continues it.
//
// A line keeps at most kMaxLineBytes bytes (or the cap given): the rest of
// it, up to its line end, is dropped and the line is marked cut. So a command that never ends
// its line costs a bounded amount of memory and work however much it writes.
//
// Texts are the raw bytes. Work is linear in the bytes fed: the line in
// progress is copied only when it is taken.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace chronalt::console {

inline constexpr size_t kMaxLineBytes = 4096;

struct LineDelivery {
  std::string text;
  bool inProgress = false;  // the line so far, not yet ended
  bool cut = false;         // the line was longer than the cap: text is its start

  bool operator==(const LineDelivery&) const = default;
};

class LineAssembler {
 public:
  explicit LineAssembler(size_t maxLineBytes = kMaxLineBytes) : maxLineBytes_(maxLineBytes) {}

  // Appends every line the chunk completes (the whole line, including what
  // earlier chunks contributed).
  void feed(std::string_view chunk, std::vector<LineDelivery>& completed);

  // Whether the line in progress is not empty and changed since it was last
  // taken (or begun since).
  bool lineInProgressChanged() const { return changed_; }
  // The line in progress as a delivery; it counts as unchanged afterwards.
  LineDelivery takeLineInProgress();

  // The end of the output: appends the line in progress, when it is not
  // empty, once more (whether or not it changed), and starts afresh.
  void finish(std::vector<LineDelivery>& out);

  size_t maxLineBytes() const { return maxLineBytes_; }
  // How many lines were cut so far.
  size_t linesCut() const { return linesCut_; }

 private:
  size_t maxLineBytes_;
  std::string line_;
  bool cut_ = false;
  bool changed_ = false;
  bool afterCr_ = false;  // the last line end seen was a CR: a following LF belongs to it
  size_t linesCut_ = 0;
};

}  // namespace chronalt::console
