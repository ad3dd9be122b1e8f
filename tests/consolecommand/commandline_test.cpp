#include "commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using chronalt::console::splitCommandLine;
using Args = std::vector<std::string>;

struct SplitCase {
  const char* commandLine;
  Args args;
};

class SplitCommandLine : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheArguments) {
  EXPECT_EQ(splitCommandLine(GetParam().commandLine), GetParam().args)
      << "command line: " << GetParam().commandLine;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SplitCommandLine,
    testing::Values(SplitCase{"", {}}, SplitCase{"   \t ", {}},
                    SplitCase{"net stop w32time", {"net", "stop", "w32time"}},
                    SplitCase{"  a \t b\n c  ", {"a", "b", "c"}},
                    SplitCase{R"(prog "a b" c)", {"prog", "a b", "c"}},
                    SplitCase{R"(a"b c"d)", {"ab cd"}}, SplitCase{R"(x "" y)", {"x", "", "y"}},
                    SplitCase{R"("")", {""}}, SplitCase{R"(say \"hi\")", {"say", "\"hi\""}},
                    SplitCase{R"("a \"quoted\" word")", {"a \"quoted\" word"}},
                    SplitCase{R"(a\\b)", {"a\\b"}}, SplitCase{R"("ends in \\")", {"ends in \\"}},
                    SplitCase{R"(C:\dir\x a\b)", {"C:\\dir\\x", "a\\b"}},
                    SplitCase{R"(trailing\)", {"trailing\\"}},
                    SplitCase{R"(open "quote runs on)", {"open", "quote runs on"}},
                    SplitCase{"$HOME *.txt a|b >out ;x", {"$HOME", "*.txt", "a|b", ">out", ";x"}}));
