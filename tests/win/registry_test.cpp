#include "platform/win/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/hivetext.h"
#include "tests/support/as_nobody.h"
#include "tests/support/file_text.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

using chronalt::test::asNobody;
using chronalt::test::fileText;

const std::string kKey = R"(System\ControlSet001\Services\W32Time\TimeProviders\NTPClient)";
const std::string kSection = "[HKEY_LOCAL_MACHINE\\" + kKey + "]";

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A hive folder of the test's own, named through CHRONALT_HIVE_DIR.
class Hive : public testing::Test {
 protected:
  void SetUp() override { useFolder(root_ + "/registry"); }
  void useFolder(const std::string& dir) {
    dir_ = dir;
    setenv("CHRONALT_HIVE_DIR", dir_.c_str(), 1);
  }
  std::string hivePath() const { return dir_ + "/HKEY_LOCAL_MACHINE.reg"; }
  void writeHive(const std::string& text) {
    mkdir(dir_.c_str(), 0755);
    writeFile(hivePath(), text);
  }
  static void writeValue(const std::string& name, int32_t value) {
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger(name, value);
  }
  // The value read as the program reads it: nullopt for any failure.
  static std::optional<int32_t> readValue(const std::string& name, const std::string& key = kKey) {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(key)) return std::nullopt;
    try {
      return reg.ReadInteger(name);
    } catch (const ERegistryException&) {
      return std::nullopt;
    }
  }

  chronalt::test::ScopedEnv hiveDir_{"CHRONALT_HIVE_DIR"};
  TempFolder temp_{"chronalt-hive"};
  const std::string root_ = temp_.path();
  std::string dir_;
};

TEST(HiveDirectory, IsTheSystemFolderUnlessTheEnvironmentNamesOne) {
  unsetenv("CHRONALT_HIVE_DIR");
  EXPECT_EQ(chronalt::registry::hiveDirectory(), "/var/lib/chronalt/registry");
  setenv("CHRONALT_HIVE_DIR", "/tmp/elsewhere", 1);
  EXPECT_EQ(chronalt::registry::hiveDirectory(), "/tmp/elsewhere");
  unsetenv("CHRONALT_HIVE_DIR");
}

TEST_F(Hive, MissingKeyOrValueFailsTheRead) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKeyReadOnly(kKey));
  EXPECT_THROW(reg.ReadInteger("SpecialPollInterval"), ERegistryException);
  EXPECT_FALSE(reg.OpenKey(kKey, false));
  EXPECT_FALSE(readValue("SpecialPollInterval"));
  EXPECT_EQ(access(dir_.c_str(), F_OK), -1);  // reading created nothing

  writeValue("Other", 1);
  EXPECT_FALSE(readValue("SpecialPollInterval"));
  EXPECT_FALSE(readValue("Other", kKey + "\\Deeper"));
}

TEST_F(Hive, AWriteCreatesKeyAndValueInTheExportFormat) {
  writeValue("SpecialPollInterval", 604800);
  EXPECT_EQ(fileText(hivePath()),
            "Windows Registry Editor Version 5.00\n"
            "\n" +
                kSection +
                "\n"
                "\"SpecialPollInterval\"=dword:00093a80\n"
                "\n");
  EXPECT_EQ(readValue("SpecialPollInterval"), 604800);

  writeValue("SpecialPollInterval", -5);
  writeValue("Second", 0);
  EXPECT_EQ(fileText(hivePath()),
            "Windows Registry Editor Version 5.00\n"
            "\n" +
                kSection +
                "\n"
                "\"SpecialPollInterval\"=dword:fffffffb\n"
                "\"Second\"=dword:00000000\n"
                "\n");
  EXPECT_EQ(readValue("SpecialPollInterval"), -5);
  EXPECT_EQ(readValue("Second"), 0);
  // No temporary file is left behind.
  std::vector<std::string> names;
  DIR* d = opendir(dir_.c_str());
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".locks", "HKEY_LOCAL_MACHINE.reg"}));
}

