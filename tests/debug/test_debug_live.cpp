// The debug commands and loops against the device simulator, over Modbus TCP on 127.0.0.1 and
// over Modbus RTU on a pseudo-terminal pair: waits are real, in the nested event loop.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debug/debug_loops.h"
#include "registers/register_view_logic.h"
#include "support/live_fixture.h"
#include "support/when_ready.h"

namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kRungs = 8;

class DebugLive : public SimulatorLive {
 protected:
  DebugLive() : SimulatorLive(10) {}

  void SetUp() override {
    SimulatorLive::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    state.Editor.AnimatePeriodMs = 100;
    state.Project.Programs[0].RungCount = kRungs;

    DebugHooks hooks;
    hooks.refreshRegisters = [this] {
      ++refreshes;
      ReadRegisterBlock(*link, state.Device.Registers, 0, kRegisterBlockSize);
      if (afterRefresh) afterRefresh();
    };
    hooks.showRung = [this](int rung) { shown.push_back(rung); };
    hooks.askProgramModified = [] { return MismatchAnswer::Ignore; };
    debugger = std::make_unique<Debugger>(*link, state, std::move(hooks));
    debugger->Connect();
    ASSERT_TRUE(state.Link.Connection.Connected);
    ui.log.clear();
  }

  std::vector<int> MarkedRows() const {
    std::vector<int> rows;
    for (int n = 0; n <= kMaxRungs; ++n) {
      if (state.Project.Programs[0].Rows[static_cast<std::size_t>(n)].Executing) rows.push_back(n);
    }
    return rows;
  }

  // Runs `action` once, `ms` from now, from whatever event loop is running then.
  void After(int ms, std::function<void()> action) {
    QTimer::singleShot(ms, Qt::PreciseTimer, [action = std::move(action)] { action(); });
  }


  static double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

  std::unique_ptr<Debugger> debugger;
  int refreshes = 0;
  std::function<void()> afterRefresh;
  std::vector<int> shown;
  // Acts when the simulator or the program gets there; destroyed before what its actions touch.
  WhenReady When{10};
};

TEST_P(DebugLive, DebugAndReleaseAreWrittenAndReadBack) {
  // The simulator starts in debug mode, which connect has read.
  EXPECT_TRUE(state.Link.Connection.DebugMode);
  debugger->Release();
  EXPECT_EQ(sim->ReadMemory(0x13, 1), Bytes{0x55});
  EXPECT_FALSE(state.Link.Connection.DebugMode);
  EXPECT_FALSE(ui.groups["Puls_Debug"]);
  EXPECT_FALSE(ui.groups["Puls_Download"]);
  debugger->Debug();
  EXPECT_EQ(sim->ReadMemory(0x13, 1), Bytes{0x56});
  EXPECT_TRUE(state.Link.Connection.DebugMode);
  EXPECT_TRUE(ui.groups["Puls_Debug"]);
  EXPECT_TRUE(ui.groups["Puls_Download"]);
  // A byte the device set by itself is read as it is.
  sim->WriteMemory(0x13, Bytes{0x55});
  EXPECT_FALSE(ReadDebugMode(*link));
  EXPECT_FALSE(state.Link.Connection.DebugMode);
}

TEST_P(DebugLive, RunHaltStepAndStopDriveTheController) {
  debugger->Run();
  EXPECT_EQ(sim->RunState(), CmdRun);
  EXPECT_EQ(state.Link.Connection.RunState, CmdRun);

  sim->SetInput(13, 4);
  debugger->Pause();
  EXPECT_EQ(sim->RunState(), CmdHalt);
  EXPECT_EQ(state.Link.Connection.RunState, CmdHalt);
  EXPECT_EQ(MarkedRows(), std::vector<int>{5});

  // Animate three steps from rung 4, then a Stop button.
  afterRefresh = [this] {
    if (refreshes == 4) state.StopFlag = true;
  };
  const auto start = SteadyClock::now();
  debugger->Animate();
  afterRefresh = nullptr;
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Stopped);
  EXPECT_EQ(debugger->Passes(), 3);
  EXPECT_GE(Seconds(SteadyClock::now() - start), 0.3);
  EXPECT_EQ(sim->Input(13), 7);
  EXPECT_EQ(MarkedRows(), std::vector<int>{8});
  EXPECT_EQ(shown, (std::vector<int>{5, 6, 7, 8}));

  debugger->Stop();
  EXPECT_EQ(sim->RunState(), CmdStop);
  EXPECT_EQ(sim->Input(13), 0);
  EXPECT_EQ(state.Link.Connection.RunState, CmdStop);
  EXPECT_EQ(MarkedRows(), std::vector<int>{1});
  EXPECT_TRUE(state.StopFlag);
}

