// The stand-ins under the sound routines: the Windows directory, the file
// tests, and sndPlaySoundW with its player.

#include "platform/win/sound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/win/windowsdir.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_seam.h"

namespace {

// The call returns the length without the terminating zero, and the buffer is cut to it:
// "/tmp/win" comes back as 8 units out of the 8192.
std::u16string windowsDirectory() {
  std::u16string buffer(8192, u'\0');
  const uint32_t length = GetWindowsDirectoryW(buffer.data(), static_cast<uint32_t>(buffer.size()));
  return buffer.substr(0, length);
}

// The tests change CHRONALT_WINDOWS_DIR with plain setenv and unsetenv and do not put it back
// themselves. The member covers exactly one test, because gtest builds a new fixture object for
// each.
class WindowsDirectory : public testing::Test {
 private:
  chronalt::test::ScopedEnv windowsDirVariable_{"CHRONALT_WINDOWS_DIR"};
};

TEST_F(WindowsDirectory, IsTheInstallationsDataFolderByDefault) {
  // Null stands for an unset variable and "" for one that is set but empty; both must lead to the
  // same folder. The cast gives the two list elements one type, without which the loop would not
  // compile.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    if (unset == nullptr) {
      unsetenv("CHRONALT_WINDOWS_DIR");
    } else {
      setenv("CHRONALT_WINDOWS_DIR", unset, 1);
    }
    EXPECT_EQ(QString::fromStdU16String(windowsDirectory()).toStdString(), INSTALLED_WINDOWS_DIR);
  }
}

// Every trailing separator goes, so "/tmp/win//" loses two, but the root keeps its own: stripped,
// it would be an empty name.
TEST_F(WindowsDirectory, FolderFromTheEnvironmentWithoutTrailingSeparator) {
  const struct {
    const char* set;
    const char16_t* got;
  } cases[] = {
      {"/tmp/win", u"/tmp/win"},
      {"/tmp/win//", u"/tmp/win"},
      {"/", u"/"},
      {"/tmp/with blank", u"/tmp/with blank"},
  };
  for (const auto& c : cases) {
    setenv("CHRONALT_WINDOWS_DIR", c.set, 1);
    EXPECT_EQ(windowsDirectory(), c.got) << c.set;
  }
}

TEST_F(WindowsDirectory, TooSmallBufferGetsTheSizeNeededAndNothingCopied) {
  setenv("CHRONALT_WINDOWS_DIR", "/tmp/windows", 1);  // 12 characters
  char16_t buffer[12];
  std::fill(std::begin(buffer), std::end(buffer), u'x');
  // Twelve characters do not fit in 12 units, because the terminating zero needs one too. A failed
  // call returns the size to allocate, 13 with the zero; a successful one returns the length, 12
  // without it.
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 12), 13u);
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_EQ(GetWindowsDirectoryW(nullptr, 0), 13u);
  char16_t exact[13];
  EXPECT_EQ(GetWindowsDirectoryW(exact, 13), 12u);
  EXPECT_EQ(std::u16string(exact), u"/tmp/windows");
}

class Files : public testing::Test {
 protected:
  // All names end in .wav, so only the kind of file can decide a test's result. gone.wav is never
  // created, which leaves dangling.wav without a target. A fatal failure here keeps the test body
  // from running.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(touch("file.wav"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.wav")));
    ASSERT_EQ(::symlink(path("file.wav").c_str(), path("link.wav").c_str()), 0);
    ASSERT_EQ(::symlink(path("gone.wav").c_str(), path("dangling.wav").c_str()), 0);
    ASSERT_EQ(::mkfifo(path("fifo.wav").c_str(), 0600), 0);
  }
  std::string path(const char* name) const {
    return QDir(dir_.path()).filePath(QString::fromUtf8(name)).toStdString();
  }
  // Opening for writing creates the file, and the QFile destructor closes it, which leaves an
  // empty file.
  bool touch(const char* name) const {
    QFile f(QString::fromStdString(path(name)));
    return f.open(QIODevice::WriteOnly);
  }
  QTemporaryDir dir_;
};

// Links count as what they point to: link.wav passes through its target, dangling.wav fails for
// lack of one.
TEST_F(Files, FileExistsOnlyForRegularFiles) {
  EXPECT_TRUE(FileExists(path("file.wav")));
  EXPECT_TRUE(FileExists(path("link.wav")));
  EXPECT_FALSE(FileExists(path("folder.wav")));
  EXPECT_FALSE(FileExists(path("dangling.wav")));
  EXPECT_FALSE(FileExists(path("fifo.wav")));
  EXPECT_FALSE(FileExists(path("missing.wav")));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(Files, RelativeNamesFromTheWorkingDirectory) {
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  EXPECT_TRUE(FileExists("file.wav"));
  EXPECT_TRUE(FileExists("./file.wav"));
  EXPECT_FALSE(FileExists("folder.wav"));
  // The working directory belongs to the whole process, so it must be put back for later tests.
  // The checks above are EXPECTs, which do not return early and so cannot skip this line.
  QDir::setCurrent(previous);
  EXPECT_FALSE(FileExists("file.wav"));
}

TEST(ExtractFileDir, FolderPartOfAName) {
  const struct {
    const char* name;
    const char* dir;
  } cases[] = {
      {"Windows Exclamation.wav", ""},
      {"", ""},
      {"Media/x.wav", "Media"},
      {"/usr/share/x.wav", "/usr/share"},
      {"/x.wav", "/"},
      {"./x.wav", "."},
      {"dir/", "dir"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
}

class Playing : public testing::Test {
 protected:
  // Must stay declared before player_: the installed function writes to it, and members are
  // destroyed in reverse order, so the vector outlives the seam.
  std::vector<std::string> asked;

 private:
  chronalt::test::ScopedSeam player_{chronalt::sound::setPlayer, [this](const std::string& file) {
                                       asked.push_back(file);
                                       return 1;
                                     }};
};

TEST_F(Playing, HandsTheFileToThePlayer) {
  EXPECT_EQ(sndPlaySoundW(u"/usr/share/chronalt/Media/Windows Exclamation.wav", SND_ASYNC), 1);
  // The name arrives as UTF-8 and is otherwise unchanged: a relative name is not made absolute,
  // and a missing file is still handed over.
  EXPECT_EQ(sndPlaySoundW(u"relative \u00e9.wav", SND_ASYNC), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"/usr/share/chronalt/Media/Windows Exclamation.wav",
                                             "relative \u00e9.wav"}));
}

TEST_F(Playing, NoNameNoSound) {
  EXPECT_EQ(sndPlaySoundW(nullptr, SND_ASYNC), 0);
  EXPECT_EQ(sndPlaySoundW(u"", SND_ASYNC), 0);
  EXPECT_TRUE(asked.empty());
}

// The real player on this machine: without a sound device or server it
// neither blocks nor fails the caller, for a file it cannot play, one it
// could, and the warning event sound.
TEST(RealPlayer, ReturnsWithOrWithoutASoundDevice) {
  const std::vector<std::string> files = {
      "/nonexistent/Windows Exclamation.wav",
      "/usr/share/sounds/freedesktop/stereo/dialog-warning.oga",
  };
  for (const std::string& file : files) {
    const int result = chronalt::sound::playFileOrWarning(file);
    EXPECT_LE(result, 0) << file;  // 0 or one of libcanberra's negative codes
  }
  EXPECT_EQ(sndPlaySoundW(u"/nonexistent/Windows Exclamation.wav", SND_ASYNC), 1);
}

}  // namespace
