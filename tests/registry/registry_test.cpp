// The registry wrapper as the poll interval store uses it, on the time
// service's own key: what the store's read gets, what its write stores, and
// a write refused for want of the right. Windows: the registry itself (the
// Wine prefix's). Linux: a hive folder of the test's own.

#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "platform/shared/servicefacts.h"

#ifdef _WIN32
#include <aclapi.h>

#include <vector>

#include "platform/api/windows.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/win/hivetext.h"
#include "tests/support/as_nobody.h"
#include "tests/support/file_text.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#endif

namespace {

using chronalt::shared::kPollIntervalKey;
using chronalt::shared::kPollIntervalValue;

// The message of the registry error `act` raises; "" when it raises none.
std::string raised(const std::function<void()>& act) {
  try {
    act();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  return "";
}

// The store's read: a wrapper with full access, the key opened for reading
// whether or not that succeeds, then the integer; nullopt where it raised.
std::optional<int32_t> readAsTheStoreDoes(const std::string& name = kPollIntervalValue) {
  TRegistry reg(KEY_ALL_ACCESS);
  reg.RootKey = HKEY_LOCAL_MACHINE;
  reg.OpenKeyReadOnly(kPollIntervalKey);
  try {
    return reg.ReadInteger(name);
  } catch (const ERegistryException&) {
    return std::nullopt;
  }
}

// The store's write: the key opened, made where missing, whether or not that
// succeeds, then the integer, then the key closed; false where it raised.
bool writeAsTheStoreDoes(int32_t value, const std::string& name = kPollIntervalValue) {
  TRegistry reg(KEY_ALL_ACCESS);
  reg.RootKey = HKEY_LOCAL_MACHINE;
  reg.OpenKey(kPollIntervalKey, true);
  bool written = true;
  try {
    reg.WriteInteger(name, value);
  } catch (const ERegistryException&) {
    written = false;
  }
  reg.CloseKey();
  return written;
}

#ifdef _WIN32
const std::basic_string<WCHAR> kKey = chronalt::api::ToWide(kPollIntervalKey);

// Everyone may do `rights` on the key; false when the key cannot be changed.
bool grantEveryone(HKEY key, REGSAM rights) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
    return false;
  std::vector<BYTE> aclBuffer(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone));
  auto* acl = reinterpret_cast<PACL>(aclBuffer.data());
  SECURITY_DESCRIPTOR descriptor;
  const bool granted =
      InitializeAcl(acl, static_cast<DWORD>(aclBuffer.size()), ACL_REVISION) &&
      AddAccessAllowedAce(acl, ACL_REVISION, rights, everyone) &&
      InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
      RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
  FreeSid(everyone);
  return granted;
}

// The time service's key gone, values and all, even one a failed run left
// closed to changes (its owner may always change who may do what).
void removeTheKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
    grantEveryone(key, KEY_ALL_ACCESS);
    RegCloseKey(key);
  }
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey.c_str());
}

// Only reading the key is allowed, for the life of the object: how Windows
// keeps the time service's key from users who are not administrators.
class ReadOnlyKey {
 public:
  ReadOnlyKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey.c_str(), 0, READ_CONTROL | WRITE_DAC, &key) !=
        ERROR_SUCCESS)
      return;
    DWORD size = 0;
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    saved_.resize(size);
    if (size > 0 &&
        RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, saved_.data(), &size) == ERROR_SUCCESS)
      key_ = key;
    else
      RegCloseKey(key);
  }
  ~ReadOnlyKey() {
    if (key_ == nullptr) return;
    RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, saved_.data());
    RegCloseKey(key_);
  }
  ReadOnlyKey(const ReadOnlyKey&) = delete;
  ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;

  bool restrict() { return key_ != nullptr && grantEveryone(key_, KEY_READ); }

 private:
  HKEY key_ = nullptr;
  std::vector<BYTE> saved_;
};

// The value as stored, read past the wrapper: its 32 bits when it is a
// REG_DWORD.
std::optional<uint32_t> storedDword(const std::string& name = kPollIntervalValue) {
  DWORD type = 0, value = 0, size = sizeof value;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  const LONG result = RegQueryValueExW(key, chronalt::api::ToWide(name).c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return value;
}

// The store without the right to write its key: the key made read-only for
// everyone while `body` runs; body's result.
int withoutTheRightToWrite(int (*body)()) {
  ReadOnlyKey readOnly;
  if (!readOnly.restrict()) return -1;
  return body();
}

class PollIntervalKey : public testing::Test {
 protected:
  void SetUp() override { removeTheKey(); }
  void TearDown() override { removeTheKey(); }
};
#else
// The value as stored in the hive file: its 32 bits when it is a REG_DWORD.
std::optional<uint32_t> storedDword(const std::string& name = kPollIntervalValue) {
  const std::string hive = chronalt::test::fileText(std::string(std::getenv("CHRONALT_HIVE_DIR")) +
                                                    "/HKEY_LOCAL_MACHINE.reg");
  const auto value = chronalt::registry::HiveText::parse(hive).value(
      std::string("HKEY_LOCAL_MACHINE\\") + kPollIntervalKey, name);
  if (!value || value->type != chronalt::registry::HiveValue::Type::Dword) return std::nullopt;
  return value->dword;
}

// The store without the right to write its hive: `body` run as a user
// without rights; body's result.
int withoutTheRightToWrite(int (*body)()) { return chronalt::test::asNobody(body); }

// A hive folder of the test's own, open to every user for reading.
class PollIntervalKey : public testing::Test {
 protected:
  void SetUp() override {
    chmod(temp_.path().c_str(), 0755);
    setenv("CHRONALT_HIVE_DIR", (temp_.path() + "/registry").c_str(), 1);
  }

  chronalt::test::ScopedEnv hiveDir_{"CHRONALT_HIVE_DIR"};
  TempFolder temp_{"chronalt-store"};
};
#endif

TEST_F(PollIntervalKey, AMissingKeyOrValueRaisesOnRead) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKeyReadOnly(kPollIntervalKey));
  EXPECT_EQ(raised([&] { reg.ReadInteger(kPollIntervalValue); }),
            "Failed to get data for 'SpecialPollInterval'");
  EXPECT_EQ(readAsTheStoreDoes(), std::nullopt);

  ASSERT_TRUE(writeAsTheStoreDoes(1, "Other"));
  EXPECT_EQ(readAsTheStoreDoes(), std::nullopt);
  EXPECT_EQ(readAsTheStoreDoes("Other"), 1);
}

