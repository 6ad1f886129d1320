#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/recording_ui.h"

// The busy pointer: however scopes nest, let go and take back, the Ui hears one "on" when the
// first share is taken and one "off" when the last is given up.
namespace qvr::test {
namespace {

using Changes = std::vector<bool>;

TEST(BusyScope, NestedScopesTurnThePointerOnAndOffOnce) {
  RecordingUi ui;
  {
    BusyScope outer(ui);
    EXPECT_TRUE(ui.busy);
    {
      BusyScope inner(ui);
      BusyScope innermost(ui);
    }
    EXPECT_TRUE(ui.busy) << "the inner scopes ended inside the outer one";
    EXPECT_EQ(ui.busyChanges, Changes{true});
  }
  EXPECT_FALSE(ui.busy);
  EXPECT_EQ(ui.busyChanges, (Changes{true, false}));
}

TEST(BusyScope, ScopesThatEndOutOfOrderStillBalance) {
  RecordingUi ui;
  auto first = std::make_optional<BusyScope>(ui);
  auto second = std::make_optional<BusyScope>(ui);
  first.reset();
  EXPECT_TRUE(ui.busy) << "the second scope still holds it";
  second.reset();
  EXPECT_FALSE(ui.busy);
  EXPECT_EQ(ui.busyChanges, (Changes{true, false}));
}

TEST(BusyScope, LettingGoAndTakingBack) {
  struct Case {
    const char* name;
    bool nested;  // another scope holds the pointer around the one that lets go
    Changes whileLetGo;
    Changes atEnd;
  };
  const Case cases[] = {
      // Alone: the pointer goes off for the question and on again after it.
      {"alone", false, {true, false}, {true, false, true, false}},
      // Inside another scope the outer share keeps it on.
      {"nested", true, {true}, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingUi ui;
    {
      std::optional<BusyScope> outer;
      if (c.nested) outer.emplace(ui);
      BusyScope scope(ui);
      scope.Set(false);
      scope.Set(false);  // a second let-go gives up nothing more
      EXPECT_EQ(ui.busyChanges, c.whileLetGo);
      scope.Set(true);
      scope.Set(true);  // nor does a second take-back take more
    }
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(ui.busyChanges, c.atEnd);
  }
}

TEST(BusyScope, AScopeLetGoBeforeItsEndGivesNothingBackTwice) {
  RecordingUi ui;
  BusyScope outer(ui);
  {
    BusyScope inner(ui);
    inner.Set(false);
  }
  EXPECT_TRUE(ui.busy) << "the inner scope gave its share once, not again at its end";
  EXPECT_EQ(ui.busyChanges, Changes{true});
}

TEST(BusyScope, EachUiCountsItsOwnScopes) {
  RecordingUi a;
  RecordingUi b;
  BusyScope onA(a);
  {
    BusyScope onB(b);
  }
  EXPECT_TRUE(a.busy);
  EXPECT_EQ(b.busyChanges, (Changes{true, false}));
}

}  // namespace
}  // namespace qvr::test
