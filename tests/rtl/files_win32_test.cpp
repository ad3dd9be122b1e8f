// The run time's file-name tests and system errors on Windows (the Linux
// ones are the sound stand-ins' tests, tests/repair).

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/rtl/sysutils.h"

namespace {

std::string scratchFolder() {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

TEST(FileExists, OnlyForFiles) {
  const std::string file =
      scratchFolder() + "chronalt-rtl-" + std::to_string(GetCurrentProcessId());
  std::FILE* made = std::fopen(file.c_str(), "wb");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(scratchFolder()));
  EXPECT_FALSE(FileExists(file + ".missing"));
  EXPECT_FALSE(FileExists(""));
  std::remove(file.c_str());
  EXPECT_FALSE(FileExists(file));
}

TEST(ExtractFileDir, FolderPartOfAWindowsName) {
  const struct {
    const char* name;
    const char* dir;
  } cases[] = {
      {"Windows Exclamation.wav", ""},
      {"", ""},
      {"C:\\Windows\\Media\\Windows XP Exclamation.wav", "C:\\Windows\\Media"},
      {"C:\\x.wav", "C:\\"},
      {"C:x.wav", "C:"},
      {"\\x.wav", "\\"},
      {"Media\\x.wav", "Media"},
      {"Media/x.wav", "Media"},
      {"\\\\server\\share\\x.wav", "\\\\server\\share"},
      {"dir\\", "dir"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
}

TEST(RaiseLastOSError, CarriesTheThreadsLastErrorAndItsDescription) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  try {
    RaiseLastOSError();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("System Error.  Code: 2.\r\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("System Error.  Code: 2.\r\n").size()) << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_NE(text.back(), '\n') << text;
  }
}

}  // namespace
