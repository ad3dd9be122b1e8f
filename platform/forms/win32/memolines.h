#pragma once
// The lines of a memo (a multi-line EDIT): the list a handler adds to, and
// the line list a console command writes its output into.
//
// Every line is ended, as the framework's memo ends what it adds ("a\r\nb\r\n"),
// so an empty first line stands apart from an empty memo; a line the user
// typed without an end is a line too, and gets its end before the next one
// added. The lines are kept beside the control as they were given, so a
// run finds its own line in progress again; what the user types makes them
// read afresh from the control. Adds made between beginUpdate and endUpdate
// go into the control together at endUpdate, which then shows its end.
//
// Characters that would break a line inside the control (CR, LF) and NUL
// are stored as U+FFFD.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/forms/strings.h"

namespace chronalt::forms {

class MemoLines final : public TMemoLines {
 public:
  explicit MemoLines(HWND memo) : memo_(memo) {}

  int Add(const std::string& S) override;

  size_t count() const override;
  std::string at(size_t index) const override;
  void add(const std::string& text) override;
  void replaceLast(const std::string& text) override;
  void clear() override;
  void beginUpdate() override;
  void endUpdate() override;

  // The control's text changed: unless the change is ours, the lines are
  // read from it again when next asked for.
  void changed();

 private:
  void read() const;
  void flush();
  // Replaces the control's text from `from` (UTF-16 units) to its end.
  void replaceTail(size_t from, const std::wstring& text);

  HWND memo_;
  mutable std::vector<std::string> lines_;
  // The control's text ends without a line end (the user typed the last line).
  mutable bool lastOpen_ = false;
  mutable bool stale_ = false;
  bool changing_ = false;
  int updateDepth_ = 0;
  std::wstring pending_;  // lines added during the update, each with its line end
};

}  // namespace chronalt::forms
