#pragma once
// String lists: a combo box's items and a memo's lines. Texts are UTF-8 and
// hold no line ends. User-interface thread only.

#include <string>

#include "platform/consolecommand/linelist.h"

class TStrings {
 public:
  virtual ~TStrings() = default;

  virtual int Count() const = 0;
  // The line at Index; EStringListError when there is none.
  std::string Strings(int Index) const;
  // Adds a line at the end; its index.
  virtual int Add(const std::string& S) = 0;
  virtual void Clear() = 0;
  // Every line followed by a line end (sLineBreak).
  std::string Text() const;
  // Brackets a batch of changes, so the control is redrawn once for it.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}

 protected:
  virtual std::string Get(int Index) const = 0;
};

// A memo's lines. Besides the list a handler writes, they are the line list a
// console command delivers its output into (linelist.h), with the console's
// rules: each line it delivers is ended, so an empty first line stands apart
// from an empty memo. How a line that a handler adds is ended is the
// toolkit's (Qt: not at all, "a\nb"; Win32: with a line end, "a\r\nb\r\n").
class TMemoLines : public TStrings, public chronalt::console::LineList {
 public:
  int Count() const final { return static_cast<int>(count()); }
  void Clear() final { clear(); }
  void BeginUpdate() final { beginUpdate(); }
  void EndUpdate() final { endUpdate(); }

 protected:
  std::string Get(int Index) const final { return at(static_cast<size_t>(Index)); }
};
