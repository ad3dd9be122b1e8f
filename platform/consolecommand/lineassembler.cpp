#include "platform/consolecommand/lineassembler.h"

namespace chronalt::console {

void LineAssembler::feed(std::string_view chunk, std::vector<LineDelivery>& out) {
  for (char c : chunk) {
    if (c == '\0') continue;
    if (c == '\n' && afterCr_) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = false;
    if (c == '\r' || c == '\n') {
      out.push_back({std::move(line_), false});
      line_.clear();
      afterCr_ = c == '\r';
    } else {
      line_ += c;
    }
  }
  if (!line_.empty()) out.push_back({line_, true});
}

void LineAssembler::finish(std::vector<LineDelivery>& out) {
  if (!line_.empty()) out.push_back({std::move(line_), true});
  line_.clear();
  afterCr_ = false;
}

}  // namespace chronalt::console
