// The component where no engine can be found: this executable lies in a
// folder without the engine and binds from there only.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "cmake/buildconfig.h"
#include "netclock/enginebinding.h"
#include "netclock/netclock.h"
#include "tests/support/executable_folder.h"

namespace {

namespace engine = chronalt::netclock::engine;

class NoEngine : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::filesystem::path here = chronalt::test::ExecutableFolder();
    ASSERT_FALSE(std::filesystem::exists(here / CHRONALT_ENGINE_FILE));
    const std::filesystem::path folders[] = {here, "/nonexistent/chronalt"};
    ASSERT_FALSE(chronalt::netclock::bindEngineFrom(folders));
  }
};
const auto* const kNoEngine = ::testing::AddGlobalTestEnvironment(new NoEngine);

TEST(WithoutTheEngine, CreatingTheComponentRaisesCodeMinusOne) {
  EXPECT_FALSE(chronalt::netclock::engineBound());
  TComponent owner{nullptr};
  try {
    new TNetClock(&owner);
    FAIL() << "nothing was raised";
  } catch (const ENetComponent& e) {
    EXPECT_EQ(typeid(e), typeid(ENetClock));
    EXPECT_EQ(e.Code, -1);
    EXPECT_STREQ(e.what(), "-1: NetClock: Error creating component");
  }
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(WithoutTheEngine, CallsGiveZeroAndEmptyTextAndDoNothing) {
  int dummy = 0;
  void* ctl = &dummy;
  EXPECT_EQ(engine::Create(nullptr, nullptr), nullptr);
  int32_t len = 99;
  EXPECT_EQ(engine::Get(ctl, NETCLOCKENGINE_PROP_TIMEPORT, 0, &len), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(engine::Get(ctl, 10008, 0, nullptr), nullptr);
  EXPECT_EQ(engine::Set(ctl, NETCLOCKENGINE_PROP_TIMEOUT, 0, nullptr, 0), 0);
  void* params[2] = {const_cast<char16_t*>(u"SelectWaitMillis"), nullptr};
  int32_t lengths[2] = {0, 0};
  EXPECT_EQ(engine::Do(ctl, 10002, 1, params, lengths), 0);
  EXPECT_EQ(params[1], nullptr);
  EXPECT_STREQ(engine::GetLastError(ctl), "");
  EXPECT_EQ(engine::CheckIndex(ctl, NETCLOCKENGINE_PROP_TIMEPORT, 0), 0);
  EXPECT_EQ(engine::Destroy(ctl), 0);
  EXPECT_EQ(dummy, 0);
}

}  // namespace