// The simulated controller reaches the break on rung 6 a little after a second: the poll sees
// the run state leave 90 and the rung is marked.
TEST_P(DebugLive, RunToBreakStopsAtTheBreakRung) {
  state.Project.Programs[0].Rungs[6].Breakpoint = true;
  state.Editor.ProjectModified = false;
  // Once the loop's first poll is answered: the command, the read after it, then that poll.
  const long before = sim->RequestCount();
  When([this, before] { return sim->RequestCount() - before >= 3; }, [this] {
    sim->SetInput(13, 5);
    sim->SetInput(0, CmdHalt);
  });
  const auto start = SteadyClock::now();
  debugger->RunToBreak();
  const double took = Seconds(SteadyClock::now() - start);
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::LeftBreakRun);
  // The poll that read the run state leave 90 was the last: no pause and no read after it.
  EXPECT_EQ(debugger->Passes(), 2);
  EXPECT_GE(took, 1.9);  // a second's pause before each poll
  EXPECT_EQ(MarkedRows(), std::vector<int>{6});
  EXPECT_EQ(shown, std::vector<int>{6});
  EXPECT_EQ(state.Device.Registers[0].Value, CmdHalt);
  EXPECT_EQ(state.Device.Registers[13].Value, 5);
  EXPECT_TRUE(state.StopFlag);
}

TEST_P(DebugLive, LiveLoopEndsOnStop) {
  state.Editor.RuntimeRegisterUpdate = true;
  sim->SetHolding(3, 1234);
  // A Stop button while the pause after the second pass waits: raised by the first event the
  // pause lets run, so it comes inside the pause whatever the machine's load.
  bool secondPassDone = false;
  afterRefresh = [this, &secondPassDone] { secondPassDone = refreshes == 2; };
  std::optional<std::size_t> thirdPause;
  ui.onWait = [this, &secondPassDone, &thirdPause] {
    if (!secondPassDone || thirdPause) return;
    thirdPause = ui.AskedWaits().size();
    After(0, [this] { state.StopFlag = true; });
  };
  const auto start = SteadyClock::now();
  debugger->Run();
  const auto end = SteadyClock::now();
  ui.onWait = nullptr;
  EXPECT_EQ(sim->RunState(), CmdRun);
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Stopped);
  EXPECT_EQ(debugger->Passes(), 2);
  // Two whole pauses, then the third ends with the click, before its second is up.
  EXPECT_GE(Seconds(end - start), 1.95);
  ASSERT_TRUE(thirdPause);
  ASSERT_GT(ui.AskedWaits().size(), *thirdPause);
  EXPECT_TRUE(ui.AskedWaits()[*thirdPause].cutShort);
  EXPECT_EQ(state.Device.Registers[3].Value, 1234);
  EXPECT_TRUE(state.StopFlag);
}

TEST_P(DebugLive, LiveLoopEndsOnAFailedExchange) {
  state.Editor.RuntimeRegisterUpdate = true;
  afterRefresh = [this] {
    if (refreshes == 1) sim->SetFault(SimFault::NoReply, 1);  // the second refresh gets no reply
  };
  debugger->Run();
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Stopped);
  EXPECT_EQ(debugger->Passes(), 2);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Com Timeout"), 1);
  EXPECT_TRUE(state.StopFlag);
  // The link still works: the next command goes through.
  debugger->Stop();
  EXPECT_EQ(sim->RunState(), CmdStop);
}

INSTANTIATE_TEST_SUITE_P(Links, DebugLive, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

}  // namespace
}  // namespace qvr::test
