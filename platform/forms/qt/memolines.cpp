#include "platform/forms/qt/memolines.h"

#include <QByteArrayView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace chronalt::forms {
namespace {

// The text as one block can hold it; `changed` when that is not the text.
QString storable(const std::string& text, bool& changed) {
  QString result = QString::fromStdString(text);
  changed = !QByteArrayView(text).isValidUtf8();
  for (QChar& c : result) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1) {
      c = QChar::ReplacementCharacter;
      changed = true;
    }
  }
  return result;
}

}  // namespace

size_t MemoLines::documentCount() const {
  const QTextDocument* doc = memo_.document();
  // The empty block after the last line end is no line.
  const bool trailingEmpty = doc->lastBlock().length() == 1;
  return static_cast<size_t>(doc->blockCount()) - (trailingEmpty ? 1 : 0);
}

size_t MemoLines::count() const { return documentCount() + pendingCount_; }

std::string MemoLines::at(size_t index) const {
  flush();
  const QString text = memo_.document()->findBlockByNumber(static_cast<int>(index)).text();
  if (shadowed_ && index + 1 == count() && text == lastStored_) return lastOriginal_;
  return text.toStdString();
}

int MemoLines::Add(const std::string& S) {
  flush();
  memo_.appendPlainText(QString::fromStdString(S));
  shadowed_ = false;
  return Count() - 1;
}

void MemoLines::add(const std::string& text) {
  bool changed = false;
  const QString stored = storable(text, changed);
  pending_ += stored;
  pending_ += QLatin1Char('\n');
  ++pendingCount_;
  remember(text, stored, changed);
  if (updateDepth_ == 0) flush();
}

void MemoLines::replaceLast(const std::string& text) {
  flush();
  bool changed = false;
  const QString stored = storable(text, changed);
  QTextCursor cursor(memo_.document()->findBlockByNumber(static_cast<int>(count() - 1)));
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(stored);
  remember(text, stored, changed);
  if (updateDepth_ == 0) showEnd();
}

void MemoLines::clear() {
  pending_.clear();
  pendingCount_ = 0;
  shadowed_ = false;
  memo_.clear();
}

void MemoLines::beginUpdate() { ++updateDepth_; }

void MemoLines::endUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ > 0) return;
  flush();
  showEnd();
}

void MemoLines::flush() const {
  if (pendingCount_ == 0) return;
  QTextCursor cursor(memo_.document());
  cursor.movePosition(QTextCursor::End);
  // Text typed without a final line end gets one before the new lines.
  if (cursor.block().length() > 1) pending_.prepend(QLatin1Char('\n'));
  cursor.insertText(pending_);
  pending_.clear();
  pendingCount_ = 0;
  if (updateDepth_ == 0) showEnd();
}

void MemoLines::showEnd() const {
  QTextCursor end(memo_.document());
  end.movePosition(QTextCursor::End);
  memo_.setTextCursor(end);
  memo_.ensureCursorVisible();
}

void MemoLines::remember(const std::string& original, const QString& stored, bool changed) {
  // Only text that did not survive storing needs remembering.
  shadowed_ = changed;
  if (shadowed_) {
    lastOriginal_ = original;
    lastStored_ = stored;
  } else {
    lastOriginal_.clear();
    lastStored_.clear();
  }
}

}  // namespace chronalt::forms
