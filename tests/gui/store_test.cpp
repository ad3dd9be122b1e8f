// The poll interval store over the hive: what ReadPollInterval makes of what
// is stored, and what WriteRegInteger stores or reports.

#include <sys/stat.h>

#include "platform/shared/servicefacts.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/no_permission_override.h"

namespace chronalt::test {
namespace {

using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

class StoreTest : public WindowTest {
 protected:
  static void store(const std::function<void(TRegistry&)>& write) {
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey(kPollIntervalKey, true));
    write(reg);
  }

  bool hiveContains(const char* text) const {
    for (const auto& [name, bytes] : hiveFiles()) {
      if (bytes.contains(text)) return true;
    }
    return false;
  }
};

TEST_F(StoreTest, ReadPollIntervalFallsBackToOneWeek) {
  createForm();
  EXPECT_EQ(form->ReadPollInterval(), 604800) << "nothing stored";

  struct Case {
    const char* what;
    std::function<void(TRegistry&)> write;
    int32_t expected;
  };
  const Case cases[] = {
      {"zero", [](TRegistry& r) { r.WriteInteger(kPollIntervalValue, 0); }, 604800},
      {"4294967295 reads as -1", [](TRegistry& r) { r.WriteInteger(kPollIntervalValue, -1); },
       604800},
      {"2147483648 reads as negative",
       [](TRegistry& r) { r.WriteInteger(kPollIntervalValue, INT32_MIN); }, 604800},
      {"a string", [](TRegistry& r) { r.WriteString(kPollIntervalValue, "900"); }, 604800},
      {"one second", [](TRegistry& r) { r.WriteInteger(kPollIntervalValue, 1); }, 1},
      {"the largest", [](TRegistry& r) { r.WriteInteger(kPollIntervalValue, INT32_MAX); },
       INT32_MAX},
      {"fifteen minutes", [](TRegistry& r) { r.WriteInteger(kPollIntervalValue, 900); }, 900},
  };
  for (const Case& c : cases) {
    store(c.write);
    EXPECT_EQ(form->ReadPollInterval(), c.expected) << c.what;
  }
}

TEST_F(StoreTest, ReadRegIntegerGivesZeroForAnythingMissing) {
  {
    LogCapture log("chronalt.store.info=true");
    EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue), 0);
    const std::vector<std::string> logged = log.texts("chronalt.store");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Reading " + std::string(kPollIntervalKey) + "\\" +
                                  kPollIntervalValue + " failed, read as 0: ",
                              0),
              0u)
        << logged[0];
  }
  store([](TRegistry& r) { r.WriteInteger("Other", 5); });
  EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue), 0);
  EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, "System\\No\\Such\\Key", "Other"), 0);
  EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, "Other"), 5);
}

TEST_F(StoreTest, WriteCreatesTheKeyAndStoresTheTwosComplementPattern) {
  createForm();
  WriteRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue, 604800);
  EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue), 604800);

  WriteRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue, -5);
  EXPECT_TRUE(hiveContains("\"SpecialPollInterval\"=dword:fffffffb"));
  EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue), -5);
  EXPECT_EQ(form->ReadPollInterval(), 604800);

  WriteRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue, 0);
  EXPECT_TRUE(hiveContains("\"SpecialPollInterval\"=dword:00000000"));
  EXPECT_EQ(form->ReadPollInterval(), 604800);
  EXPECT_TRUE(boxes.empty()) << "a write that works says nothing";
}

TEST_F(StoreTest, WriteWithoutRightsSaysSoAndLeavesTheHiveAlone) {
  store([](TRegistry& r) { r.WriteInteger(kPollIntervalValue, 900); });
  const auto before = hiveFiles();
  ASSERT_FALSE(before.empty());

  const std::string dir = hivePath();
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  for (const auto& [name, bytes] : before) chmod(name.toLocal8Bit().constData(), 0444);
  {
    NoPermissionOverride refused;
    WriteRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue, 60);
  }
  chmod(dir.c_str(), 0755);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, forms::MessageBoxRequest::Kind::Message);
  EXPECT_EQ(boxes[0].text, "Insuffient Access Rights");
  EXPECT_EQ(boxes[0].caption, forms::applicationTitle());
  EXPECT_EQ(hiveFiles(), before);
  EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, kPollIntervalKey, kPollIntervalValue), 900);
}

}  // namespace
}  // namespace chronalt::test
