#pragma once
// The memo stand-in of the console command's tests: keeps the list's state
// after each batch, checks that every change comes inside one, and lets a
// test act when a line arrives or a batch has been applied.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/consolecommand/consolecommand.h"
#include "platform/consolecommand/linelist.h"

namespace chronalt::test {

class RecordingList : public console::VectorLineList {
 public:
  void beginUpdate() override {
    EXPECT_FALSE(inUpdate_);
    inUpdate_ = true;
  }
  void endUpdate() override {
    EXPECT_TRUE(inUpdate_);
    inUpdate_ = false;
    states.push_back(lines());
    if (onUpdate) onUpdate();
  }
  void add(const std::string& text) override {
    EXPECT_TRUE(inUpdate_);
    VectorLineList::add(text);
    ++adds;
    if (onAdd) onAdd(text);
  }
  void replaceLast(const std::string& text) override {
    EXPECT_TRUE(inUpdate_);
    VectorLineList::replaceLast(text);
  }

  std::vector<std::vector<std::string>> states;
  int adds = 0;
  std::function<void(const std::string&)> onAdd;
  std::function<void()> onUpdate;

 private:
  bool inUpdate_ = false;
};

// The lines a command leaves in a list of its own.
inline std::vector<std::string> linesOfRun(const std::string& commandLine) {
  RecordingList list;
  TConsoleCommand command;
  command.CommandLine = commandLine;
  command.OutputLines = &list;
  command.ExecuteAndWait();
  return list.lines();
}

}  // namespace chronalt::test
