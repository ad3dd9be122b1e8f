#include "platform/forms/win32/memolines.h"

#include "platform/api/windows.h"

namespace chronalt::forms {
namespace {

const wchar_t kLineEnd[] = L"\r\n";

// The text as one line of the control can hold it.
std::wstring storable(const std::string& text) {
  std::wstring result = api::ToWide(text);
  for (wchar_t& c : result) {
    if (c == L'\r' || c == L'\n' || c == L'\0') c = 0xFFFD;
  }
  return result;
}

size_t textLength(HWND memo) { return static_cast<size_t>(GetWindowTextLengthW(memo)); }

}  // namespace

void MemoLines::read() const {
  if (!stale_) return;
  const size_t length = textLength(memo_);
  std::wstring text(length + 1, L'\0');
  GetWindowTextW(memo_, text.data(), static_cast<int>(length + 1));
  text.resize(length);
  lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(kLineEnd, start);
    if (end == std::wstring::npos) break;
    lines_.push_back(api::FromWide(text.substr(start, end - start).c_str()));
    start = end + 2;
  }
  lastOpen_ = start < text.size();
  if (lastOpen_) lines_.push_back(api::FromWide(text.substr(start).c_str()));
  stale_ = false;
}

size_t MemoLines::count() const {
  read();
  return lines_.size();
}

std::string MemoLines::at(size_t index) const {
  read();
  return lines_.at(index);
}

int MemoLines::Add(const std::string& S) {
  add(S);
  return Count() - 1;
}

void MemoLines::add(const std::string& text) {
  read();
  // A line the user typed without an end gets one first.
  if (lastOpen_ && pending_.empty()) pending_ = kLineEnd;
  lastOpen_ = false;
  pending_ += storable(text) + kLineEnd;
  lines_.push_back(text);
  if (updateDepth_ == 0) flush();
}

void MemoLines::replaceLast(const std::string& text) {
  flush();
  read();
  const size_t last = storable(lines_.back()).size() + (lastOpen_ ? 0 : 2);
  replaceTail(textLength(memo_) - last, storable(text) + kLineEnd);
  lines_.back() = text;
  lastOpen_ = false;
}

void MemoLines::clear() {
  pending_.clear();
  lines_.clear();
  lastOpen_ = false;
  stale_ = false;
  changing_ = true;
  SetWindowTextW(memo_, L"");
  changing_ = false;
}

void MemoLines::beginUpdate() { ++updateDepth_; }

void MemoLines::endUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ > 0) return;
  flush();
}

void MemoLines::changed() {
  if (!changing_) stale_ = true;
}

void MemoLines::flush() {
  if (pending_.empty()) return;
  replaceTail(textLength(memo_), pending_);
  pending_.clear();
}

void MemoLines::replaceTail(size_t from, const std::wstring& text) {
  changing_ = true;
  SendMessageW(memo_, EM_SETSEL, from, -1);
  // Output is not the user's typing: nothing to undo.
  SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  changing_ = false;
  // The memo shows its end, as it does when a line is added.
  if (updateDepth_ == 0) SendMessageW(memo_, EM_SCROLLCARET, 0, 0);
}

}  // namespace chronalt::forms
