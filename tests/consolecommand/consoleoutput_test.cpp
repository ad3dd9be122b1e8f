// The way from output bytes to batches of deliveries, on a clock the test
// moves by hand.

#include "platform/consolecommand/consoleoutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/consolecommand/linelist.h"
#ifndef _WIN32
#include "tests/consolecommand/locale_scope.h"
#endif

using chronalt::console::ConsoleOutput;
using chronalt::console::DeliveryApplier;
using chronalt::console::kCutMark;
using chronalt::console::kLineInProgressInterval;
using chronalt::console::kMaxLineBytes;
using chronalt::console::LineDelivery;
using chronalt::console::VectorLineList;
using namespace std::chrono_literals;
using Batches = std::vector<std::vector<LineDelivery>>;

namespace {

LineDelivery done(std::string text) { return {std::move(text), false}; }
LineDelivery partial(std::string text) { return {std::move(text), true}; }

class ConsoleOutputTest : public testing::Test {
 protected:
#ifndef _WIN32
  void SetUp() override { ASSERT_TRUE(utf8_.ok()); }
#endif

  // Every batch handed over, and the list they make under the delivery rules.
  Batches batches;
  VectorLineList list;
  ConsoleOutput::Clock::time_point now{};
  // The first callback names applier_, which is declared later and so constructed after output: it
  // must not run before the fixture is complete. The clock callback reads `now`, which is declared
  // earlier and already has its value.
  ConsoleOutput output{[this](const std::vector<LineDelivery>& batch) {
                         batches.push_back(batch);
                         for (const LineDelivery& d : batch) applier_.apply(list, d);
                       },
                       [this] { return now; }};

 private:
#ifndef _WIN32
  // The decoding case's charset (Windows reads the OEM code page instead).
  chronalt::test::LocaleScope utf8_{"C.UTF-8"};
#endif
  DeliveryApplier applier_;
};

TEST_F(ConsoleOutputTest, CompletedLinesGoAtOnceInOneBatchPerChunk) {
  output.feed("one\ntwo\n");
  output.feed("three\r\n");
  EXPECT_EQ(batches, (Batches{{done("one"), done("two")}, {done("three")}}));
  // CR LF is one line end, so nothing is left in progress and there is nothing to wait for.
  EXPECT_FALSE(output.dueIn());
}

TEST_F(ConsoleOutputTest, LineInProgressGoesAtMostOncePerInterval) {
  output.feed("a");  // the first state goes at once
  now += 10ms;
  output.feed("b");  // held back
  EXPECT_EQ(batches, (Batches{{partial("a")}}));
  // The clock stands 10 ms after "a" went out, so the wait still to come is the interval less
  // those 10 ms.
  ASSERT_TRUE(output.dueIn());
  EXPECT_EQ(*output.dueIn(), kLineInProgressInterval - 10ms);

  // The clock is now 30 ms past the first delivery, still inside the interval, so asking for what
  // is due must send nothing.
  now += 20ms;
  output.deliverDue();  // not yet
  EXPECT_EQ(batches.size(), 1u);
  now += kLineInProgressInterval;
  output.deliverDue();  // the held-back state, without more output
  EXPECT_EQ(batches.back(), (std::vector<LineDelivery>{partial("ab")}));
  EXPECT_FALSE(output.dueIn());

  // One millisecond after "ab" went out, "c" makes "abc", which is held. The next chunk completes
  // "abcd" and starts "ef", and "ef" waits in turn because the interval since "ab" is still
  // running.
  now += 1ms;
  output.feed("c");      // held back again...
  output.feed("d\nef");  // ...and completed before it was due: only the completed line goes
  EXPECT_EQ(batches.back(), (std::vector<LineDelivery>{done("abcd")}));
  now += kLineInProgressInterval;
  output.deliverDue();
  EXPECT_EQ(batches.back(), (std::vector<LineDelivery>{partial("ef")}));
  // "a", "ab" and "abcd" took turns in one list entry, and "ef" got a new one because the line
  // before it was completed.
  EXPECT_EQ(list.lines(), (std::vector<std::string>{"abcd", "ef"}));
}

TEST_F(ConsoleOutputTest, NothingGoesWhileTheLineInProgressIsUnchanged) {
  output.feed("abc");
  now += 1s;
  // The explicit length is needed: a plain literal would end at its first NUL and feed nothing.
  // NULs are dropped, so the text stays "abc" and no second batch is due, however much time has
  // passed.
  output.feed(std::string("\0\0", 2));
  output.deliverDue();
  EXPECT_EQ(batches.size(), 1u);
  EXPECT_FALSE(output.dueIn());
}

TEST_F(ConsoleOutputTest, FinishHandsOverTheLastStateOnceMore) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<LineDelivery> last;
  } cases[] = {
      {"held back", {"ab", "cd"}, {partial("abcd")}},
      {"already shown", {"abcd"}, {partial("abcd")}},
      {"all lines ended", {"ab\n"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    batches.clear();
    list.clear();
    ConsoleOutput fresh(
        [this](const std::vector<LineDelivery>& batch) { batches.push_back(batch); },
        [this] { return now; });
    for (const std::string& chunk : c.chunks) fresh.feed(chunk);
    const size_t before = batches.size();
    fresh.finish();
    if (c.last.empty()) {
      EXPECT_EQ(batches.size(), before);
    } else {
      EXPECT_EQ(batches.back(), c.last);
    }
  }
}

#ifndef _WIN32
TEST_F(ConsoleOutputTest, TextIsDecodedAndACutLineEndsInTheMark) {
  // The cut falls inside a two-byte character: the half is dropped, not shown
  // as a replacement character.
  const std::string start(kMaxLineBytes - 1, 'x');
  output.feed("caf\xC3\xA9 \xFF\n" + start + "\xC3\xA9" + "tail\n");
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].size(), 2u);
  EXPECT_EQ(batches[0][0], done("caf\xC3\xA9 \xEF\xBF\xBD"));
  EXPECT_EQ(batches[0][1].text, start + kCutMark);
  EXPECT_TRUE(batches[0][1].cut);
}
#endif

TEST_F(ConsoleOutputTest, EndlessLineCostsOneDeliveryOnceCut) {
  // One byte over the cap cuts the line in the first chunk, so that first delivery already shows
  // its final state.
  output.feed(std::string(kMaxLineBytes + 1, 'x'));
  for (int i = 0; i < 2500; ++i) {  // 10 MB more of the same line
    now += 1ms;
    output.feed(std::string(4096, 'y'));
    output.deliverDue();
  }
  output.finish();
  // One batch comes from the first chunk and one from finish(), which repeats the same state. The
  // list still holds a single line because the repeat replaces the first delivery.
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0], batches[1]);
  EXPECT_EQ(list.lines(), (std::vector<std::string>{std::string(kMaxLineBytes, 'x') + kCutMark}));
}

}  // namespace
