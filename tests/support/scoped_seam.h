#pragma once
// Puts a test seam in place for one scope and gives back what it replaced,
// however the test ends:
//   ScopedSeam player(sound::setPlayer, [](const std::string&) { return 1; });
// The seam's setter returns the value it replaces.

#include <functional>
#include <utility>

namespace chronalt::test {

class ScopedSeam {
 public:
  template <typename Setter, typename Value>
  ScopedSeam(Setter setter, Value&& value)
      : restore_([setter, previous = setter(std::forward<Value>(value))]() mutable {
          setter(std::move(previous));
        }) {}
  ~ScopedSeam() { restore_(); }
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

 private:
  std::function<void()> restore_;
};

}  // namespace chronalt::test
