#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dispatcher.h"

namespace qvr {
namespace {

struct DispatcherFixture : ::testing::Test {
  void SetUp() override {
    state = std::make_unique<AppState>();
    refresh = [this] { events.push_back("AggiornaStato"); };
  }
  std::unique_ptr<AppState> state;
  CommandDispatcher dispatcher;
  std::vector<std::string> events;
  std::function<void()> refresh;
};

TEST_F(DispatcherFixture, RaisesStopFlagRunsCommandThenRefreshes) {
  state->StopFlag = false;  // a loop of an earlier click is running
  dispatcher.Wire("connect", [this] {
    events.push_back(state->StopFlag ? "connect, StopFlag up" : "connect, StopFlag down");
    return true;
  });
  EXPECT_TRUE(dispatcher.Dispatch("connect", *state, refresh));
  EXPECT_EQ(events, (std::vector<std::string>{"connect, StopFlag up", "AggiornaStato"}));
  EXPECT_TRUE(state->StopFlag);
}

TEST_F(DispatcherFixture, CommandThatDeclinesOrFailsSkipsTheRefresh) {
  dispatcher.Wire("runBr", [this] {
    events.push_back("runBr refused");
    return false;
  });
  dispatcher.Wire("pause", []() -> bool { throw std::runtime_error("link gone"); });
  state->StopFlag = false;
  EXPECT_FALSE(dispatcher.Dispatch("runBr", *state, refresh));
  EXPECT_TRUE(state->StopFlag);
  state->StopFlag = false;
  EXPECT_FALSE(dispatcher.Dispatch("pause", *state, refresh));
  EXPECT_TRUE(state->StopFlag);
  EXPECT_EQ(events, (std::vector<std::string>{"runBr refused"}));
}

TEST_F(DispatcherFixture, KeyWithoutCommandOnlyRaisesStopFlagAndRefreshes) {
  state->StopFlag = false;
  EXPECT_FALSE(dispatcher.Has("upload"));
  EXPECT_TRUE(dispatcher.Dispatch("upload", *state, refresh));
  EXPECT_TRUE(state->StopFlag);
  EXPECT_EQ(events, (std::vector<std::string>{"AggiornaStato"}));
}

TEST_F(DispatcherFixture, EmptyCommandUnwiresTheKey) {
  dispatcher.Wire("view_log", [] { return true; });
  EXPECT_TRUE(dispatcher.Has("view_log"));
  dispatcher.Wire("view_log", {});
  EXPECT_FALSE(dispatcher.Has("view_log"));
}

// A click during a loop runs a nested dispatch; the outer loop completes its pass and ends.
TEST_F(DispatcherFixture, NestedClickEndsTheRunningLoopAfterItsPass) {
  int passes = 0;
  dispatcher.Wire("step", [&] {
    state->StopFlag = false;
    while (!state->StopFlag) {
      ++passes;
      if (passes == 1) dispatcher.Dispatch("stop", *state, refresh);  // the user clicks Stop
      events.push_back("pass " + std::to_string(passes) + " done");
    }
    return true;
  });
  dispatcher.Wire("stop", [this] {
    events.push_back("stop");
    return true;
  });
  dispatcher.Dispatch("step", *state, refresh);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"stop", "AggiornaStato", "pass 1 done", "AggiornaStato"}));
}

// A key wired with its choice takes what it acts on at the click, also when the click waits;
// what it chose runs later, in the order clicked. At once it chooses and runs in one go, and a
// choice of nothing still refreshes.
TEST_F(DispatcherFixture, AChosenKeyChoosesAtTheClickAndRunsWhatItChoseLater) {
  using Events = std::vector<std::string>;
  int selected = 3;
  bool busy = true;
  bool nothing = false;
  dispatcher.SetBusyCheck([&] { return busy; });
  dispatcher.WireChosen("rung_del", [&]() -> CommandDispatcher::Command {
    if (nothing) return {};
    const int rung = selected;
    events.push_back("chose " + std::to_string(rung));
    return [this, rung] {
      events.push_back("delete " + std::to_string(rung));
      return true;
    };
  });
  EXPECT_TRUE(dispatcher.Has("rung_del"));
  EXPECT_FALSE(dispatcher.Dispatch("rung_del", *state, refresh));
  selected = 2;
  EXPECT_FALSE(dispatcher.Dispatch("rung_del", *state, refresh));
  selected = 1;  // only looked at
  EXPECT_EQ(events, (Events{"chose 3", "chose 2"}));
  busy = false;
  EXPECT_EQ(dispatcher.RunPending(), 0u);
  EXPECT_EQ(events, (Events{"chose 3", "chose 2", "delete 3", "AggiornaStato", "delete 2", "AggiornaStato"}));

  events.clear();
  EXPECT_TRUE(dispatcher.Dispatch("rung_del", *state, refresh));
  nothing = true;
  EXPECT_TRUE(dispatcher.Dispatch("rung_del", *state, refresh));
  EXPECT_EQ(events, (Events{"chose 1", "delete 1", "AggiornaStato", "AggiornaStato"}));
}

}  // namespace
}  // namespace qvr
