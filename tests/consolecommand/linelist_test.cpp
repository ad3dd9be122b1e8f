/*
 * Checks how a DeliveryApplier turns deliveries into list entries. A delivery replaces the last
 * entry when that entry is this applier's own line in progress and is added otherwise. The applier
 * carries that knowledge from one apply() to the next, so each run needs its own, while several
 * can share one list. The table covers a single run; the later tests change the list between two
 * deliveries.
 */
#include "platform/consolecommand/linelist.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using chronalt::console::DeliveryApplier;
using chronalt::console::LineDelivery;
using chronalt::console::VectorLineList;
using Lines = std::vector<std::string>;

namespace {

LineDelivery done(std::string text) { return {std::move(text), false}; }
LineDelivery partial(std::string text) { return {std::move(text), true}; }

struct RulesCase {
  const char* name;
  // These lines are put into the list directly, so the applier has no claim on them.
  Lines before;
  std::vector<LineDelivery> deliveries;
  Lines after;
  friend void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }
};

// In InProgressGrowsInPlace "ab" is added, "abcd" and then the completed "abcdef" replace it, and
// "x" is added because a completed line is never replaced.
const RulesCase kCases[] = {
    {"EmptyListTakesFirstLine", {}, {done("a")}, {"a"}},
    {"CompletedLinesAdded", {}, {done("a"), done("b")}, {"a", "b"}},
    {"InProgressGrowsInPlace",
     {},
     {partial("ab"), partial("abcd"), done("abcdef"), done("x")},
     {"abcdef", "x"}},
    {"InProgressAfterCompletedIsAdded", {}, {done("a"), partial("b")}, {"a", "b"}},
    {"FinalRedeliveryStaysTheLastLine", {}, {partial("tail"), partial("tail")}, {"tail"}},
    {"ExistingLinesNotReplacedByFirstDelivery", {"old"}, {partial("new")}, {"old", "new"}},
};

class DeliveryRules : public testing::TestWithParam<RulesCase> {};

TEST_P(DeliveryRules, ApplyInOrder) {
  const RulesCase& c = GetParam();
  VectorLineList list;
  for (const std::string& s : c.before) list.add(s);
  DeliveryApplier applier;
  for (const LineDelivery& d : c.deliveries) applier.apply(list, d);
  EXPECT_EQ(list.lines(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, DeliveryRules, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A second run empties the list and fills it while the first run's line is in
// progress: the first run's next delivery must not overwrite the second's line.
TEST(DeliveryRulesShared, AnotherRunsLastLineIsNeverReplaced) {
  VectorLineList list;
  DeliveryApplier first;
  DeliveryApplier second;
  first.apply(list, partial("abc"));
  list.clear();
  second.apply(list, done("b1"));
  second.apply(list, done("b2"));
  // "abc" is gone and the last line is now "b2" from the other run, so "abcdef" is added as a
  // third line.
  first.apply(list, done("abcdef"));
  EXPECT_EQ(list.lines(), (Lines{"b1", "b2", "abcdef"}));
}

TEST(DeliveryRulesShared, EmptiedListTakesTheLineInProgressAsFirstLine) {
  VectorLineList list;
  DeliveryApplier run;
  run.apply(list, partial("abc"));
  list.clear();
  // With the list empty there is nothing to replace, so "abcd" is added. It then counts as this
  // run's line again, and "abcde" replaces it instead of making a second entry.
  run.apply(list, partial("abcd"));
  run.apply(list, done("abcde"));
  EXPECT_EQ(list.lines(), (Lines{"abcde"}));
}

TEST(DeliveryRulesShared, AnEditedLastLineIsKept) {
  VectorLineList list;
  DeliveryApplier run;
  run.apply(list, partial("abc"));
  // The last line no longer holds what the run put there, so the completed text goes below it.
  list.replaceLast("typed by the user");
  run.apply(list, done("abcdef"));
  EXPECT_EQ(list.lines(), (Lines{"typed by the user", "abcdef"}));
}

}  // namespace
