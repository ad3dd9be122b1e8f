/*
 * Checks how splitCommandLine turns one command line into arguments, with one table row per case.
 * Each row pairs the text with the exact list expected, so a missing, extra or wrongly joined
 * argument fails that row alone. Together the rows fix the rules: blanks separate, double quotes
 * group, and a backslash escapes only a quote or another backslash.
 */
#include "commandline.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using chronalt::commandline::splitCommandLine;
using Args = std::vector<std::string>;

struct SplitCase {
  const char* name;
  const char* commandLine;
  Args args;
  // GoogleTest prints the parameter through this, so a failure shows the case's name.
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitCommandLine : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheArguments) {
  EXPECT_EQ(splitCommandLine(GetParam().commandLine), GetParam().args)
      << "command line: " << GetParam().commandLine;
}

// The lambda at the end makes each row's name part of the test name, so it must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitCommandLine,
    testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"OnlyBlanks", "   \t ", {}},
        SplitCase{"Words", "net stop w32time", {"net", "stop", "w32time"}},
        SplitCase{"BlankRuns", "  a \t b\n c  ", {"a", "b", "c"}},
        SplitCase{"QuotedBlank", R"(prog "a b" c)", {"prog", "a b", "c"}},
        SplitCase{"QuotesInsideWord", R"(a"b c"d)", {"ab cd"}},
        SplitCase{"EmptyQuoted", R"(x "" y)", {"x", "", "y"}},
        SplitCase{"OnlyEmptyQuoted", R"("")", {""}},
        SplitCase{"EscapedQuote", R"(say \"hi\")", {"say", "\"hi\""}},
        SplitCase{"EscapedQuoteInQuotes", R"("a \"quoted\" word")", {"a \"quoted\" word"}},
        SplitCase{"EscapedBackslash", R"(a\\b)", {"a\\b"}},
        SplitCase{"EscapedBackslashBeforeClosingQuote", R"("ends in \\")", {"ends in \\"}},
        SplitCase{"OtherBackslashesLiteral", R"(C:\dir\x a\b)", {"C:\\dir\\x", "a\\b"}},
        SplitCase{"TrailingBackslash", R"(trailing\)", {"trailing\\"}},
        SplitCase{"UnclosedQuoteRunsOn", R"(open "quote runs on)", {"open", "quote runs on"}},
        SplitCase{
            "NoShellSyntax", "$HOME *.txt a|b >out ;x", {"$HOME", "*.txt", "a|b", ">out", ";x"}}),
    [](const auto& info) { return std::string(info.param.name); });
