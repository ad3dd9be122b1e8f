// The component base: owners destroy what they own, newest first; a
// component destroyed early leaves its owner; names and the destroying mark.

#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes its name in a shared log as its destruction starts (before what it
// owns goes), and whether it had been marked as being destroyed by then.
class Logged : public TComponent {
 public:
  Logged(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), log_(log) {
    SetName(std::move(name));
  }
  ~Logged() override { log_.push_back(Name() + (markedFirst_ ? " (marked)" : "")); }
  void notice() { markedFirst_ = IsDestroying(); }

 private:
  std::vector<std::string>& log_;
  bool markedFirst_ = false;
};

TEST(TComponent, OwnerDestroysWhatItOwnsNewestFirst) {
  std::vector<std::string> log;
  {
    TComponent owner(nullptr);
    auto* first = new Logged(&owner, "first", log);
    new Logged(first, "first's own", log);
    new Logged(&owner, "second", log);
    ASSERT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(0), first);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "first's own"}));
}

TEST(TComponent, OneDestroyedEarlyLeavesItsOwner) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  auto* early = new Logged(&owner, "early", log);
  new Logged(&owner, "late", log);
  delete early;
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0)->Name(), "late");
  EXPECT_EQ(owner.FindComponent("early"), nullptr);
  owner.DestroyComponents();
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "late"}));
}

TEST(TComponent, FindsItsComponentsByName) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  auto* a = new Logged(&owner, "a", log);
  auto* b = new Logged(&owner, "b", log);
  new Logged(a, "inner", log);
  EXPECT_EQ(owner.FindComponent("a"), a);
  EXPECT_EQ(owner.FindComponent("b"), b);
  EXPECT_EQ(owner.FindComponent("inner"), nullptr) << "only its own, not theirs";
  EXPECT_EQ(owner.FindComponent(""), nullptr);
}

TEST(TComponent, DestroyingMarksEveryOwnedComponentBeforeAnyGoes) {
  std::vector<std::string> log;
  auto* owner = new TComponent(nullptr);
  auto* a = new Logged(owner, "a", log);
  auto* inner = new Logged(a, "inner", log);
  owner->Destroying();
  EXPECT_TRUE(owner->IsDestroying());
  a->notice();
  inner->notice();
  delete owner;
  EXPECT_EQ(log, (std::vector<std::string>{"a (marked)", "inner (marked)"}));
}

}  // namespace
