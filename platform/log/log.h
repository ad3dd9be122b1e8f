#pragma once
// Notes about failures that a caller turns into a fixed outcome on purpose
// (one memo line, a default value, an ignored text), by category. Off by
// default. On Linux a category is a Qt logging category:
// QT_LOGGING_RULES="chronalt.*.info=true" shows them. On Windows they go to
// the debugger's output.
//
// Any thread; a note is written whole.

#include <string>

#include "platform/rtl/sysutils.h"

namespace chronalt::log {

class Category {
 public:
  explicit constexpr Category(const char* name) : name_(name) {}

  const char* name() const { return name_; }
  bool enabled() const;
  void write(const std::string& text) const;

  // printf-style; the pattern is always a literal.
  template <typename... Args>
  void info(const char* pattern, Args... args) const {
    if (enabled()) write(Format(pattern, args...));
  }

 private:
  const char* name_;
};

}  // namespace chronalt::log
