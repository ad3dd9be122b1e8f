// The console command's own output source on its own: a child's output read
// chunk by chunk, a wait that ends at its limit, the child's end and status,
// a program that cannot be started, and a kill that ends the whole group.

#include "childprocess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

namespace chronalt::console {
namespace {

using namespace std::chrono_literals;

// Everything the source gives until the command ends.
std::string readToTheEnd(OutputSource& source) {
  std::string all;
  std::string chunk;
  ReadResult result;
  while ((result = source.read(chunk, std::nullopt)) != ReadResult::Ended) all += chunk;
  return all + chunk;
}

TEST(ChildProcessSource, AWaitEndsAtItsLimitAndTheOutputStillComes) {
  auto source = childProcessSource("sh -c \"sleep 0.3; echo late; exit 3\"");
  uint32_t code = 0;
  ASSERT_TRUE(source->start(code));
  std::string chunk;
  EXPECT_EQ(source->read(chunk, 20ms), ReadResult::TimedOut);
  EXPECT_TRUE(chunk.empty());
  EXPECT_EQ(readToTheEnd(*source), "late\n");
  EXPECT_EQ(source->finish(), 3u);
}

TEST(ChildProcessSource, AProgramThatIsNotThereDoesNotStart) {
  auto source = childProcessSource("/no/such/program");
  uint32_t code = 0;
  EXPECT_FALSE(source->start(code));
  EXPECT_EQ(code, 127u);
}

TEST(ChildProcessSource, KillEndsTheChildsGroup) {
  auto source = childProcessSource("sh -c \"sleep 30 & wait\"");
  uint32_t code = 0;
  ASSERT_TRUE(source->start(code));
  source->kill();
  EXPECT_EQ(readToTheEnd(*source), "");
  EXPECT_EQ(source->finish(), 128u + SIGKILL);
}

}  // namespace
}  // namespace chronalt::console
