#pragma once
// The messages between the window and its privileged helper, over the
// helper's standard input (requests) and standard output (replies). Pure:
// no input or output of its own.
//
// Requests, one line each, ASCII, ending in LF, at most kMaxRequestLine bytes
// with the LF; fields are separated by one blank; numbers are decimal without
// sign (but for a negative interval), plus sign or leading zeros:
//   clock <id> <seconds> <milliseconds> <monotonic>
//                                         set the clock to this UTC instant,
//                                         seconds since 1970-01-01 00:00:00,
//                                         read by the window when CLOCK_MONOTONIC
//                                         (which both ends share) stood at
//                                         <monotonic> nanoseconds: the helper
//                                         sets it plus the time since
//   interval <id> <value>                 store the poll interval (signed 32-bit)
//   verb <id> <name>                      run the time-service verb <name>
//   cancel <id>                           end the verb started as <id>
// Ids are chosen by the window, 1 to kMaxId, one per request.
//
// Replies, a header line like a request's, and for output its bytes:
//   ready <version>           once, first: the helper runs with the rights
//   result <id> <errno>       the end of a clock or interval request (0: done),
//                             or of a verb that could not be started
//   output <id> <length>      followed by <length> bytes of the verb's output
//   exit <id> <status>        the end of a verb that ran: its exit status
//                             (128 + the signal number when killed)
//
// Anything else is rejected with a reason. Every function here is safe to
// call from any thread; a reader belongs to one thread at a time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shared/servicefacts.h"

namespace chronalt::privileged {

inline constexpr int kProtocolVersion = 2;
inline constexpr size_t kMaxRequestLine = 64;
inline constexpr uint32_t kMaxId = 999'999'999;
// 9999-12-31 23:59:59 UTC, the last second a clock request may name.
inline constexpr int64_t kMaxClockSeconds = 253'402'300'799;
// A clock request older than this is refused (ETIMEDOUT): it has waited far
// longer than any request should, and the window may have given up on it.
inline constexpr std::chrono::seconds kMaxClockRequestAge{5};
inline constexpr size_t kMaxOutputChunk = 65536;
inline constexpr int32_t kMaxErrno = 4095;
inline constexpr int32_t kMaxExitStatus = 255;

using shared::Verb;

enum class RequestKind { SetClock, WriteInterval, RunVerb, Cancel };

struct Request {
  RequestKind kind = RequestKind::Cancel;
  uint32_t id = 0;
  int64_t seconds = 0;        // SetClock
  uint32_t milliseconds = 0;  // SetClock
  int64_t monotonic = 0;      // SetClock: CLOCK_MONOTONIC in nanoseconds when it was read
  int32_t interval = 0;       // WriteInterval
  Verb verb = Verb::Stop;     // RunVerb

  bool operator==(const Request&) const = default;
};

enum class ReplyKind { Ready, Result, Output, Exit };

struct Reply {
  ReplyKind kind = ReplyKind::Ready;
  uint32_t id = 0;    // not for Ready
  int32_t code = 0;   // Ready: the version; Result: errno; Exit: status; Output: 0
  std::string bytes;  // Output

  bool operator==(const Reply&) const = default;
};

// The request's line, LF included. The request must be one that
// parseRequest accepts.
std::string encodeRequest(const Request& request);
// The reply's header line and bytes.
std::string encodeReply(const Reply& reply);

// What a reader made of the bytes it has.
enum class ReadStatus { Message, NeedMore, Rejected };

// Splits the helper's input into requests. Once a line is rejected the
// stream cannot be trusted any more: every later call is Rejected too.
class RequestReader {
 public:
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next request, or NeedMore, or Rejected with the reason.
  ReadStatus next(Request& request, std::string& reason);

 private:
  std::string buffer_;
  bool rejected_ = false;
};

// Splits the helper's output into replies, with the same rule.
class ReplyReader {
 public:
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  ReadStatus next(Reply& reply, std::string& reason);

 private:
  std::string buffer_;
  size_t consumed_ = 0;
  bool rejected_ = false;
};

// One request line without its LF: the request, or nothing with the reason.
std::optional<Request> parseRequest(std::string_view line, std::string& reason);

}  // namespace chronalt::privileged
