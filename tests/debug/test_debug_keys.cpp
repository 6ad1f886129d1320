// The dispatcher's controller keys as a table: the state before, the RTU frames the key sends
// (worked out by hand for node 10), the state and status-bar panels after.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/enable_rules.h"
#include "debug/debug_fixture.h"
#include "link/link_connection.h"

namespace qvr::test {
namespace {

using Frames = std::vector<Bytes>;

struct KeyCase {
  const char* key;
  // Before.
  bool connected = true;
  std::uint8_t debugByte = 0x56;
  bool debugMode = true;
  std::vector<std::uint8_t> deviceCommands;  // run on the controller first (255, 100, ...)
  int stopAfterRefreshes = 0;                // a Stop button after this many refreshes
  bool breakAtOnce = false;                  // run to break reaches its break at once
  // The frames the key sends.
  Frames frames;
  // After.
  bool connectedAfter = true;
  bool debugModeAfter = true;
  std::uint8_t runState = 0;
  std::uint16_t deviceRunState = 0;
  std::uint8_t debugByteAfter = 0x56;
  std::vector<int> marked;
  std::string panel1 = "Port Open";
  std::string panel2 = "Debug Mode";
  std::string panel3 = "Stop";
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key; }

Frames Repeat(const Frames& pass, int times) {
  Frames out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), pass.begin(), pass.end());
  return out;
}

const KeyCase kCases[] = {
    {.key = "debug",
     .debugByte = 0x55,
     .debugMode = false,
     .frames = {frame::kWriteDebug, frame::kReadDebug, frame::kReadRunState},
     .runState = 252,
     .deviceRunState = 252},
    {.key = "release",
     .frames = {frame::kWriteRelease, frame::kReadDebug, frame::kReadRunState},
     .debugModeAfter = false,
     .runState = 252,
     .deviceRunState = 252,
     .debugByteAfter = 0x55,
     .panel2 = "Release Mode"},
    {.key = "run",
     .frames = {frame::kRun},
     .runState = 255,
     .deviceRunState = 255,
     .panel3 = "RUN"},
    {.key = "pause",
     .deviceCommands = {255},
     .frames = {frame::kHalt, frame::kReadPc, frame::kReadBlock},
     .runState = 100,
     .deviceRunState = 100,
     .marked = {1}},
    {.key = "step",
     .deviceCommands = {100},
     .stopAfterRefreshes = 2,
     .frames = Repeat({frame::kHalt, frame::kReadPc, frame::kReadBlock}, 2),
     .runState = 100,
     .deviceRunState = 100,
     .marked = {3}},
    {.key = "stop",
     .deviceCommands = {255},
     .frames = {frame::kHalt, frame::kStop, frame::kReadPc, frame::kReadBlock},
     .runState = 252,
     .deviceRunState = 252,
     .marked = {1}},
    {.key = "runBr",
     .breakAtOnce = true,
     .frames = {frame::kRunToBreak, frame::kReadRunState, frame::kReadPc, frame::kReadBlock},
     .runState = 90,
     .deviceRunState = 100,
     .marked = {1},
     .panel3 = "RUN"},  // it follows the command sent, not register 0
    {.key = "connect",
     .connected = false,
     .debugMode = false,
     .deviceCommands = {100},
     .frames = {frame::kIdentify, frame::kReadDebug, frame::kReadRunState},
     .runState = 100,
     .deviceRunState = 100},
    {.key = "disconnect",
     .frames = {},
     .connectedAfter = false,
     .runState = 252,
     .deviceRunState = 252,
     .panel1 = "Port Closed",
     .panel2 = "",
     .panel3 = ""},
};

// The parameter base comes first: the fixture is large, and a base placed after it would sit
// farther from the object's start than the sanitizer's type check accepts.
class KeyTable : public ::testing::WithParamInterface<KeyCase>, public DebugFixture {
 protected:
  void SetUp() override {
    dispatcher.Wire("connect", [this] { return debugger->Connect(); });
    dispatcher.Wire("disconnect", [this] { return debugger->Disconnect(); });
    dispatcher.Wire("debug", [this] { return debugger->Debug(); });
    dispatcher.Wire("release", [this] { return debugger->Release(); });
    dispatcher.Wire("run", [this] { return debugger->Run(); });
    dispatcher.Wire("runBr", [this] { return debugger->RunToBreak(); });
    dispatcher.Wire("pause", [this] { return debugger->Pause(); });
    dispatcher.Wire("step", [this] { return debugger->Animate(); });
    dispatcher.Wire("stop", [this] { return debugger->Stop(); });
    dispatcher.SetBusyCheck([this] { return link->IsBusy(); });
  }

