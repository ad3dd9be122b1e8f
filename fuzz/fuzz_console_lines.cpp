// Console output cut into chunks anywhere and paced on a clock that moves by
// any steps: the line list must end up as from the whole output in one piece
// with nothing held back, every line at most the cap and its mark, with no
// NUL and no line end inside, and valid UTF-8.
#include <chrono>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "consoleoutput.h"
#include "linelist.h"

namespace {

using chronalt::console::ConsoleOutput;
using chronalt::console::DeliveryApplier;
using chronalt::console::kCutMark;
using chronalt::console::kMaxLineBytes;
using chronalt::console::LineDelivery;
using chronalt::console::VectorLineList;

bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80           ? 1
                     : (b >> 5) == 0x6  ? 2
                     : (b >> 4) == 0xE  ? 3
                     : (b >> 3) == 0x1E ? 4
                                        : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The list the deliveries make, checking each text on the way.
class CheckedList {
 public:
  explicit CheckedList(ConsoleOutput::Clock::time_point* now)
      : output([this](std::vector<LineDelivery>& batch) { apply(batch); }, [now] { return *now; }) {
  }
  ConsoleOutput output;
  VectorLineList list;

 private:
  void apply(const std::vector<LineDelivery>& batch) {
    if (batch.empty()) std::abort();
    for (const LineDelivery& d : batch) {
      if (d.text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
      // At most the cap's bytes of text, each turned into at most three
      // (a replacement character), and the mark.
      if (d.text.size() > 3 * kMaxLineBytes + sizeof kCutMark) std::abort();
      if (!validUtf8(d.text)) std::abort();
      applier_.apply(list, d);
    }
  }
  DeliveryApplier applier_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte chooses where the output is cut, the second how far the
  // clock moves between chunks (in milliseconds).
  const unsigned step = data[0] % 7 + 1;
  const auto tick = std::chrono::milliseconds(data[1] % 64);
  const std::string_view output(reinterpret_cast<const char*>(data + 2), size - 2);

  ConsoleOutput::Clock::time_point now{};
  CheckedList whole(&now);
  whole.output.feed(output);
  whole.output.finish();

  CheckedList pieces(&now);
  for (size_t at = 0; at < output.size(); at += step) {
    pieces.output.feed(output.substr(at, step));
    now += tick;
    pieces.output.deliverDue();
  }
  pieces.output.finish();

  if (whole.list.lines() != pieces.list.lines()) std::abort();
  return 0;
}