TEST_F(PollIntervalKey, AWriteMakesTheKeyPathAndTheValue) {
  ASSERT_TRUE(writeAsTheStoreDoes(chronalt::shared::kDefaultPollInterval));
  EXPECT_EQ(storedDword(), 604800u);
  EXPECT_EQ(readAsTheStoreDoes(), 604800);
  TRegistry reg(KEY_READ);
  EXPECT_TRUE(reg.OpenKeyReadOnly(kPollIntervalKey));
  // Relative to the open key, or from the root with a backslash.
  EXPECT_FALSE(reg.OpenKeyReadOnly("NTPClient"));
  EXPECT_TRUE(reg.OpenKeyReadOnly("\\System\\ControlSet001\\Services\\W32Time"));
  EXPECT_TRUE(reg.OpenKeyReadOnly("TimeProviders\\NTPClient"));
  EXPECT_EQ(reg.ReadInteger(kPollIntervalValue), 604800);
}

// Negative numbers are written as their 32-bit pattern and read back signed:
// the store's read turns every number below 1 into its default.
TEST_F(PollIntervalKey, WritesTheTwosComplementPatternAndReadsItSigned) {
  const std::tuple<int32_t, uint32_t> cases[] = {
      {-5, 4294967291u}, {-1, 4294967295u}, {INT32_MIN, 2147483648u}, {0, 0u},
      {1, 1u},           {900, 900u},       {INT32_MAX, 2147483647u},
  };
  for (const auto& [value, stored] : cases) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(writeAsTheStoreDoes(value));
    EXPECT_EQ(storedDword(), stored);
    EXPECT_EQ(readAsTheStoreDoes(), value);
  }
}

TEST_F(PollIntervalKey, OnlyADwordReadsAsAnInteger) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kPollIntervalKey, true));
  reg.WriteString(kPollIntervalValue, "900");
  EXPECT_EQ(raised([&] { reg.ReadInteger(kPollIntervalValue); }),
            "Invalid data type for 'SpecialPollInterval'");
  EXPECT_EQ(readAsTheStoreDoes(), std::nullopt);
  reg.WriteInteger(kPollIntervalValue, 900);
  EXPECT_EQ(readAsTheStoreDoes(), 900);
}

TEST_F(PollIntervalKey, AKeyOpenedForReadingRefusesWrites) {
  ASSERT_TRUE(writeAsTheStoreDoes(1));
  TRegistry reader(KEY_READ);
  ASSERT_TRUE(reader.OpenKey(kPollIntervalKey, false));
  EXPECT_THROW(reader.WriteInteger(kPollIntervalValue, 2), ERegistryException);
  TRegistry full;
  ASSERT_TRUE(full.OpenKeyReadOnly(kPollIntervalKey));
  EXPECT_EQ(raised([&] { full.WriteInteger(kPollIntervalValue, 2); }),
            "Failed to set data for 'SpecialPollInterval'");
  full.CloseKey();
  EXPECT_THROW(full.WriteInteger(kPollIntervalValue, 2), ERegistryException);
  EXPECT_EQ(storedDword(), 1u);
}

// Without the right: the store's write raises and changes nothing, and its
// read still gets the value (it opens the key for reading only).
int writeRefusedButReadAllowed() {
  if (writeAsTheStoreDoes(5)) return 1;
  if (readAsTheStoreDoes() != 604800) return 2;
  TRegistry full(KEY_ALL_ACCESS);
  if (full.OpenKey(kPollIntervalKey, false)) return 3;
  return 0;
}

TEST_F(PollIntervalKey, WithoutTheRightToWriteAWriteRaisesAndChangesNothing) {
#ifndef _WIN32
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
#endif
  ASSERT_TRUE(writeAsTheStoreDoes(604800));
  EXPECT_EQ(withoutTheRightToWrite(writeRefusedButReadAllowed), 0);
  EXPECT_EQ(storedDword(), 604800u);
}

}  // namespace
