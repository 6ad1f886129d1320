#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "app/dispatcher.h"

// Clicks that arrive while an exchange waits for its reply: they raise StopFlag at once and run,
// in click order, when the link is free.
namespace qvr {
namespace {

struct PendingFixture : ::testing::Test {
  void SetUp() override {
    state = std::make_unique<AppState>();
    refresh = [this] { events.push_back("AggiornaStato"); };
    dispatcher.SetBusyCheck([this] { return busy; });
    for (const char* key : {"stop", "connect", "pause"}) {
      dispatcher.Wire(key, [this, key] {
        events.push_back(std::string(key) + (busy ? " while busy" : ""));
        return true;
      });
    }
  }
  std::unique_ptr<AppState> state;
  CommandDispatcher dispatcher;
  bool busy = false;
  std::vector<std::string> events;
  std::function<void()> refresh;
};

TEST_F(PendingFixture, ClickWhileBusyRaisesStopFlagAndWaits) {
  busy = true;
  state->StopFlag = false;  // a loop's exchange is waiting
  EXPECT_FALSE(dispatcher.Dispatch("stop", *state, refresh));
  EXPECT_TRUE(state->StopFlag);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(dispatcher.PendingCount(), 1u);
  EXPECT_EQ(dispatcher.RunPending(), 1u);  // still busy: nothing runs
  EXPECT_TRUE(events.empty());
  busy = false;
  EXPECT_EQ(dispatcher.RunPending(), 0u);
  EXPECT_EQ(events, (std::vector<std::string>{"stop", "AggiornaStato"}));
}

TEST_F(PendingFixture, WaitingClicksKeepTheirOrderAheadOfLaterOnes) {
  busy = true;
  dispatcher.Dispatch("pause", *state, refresh);
  dispatcher.Dispatch("stop", *state, refresh);
  busy = false;
  // A click on a free link does not overtake the ones still waiting.
  dispatcher.Dispatch("connect", *state, refresh);
  EXPECT_EQ(dispatcher.PendingCount(), 0u);
  EXPECT_EQ(events, (std::vector<std::string>{"pause", "AggiornaStato", "stop", "AggiornaStato", "connect",
                                              "AggiornaStato"}));
}

// The click arrives inside the exchange of a running command; it runs when that command ends.
TEST_F(PendingFixture, ClickDuringACommandsExchangeRunsAfterIt) {
  dispatcher.Wire("run", [this] {
    state->StopFlag = false;
    int passes = 0;
    while (!state->StopFlag) {
      ++passes;
      busy = true;  // the pass's exchange waits for its reply
      if (passes == 2) dispatcher.Dispatch("stop", *state, refresh);
      busy = false;
      events.push_back("pass " + std::to_string(passes) + " done");
    }
    return true;
  });
  dispatcher.Dispatch("run", *state, refresh);
  // It runs next, from the event loop, not on the stack of the command it waited for.
  EXPECT_EQ(events, (std::vector<std::string>{"pass 1 done", "pass 2 done", "AggiornaStato"}));
  EXPECT_EQ(dispatcher.PendingCount(), 1u);
  QCoreApplication::processEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"pass 1 done", "pass 2 done", "AggiornaStato", "stop",
                                              "AggiornaStato"}));
  EXPECT_TRUE(state->StopFlag);
}

// A waiting loop key and a Stop behind it: the loop starts, and the Stop, run from the loop's
// pause as the retry timer would, ends it.
TEST_F(PendingFixture, StopWaitingBehindALoopKeyEndsThatLoop) {
  int passes = 0;
  dispatcher.Wire("step", [&] {
    state->StopFlag = false;
    while (!state->StopFlag) {
      ++passes;
      dispatcher.RunPending();  // the pause lets the retry timer run
    }
    events.push_back("step ended");
    return true;
  });
  busy = true;
  dispatcher.Dispatch("step", *state, refresh);
  dispatcher.Dispatch("stop", *state, refresh);
  busy = false;
  dispatcher.RunPending();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"stop", "AggiornaStato", "step ended", "AggiornaStato"}));
  EXPECT_EQ(dispatcher.PendingCount(), 0u);
}

TEST_F(PendingFixture, ADeclinedWaitingCommandSkipsItsRefreshOnly) {
  dispatcher.Wire("runBr", [this] {
    events.push_back("runBr declined");
    return false;
  });
  busy = true;
  dispatcher.Dispatch("runBr", *state, refresh);
  dispatcher.Dispatch("stop", *state, refresh);
  busy = false;
  dispatcher.RunPending();
  EXPECT_EQ(events, (std::vector<std::string>{"runBr declined", "stop", "AggiornaStato"}));
}

// A command that moves the link waits for a loop on it as well, and its wait asks the loop to
// end; the other clicks do not wait for loops. A withdrawn command is dropped unasked.
struct LoopFixture : PendingFixture {
  void SetUp() override {
    PendingFixture::SetUp();
    dispatcher.Wire("connect", [this] {
      events.push_back(loopRunning ? "connect inside the loop" : "connect");
      return true;
    }, true);
    dispatcher.SetMoveBusyCheck([this] {
      if (loopRunning) ++endsAsked;
      return loopRunning;
    });
  }
  bool loopRunning = false;
  int endsAsked = 0;
};

TEST_F(LoopFixture, AMoveWaitsForTheLoopWhichItEnds) {
  loopRunning = true;
  dispatcher.Dispatch("connect", *state, refresh);
  dispatcher.Dispatch("stop", *state, refresh);
  EXPECT_TRUE(events.empty());
  EXPECT_GE(endsAsked, 1);
  // The loop has returned: the move runs, then the click that waited behind it.
  loopRunning = false;
  EXPECT_EQ(dispatcher.RunPending(), 0u);
  EXPECT_EQ(events, (std::vector<std::string>{"connect", "AggiornaStato", "stop", "AggiornaStato"}));

  // Any other click still runs at once inside a loop.
  events.clear();
  loopRunning = true;
  dispatcher.Dispatch("pause", *state, refresh);
  EXPECT_EQ(events, (std::vector<std::string>{"pause", "AggiornaStato"}));
}

TEST_F(LoopFixture, AWithdrawnCommandNeitherRunsNorEndsALoop) {
  busy = true;
  bool firstWanted = true;
  std::vector<std::string> ran;
  dispatcher.RunWhenFree([&] { ran.push_back("first OK"); }, true, [&] { return firstWanted; });
  firstWanted = false;  // Cancel
  busy = false;
  loopRunning = true;  // a loop started after the Cancel
  EXPECT_EQ(dispatcher.RunPending(), 0u);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(endsAsked, 0);

  // The next OK carries its own identity: it waits for the loop, then runs alone.
  dispatcher.RunWhenFree([&] { ran.push_back("second OK"); }, true, [] { return true; });
  EXPECT_EQ(endsAsked, 1);
  loopRunning = false;
  EXPECT_EQ(dispatcher.RunPending(), 0u);
  EXPECT_EQ(ran, (std::vector<std::string>{"second OK"}));
}

}  // namespace
}  // namespace qvr
