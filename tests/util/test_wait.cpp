#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <thread>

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

TEST(QtEventWait, AnEventThatRaisesTheStopFlagEndsTheWaitEarly) {
  QtEventWait wait;
  bool stopFlag = false;
  QTimer::singleShot(30, [&] { stopFlag = true; });
  const auto start = SteadyClock::now();
  PauseSeconds(wait, 5, [&] { return stopFlag; });
  EXPECT_LT(SteadyClock::now() - start, 2s);
  EXPECT_TRUE(stopFlag);
}

// A poll that must act inside one wait, behind an event that holds the loop for longer than the
// whole wait lasts (a window's first paint on a loaded machine): that event must not hide the
// wait from the poll.
TEST(WhenReady, AnOverduePollActsAfterALongEventInsideTheWait) {
  QtEventWait wait;
  bool inWait = false;
  bool actedInWait = false;
  {
    test::WhenReady when(5);
    when([&] { return inWait; }, [&] { actedInWait = inWait; });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { std::this_thread::sleep_for(100ms); }, Qt::QueuedConnection);
    const auto end = SteadyClock::now() + 50ms;
    inWait = true;
    wait.WaitUntil(end, [&] { return SteadyClock::now() >= end; });
    inWait = false;
  }
  EXPECT_TRUE(actedInWait);
}

}  // namespace
}  // namespace qvr
