// A memo's lines as the console command's line list: the delivery rules over
// a real QPlainTextEdit, what the memo shows, and a long output.

#include "platform/forms/qt/memolines.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/consolecommand/linelist.h"

using chronalt::console::DeliveryApplier;
using chronalt::console::LineDelivery;
using chronalt::forms::MemoLines;
using Lines = std::vector<std::string>;

namespace {

LineDelivery done(std::string text) { return {std::move(text), false}; }
LineDelivery partial(std::string text) { return {std::move(text), true}; }

Lines linesOf(const MemoLines& list) {
  Lines result;
  for (size_t i = 0; i < list.count(); ++i) result.push_back(list.at(i));
  return result;
}

// Each inner vector is one chunk's deliveries, applied inside one update.
struct MemoCase {
  const char* name;
  QString before;  // typed into the memo first
  std::vector<std::vector<LineDelivery>> chunks;
  Lines lines;   // as the list gives them back
  QString text;  // what the memo shows
  friend void PrintTo(const MemoCase& c, std::ostream* os) { *os << c.name; }
};

const MemoCase kCases[] = {
    {"LinesEachEndedInTheMemo", "", {{done("a"), done("b")}}, {"a", "b"}, "a\nb\n"},
    {"InProgressGrowsInPlaceAcrossChunks",
     "",
     {{partial("abc")}, {partial("abcdef")}, {done("abcdefg"), done("next")}},
     {"abcdefg", "next"},
     "abcdefg\nnext\n"},
    {"InProgressAfterLinesOfTheSameChunk",
     "",
     {{done("one"), partial("tw")}, {done("two")}},
     {"one", "two"},
     "one\ntwo\n"},
    {"UnfinishedLastLineStays", "", {{partial("tail")}, {partial("tail")}}, {"tail"}, "tail\n"},
    {"EmptyFirstLineIsKeptAcrossChunks",
     "",
     {{done("")}, {done("after")}},
     {"", "after"},
     "\nafter\n"},
    {"TypedTextWithoutLineEndGetsOne", "typed", {{done("out")}}, {"typed", "out"}, "typed\nout\n"},
    {"TypedTextIsNeverReplaced",
     "typed\n",
     {{partial("new")}, {done("newer")}},
     {"typed", "newer"},
     "typed\nnewer\n"},
    {"NoOutputLeavesTheMemoEmpty", "", {}, {}, ""},
    // A paragraph separator would split the block: it is shown as U+FFFD, the
    // line in progress still grows in place, and the last line written is
    // given back as it was written.
    {"SeparatorInLineInProgress",
     "",
     {{partial("a\u2029b")}, {done("a\u2029bc")}},
     {"a\u2029bc"},
     "a\uFFFDbc\n"},
};

class MemoDeliveries : public testing::TestWithParam<MemoCase> {};

TEST_P(MemoDeliveries, ShowLinesInOrder) {
  const MemoCase& c = GetParam();
  QPlainTextEdit memo;
  memo.setPlainText(c.before);
  MemoLines list(memo);
  DeliveryApplier applier;
  for (const auto& chunk : c.chunks) {
    list.beginUpdate();
    for (const LineDelivery& d : chunk) applier.apply(list, d);
    list.endUpdate();
  }
  EXPECT_EQ(linesOf(list), c.lines);
  EXPECT_EQ(memo.toPlainText(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoDeliveries, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoLines, CountsWhatIsPendingInsideAnUpdate) {
  QPlainTextEdit memo;
  MemoLines list(memo);
  EXPECT_EQ(list.count(), 0u);
  list.beginUpdate();
  list.add("a");
  list.add("b");
  EXPECT_EQ(list.count(), 2u);
  EXPECT_EQ(list.at(1), "b");
  list.replaceLast("c");
  list.add("d");
  list.endUpdate();
  EXPECT_EQ(memo.toPlainText(), "a\nc\nd\n");
}

TEST(MemoLines, GivesBackTheLastLineExactlyAsWritten) {
  QPlainTextEdit memo;
  MemoLines list(memo);
  const std::string withBreaks = "x\ry\nz\u2029";
  list.add(withBreaks);
  EXPECT_EQ(list.count(), 1u);
  EXPECT_EQ(list.at(0), withBreaks);
  list.add("plain");
  EXPECT_EQ(list.at(0), "x\uFFFDy\uFFFDz\uFFFD");
  EXPECT_EQ(list.at(1), "plain");
}

TEST(MemoLines, CountFollowsWhatAnUpdateWritesIntoTheDocument) {
  // Typed text without a line end, then lines that reach the document in the
  // middle of an update (a replace writes what is pending) and a clear.
  QPlainTextEdit memo;
  memo.setPlainText("typed");
  MemoLines list(memo);
  list.beginUpdate();
  EXPECT_EQ(list.count(), 1u);
  list.add("a");
  list.replaceLast("b");
  EXPECT_EQ(list.count(), 2u);
  list.add("c");
  EXPECT_EQ(list.count(), 3u);
  list.clear();
  EXPECT_EQ(list.count(), 0u);
  list.add("d");
  list.endUpdate();
  EXPECT_EQ(list.count(), 1u);
  EXPECT_EQ(memo.toPlainText(), "d\n");
}

TEST(MemoLines, GivesBackALastLineThatIsNotUtf8AsWritten) {
  QPlainTextEdit memo;
  MemoLines list(memo);
  const std::string bytes = "caf\xe9";
  list.add(bytes);
  EXPECT_EQ(list.at(0), bytes);
  EXPECT_EQ(memo.toPlainText(), "caf\uFFFD\n");
}

TEST(MemoLines, ClearEmptiesMemoAndPendingLines) {
  QPlainTextEdit memo;
  memo.setPlainText("old");
  MemoLines list(memo);
  list.beginUpdate();
  list.add("pending");
  list.clear();
  list.endUpdate();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_TRUE(memo.toPlainText().isEmpty());
}

TEST(MemoLines, NestedUpdatesInsertOnceAtTheOuterEnd) {
  QPlainTextEdit memo;
  MemoLines list(memo);
  list.beginUpdate();
  list.beginUpdate();
  list.add("a");
  list.endUpdate();
  EXPECT_TRUE(memo.toPlainText().isEmpty());
  list.endUpdate();
  EXPECT_EQ(memo.toPlainText(), "a\n");
}

// The memo follows the output: after a batch its end is in view.
TEST(MemoLines, ShowsTheEndAfterABatch) {
  QPlainTextEdit memo;
  memo.resize(200, 100);
  memo.show();
  MemoLines list(memo);
  list.beginUpdate();
  for (int i = 0; i < 200; ++i) list.add("line " + std::to_string(i));
  list.endUpdate();
  EXPECT_TRUE(memo.textCursor().atEnd());
  EXPECT_GT(memo.verticalScrollBar()->value(), 0);
}

TEST(MemoLines, HundredThousandLinesInChunks) {
  QPlainTextEdit memo;
  memo.resize(281, 169);
  memo.show();
  MemoLines list(memo);
  DeliveryApplier applier;
  constexpr int kLines = 100000;
  constexpr int kPerChunk = 900;
  for (int first = 0; first < kLines; first += kPerChunk) {
    list.beginUpdate();
    for (int i = first; i < std::min(first + kPerChunk, kLines); ++i)
      applier.apply(list, done("output line " + std::to_string(i)));
    list.endUpdate();
  }
  ASSERT_EQ(list.count(), static_cast<size_t>(kLines));
  EXPECT_EQ(list.at(0), "output line 0");
  EXPECT_EQ(list.at(kLines - 1), "output line 99999");
  EXPECT_EQ(memo.document()->blockCount(), kLines + 1);
}

}  // namespace
