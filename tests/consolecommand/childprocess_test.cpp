// The console command's own output source on its own: a child's output read
// chunk by chunk, a wait that ends at its limit, the child's end and status,
// a program that cannot be started, and a kill that ends the child and what
// it started.

#include "platform/consolecommand/childprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/consolecommand/child_command.h"
#include "tests/consolecommand/test_system.h"

namespace chronalt::console {
namespace {

using namespace std::chrono_literals;
using test::childCommand;

// Everything the source gives until the command ends.
std::string readToTheEnd(OutputSource& source) {
  std::string all;
  std::string chunk;
  ReadResult result;
  while ((result = source.read(chunk, std::nullopt)) != ReadResult::Ended) all += chunk;
  return all + chunk;
}

TEST(ChildProcessSource, AWaitEndsAtItsLimitAndTheOutputStillComes) {
  auto source = childProcessSource(childCommand({"sleep:300", "out:late\\n", "exit:3"}));
  uint32_t code = 0;
  ASSERT_TRUE(source->start(code));
  std::string chunk;
  EXPECT_EQ(source->read(chunk, 20ms), ReadResult::TimedOut);
  EXPECT_TRUE(chunk.empty());
  EXPECT_EQ(readToTheEnd(*source), "late\n");
  EXPECT_EQ(source->finish(), 3u);
}

TEST(ChildProcessSource, AProgramThatIsNotThereDoesNotStart) {
#ifdef _WIN32
  auto source = childProcessSource("C:\\no\\such\\program.exe");
#else
  auto source = childProcessSource("/no/such/program");
#endif
  uint32_t code = 0;
  EXPECT_FALSE(source->start(code));
  EXPECT_EQ(code, 127u);
}

TEST(ChildProcessSource, KillEndsTheChildAndWhatItStarted) {
  auto source = childProcessSource(childCommand({"background", "sleep:30000"}));
  uint32_t code = 0;
  ASSERT_TRUE(source->start(code));
  std::string started;
  std::string chunk;
  while (started.find('\n') == std::string::npos &&
         source->read(chunk, std::nullopt) == ReadResult::Output)
    started += chunk;
  source->kill();
  EXPECT_EQ(readToTheEnd(*source), "");
  EXPECT_EQ(source->finish(), kKilledExitCode);
  EXPECT_TRUE(test::processGone(std::stol(started)));
}

}  // namespace
}  // namespace chronalt::console
