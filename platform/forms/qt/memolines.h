#pragma once
// The lines of a memo (a QPlainTextEdit): the list a handler adds to, and
// the line list a console command writes its output into.
//
// One text block per line. A line a handler adds (Add) starts a new
// paragraph after the last block, as QPlainTextEdit appends: the memo's text
// then ends without a line end ("a\nb"). The lines a console command
// delivers (the LineList side) are added the way a memo adds them: each with
// a line end after it, so the memo's text ends in an empty block that is not
// a line of its own; this keeps an empty first line apart from an empty memo.
// Adds made between beginUpdate and endUpdate are inserted together at
// endUpdate, so the document changes and is laid out once per batch; the
// memo then shows its end, as a memo scrolls to a line added.
//
// Characters that would break a line inside the document (paragraph and
// frame separators, CR, LF) are stored as U+FFFD; the list still gives back
// the last line it wrote exactly as it was given.

#include <QPlainTextEdit>
#include <QString>
#include <string>

#include "platform/forms/strings.h"

namespace chronalt::forms {

class MemoLines final : public TMemoLines {
 public:
  explicit MemoLines(QPlainTextEdit& memo) : memo_(memo) {}

  int Add(const std::string& S) override;

  size_t count() const override;
  std::string at(size_t index) const override;
  void add(const std::string& text) override;
  void replaceLast(const std::string& text) override;
  void clear() override;
  void beginUpdate() override;
  void endUpdate() override;

 private:
  size_t documentCount() const;
  void flush() const;
  void showEnd() const;
  // `changed`: storing changed the text.
  void remember(const std::string& original, const QString& stored, bool changed);

  QPlainTextEdit& memo_;
  int updateDepth_ = 0;
  mutable QString pending_;  // lines added during the update, each with its line end
  mutable size_t pendingCount_ = 0;
  // The last line written, when storing it changed it.
  bool shadowed_ = false;
  std::string lastOriginal_;
  QString lastStored_;
};

}  // namespace chronalt::forms
