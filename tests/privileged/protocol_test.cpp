// The messages between the window and its privileged helper: which request
// lines are accepted and what they mean, which are rejected, and the replies
// as the window's reader splits them, however the bytes arrive.

#include "platform/privileged/protocol.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace chronalt::privileged {
namespace {

Request clock(uint32_t id, int64_t seconds, uint32_t ms, int64_t monotonic) {
  return {.kind = RequestKind::SetClock,
          .id = id,
          .seconds = seconds,
          .milliseconds = ms,
          .monotonic = monotonic};
}
Request interval(uint32_t id, int32_t value) {
  return {.kind = RequestKind::WriteInterval, .id = id, .interval = value};
}
Request verb(uint32_t id, Verb v) { return {.kind = RequestKind::RunVerb, .id = id, .verb = v}; }
Request cancel(uint32_t id) { return {.kind = RequestKind::Cancel, .id = id}; }

TEST(Protocol, GoodRequestsMeanWhatTheySayAndEncodeBackToTheSameLine) {
  struct Case {
    const char* line;
    Request request;
  };
  const Case cases[] = {
      {"clock 1 1893456000 0 5123456789", clock(1, 1'893'456'000, 0, 5'123'456'789)},
      {"clock 999999999 0 999 0", clock(kMaxId, 0, 999, 0)},
      // The longest request there is fits in a line.
      {"clock 999999999 253402300799 999 9223372036854775807",
       clock(kMaxId, kMaxClockSeconds, 999, INT64_MAX)},
      {"interval 2 604800", interval(2, 604800)},
      {"interval 3 -5", interval(3, -5)},
      {"interval 3 0", interval(3, 0)},
      {"interval 4 2147483647", interval(4, INT32_MAX)},
      {"interval 4 -2147483648", interval(4, INT32_MIN)},
      {"verb 5 stop", verb(5, Verb::Stop)},
      {"verb 5 unregister", verb(5, Verb::Unregister)},
      {"verb 5 register", verb(5, Verb::Register)},
      {"verb 5 start", verb(5, Verb::Start)},
      {"verb 5 resync", verb(5, Verb::Resync)},
      {"cancel 6", cancel(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string reason;
    const auto parsed = parseRequest(c.line, reason);
    ASSERT_TRUE(parsed) << reason;
    EXPECT_EQ(*parsed, c.request);
    EXPECT_EQ(encodeRequest(c.request), std::string(c.line) + "\n");
  }
}

TEST(Protocol, AnythingElseIsRejectedWithAReason) {
  const std::string bad[] = {
      "",
      "clock",
      "clock 1 1893456000 0",                      // no moment
      "clock 1 1893456000 0 1 2",                  // one field too many
      "clock 0 1893456000 0 1",                    // ids start at 1
      "clock 1000000000 1893456000 0 1",           // id too large
      "clock 01 1893456000 0 1",                   // leading zero
      "clock +1 1893456000 0 1",                   // sign
      "clock 1 -1 0 1",                            // before 1970
      "clock 1 253402300800 0 1",                  // after 9999
      "clock 1 1893456000 1000 1",                 // a whole second of milliseconds
      "clock 1 1893456000 0 -1",                   // a moment before the machine started
      "clock 1 1893456000 0 9223372036854775808",  // past 64 bits
      "clock 1 99999999999999999999999 0 1",       // far too long a number
      "clock 1 0x10 0 1",
      "clock  1 1893456000 0 1",  // two blanks
      " clock 1 1893456000 0 1",
      "clock 1 1893456000 0 1 ",
      "clock\t1 1893456000 0 1",
      "clock 1 1893456000 0 1\r",
      "CLOCK 1 1893456000 0 1",
      "interval 2 2147483648",
      "interval 2 -2147483649",
      "interval 2 -0",
      "interval 2 --5",
      "interval 2 5s",
      "interval 2",
      "verb 3 restart",  // not one of the five
      "verb 3 stop;reboot",
      "verb 3 /bin/sh",
      "verb 3 ../../bin/sh",
      "verb 3 Stop",
      "verb 3 stop now",
      "cancel",
      "cancel 0",
      "cancel 6 7",
      "shell 1 reboot",
      std::string("verb 3 st\0op", 12),
      "verb 3 st\xc3\xb6p",
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    std::string reason;
    EXPECT_FALSE(parseRequest(line, reason));
    EXPECT_FALSE(reason.empty());
  }
}

TEST(Protocol, TheRequestReaderTakesWholeLinesAndStopsTrustingAfterARejection) {
  RequestReader reader;
  Request request;
  std::string reason;
  reader.feed("verb 1 st");
  EXPECT_EQ(reader.next(request, reason), ReadStatus::NeedMore);
  reader.feed("op\ncancel 1\ninterval 2 60\n");
  ASSERT_EQ(reader.next(request, reason), ReadStatus::Message);
  EXPECT_EQ(request, verb(1, Verb::Stop));
  ASSERT_EQ(reader.next(request, reason), ReadStatus::Message);
  EXPECT_EQ(request, cancel(1));
  ASSERT_EQ(reader.next(request, reason), ReadStatus::Message);
  EXPECT_EQ(request, interval(2, 60));
  EXPECT_EQ(reader.next(request, reason), ReadStatus::NeedMore);

  reader.feed("bogus\ncancel 3\n");
  EXPECT_EQ(reader.next(request, reason), ReadStatus::Rejected);
  EXPECT_EQ(reader.next(request, reason), ReadStatus::Rejected) << "after a rejection, nothing";
}

TEST(Protocol, ALineWithoutItsEndIsRejectedOnceItPassesTheLimit) {
  RequestReader reader;
  Request request;
  std::string reason;
  reader.feed(std::string(kMaxRequestLine - 1, '1'));
  EXPECT_EQ(reader.next(request, reason), ReadStatus::NeedMore);
  reader.feed("1");
  EXPECT_EQ(reader.next(request, reason), ReadStatus::Rejected);
  EXPECT_NE(reason.find("longer"), std::string::npos) << reason;

  RequestReader longLine;
  longLine.feed("interval 1 " + std::string(kMaxRequestLine, '1') + "\n");
  EXPECT_EQ(longLine.next(request, reason), ReadStatus::Rejected);
}

TEST(Protocol, RepliesSplitCorrectlyWhicheverWayTheBytesArrive) {
  const std::string binary("a\0\r\nb\xff", 6);
  const std::vector<Reply> sent = {
      {ReplyKind::Ready, 0, kProtocolVersion, {}},
      {ReplyKind::Output, 4, 0, binary},
      {ReplyKind::Output, 4, 0, "output 4 1\n"},
      {ReplyKind::Result, 3, 1, {}},
      {ReplyKind::Exit, 4, 137, {}},
  };
  std::string stream;
  for (const Reply& r : sent) stream += encodeReply(r);
  // All at once, byte by byte, and in two halves.
  for (const size_t step : {stream.size(), size_t{1}, stream.size() / 2 + 1}) {
    SCOPED_TRACE(step);
    ReplyReader reader;
    std::vector<Reply> received;
    for (size_t at = 0; at < stream.size(); at += step) {
      reader.feed(std::string_view(stream).substr(at, step));
      Reply reply;
      std::string reason;
      ReadStatus status;
      while ((status = reader.next(reply, reason)) == ReadStatus::Message)
        received.push_back(reply);
      ASSERT_EQ(status, ReadStatus::NeedMore) << reason;
    }
    EXPECT_EQ(received, sent);
  }
}

TEST(Protocol, BadRepliesAreRejected) {
  const std::string bad[] = {
      "ready\n",         "ready 0\n",     "result 1\n",   "result 0 0\n",
      "result 1 4096\n", "result 1 -1\n", "output 1 0\n", "output 1 65537\n",
      "exit 1 256\n",    "exit 1 0 0\n",  "done 1 0\n",   std::string(kMaxRequestLine, 'x'),
  };
  for (const std::string& bytes : bad) {
    SCOPED_TRACE(bytes);
    ReplyReader reader;
    reader.feed(bytes);
    Reply reply;
    std::string reason;
    EXPECT_EQ(reader.next(reply, reason), ReadStatus::Rejected);
    EXPECT_FALSE(reason.empty());
  }
}

TEST(Protocol, VerbNamesAreTheTimeServiceProgramsOwn) {
  for (const Verb v : {Verb::Stop, Verb::Unregister, Verb::Register, Verb::Start, Verb::Resync})
    EXPECT_EQ(shared::verbFromWord(shared::verbWord(v)), v);
  EXPECT_FALSE(shared::verbFromWord(""));
}

}  // namespace
}  // namespace chronalt::privileged
