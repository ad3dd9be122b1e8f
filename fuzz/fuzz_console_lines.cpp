// Console output cut into chunks anywhere and paced on a clock that moves by
// any steps: the line list must end up as from the whole output in one piece,
// and every line must be at most the cap and its mark, hold no NUL and no line
// end, and be valid UTF-8.
#include <chrono>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/consolecommand/consoleoutput.h"
#include "platform/consolecommand/linelist.h"

namespace {

using chronalt::console::ConsoleOutput;
using chronalt::console::DeliveryApplier;
using chronalt::console::kCutMark;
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

// The list a run's deliveries make, with its own cap and clock; the texts
// handed over are checked when asked to.
class Run {
 public:
  Run(size_t cap, ConsoleOutput::Clock::time_point* now, bool check)
      : output([this](const std::vector<LineDelivery>& batch) { apply(batch); },
               [now] { return *now; }, cap),
        cap_(cap),
        check_(check) {}
  ConsoleOutput output;
  VectorLineList list;

 private:
  void apply(const std::vector<LineDelivery>& batch) {
    if (batch.empty()) std::abort();
    for (const LineDelivery& d : batch) {
      if (check_) checkText(d.text);
      applier_.apply(list, d);
    }
  }
  void checkText(std::string_view text) const {
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
    // At most the cap's bytes, each turned into at most three (a
    // replacement character), and the mark.
    if (text.size() > 3 * cap_ + sizeof kCutMark) std::abort();
    if (!validUtf8(text)) std::abort();
  }
  DeliveryApplier applier_;
  size_t cap_;
  bool check_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte chooses where the output is cut and how far the clock
  // moves between chunks (0 to 35 ms: a changed line in progress is due
  // after two to eight chunks, or never); the second the line cap, small so
  // that short inputs reach it.
  const unsigned step = data[0] % 7 + 1;
  const auto tick = std::chrono::milliseconds(data[0] / 7 % 8 * 5);
  const size_t cap = data[1] % 32 + 1;
  const std::string_view output(reinterpret_cast<const char*>(data + 2), size - 2);

  // In one piece every line is handed over once, and checked; cut up, the
  // lines must come out the same.
  ConsoleOutput::Clock::time_point now{};
  Run whole(cap, &now, true);
  whole.output.feed(output);
  whole.output.finish();

  Run pieces(cap, &now, false);
  for (size_t at = 0; at < output.size(); at += step) {
    pieces.output.feed(output.substr(at, step));
    now += tick;
    pieces.output.deliverDue();
  }
  pieces.output.finish();

  if (whole.list.lines() != pieces.list.lines()) std::abort();
  return 0;
}
