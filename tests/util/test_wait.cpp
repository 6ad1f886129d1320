#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <thread>

#include "support/recorded_wait.h"
#include "support/recording_ui.h"
#include "support/when_ready.h"
#include "util/qt_event_wait.h"
#include "util/wait.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;

TEST(PauseSeconds, ZeroOrNegativeReturnsWithoutWaiting) {
  test::RecordingUi ui;
  PauseSeconds(ui, 0);
  PauseSeconds(ui, -3);
  EXPECT_EQ(ui.waits, 0);
}

TEST(PauseSeconds, WaitsTheWholeDurationOnTheHooksClock) {
  test::RecordingUi ui;
  ui.now = SteadyClock::time_point{} + 86399s;  // the clock's value does not matter
  PauseSeconds(ui, 1.5);
  EXPECT_EQ(ui.now, SteadyClock::time_point{} + 86399s + 1500ms);
}

TEST(PauseSeconds, KeepsWaitingWhenTheHookReturnsEarly) {
  // A hook that returns after each event with only part of the time gone.
  struct Stepping : EventWait {
    SteadyClock::time_point now{};
    int calls = 0;
    SteadyClock::time_point Now() const override { return now; }
    void WaitUntil(SteadyClock::time_point, const std::function<bool()>&) override {
      ++calls;
      now += 100ms;
    }
  } hook;
  PauseSeconds(hook, 0.5);
  EXPECT_EQ(hook.calls, 5);
}

TEST(PauseSeconds, StopConditionEndsTheWait) {
  test::RecordingUi ui;
  bool stopFlag = false;
  ui.onWait = [&] { stopFlag = true; };
  PauseSeconds(ui, 10, [&] { return stopFlag; });
  EXPECT_EQ(ui.now, SteadyClock::time_point{});
}

TEST(QtEventWait, RunsEventsAndSleepsInsteadOfSpinning) {
  QtEventWait wait;
  bool fired = false;
  QTimer::singleShot(50, [&] { fired = true; });
  const auto wallStart = SteadyClock::now();
  const std::clock_t cpuStart = std::clock();
  PauseSeconds(wait, 0.3);
  const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const auto wall = SteadyClock::now() - wallStart;
  EXPECT_TRUE(fired);
  EXPECT_GE(wall, 300ms);
  EXPECT_LT(cpuSeconds, 0.15);  // a busy loop would burn the whole 0.3 s
}

// The pause returns before its own deadline: the flag, not the time, ended it. The pause is long
// so that only a wait that ignores the flag can reach its end.
TEST(QtEventWait, AnEventThatRaisesTheStopFlagEndsTheWaitEarly) {
  test::RecordedEventWait wait;
  bool stopFlag = false;
  QTimer::singleShot(30, [&] { stopFlag = true; });
  PauseSeconds(wait, 60, [&] { return stopFlag; });
  EXPECT_TRUE(stopFlag);
  ASSERT_EQ(wait.asked.size(), 1u);
  EXPECT_TRUE(wait.asked[0].cutShort);
}

// A poll that must act inside one wait, behind one event that holds the loop until the poll is
// due and after which the wait ends (a window's first paint on a loaded machine, outlasting a
// whole exchange): that event must not hide the wait from the poll.
TEST(WhenReady, AnOverduePollActsAfterALongEventInsideTheWait) {
  constexpr auto kPoll = 5ms;
  QtEventWait wait;
  bool inWait = false;
  bool actedInWait = false;
  bool longEventDone = false;
  {
    test::WhenReady when(static_cast<int>(kPoll.count()));
    when([&] { return inWait; }, [&] { actedInWait = inWait; });
    // Taken after the poll's timer started, so the poll is due by then; a load only delays it.
    const auto pollDue = SteadyClock::now() + kPoll + 2ms;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          std::this_thread::sleep_until(pollDue);
          longEventDone = true;
        },
        Qt::QueuedConnection);
    inWait = true;
    // Ends on the pass that ran the long event, not on a time: no later pass may rescue the poll.
    wait.WaitUntil(SteadyClock::now() + 10s, [&] { return longEventDone; });
    inWait = false;
  }
  ASSERT_TRUE(longEventDone);
  EXPECT_TRUE(actedInWait);
}

}  // namespace
}  // namespace qvr