TEST_F(Hive, ReadsOnlyDwordsAsIntegers) {
  writeHive("Windows Registry Editor Version 5.00\n\n" + kSection +
            "\n"
            "\"Max\"=dword:ffffffff\n"
            "\"Upper\"=DWORD:7FFFFFFF\n"
            "\"Text\"=\"900\"\n"
            "\"Quad\"=hex(b):80,3a,09,00,00,00,00,00\n"
            "\"Bin\"=hex:01,02,\\\n"
            "  03,04\n"
            "\"Expand\"=hex(2):25,00,00,00\n"
            "\"Short\"=dword:93a80\n"
            "\"Long\"=dword:000093a800\n"
            "@=dword:00000007\n");
  EXPECT_EQ(readValue("Max"), -1);
  EXPECT_EQ(readValue("Upper"), INT32_MAX);
  EXPECT_EQ(readValue(""), 7);
  for (const char* name : {"Text", "Quad", "Bin", "Expand", "Short", "Long"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(readValue(name));
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
  try {
    reg.ReadInteger("Text");
    ADD_FAILURE();
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'Text'");
  }
}

TEST_F(Hive, KeysAndNamesIgnoreCaseAndParentsExist) {
  writeValue("SpecialPollInterval", 900);
  EXPECT_EQ(readValue("specialpollinterval",
                      R"(SYSTEM\controlset001\services\w32time\timeproviders\ntpclient)"),
            900);
  TRegistry reg;
  EXPECT_TRUE(reg.OpenKeyReadOnly(R"(System\ControlSet001)"));
  EXPECT_TRUE(reg.OpenKeyReadOnly(R"(\System\ControlSet001\)"));
  EXPECT_FALSE(reg.OpenKeyReadOnly(R"(System\ControlSet)"));
  EXPECT_FALSE(reg.OpenKeyReadOnly(R"(System\\ControlSet001)"));
  // Relative to the open key.
  ASSERT_TRUE(reg.OpenKeyReadOnly(R"(System\ControlSet001\Services)"));
  ASSERT_TRUE(reg.OpenKeyReadOnly(R"(W32Time\TimeProviders\NTPClient)"));
  EXPECT_EQ(reg.ReadInteger("SpecialPollInterval"), 900);
  // Writing the same name in another case replaces the value.
  writeValue("SPECIALPOLLINTERVAL", 60);
  EXPECT_EQ(readValue("SpecialPollInterval"), 60);
  const std::string text = fileText(hivePath());
  EXPECT_EQ(std::count(text.begin(), text.end(), '='), 1);
}

TEST_F(Hive, StringsKeepTheirEscapes) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("SpecialPollInterval", "900");
  reg.WriteString("Path", R"(C:\Windows\"x")");
  EXPECT_THROW(reg.WriteString("Bad", "line\nbreak"), ERegistryException);
  EXPECT_THROW(reg.WriteString("Bad\n", "x"), ERegistryException);
  const std::string text = fileText(hivePath());
  EXPECT_NE(text.find("\"SpecialPollInterval\"=\"900\"\n"), std::string::npos);
  EXPECT_NE(text.find(R"("Path"="C:\\Windows\\\"x\"")"), std::string::npos);
  EXPECT_EQ(text.find("Bad"), std::string::npos);
  EXPECT_FALSE(readValue("SpecialPollInterval"));  // a string is not an integer
  const auto parsed =
      chronalt::registry::HiveText::parse(text).value("HKEY_LOCAL_MACHINE\\" + kKey, "Path");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->text, R"(C:\Windows\"x")");
}

TEST_F(Hive, ADamagedFileKeepsItsOtherValues) {
  const std::string damaged =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "garbage \x01\x02\xff line\n" +
      kSection +
      "\n"
      "\"Good\"=dword:0000002a\n"
      "\"Cut\"=dword:0009\n"
      "\"Open\"=\"unterminated\n"
      "no equals sign\n"
      "\"Other\"=dword:00000001\n"
      "[HKEY_LOCAL_MACHINE\\Broken\n"
      "\"Orphan\"=dword:00000005\n"
      "[HKEY_LOCAL_MACHINE\\Later]\n"
      "\"Half\"=dwo";
  writeHive(damaged);
  EXPECT_EQ(readValue("Good"), 42);
  EXPECT_EQ(readValue("Other"), 1);
  EXPECT_FALSE(readValue("Cut"));
  EXPECT_FALSE(readValue("Open"));
  EXPECT_FALSE(readValue("Half", "Later"));

  writeValue("SpecialPollInterval", 3600);
  writeValue("Cut", 9);
  // Every line is still there, in its place; the new value joins its section,
  // the damaged one is replaced.
  std::string expected = damaged;
  expected.replace(expected.find("\"Cut\"=dword:0009"), 16, "\"Cut\"=dword:00000009");
  expected.insert(expected.find("[HKEY_LOCAL_MACHINE\\Broken"),
                  "\"SpecialPollInterval\"=dword:00000e10\n");
  EXPECT_EQ(fileText(hivePath()), expected + "\n");
  EXPECT_EQ(readValue("Good"), 42);
  EXPECT_EQ(readValue("SpecialPollInterval"), 3600);
  EXPECT_EQ(readValue("Cut"), 9);
}

TEST_F(Hive, AnyBytesReadWithoutHarmAndSurviveARewrite) {
  std::mt19937 random(1729);
  const std::string alphabet = "[]\"\\=@:\n\r dwordhex,0123456789abcdefHKEY_LOCAL_MACHINE\x01\xff";
  for (int i = 0; i < 150; ++i) {
    std::string content;
    const size_t n = random() % 400;
    for (size_t j = 0; j < n; ++j) content.push_back(alphabet[random() % alphabet.size()]);
    if (random() % 2) content = "Windows Registry Editor Version 5.00\n" + content;
    writeHive(content);
    (void)readValue("Good");
    writeValue("Survivor", i);
    ASSERT_EQ(readValue("Survivor"), i) << content;
    // What was there is kept: the old text is still found, line by line.
    const std::string after = fileText(hivePath());
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);)
      ASSERT_NE(after.find(line), std::string::npos) << line;
  }
}

