#include "platform/consolecommand/lineassembler.h"

#include <algorithm>

namespace chronalt::console {

void LineAssembler::feed(std::string_view chunk, std::vector<LineDelivery>& completed) {
  size_t i = 0;
  while (i < chunk.size()) {
    // The run of ordinary bytes up to the next NUL or line end.
    const size_t special =
        std::min(chunk.find_first_of(std::string_view("\0\r\n", 3), i), chunk.size());
    if (special > i) {
      afterCr_ = false;
      const size_t run = special - i;
      const size_t take = std::min(maxLineBytes_ - line_.size(), run);
      line_.append(chunk.data() + i, take);
      // Being cut changes the line as much as a byte more does.
      if (take > 0) changed_ = true;
      if (take < run && !cut_) {
        changed_ = true;
        cut_ = true;
        ++linesCut_;
      }
      i = special;
      continue;
    }
    const char c = chunk[i++];
    if (c == '\0') continue;
    if (c == '\n' && afterCr_) {
      afterCr_ = false;
      continue;
    }
    completed.push_back({std::move(line_), false, cut_});
    line_.clear();
    cut_ = false;
    changed_ = false;
    afterCr_ = c == '\r';
  }
}

LineDelivery LineAssembler::takeLineInProgress() {
  changed_ = false;
  return {line_, true, cut_};
}

void LineAssembler::finish(std::vector<LineDelivery>& out) {
  if (!line_.empty()) out.push_back({std::move(line_), true, cut_});
  line_.clear();
  cut_ = false;
  changed_ = false;
  afterCr_ = false;
}

}  // namespace chronalt::console
