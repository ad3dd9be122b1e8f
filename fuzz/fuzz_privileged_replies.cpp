// The window's reader of the privileged helper's replies on any bytes, fed
// in pieces as reads split a stream anywhere: it never crashes, it reads the
// same replies whatever the pieces, every reply it accepts encodes back to
// the bytes it came from, and after a rejection it accepts nothing more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/privileged/protocol.h"

namespace {

using namespace chronalt::privileged;

struct Outcome {
  std::vector<Reply> replies;
  bool rejected = false;
};

// Feeds `bytes` in pieces of `piece` bytes (0: all at once), taking every
// reply after each piece.
Outcome readInPieces(std::string_view bytes, size_t piece) {
  ReplyReader reader;
  Outcome outcome;
  std::string consumed;
  for (size_t at = 0; at < bytes.size() || at == 0; at += piece == 0 ? bytes.size() : piece) {
    const std::string_view part = bytes.substr(at, piece == 0 ? bytes.size() : piece);
    reader.feed(part);
    consumed.append(part);
    Reply reply;
    std::string reason;
    ReadStatus status;
    while ((status = reader.next(reply, reason)) == ReadStatus::Message) {
      if (outcome.rejected) std::abort();
      const std::string encoded = encodeReply(reply);
      if (consumed.compare(0, encoded.size(), encoded) != 0) std::abort();
      consumed.erase(0, encoded.size());
      outcome.replies.push_back(reply);
    }
    if (status == ReadStatus::Rejected) {
      if (reason.empty()) std::abort();
      outcome.rejected = true;
    }
    if (bytes.empty()) break;
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the pieces' size, the rest is the stream.
  const size_t piece = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome whole = readInPieces(bytes, 0);
  const Outcome pieces = readInPieces(bytes, piece);
  if (whole.replies != pieces.replies || whole.rejected != pieces.rejected) std::abort();
  return 0;
}