TEST_F(Hive, AReadOnlyWrapperCannotWrite) {
  writeValue("SpecialPollInterval", 1);
  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadInteger("SpecialPollInterval"), 1);
  EXPECT_THROW(reg.WriteInteger("SpecialPollInterval", 2), ERegistryException);
  EXPECT_FALSE(reg.OpenKey(kKey + "\\New", true));
  TRegistry full;
  ASSERT_TRUE(full.OpenKeyReadOnly(kKey));
  EXPECT_THROW(full.WriteInteger("SpecialPollInterval", 2), ERegistryException);
  full.CloseKey();
  EXPECT_THROW(full.WriteInteger("SpecialPollInterval", 2), ERegistryException);
  EXPECT_EQ(readValue("SpecialPollInterval"), 1);
}

TEST_F(Hive, AFolderThatCannotBeMadeFailsTheWrite) {
  writeFile(root_ + "/plainfile", "x");
  useFolder(root_ + "/plainfile/registry");
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey(kKey, true));
  try {
    reg.WriteInteger("SpecialPollInterval", 604800);
    ADD_FAILURE();
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'SpecialPollInterval'");
  }
  EXPECT_EQ(fileText(root_ + "/plainfile"), "x");
}

int tryToWrite() {
  TRegistry reg;
  if (reg.OpenKey(kKey, true)) return 1;  // not for us
  try {
    reg.WriteInteger("SpecialPollInterval", 5);
    return 2;
  } catch (const ERegistryException&) {
  }
  TRegistry reader(KEY_READ);
  if (!reader.OpenKeyReadOnly(kKey)) return 3;  // reading is allowed
  try {
    return reader.ReadInteger("SpecialPollInterval") == 604800 ? 0 : 4;
  } catch (const ERegistryException&) {
    return 5;
  }
}

TEST_F(Hive, WithoutRightsAWriteFailsAndTheHiveStaysAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  writeValue("SpecialPollInterval", 604800);
  chmod(root_.c_str(), 0755);
  const std::string before = fileText(hivePath());
  struct stat st {};
  stat(hivePath().c_str(), &st);

  // A root-owned folder and file, as installed.
  EXPECT_EQ(asNobody(tryToWrite), 0);
  EXPECT_EQ(fileText(hivePath()), before);

  // A folder open to everyone does not make a read-only hive writable.
  chmod(dir_.c_str(), 0777);
  EXPECT_EQ(asNobody(tryToWrite), 0);
  EXPECT_EQ(fileText(hivePath()), before);
  struct stat after {};
  stat(hivePath().c_str(), &after);
  EXPECT_EQ(after.st_ino, st.st_ino);  // not replaced
}