  void AggiornaStato() {
    ++frameRefreshes;
    const StatusUpdate u = ComputeStatusUpdate(state);
    for (int p = 1; p <= 6; ++p) {
      if (const auto& text = u.panels[static_cast<std::size_t>(p)]) panels[p] = *text;
    }
  }

  CommandDispatcher dispatcher;
  std::map<int, std::string> panels;
  int frameRefreshes = 0;
};

TEST_P(KeyTable, KeySendsItsFramesAndLeavesItsState) {
  const KeyCase& c = GetParam();
  device->slave.Memory()[0x13] = c.debugByte;
  for (std::uint8_t command : c.deviceCommands) device->slave.Handle(Bytes{kNode, 6, 0, 0, 0, command});
  if (c.connected) {
    ConnectLink(*link);
    ASSERT_TRUE(state.Link.Connection.Connected);
    state.Link.Connection.RunState = static_cast<std::uint8_t>(device->slave.RunState());
  }
  state.Link.Connection.DebugMode = c.debugMode;
  if (c.stopAfterRefreshes > 0) {
    afterRefresh = [this, &c] {
      if (refreshes == c.stopAfterRefreshes) state.StopFlag = true;
    };
  }
  if (c.breakAtOnce) {
    device->beforeReply = [this](int, const Bytes& pdu) {
      if (pdu[1] == 4 && pdu[3] == 0 && pdu[5] == 1) device->slave.SetInput(0, CmdHalt);
    };
  }
  TakeFrames();

  EXPECT_TRUE(dispatcher.Dispatch(c.key, state, [this] { AggiornaStato(); }));

  EXPECT_EQ(TakeFrames(), c.frames);
  EXPECT_EQ(frameRefreshes, 1);
  EXPECT_TRUE(state.StopFlag);
  EXPECT_EQ(state.Link.Connection.Connected, c.connectedAfter);
  EXPECT_EQ(state.Link.Connection.DebugMode, c.debugModeAfter);
  EXPECT_EQ(state.Link.Connection.RunState, c.runState);
  EXPECT_EQ(controller.RunState(), c.deviceRunState);
  EXPECT_EQ(controller.Memory()[0x13], c.debugByteAfter);
  EXPECT_EQ(MarkedRows(), c.marked);
  EXPECT_EQ(panels[1], c.panel1);
  EXPECT_EQ(panels[2], c.panel2);
  EXPECT_EQ(panels[3], c.panel3);
  if (c.connectedAfter) {
    EXPECT_EQ(panels[5], "COM1 [10]");
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.key); });

// A click that arrives while an exchange waits for its reply only raises StopFlag; its command
// runs once the reply is in, and the exchange it arrived in is answered untouched.
TEST_F(DebugFixture, ClickDuringAnExchangeWaitsForItsReply) {
  CommandDispatcher dispatcher;
  dispatcher.SetBusyCheck([this] { return link->IsBusy(); });
  dispatcher.Wire("stop", [this] { return debugger->Stop(); });
  dispatcher.Wire("step", [this] { return debugger->Animate(); });
  int refreshed = 0;
  const auto refresh = [&refreshed] { ++refreshed; };
  Connect();
  device->slave.Handle(Bytes{kNode, 6, 0, 0, 0, 100});
  // The first step's reply is late: the user clicks Stop while it waits.
  device->silent = {1};
  bool clicked = false;
  ui.onWait = [&] {
    if (clicked || !link->IsBusy()) return;
    clicked = true;
    EXPECT_FALSE(dispatcher.Dispatch("stop", state, refresh));
    EXPECT_EQ(dispatcher.PendingCount(), 1u);
    EXPECT_TRUE(state.StopFlag);
    // The late reply arrives: the exchange in progress gets its own answer.
    device->Arrive(RtuFrame(device->slave.Handle(Bytes{kNode, 6, 0, 0, 0, 100})));
  };
  EXPECT_TRUE(dispatcher.Dispatch("step", state, refresh));
  EXPECT_TRUE(clicked);
  // The stop runs next, from the event loop.
  EXPECT_EQ(dispatcher.PendingCount(), 1u);
  QCoreApplication::processEvents();
  EXPECT_EQ(dispatcher.PendingCount(), 0u);
  // The step pass completes with its reads, the loop ends, then the stop runs.
  EXPECT_EQ(TakeFrames(), (Frames{frame::kHalt, frame::kReadPc, frame::kReadBlock,  // step pass
                                  frame::kHalt, frame::kStop, frame::kReadPc, frame::kReadBlock}));
  EXPECT_EQ(debugger->Passes(), 1);
  EXPECT_EQ(device->slave.RunState(), CmdStop);
  EXPECT_EQ(state.Link.Connection.RunState, CmdStop);
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Com Error"), 0);
}

}  // namespace
}  // namespace qvr::test
