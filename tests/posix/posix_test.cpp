// The POSIX toolbox: which paths only root (or their user) may change, and
// what an atomic replacement leaves in its folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/fileio.h"
#include "platform/posix/trustedpath.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace chronalt::posix {
namespace {

constexpr uid_t kNobody = 65534;

class PosixTest : public testing::Test {
 protected:
  fs::path work() const { return folder_.path(); }

  // A file in its own folder with these modes.
  fs::path file(const std::string& name, mode_t folderMode, mode_t fileMode) {
    const fs::path folder = work() / (name + ".d");
    fs::create_directories(folder);
    const fs::path path = folder / name;
    std::ofstream(path) << "x";
    ::chmod(path.c_str(), fileMode);
    ::chmod(folder.c_str(), folderMode);
    return path;
  }

  std::vector<std::string> names(const fs::path& folder) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  TempFolder folder_{"posix"};
};

TEST_F(PosixTest, APathIsTrustedWhenOnlyRootOrItsUserMayChangeAnyPartOfIt) {
  struct Case {
    const char* what;
    mode_t folderMode;
    mode_t fileMode;
    bool trusted;
    const char* why;  // the start of the reason
  };
  const Case cases[] = {
      {"ours, others may read", 0755, 0755, true, ""},
      {"a sticky folder every user may write (as /tmp)", 01777, 0755, true, ""},
      {"a file every user may write", 0755, 0757, false, "file "},
      {"a file its group may write", 0755, 0775, false, "file "},
      {"a folder every user may write", 0777, 0755, false, "folder "},
      {"a folder its group may write", 0775, 0755, false, "folder "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = file(std::to_string(&c - cases), c.folderMode, c.fileMode);
    std::string why;
    EXPECT_EQ(trustedPath(path, ::geteuid(), why), c.trusted) << why;
    if (!c.trusted) {
      EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
      EXPECT_NE(why.find("others may change it"), std::string::npos) << why;
    }
  }
  std::string why;
  EXPECT_FALSE(trustedPath(work() / "missing", ::geteuid(), why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
  EXPECT_FALSE(trustedPath(work(), ::geteuid(), why)) << "a folder is no program";
}

// The path checked is the one links lead to.
TEST_F(PosixTest, LinksAreFollowedToWhatTheyName) {
  const fs::path good = file("good", 0755, 0755);
  const fs::path bad = file("bad", 0777, 0755);
  const fs::path open = work() / "open";
  fs::create_directories(open);
  fs::create_symlink(good, open / "to-good");
  fs::create_symlink(bad, work() / "to-bad");
  ::chmod(open.c_str(), 0777);
  std::string why;
  EXPECT_TRUE(trustedPath(open / "to-good", ::geteuid(), why)) << why;
  EXPECT_FALSE(trustedPath(work() / "to-bad", ::geteuid(), why));
  EXPECT_EQ(why.rfind("folder " + bad.parent_path().string(), 0), 0u) << why;
}

TEST_F(PosixTest, AnotherUsersFileIsNotTrustedUnlessItIsTheUserAsked) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const fs::path path = file("theirs", 0755, 0755);
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  std::string why;
  EXPECT_FALSE(trustedPath(path, 0, why));
  EXPECT_NE(why.find("owned by uid 65534"), std::string::npos) << why;
  EXPECT_TRUE(trustedPath(path, kNobody, why)) << why;
}

// Temporary files that earlier writers left behind go before the next
// replacement; one a writer still holds, and anyone else's, stay.
TEST_F(PosixTest, AReplacementRemovesOnlyStrayTemporariesOfItsFile) {
  const fs::path target = work() / "name.conf";
  const std::vector<std::string> kept = {".other.conf.abc123", ".name.conf.held00",
                                         ".name.conf.toolong1", "name.conf.abc123"};
  for (const char* stray : {".name.conf.abc123", ".name.conf.XYZ789"})
    std::ofstream(work() / stray) << "left by a writer that was killed";
  for (const std::string& name : kept) std::ofstream(work() / name) << "not a stray";
  const int held = ::open((work() / ".name.conf.held00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_EQ(replaceFile(target.string(), "new\n", 0644), 0);
  ::close(held);
  EXPECT_EQ(test::fileText(target), "new\n");
  std::vector<std::string> expected = kept;
  expected.push_back("name.conf");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(work()), expected);
}

}  // namespace
}  // namespace chronalt::posix
