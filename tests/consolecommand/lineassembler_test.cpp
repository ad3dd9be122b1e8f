/*
 * Feeds chunks of output bytes to a LineAssembler and checks how they become lines. feed() appends
 * the lines a chunk completes to the caller's vector, while the unfinished line stays inside and
 * is fetched with takeLineInProgress() when lineInProgressChanged() says so. finish() then appends
 * that unfinished line, even if it was taken before. A table covers line ends, NULs and growing
 * lines, one test tries every place to split an output in two, and the last group checks the
 * length cap.
 */
#include "platform/consolecommand/lineassembler.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using chronalt::console::kMaxLineBytes;
using chronalt::console::LineAssembler;
using chronalt::console::LineDelivery;

namespace {

// The second field is inProgress; `cut` is left at its default, so these helpers describe whole
// lines and cut ones are checked field by field.
LineDelivery done(std::string text) { return {std::move(text), false}; }
LineDelivery partial(std::string text) { return {std::move(text), true}; }

// After each chunk: the lines it completed, and the line in progress when it
// changed (taken then, so the next chunk starts from "unchanged").
struct AfterChunk {
  std::vector<LineDelivery> completed;
  // Empty means the change flag must be down after the chunk, not that no line is in progress: a
  // chunk holding just a NUL leaves "ab" waiting and still expects nothing here.
  std::optional<LineDelivery> changed;
};

// `after` needs an entry for each chunk, because the test reads it with at(i), which throws when
// one is missing.
struct AssemblyCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<AfterChunk> after;
  std::vector<LineDelivery> atFinish;
  // GoogleTest finds this by argument lookup and prints the name in failure messages instead of a
  // dump of the object's bytes.
  friend void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }
};

// Chunks with a NUL need their length given, since conversion from a plain literal stops at the
// first NUL.
std::string bytes(const char* s, size_t n) { return std::string(s, n); }

// A CR completes its line at once, without waiting to see whether an LF follows. In
// CrLfSplitAcrossChunks "a\r" therefore gives "a", and the LF that opens the next chunk is
// swallowed as the rest of that line end; the final lone "\n" gives nothing for the same reason.
// NULs do not break the pair: CR, NUL, LF is still one line end. LF then CR is two, so an empty
// line appears between them.
const AssemblyCase kCases[] = {
    {"CrLfInOneChunk", {"a\r\nb\r\n"}, {{{done("a"), done("b")}, {}}}, {}},
    {"CrLfSplitAcrossChunks",
     {"a\r", "\nb\r", "\n"},
     {{{done("a")}, {}}, {{done("b")}, {}}, {{}, {}}},
     {}},
    {"LoneCrAndLoneLf", {"a\rb\n"}, {{{done("a"), done("b")}, {}}}, {}},
    {"CrCrIsAnEmptyLine", {"a\r\rb\n"}, {{{done("a"), done(""), done("b")}, {}}}, {}},
    {"LfCrIsTwoLineEnds", {"a\n\rb\n"}, {{{done("a"), done(""), done("b")}, {}}}, {}},
    {"EmptyLinesKept", {"\n\n"}, {{{done(""), done("")}, {}}}, {}},
    {"LineInProgressGrows",
     {"abc", "def\r\n", "x"},
     {{{}, partial("abc")}, {{done("abcdef")}, {}}, {{}, partial("x")}},
     {partial("x")}},
    {"InProgressAcrossThreeChunks",
     {"ab", "cd", "ef"},
     {{{}, partial("ab")}, {{}, partial("abcd")}, {{}, partial("abcdef")}},
     {partial("abcdef")}},
    {"CompletedThenInProgressInOneChunk",
     {"one\ntw", "o\n"},
     {{{done("one")}, partial("tw")}, {{done("two")}, {}}},
     {}},
    {"CrAtChunkEndThenText", {"a\r", "b"}, {{{done("a")}, {}}, {{}, partial("b")}}, {partial("b")}},
    {"NulDropped", {bytes("a\0b\0\n", 5)}, {{{done("ab")}, {}}}, {}},
    {"NulBetweenCrAndLf", {bytes("a\r\0\nb\n", 6)}, {{{done("a"), done("b")}, {}}}, {}},
    {"NulOnlyChunkChangesNothing", {bytes("\0\0", 2)}, {{{}, {}}}, {}},
    {"NulOnlyChunkAfterPartialLeavesItUnchanged",
     {"ab", bytes("\0", 1)},
     {{{}, partial("ab")}, {{}, {}}},
     {partial("ab")}},
    {"NothingAtAll", {}, {}, {}},
    {"EndsWithoutLineEnd", {"x\ny"}, {{{done("x")}, partial("y")}}, {partial("y")}},
    {"CrLfSplitThenLfIsAnEmptyLine", {"a\r", "\n\n"}, {{{done("a")}, {}}, {{done("")}, {}}}, {}},
};

class Assembly : public testing::TestWithParam<AssemblyCase> {};

