// A verb run by the privileged helper as a console command's output source,
// over a scripted stream: the helper's refusal as a start that failed, the
// output and the end in order, a wait that ends at its limit, a helper that
// went away, and a kill that asks the helper to end the verb.

#include "verbsource.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <deque>
#include <string>
#include <utility>

namespace chronalt::privileged {
namespace {

using namespace std::chrono_literals;
using console::ReadResult;

// Hands out its events in order; a wait with a limit on an empty script
// times out, one without ends as a lost helper would.
class ScriptedStream : public VerbStream {
 public:
  struct Step {
    Event event;
    std::string bytes;
    int code = 0;
  };
  explicit ScriptedStream(std::deque<Step> steps) : steps_(std::move(steps)) {}

  Event next(std::string& bytes, int& code,
             std::optional<std::chrono::milliseconds> limit) override {
    if (steps_.empty()) {
      code = 128 + SIGKILL;
      return limit ? Event::TimedOut : Event::Lost;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    bytes = std::move(step.bytes);
    code = step.code;
    return step.event;
  }
  void cancel() override { ++cancels; }

  int cancels = 0;

 private:
  std::deque<Step> steps_;
};

TEST(VerbStreamSource, OutputThenTheVerbsStatus) {
  auto stream = std::make_shared<ScriptedStream>(
      std::deque<ScriptedStream::Step>{{VerbStream::Event::Output, "first\n"},
                                       {VerbStream::Event::Output, "second"},
                                       {VerbStream::Event::Exited, {}, 4}});
  auto source = verbStreamSource(stream);
  uint32_t code = 0;
  ASSERT_TRUE(source->start(code));
  std::string chunk;
  ASSERT_EQ(source->read(chunk, std::nullopt), ReadResult::Output);
  EXPECT_EQ(chunk, "first\n");
  ASSERT_EQ(source->read(chunk, 10ms), ReadResult::Output);
  EXPECT_EQ(chunk, "second");
  EXPECT_EQ(source->read(chunk, std::nullopt), ReadResult::Ended);
  EXPECT_TRUE(chunk.empty());
  EXPECT_EQ(source->finish(), 4u);
}

TEST(VerbStreamSource, TheHelpersRefusalIsAStartThatFailed) {
  struct Case {
    int error;
    uint32_t exitCode;
  };
  for (const Case c : {Case{ENOENT, 127}, Case{EAGAIN, 126}}) {
    auto source = verbStreamSource(std::make_shared<ScriptedStream>(
        std::deque<ScriptedStream::Step>{{VerbStream::Event::NotStarted, {}, c.error}}));
    uint32_t code = 0;
    EXPECT_FALSE(source->start(code));
    EXPECT_EQ(code, c.exitCode);
  }
}

TEST(VerbStreamSource, AWaitEndsAtItsLimitAndALostHelperEndsTheRun) {
  auto stream = std::make_shared<ScriptedStream>(
      std::deque<ScriptedStream::Step>{{VerbStream::Event::Output, "only\n"}});
  auto source = verbStreamSource(stream);
  uint32_t code = 0;
  ASSERT_TRUE(source->start(code));
  std::string chunk;
  EXPECT_EQ(source->read(chunk, std::nullopt), ReadResult::Output);
  EXPECT_EQ(source->read(chunk, 10ms), ReadResult::TimedOut);
  source->kill();
  EXPECT_EQ(stream->cancels, 1);
  EXPECT_EQ(source->read(chunk, std::nullopt), ReadResult::Ended);
  EXPECT_EQ(source->finish(), 128u + SIGKILL);
}

}  // namespace
}  // namespace chronalt::privileged
