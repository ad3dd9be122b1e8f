// The privileged helper's request reader on any bytes: it never crashes,
// every request it accepts encodes back to the line it came from, and after
// a rejection it accepts nothing more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace chronalt::privileged;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RequestReader reader;
  // Fed in two parts, as reads split a stream anywhere.
  const size_t half = size / 2;
  std::string consumed;
  bool rejected = false;
  for (const std::string_view part : {bytes.substr(0, half), bytes.substr(half)}) {
    reader.feed(part);
    consumed.append(part);
    Request request;
    std::string reason;
    ReadStatus status;
    while ((status = reader.next(request, reason)) == ReadStatus::Message) {
      if (rejected) std::abort();
      const std::string line = encodeRequest(request);
      if (consumed.compare(0, line.size(), line) != 0) std::abort();
      consumed.erase(0, line.size());
    }
    if (status == ReadStatus::Rejected) {
      if (reason.empty()) std::abort();
      rejected = true;
    }
  }
  return 0;
}