TEST_P(Assembly, CompletesLinesPerChunkAndKeepsTheLineInProgress) {
  const AssemblyCase& c = GetParam();
  LineAssembler assembler;
  for (size_t i = 0; i < c.chunks.size(); ++i) {
    // A new vector for each chunk, because feed() appends and earlier lines would hide which chunk
    // completed what.
    std::vector<LineDelivery> completed;
    assembler.feed(c.chunks[i], completed);
    EXPECT_EQ(completed, c.after.at(i).completed) << "chunk " << i;
    std::optional<LineDelivery> changed;
    // Taking the line also lowers the flag, so the next chunk is judged by its own effect alone.
    if (assembler.lineInProgressChanged()) changed = assembler.takeLineInProgress();
    EXPECT_EQ(changed, c.after.at(i).changed) << "chunk " << i;
  }
  std::vector<LineDelivery> out;
  assembler.finish(out);
  EXPECT_EQ(out, c.atFinish);
}

// GoogleTest builds test names from these strings, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, Assembly, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every split of one output into two chunks gives the same completed lines,
// and the last line in progress.
TEST(AssemblyBoundaries, EverySplitPointGivesTheSameLines) {
  // The 30 counts the bytes up to and including the CR after "fo\0urth", so the embedded NUL is
  // kept. The LF added next completes that CR LF, and one of the splits falls between the two.
  const std::string output = std::string("first\r\nsecond\rthird\n\r\nfo\0urth\r", 30) + "\nfifth";
  const std::vector<std::string> expected = {"first", "second", "third", "", "fourth", "fifth"};
  // Both ends are included: at 0 the first chunk is empty and at size() the second is, which
  // substr() allows, so an empty chunk must change nothing.
  for (size_t cut = 0; cut <= output.size(); ++cut) {
    LineAssembler assembler;
    std::vector<LineDelivery> out;
    assembler.feed(output.substr(0, cut), out);
    assembler.feed(output.substr(cut), out);
    assembler.finish(out);
    std::vector<std::string> lines;
    for (const LineDelivery& d : out) lines.push_back(d.text);
    EXPECT_TRUE(out.back().inProgress);  // "fifth" is never completed
    EXPECT_EQ(lines, expected) << "cut at " << cut;
  }
}

// A line longer than the cap keeps its start; the rest up to its line end is
// dropped, the line ends as usual, and the next line is whole again.
TEST(AssemblyCap, LongLinesAreCutAndTheNextLineIsWhole) {
  const std::string start(kMaxLineBytes, 'x');
  // Each case goes past the cap by a different route. In the third, `start` is one byte short, the
  // NUL does not count, "z" takes the last place and the first "y" is the byte that cuts the line.
  const struct {
    const char* name;
    std::vector<std::string> chunks;
  } cases[] = {
      {"in one chunk", {start + "yyyy\r\nnext\n"}},
      {"byte by byte over the cap", {start, "y", "y", "yy\r", "\nnext\n"}},
      {"with NULs and a CR LF split",
       {start.substr(1), std::string("\0zy", 3), "yy\r", "\nnext\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineAssembler assembler;
    std::vector<LineDelivery> out;
    for (const std::string& chunk : c.chunks) assembler.feed(chunk, out);
    assembler.finish(out);
    // Exactly two lines: the CR LF after the dropped bytes counts as one end even when split
    // between chunks, so no empty line slips in.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].text.size(), kMaxLineBytes);
    EXPECT_TRUE(out[0].cut);
    EXPECT_FALSE(out[0].inProgress);
    EXPECT_EQ(out[1], done("next"));
    // The counter goes up once per line, however many bytes were dropped; each case here loses
    // several.
    EXPECT_EQ(assembler.linesCut(), 1u);
  }
}

TEST(AssemblyCap, ALineOfExactlyTheCapIsWhole) {
  LineAssembler assembler;
  std::vector<LineDelivery> out;
  // The line end does not count towards the cap; it takes one more byte of text to cut a line.
  assembler.feed(std::string(kMaxLineBytes, 'x') + "\n", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].cut);
}

// Once cut, more of the same line changes nothing: it need not be shown again.
TEST(AssemblyCap, BeingCutIsTheLastChangeOfALineInProgress) {
  LineAssembler assembler;
  std::vector<LineDelivery> out;
  assembler.feed(std::string(kMaxLineBytes, 'x'), out);
  ASSERT_TRUE(assembler.lineInProgressChanged());
  EXPECT_FALSE(assembler.takeLineInProgress().cut);
  // The extra byte is not stored, so the text stays as it was, but `cut` turns true, and that
  // alone counts as a change.
  assembler.feed("y", out);
  ASSERT_TRUE(assembler.lineInProgressChanged());
  const LineDelivery cut = assembler.takeLineInProgress();
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.text.size(), kMaxLineBytes);
  // About 4 MB more of the same line: none of it may raise the flag again or complete anything.
  for (int i = 0; i < 1000; ++i) assembler.feed(std::string(4096, 'z'), out);
  EXPECT_FALSE(assembler.lineInProgressChanged());
  EXPECT_TRUE(out.empty());
  assembler.finish(out);
  ASSERT_EQ(out.size(), 1u);
  // finish() gives the state that was already taken, still marked as in progress and cut.
  EXPECT_EQ(out[0], cut);
}

}  // namespace