TEST_F(Hive, ARewriteKeepsTheFilesPermissions) {
  writeValue("A", 1);
  chmod(hivePath().c_str(), 0640);
  writeValue("B", 2);
  struct stat st {};
  ASSERT_EQ(stat(hivePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Several processes writing their own values at once, while this one keeps
// reading: every value written is there at the end, and no read ever sees a
// hive without the value that was there from the start.
TEST_F(Hive, ConcurrentWritersLoseNothing) {
  writeValue("Stable", 7);
  constexpr int kWriters = 4, kWrites = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        try {
          TRegistry reg;
          if (!reg.OpenKey(kKey, true)) ++failures;
          reg.WriteInteger("W" + std::to_string(w) + "_" + std::to_string(i), w * 1000 + i);
        } catch (const ERegistryException&) {
          ++failures;
        }
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  int readsSeen = 0;
  for (bool running = true; running;) {
    ASSERT_EQ(readValue("Stable"), 7);
    ++readsSeen;
    running = false;
    for (pid_t& pid : children) {
      if (pid == 0) continue;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
      } else {
        running = true;
      }
    }
  }
  EXPECT_GT(readsSeen, 0);
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(readValue("W" + std::to_string(w) + "_" + std::to_string(i)), w * 1000 + i);
  EXPECT_EQ(readValue("Stable"), 7);
}

// The writers' lock is in a folder only its owner may enter; held by another
// writer for longer than half a second, it fails that one write with
// EWOULDBLOCK, and the hive stays as it was.
TEST_F(Hive, ALockThatStaysHeldFailsTheWriteWithinHalfASecond) {
  writeValue("SpecialPollInterval", 60);
  const std::string locks = dir_ + "/.locks";
  struct stat st {};
  ASSERT_EQ(stat(locks.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  const int lock = open((locks + "/HKEY_LOCAL_MACHINE.reg.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  try {
    writeValue("SpecialPollInterval", 120);
    ADD_FAILURE() << "written under another writer's lock";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Error, EWOULDBLOCK);
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(450));
  EXPECT_LT(waited, std::chrono::seconds(1));
  close(lock);
  EXPECT_EQ(readValue("SpecialPollInterval"), 60);
  writeValue("SpecialPollInterval", 120);
  EXPECT_EQ(readValue("SpecialPollInterval"), 120);
}

TEST_F(Hive, ALockFolderOthersMayEnterIsTightenedAndAnotherUsersIsNotUsed) {
  writeValue("SpecialPollInterval", 60);
  const std::string locks = dir_ + "/.locks";
  ASSERT_EQ(chmod(locks.c_str(), 0755), 0);
  writeValue("SpecialPollInterval", 61);
  struct stat st {};
  ASSERT_EQ(stat(locks.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  if (geteuid() != 0) return;
  ASSERT_EQ(chown(locks.c_str(), 65534, 65534), 0);
  try {
    writeValue("SpecialPollInterval", 62);
    ADD_FAILURE() << "locked in another user's folder";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Error, EPERM);
  }
  EXPECT_EQ(readValue("SpecialPollInterval"), 61);
}

// A link or a FIFO where the hive should be is never read (nor waited on).
TEST_F(Hive, ALinkOrAFifoInTheHivesPlaceIsNotRead) {
  writeValue("SpecialPollInterval", 60);
  const std::string real = root_ + "/elsewhere.reg";
  ASSERT_EQ(rename(hivePath().c_str(), real.c_str()), 0);
  ASSERT_EQ(symlink(real.c_str(), hivePath().c_str()), 0);
  const auto opensForWriting = [] {
    TRegistry reg;
    return reg.OpenKey(kKey, true);
  };
  EXPECT_EQ(readValue("SpecialPollInterval"), std::nullopt);
  EXPECT_FALSE(opensForWriting());
  ASSERT_EQ(unlink(hivePath().c_str()), 0);
  ASSERT_EQ(mkfifo(hivePath().c_str(), 0644), 0);
  EXPECT_EQ(readValue("SpecialPollInterval"), std::nullopt);
  EXPECT_FALSE(opensForWriting());
}

}  // namespace
