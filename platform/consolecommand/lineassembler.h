#pragma once
// Turns a child's output, read in chunks of any size, into line deliveries.
//
// A CR LF pair, a lone CR and a lone LF each end a line; a CR LF pair counts
// as one line end also when its two bytes arrive in different chunks. NUL
// bytes are dropped (before line ends are looked for, so CR NUL LF is one line
// end). The text after the last line end of a chunk is the line in progress;
// the next chunk continues it.
//
// Per chunk the deliveries are: every line completed in it (the whole line,
// including what earlier chunks contributed), then the line in progress when
// it is not empty. After the last chunk, finish() delivers a line in progress
// that was never completed once more. Texts are the raw bytes.

#include <string>
#include <string_view>
#include <vector>

namespace chronalt::console {

struct LineDelivery {
  std::string text;
  bool inProgress = false;  // the line so far, not yet ended

  bool operator==(const LineDelivery&) const = default;
};

class LineAssembler {
 public:
  void feed(std::string_view chunk, std::vector<LineDelivery>& out);
  void finish(std::vector<LineDelivery>& out);

 private:
  std::string line_;
  bool afterCr_ = false;  // the last line end seen was a CR: a following LF belongs to it
};

}  // namespace chronalt::console
