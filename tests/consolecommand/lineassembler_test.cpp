#include "platform/consolecommand/lineassembler.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using chronalt::console::LineAssembler;
using chronalt::console::LineDelivery;

namespace {

LineDelivery done(std::string text) { return {std::move(text), false}; }
LineDelivery partial(std::string text) { return {std::move(text), true}; }

struct AssemblyCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::vector<LineDelivery>> perChunk;  // deliveries of each chunk
  std::vector<LineDelivery> atFinish;
  friend void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }
};

std::string bytes(const char* s, size_t n) { return std::string(s, n); }

const AssemblyCase kCases[] = {
    {"CrLfInOneChunk", {"a\r\nb\r\n"}, {{done("a"), done("b")}}, {}},
    {"CrLfSplitAcrossChunks", {"a\r", "\nb\r", "\n"}, {{done("a")}, {done("b")}, {}}, {}},
    {"LoneCrAndLoneLf", {"a\rb\n"}, {{done("a"), done("b")}}, {}},
    {"CrCrIsAnEmptyLine", {"a\r\rb\n"}, {{done("a"), done(""), done("b")}}, {}},
    {"LfCrIsTwoLineEnds", {"a\n\rb\n"}, {{done("a"), done(""), done("b")}}, {}},
    {"EmptyLinesKept", {"\n\n"}, {{done(""), done("")}}, {}},
    {"LineInProgressGrows",
     {"abc", "def\r\n", "x"},
     {{partial("abc")}, {done("abcdef")}, {partial("x")}},
     {partial("x")}},
    {"InProgressAcrossThreeChunks",
     {"ab", "cd", "ef"},
     {{partial("ab")}, {partial("abcd")}, {partial("abcdef")}},
     {partial("abcdef")}},
    {"CompletedThenInProgressInOneChunk",
     {"one\ntw", "o\n"},
     {{done("one"), partial("tw")}, {done("two")}},
     {}},
    {"CrAtChunkEndThenText", {"a\r", "b"}, {{done("a")}, {partial("b")}}, {partial("b")}},
    {"NulDropped", {bytes("a\0b\0\n", 5)}, {{done("ab")}}, {}},
    {"NulBetweenCrAndLf", {bytes("a\r\0\nb\n", 6)}, {{done("a"), done("b")}}, {}},
    {"NulOnlyChunkDeliversNothing", {bytes("\0\0", 2)}, {{}}, {}},
    {"NulOnlyChunkAfterPartialRedelivers",
     {"ab", bytes("\0", 1)},
     {{partial("ab")}, {partial("ab")}},
     {partial("ab")}},
    {"NothingAtAll", {}, {}, {}},
    {"EndsWithoutLineEnd", {"x\ny"}, {{done("x"), partial("y")}}, {partial("y")}},
    {"CrLfSplitThenLfIsAnEmptyLine", {"a\r", "\n\n"}, {{done("a")}, {done("")}}, {}},
};

class Assembly : public testing::TestWithParam<AssemblyCase> {};

TEST_P(Assembly, DeliversPerChunkAndAtTheEnd) {
  const AssemblyCase& c = GetParam();
  LineAssembler assembler;
  for (size_t i = 0; i < c.chunks.size(); ++i) {
    std::vector<LineDelivery> out;
    assembler.feed(c.chunks[i], out);
    EXPECT_EQ(out, c.perChunk.at(i)) << "chunk " << i;
  }
  std::vector<LineDelivery> out;
  assembler.finish(out);
  EXPECT_EQ(out, c.atFinish);
}

INSTANTIATE_TEST_SUITE_P(Table, Assembly, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every split of one output into two chunks gives the same completed lines,
// and the last line in progress.
TEST(AssemblyBoundaries, EverySplitPointGivesTheSameLines) {
  const std::string output = std::string("first\r\nsecond\rthird\n\r\nfo\0urth\r", 30) + "\nfifth";
  const std::vector<std::string> expected = {"first", "second", "third", "", "fourth", "fifth"};
  for (size_t cut = 0; cut <= output.size(); ++cut) {
    LineAssembler assembler;
    std::vector<LineDelivery> out;
    assembler.feed(output.substr(0, cut), out);
    assembler.feed(output.substr(cut), out);
    assembler.finish(out);
    std::vector<std::string> completed;
    for (const LineDelivery& d : out)
      if (!d.inProgress) completed.push_back(d.text);
    completed.push_back(out.back().text);  // "fifth" is never completed
    EXPECT_TRUE(out.back().inProgress);
    EXPECT_EQ(completed, expected) << "cut at " << cut;
  }
}

}  // namespace
