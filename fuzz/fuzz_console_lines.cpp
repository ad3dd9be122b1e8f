// Console output cut into chunks anywhere: the lines must come out the same
// as from the whole output in one piece, with no NUL and no line end inside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/consolecommand/lineassembler.h"

namespace {

using chronalt::console::LineAssembler;
using chronalt::console::LineDelivery;

// The memo's view of the deliveries: completed lines plus the last line in progress.
std::vector<std::string> apply(const std::vector<LineDelivery>& deliveries) {
  std::vector<std::string> lines;
  bool lastInProgress = false;
  for (const auto& d : deliveries) {
    if (d.text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
    if (lines.empty()) {
      lines.push_back(d.text);
    } else if (lastInProgress) {
      lines.back() = d.text;
    } else {
      lines.push_back(d.text);
    }
    lastInProgress = d.inProgress;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the output is cut.
  const unsigned step = data[0] % 7 + 1;
  const std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<LineDelivery> whole;
  LineAssembler one;
  one.feed(output, whole);
  one.finish(whole);

  std::vector<LineDelivery> pieces;
  LineAssembler many;
  for (size_t at = 0; at < output.size(); at += step) many.feed(output.substr(at, step), pieces);
  many.finish(pieces);

  if (apply(whole) != apply(pieces)) std::abort();
  return 0;
}
