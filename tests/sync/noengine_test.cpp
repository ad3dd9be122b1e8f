// The window where no engine can be found: this executable lies in a folder
// without the engine and binds from there only. The window still opens; it
// says once that the component could not be created, and "&Sync Now" fails.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>

#include "netclock/enginebinding.h"
#include "tests/gui/window_fixture.h"

namespace chronalt::test {
namespace {

class NoEngine : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::filesystem::path here =
        std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path folders[] = {here};
    ASSERT_FALSE(netclock::bindEngineFrom(folders));
  }
};
const auto* const kNoEngine = ::testing::AddGlobalTestEnvironment(new NoEngine);

TEST_F(WindowTest, WithoutTheEngineTheWindowOpensAndSyncNowFails) {
  createForm();
  window()->show();
  EXPECT_EQ(form->NetClock1, nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "-1: NetClock: Error creating component.");

  auto* memo1 = widget<QPlainTextEdit>(form->Memo1);
  memo1->setPlainText(QStringLiteral("earlier"));
  QTest::mouseClick(widget(form->Button2), Qt::LeftButton);
  EXPECT_EQ(memo1->toPlainText().toStdString(),
            "There was an error that prevented a successful connection to the time server");
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
}  // namespace chronalt::test
