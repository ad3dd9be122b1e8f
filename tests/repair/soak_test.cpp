// Many repair steps in a row in the window: after each the memo shows the
// step's output, and at the end the program's open descriptors, threads and
// child processes are back to where they were after the first step.
//
// The number of steps comes from CHRONALT_SOAK_RUNS (50 when unset): CI runs
// 50, the soak label (ctest --preset soak) 1,000.

#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/RepairSteps.h"
#include "tests/gui/repair_fixture.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/proc_state.h"

namespace chronalt::test {
namespace {

size_t entriesIn(const char* dir) {
  const std::filesystem::directory_iterator entries(dir);
  return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

// This process's children, zombies included: whoever is not reaped leaks.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  const pid_t self = ::getpid();
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (procState(pid).parent == self) found.push_back(pid);
  }
  return found;
}

struct Resources {
  size_t descriptors;
  size_t threads;
  std::vector<pid_t> children;
  long residentKb;
};

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

Resources resources() {
  return {entriesIn("/proc/self/fd"), entriesIn("/proc/self/task"), children(), residentKb()};
}

class SoakTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(work_.isValid());
    helper_.write("echo \"step $1\"\necho 'on stderr' >&2\nprintf done\n");
    createForm();
    window()->show();
    widget<QTabWidget>(form->PageControl1)->setCurrentWidget(widget(form->TabSheet3));
    QApplication::processEvents();
  }

  // One step, as a click on its button, and what the memo must then show.
  void step(int i) {
    const app::RepairStepRow& row =
        app::kRepairSteps[static_cast<size_t>(i) % std::size(app::kRepairSteps)];
    control<QPushButton>(row.button)->click();
    ASSERT_EQ(widget<QPlainTextEdit>(form->Memo2)->toPlainText().toStdString(),
              "step " + std::string(shared::verbWord(row.command)) + "\non stderr\ndone\n")
        << "step " << i;
  }

 private:
  QTemporaryDir work_;
  ScriptedHelper helper_{work_.path().toStdString()};
  RecordedSound sound_;
};

TEST_F(SoakTest, StepsLeaveNoDescriptorThreadOrChildBehind) {
  const char* configured = std::getenv("CHRONALT_SOAK_RUNS");
  const int runs = configured ? std::atoi(configured) : 50;
  ASSERT_GT(runs, 1);
  // The first step may start what lasts for the program's life.
  step(0);
  const Resources before = resources();
  for (int i = 1; i < runs; ++i) {
    step(i);
    if (HasFatalFailure()) return;
  }
  QApplication::processEvents();
  const Resources after = resources();
  EXPECT_EQ(after.descriptors, before.descriptors);
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(after.children, before.children);
  std::cout << runs << " steps: descriptors " << before.descriptors << " -> " << after.descriptors
            << ", threads " << before.threads << " -> " << after.threads << ", children "
            << before.children.size() << " -> " << after.children.size() << ", resident "
            << before.residentKb << " kB -> " << after.residentKb << " kB\n";
}

}  // namespace
}  // namespace chronalt::test
