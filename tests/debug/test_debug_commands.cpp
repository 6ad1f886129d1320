// The controller commands, the debug byte, the executing-rung mark and the toolbar's loops,
// against a controller in memory over Modbus RTU (node 10).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "debug/debug_fixture.h"
#include "debug/plc_commands.h"
#include "project/row_layout.h"
#include "registers/register_map.h"

namespace qvr::test {
namespace {

using Frames = std::vector<Bytes>;

// Drives the command functions and the Debugger against the simulated controller, comparing the
// exact RTU frames written, the values kept in `state` and what the recording UI saw. After the
// fixture's Connect no frame has gone out yet, so numbers in `silent` count from the first
// exchange of the test; with debugger->Connect the identify request is number 1. TakeFrames
// empties the record, so a comparison covers the frames since the previous call. Loops run inside
// the call under test, so a test has to end them from within: through a refresh, a wait, a
// prepared reply or a missing answer.
int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// --- commands and the debug byte ---------------------------------------------------------

TEST_F(DebugFixture, StopCommandSendsItsSixBytesAndKeepsTheRunState) {
  Connect();
  const int refreshesBefore = ui.stateRefreshes;
  EXPECT_TRUE(SendPlcCommand(*link, CmdStop));
  EXPECT_EQ(TakeFrames(), Frames{frame::kStop});
  // The kept run state is the command code itself: 252 is the 0xFC in the data bytes of kStop, and
  // holding register 0 of the device receives the same value.
  EXPECT_EQ(state.Link.Connection.RunState, 252);
  EXPECT_EQ(device->slave.Holding(0), 252);
  EXPECT_EQ(ui.stateRefreshes, refreshesBefore + 1);
  EXPECT_TRUE(ui.log.empty());
}

// A command without an answer must not pretend to have worked: the run state stays at the last
// command that was answered, while the UI still gets its one state refresh.
TEST_F(DebugFixture, FailedCommandKeepsTheLastRunStateAndLogsError) {
  Connect();
  state.Link.Connection.RunState = CmdRun;
  // Lowered first, so that finding it raised afterwards proves the failed exchange did it.
  state.StopFlag = false;
  device->silent = {1};
  const int refreshesBefore = ui.stateRefreshes;
  EXPECT_FALSE(SendPlcCommand(*link, CmdHalt));
  EXPECT_EQ(state.Link.Connection.RunState, CmdRun);
  EXPECT_TRUE(state.StopFlag);  // the failed exchange ends any loop
  // Two layers log here: the exchange reports the timeout, then the command reports its own
  // failure, each under a start line.
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Com Timeout", "-- start --", "Error"}));
  EXPECT_EQ(ui.stateRefreshes, refreshesBefore + 1);
}

// Writing 0x55 or 0x56 to device byte 0x13 leaves DebugMode alone; ReadDebugMode is what brings it
// into line with the device. A caller that needs the new mode has to read it back after the write.
TEST_F(DebugFixture, SetDebugModeWritesTheByteAndLeavesTheModeToTheReadBack) {
  Connect();
  state.Link.Connection.DebugMode = true;
  EXPECT_TRUE(SetDebugMode(*link, false));
  EXPECT_EQ(device->slave.Memory()[0x13], 0x55);
  EXPECT_TRUE(state.Link.Connection.DebugMode);
  EXPECT_TRUE(SetDebugMode(*link, true));
  EXPECT_EQ(device->slave.Memory()[0x13], 0x56);
  EXPECT_EQ(TakeFrames(), (Frames{frame::kWriteRelease, frame::kWriteDebug}));
}

// The write of the debug byte reports a missing answer through its false result and an "Error" as
// the last log line.
TEST_F(DebugFixture, SetDebugModeFailureLogsError) {
  Connect();
  device->silent = {1};
  EXPECT_FALSE(SetDebugMode(*link, true));
  EXPECT_EQ(ui.log.back(), "Error");
}

// One device byte with the mode before and after. `result` and `modeAfter` are separate because
// they can differ: byte 0x42 with the mode on returns false and yet leaves the mode on.
struct DebugByteCase {
  std::uint8_t deviceByte;
  bool modeBefore;
  bool result;
  bool modeAfter;
  bool groupsSwitched;  // "Puls_Download" and "Puls_Debug"
};

// Byte 0x56 means debug and 0x55 release; either one sets the mode and switches both button groups
// to the result. Another byte returns false without touching mode or groups, so a false result
// alone does not prove release mode.
TEST_F(DebugFixture, ReadDebugModeFollowsTheDeviceByte) {
  const DebugByteCase cases[] = {
      {0x56, false, true, true, true},
      {0x55, true, false, false, true},
      {0x42, true, false, true, false},   // another byte: the mode stays
      {0x42, false, false, false, false},
  };
  Connect();
  for (const DebugByteCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.deviceByte));
    device->slave.Memory()[0x13] = c.deviceByte;
    // The device holds CmdHalt while the kept run state is set to 0 below, so their equality after
    // the call can come only from a fresh read.
    device->slave.SetInput(0, CmdHalt);
    state.Link.Connection.DebugMode = c.modeBefore;
    state.Link.Connection.RunState = 0;
    ui.groups.clear();
    const int refreshesBefore = ui.stateRefreshes;
    EXPECT_EQ(ReadDebugMode(*link), c.result);
    EXPECT_EQ(state.Link.Connection.DebugMode, c.modeAfter);
    if (c.groupsSwitched) {
      // Both groups get the same value, so they switch on together in debug mode and off together
      // in release mode.
      EXPECT_EQ(ui.groups, (std::map<std::string, bool>{{"Puls_Download", c.result}, {"Puls_Debug", c.result}}));
    } else {
      EXPECT_TRUE(ui.groups.empty());
    }
    // In every case the run state follows the device.
    EXPECT_EQ(state.Link.Connection.RunState, CmdHalt);
    EXPECT_EQ(ui.stateRefreshes, refreshesBefore + 1);
    // The debug byte is read first and the run state second, also when the byte is neither 0x55
    // nor 0x56.
    EXPECT_EQ(TakeFrames(), (Frames{frame::kReadDebug, frame::kReadRunState}));
  }
}

// With the first read unanswered, the mode, the run state and the button groups keep their values.
// The UI is refreshed once all the same.
TEST_F(DebugFixture, FailedDebugModeReadChangesNothing) {
  Connect();
  state.Link.Connection.DebugMode = true;
  state.Link.Connection.RunState = CmdRun;
  device->silent = {1};
  const int refreshesBefore = ui.stateRefreshes;
  EXPECT_FALSE(ReadDebugMode(*link));
  EXPECT_TRUE(state.Link.Connection.DebugMode);
  EXPECT_EQ(state.Link.Connection.RunState, CmdRun);
  EXPECT_TRUE(ui.groups.empty());
  EXPECT_EQ(ui.log.back(), "Error");
  EXPECT_EQ(ui.stateRefreshes, refreshesBefore + 1);
  EXPECT_EQ(TakeFrames(), Frames{frame::kReadDebug});  // no run-state read after a failure
}

// The status is one byte, so an input register above 255 gives 0 and an "Error". The value 300
// tells this range check from a plain cut to eight bits, which would give 44; 255 is the highest
// value that passes.
TEST_F(DebugFixture, ReadPlcStatusGivesTheRunStateOrZero) {
  Connect();
  struct Case {
    std::uint16_t input0;
    std::uint8_t status;
    bool error;
  };
  for (const Case& c : {Case{252, 252, false}, Case{90, 90, false}, Case{255, 255, false},
                        Case{256, 0, true}, Case{300, 0, true}}) {
    SCOPED_TRACE(c.input0);
    device->slave.SetInput(0, c.input0);
    ui.log.clear();
    EXPECT_EQ(ReadPlcStatus(*link), c.status);
    const std::vector<std::string> expected =
        c.error ? std::vector<std::string>{"-- start --", "Error"} : std::vector<std::string>{};
    EXPECT_EQ(ui.log, expected);
  }
  // The request counter runs on through the test. The five reads above used numbers 1 to 5, so the
  // next one is 6.
  device->silent = {device->requests + 1};
  EXPECT_EQ(ReadPlcStatus(*link), 0);
  // The loop above never took its frames, so the last recorded one belongs to this unanswered
  // read.
  EXPECT_EQ(TakeFrames().back(), frame::kReadRunState);
}

// --- the executing-rung mark ---------------------------------------------------------------

// Each step sets the program counter and marks; the rows marked afterwards.
TEST_F(DebugFixture, ExecutingRungMarkMovesWithTheProgramCounter) {
  struct Step {
    std::uint16_t pc;
    std::vector<int> marked;
    int shown;
  };
  const Step steps[] = {
      {0, {1}, 1},  // register 13 at 0: the first row
      {1, {2}, 2},  // the earlier mark goes
      {3, {4}, 4},
      {0, {1}, 1},  // back to the start (a stop): row 4 is no longer marked
      {5, {6}, 6},  // the last rung
      {6, {}, 0},   // past the last rung: nothing to mark, the old mark goes
      {2, {3}, 3},
  };
  Connect();
  // Shared by the whole run of steps, because each call shifts the earlier counters back by one
  // place.
  ProgramCounterHistory history;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.pc);
    device->slave.SetInput(13, s.pc);
    shownRungs.clear();
    const ExecutingRung mark =
        ShowExecutingRung(*link, state.Device.Registers, state.CurrentDeviceType(), state.Project.Programs[0],
                          history, [this](int r) { shownRungs.push_back(r); });
    EXPECT_TRUE(mark.read);
    EXPECT_EQ(mark.row, s.shown);
    EXPECT_EQ(MarkedRows(), s.marked);
    EXPECT_EQ(shownRungs, std::vector<int>{s.shown});
    EXPECT_EQ(state.Device.Registers[13].Value, s.pc);
    EXPECT_EQ(history.PcNow, s.pc);
    EXPECT_EQ(TakeFrames(), Frames{frame::kReadPc});  // no system flags without the enable flag
  }
  // The last three counters set were 5, 6 and 2, so PcNow is 2, PcPrev 6 and PcPrev2 5. The value
  // past the last rung enters the history like the others.
  EXPECT_EQ(history.PcPrev, 6);
  EXPECT_EQ(history.PcPrev2, 5);
}

// An unanswered counter read must not be taken for counter 0, which would move the mark to row 1.
// Marks, history and register 13 keep the values of the last good read, and the callback is not
// called.
TEST_F(DebugFixture, FailedProgramCounterReadKeepsTheMarks) {
  Connect();
  ProgramCounterHistory history;
  device->slave.SetInput(13, 2);
  // Sets up a known mark on row 3 with an empty callback, which the function accepts.
  ShowExecutingRung(*link, state.Device.Registers, state.CurrentDeviceType(), state.Project.Programs[0],
                    history, {});
  ASSERT_EQ(MarkedRows(), std::vector<int>{3});
  device->silent = {device->requests + 1};
  const int refreshesBefore = ui.stateRefreshes;
  shownRungs.clear();
  const ExecutingRung mark =
      ShowExecutingRung(*link, state.Device.Registers, state.CurrentDeviceType(), state.Project.Programs[0],
                        history, [this](int r) { shownRungs.push_back(r); });
  EXPECT_FALSE(mark.read);
  EXPECT_EQ(MarkedRows(), std::vector<int>{3});  // not rung 1
  EXPECT_TRUE(shownRungs.empty());
  EXPECT_EQ(history.PcNow, 2);
  EXPECT_EQ(state.Device.Registers[13].Value, 2);
  EXPECT_EQ(ui.stateRefreshes, refreshesBefore + 1);
}

// On a type with the enable flag, a second read fetches register 10, whose bit 15 tells that the
// rung before the current one failed. That rung comes from the history: with counter 2 now and 1
// before, row 3 is executing and row 2 gets the outcome.
TEST_F(DebugFixture, EnableFlagDevicesReportHowTheLastRungEnded) {
  // Changes the table entry of the selected type, which CurrentDeviceType hands to the function
  // under test.
  state.Device.DeviceTypes[kRowUsb32].HasEnableFlag = true;
  Connect();
  struct Step {
    std::uint16_t pc;
    std::uint16_t flags;
    int lastRow;
    RungOutcome outcome;
    // Number colours of rows 1..6 afterwards: Y yellow, G green, R red, - none.
    const char* colours;
  };
  // In the first step the executing row and the last row are both 1, and yellow wins over green.
  // The fourth step also shows the red of row 2 going away, since the marks of one call do not
  // pile up on those of the next.
  const Step steps[] = {
      {0, 0x0000, 1, RungOutcome::Passed, "Y-----"},  // nothing ran yet: the history starts at 0
      {1, 0x0000, 1, RungOutcome::Passed, "GY----"},  // rung 1 ran: green
      {2, 0x8000, 2, RungOutcome::Failed, "-RY---"},  // rung 2 ran and failed: red
      {3, 0x7FFF, 3, RungOutcome::Passed, "--GY--"},  // only bit 15 counts
      {0, 0x0000, 4, RungOutcome::Passed, "Y--G--"},  // a jump back: the old marks go
  };
  // Reads the colours from the laid-out row rather than from the flags, so it checks what the
  // listing would paint. A row without a number part falls back to a default RowColour.
  const auto colours = [this] {
    std::string out;
    const ProgramSlot& p = state.Project.Programs[0];
    for (int n = 1; n <= 6; ++n) {
      const std::vector<RowItem> items = LayoutRow(p, n, false);
      const auto number = std::find_if(items.begin(), items.end(),
                                       [](const RowItem& i) { return i.part == RowPart::Number; });
      const RowColour back = number == items.end() ? RowColour{} : number->back;
      if (back == RowColour{SystemColour::None, 0xFFFF00}) {
        out += 'Y';
      } else if (back == RowColour{SystemColour::None, 0x00FF00}) {
        out += 'G';
      } else if (back == RowColour{SystemColour::None, 0xFF0000}) {
        out += 'R';
      } else {
        out += '-';
      }
    }
    return out;
  };
  ProgramCounterHistory history;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.pc);
    device->slave.SetInput(13, s.pc);
    device->slave.SetInput(10, s.flags);
    const ExecutingRung mark = ShowExecutingRung(*link, state.Device.Registers, state.CurrentDeviceType(),
                                                 state.Project.Programs[0], history, {});
    EXPECT_EQ(mark.row, s.pc + 1);
    EXPECT_EQ(mark.lastRow, s.lastRow);
    EXPECT_EQ(mark.lastOutcome, s.outcome);
    EXPECT_EQ(state.Device.Registers[10].Value, s.flags);
    EXPECT_EQ(MarkedRows(), std::vector<int>{s.pc + 1});
    EXPECT_EQ(colours(), s.colours);
    EXPECT_EQ(TakeFrames(), (Frames{frame::kReadPc, frame::kReadFlags}));
  }
  // A failed flags read still marks the rung, with no outcome and no green or red mark.
  device->slave.SetInput(13, 4);
  // The counter read takes the next number and is answered; the flags read takes the one after.
  // Five steps of two requests each used 10, so number 12 stays silent.
  device->silent = {device->requests + 2};
  const ExecutingRung mark = ShowExecutingRung(*link, state.Device.Registers, state.CurrentDeviceType(),
                                               state.Project.Programs[0], history, {});
  EXPECT_EQ(mark.row, 5);
  EXPECT_EQ(mark.lastOutcome, RungOutcome::Unknown);
  EXPECT_EQ(MarkedRows(), std::vector<int>{5});
  // Row 4 was the rung that just ran, but without flags its outcome is unknown, so it gets no
  // colour.
  EXPECT_EQ(colours(), "----Y-");
}

// --- connect --------------------------------------------------------------------------------

TEST_F(DebugFixture, ConnectIdentifiesAndReadsTheDebugModeOfAProgrammableDevice) {
  device->slave.Memory()[0x13] = 0x56;
  device->slave.SetInput(0, CmdHalt);
  debugger->Connect();
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_TRUE(state.Link.Connection.DebugMode);
  EXPECT_EQ(state.Link.Connection.RunState, CmdHalt);
  EXPECT_EQ(TakeFrames(), (Frames{frame::kIdentify, frame::kReadDebug, frame::kReadRunState}));
}

// A type that is not programmable has no debug byte to ask for, so connecting ends after the
// identify request and the mode stays off.
TEST_F(DebugFixture, ConnectReadsNoDebugModeOfAnIoModule) {
  const auto row = FindDeviceTypeByCode(state.Device.DeviceTypes, "8010");
  // The lookup may find nothing, so the result is checked before it is used as an index.
  ASSERT_TRUE(row);
  ASSERT_FALSE(state.Device.DeviceTypes[static_cast<std::size_t>(*row)].Programmable);
  SetStartUpDeviceType(state, static_cast<std::uint8_t>(*row));
  // Identify reads input registers 1 and 2. Their bytes 08 00 01 00 give the digits 8, 0, 1, 0,
  // which match the type selected above.
  device->slave.SetInput(1, 0x0800);  // the device reports 8010: no question
  device->slave.SetInput(2, 0x0100);
  debugger->Connect();
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_FALSE(state.Link.Connection.DebugMode);
  EXPECT_EQ(TakeFrames(), Frames{frame::kIdentify});
}

// The register map follows the type finally selected and keeps the user's labels, whether the
// device names another type or the one already selected.
TEST_F(DebugFixture, ConnectRebuildsTheRegisterMapKeepingUserRegisters) {
  const auto row9040 = FindDeviceTypeByCode(state.Device.DeviceTypes, "9040");
  ASSERT_TRUE(row9040);
  const DeviceTypeTable& types = state.Device.DeviceTypes;
  // One past the larger of the two first user registers, so the index is a user register under the
  // old type and under the new one, and its label has to survive the change.
  const auto user = static_cast<std::size_t>(
      std::max(types[static_cast<std::size_t>(*row9040)].FirstUserRegister, types[kRowUsb32].FirstUserRegister) + 1);
  SetStartUpDeviceType(state, static_cast<std::uint8_t>(*row9040));
  state.Device.Registers[user].Label = "kept";
  // Accepts the type the device reports in place of the selected 9040; the single question is
  // checked below.
  ui.answers = {Answer::Yes};  // the controller reports 9AB2
  debugger->Connect();
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), kRowUsb32);
  // Copied after the connect, so the reference map is built for the type finally selected. A map
  // still laid out for 9040 would differ from it.
  auto expected = std::make_unique<AppState>(state);
  BuildRegisterMap(*expected, true);
  for (std::size_t i = 0; i < state.Device.Registers.size(); ++i) {
    ASSERT_EQ(state.Device.Registers[i].Name, expected->Device.Registers[i].Name) << i;
  }
  EXPECT_FALSE(state.Device.Registers[0].Name.empty());
  EXPECT_EQ(state.Device.Registers[user].Label, "kept");
}

// The name of register 0 is wiped beforehand, so finding one afterwards proves the rebuild even
// though the type did not change and no question was asked.
TEST_F(DebugFixture, ConnectOfTheSelectedTypeRebuildsTheRegisterMapAllTheSame) {
  state.Device.Registers[0].Name.clear();
  debugger->Connect();
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), kRowUsb32);
  EXPECT_FALSE(state.Device.Registers[0].Name.empty());
}

// Request 1 identifies the device and request 2 reads the debug byte. ReadDebugMode alone keeps
// the old mode on a failure, so the release mode seen here comes from the connect itself; the link
// stays open.
TEST_F(DebugFixture, ConnectWithAFailedDebugReadLeavesReleaseMode) {
  state.Link.Connection.DebugMode = true;
  device->silent = {2};
  debugger->Connect();
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_FALSE(state.Link.Connection.DebugMode);
}

// --- run with live registers --------------------------------------------------------------

TEST_F(DebugFixture, RunWithoutLiveRegistersSendsOneCommand) {
  Connect();
  state.Editor.RuntimeRegisterUpdate = false;
  EXPECT_TRUE(debugger->Run());
  EXPECT_EQ(TakeFrames(), Frames{frame::kRun});
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::None);
  EXPECT_EQ(state.Link.Connection.RunState, CmdRun);
  EXPECT_EQ(device->slave.RunState(), CmdRun);
  EXPECT_TRUE(state.StopFlag);
  EXPECT_EQ(ui.waits, 0);
}

// A pass is a wait of one second followed by a register refresh. The stop is raised inside the
// third refresh, so that pass still counts: three passes, three block reads, three seconds.
TEST_F(DebugFixture, LiveLoopRefreshesEverySecondUntilStopped) {
  Connect();
  state.Editor.RuntimeRegisterUpdate = true;
  afterRefresh = [this] {
    if (refreshes == 3) state.StopFlag = true;  // a Stop button
  };
  const auto start = ui.now;
  EXPECT_TRUE(debugger->Run());
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Stopped);
  EXPECT_EQ(debugger->Passes(), 3);
  EXPECT_EQ(TakeFrames(), (Frames{frame::kRun, frame::kReadBlock, frame::kReadBlock, frame::kReadBlock}));
  // It slept one second before each pass, in the event wait.
  EXPECT_EQ(ui.now - start, std::chrono::seconds(3));
  EXPECT_TRUE(state.StopFlag);
}

// Request 1 is the run command, 2 the first refresh and 3 the second. The failed exchange raises
// StopFlag, so the loop reports Stopped rather than Failed, and the pass with the failed refresh
// is counted.
TEST_F(DebugFixture, LiveLoopEndsOnAFailedExchange) {
  Connect();
  state.Editor.RuntimeRegisterUpdate = true;
  device->silent = {3};  // the second refresh gets no answer
  EXPECT_TRUE(debugger->Run());
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Stopped);
  EXPECT_EQ(debugger->Passes(), 2);
  EXPECT_EQ(TakeFrames(), (Frames{frame::kRun, frame::kReadBlock, frame::kReadBlock}));
  EXPECT_EQ(Count(ui.log, "Com Timeout"), 1);
  EXPECT_TRUE(state.StopFlag);
}

// The connection drops during the second refresh. The loop notices before another exchange and
// reports Disconnected, without a message to the user.
TEST_F(DebugFixture, LiveLoopEndsWhenTheLinkCloses) {
  Connect();
  state.Editor.RuntimeRegisterUpdate = true;
  afterRefresh = [this] {
    if (refreshes == 2) state.Link.Connection.Connected = false;
  };
  EXPECT_TRUE(debugger->Run());
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Disconnected);
  EXPECT_EQ(debugger->Passes(), 2);
  // StopFlag is up again, so a disconnect is no longer refused.
  EXPECT_TRUE(state.StopFlag);
  EXPECT_TRUE(ui.messages.empty());
}

// Run returns true even though the command got no answer, so its result says nothing about
// success. The missing loop shows in the pass count of 0 and the single frame.
TEST_F(DebugFixture, RefusedRunStartsNoLoop) {
  Connect();
  state.Editor.RuntimeRegisterUpdate = true;
  device->silent = {1};
  EXPECT_TRUE(debugger->Run());
  EXPECT_EQ(debugger->Passes(), 0);
  EXPECT_EQ(TakeFrames(), Frames{frame::kRun});
  EXPECT_TRUE(state.StopFlag);
}

// The message comes once, from the command; the live loop must not start and repeat it.
TEST_F(DebugFixture, RunWhileNotConnectedShowsOneMessageAndNoLoop) {
  state.Editor.RuntimeRegisterUpdate = true;
  EXPECT_TRUE(debugger->Run());
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Controller not connected"});
  EXPECT_EQ(debugger->Passes(), 0);
  EXPECT_TRUE(state.StopFlag);
}

// --- halt, animate and stop ----------------------------------------------------------------

TEST_F(DebugFixture, PauseHaltsMarksAndRefreshes) {
  Connect();
  // Handed straight to the slave, past the transport, so it is neither recorded as a frame nor
  // counted as a request. Handle takes the bytes without the CRC, which Write strips before its
  // own call.
  device->slave.Handle(Bytes{kNode, 6, 0, 0, 0, 255});  // running
  device->slave.SetInput(13, 3);
  EXPECT_TRUE(debugger->Pause());
  // The halt goes first so that the counter read afterwards belongs to a controller at rest; the
  // registers are refreshed last.
  EXPECT_EQ(TakeFrames(), (Frames{frame::kHalt, frame::kReadPc, frame::kReadBlock}));
  EXPECT_EQ(device->slave.RunState(), CmdHalt);
  EXPECT_EQ(state.Link.Connection.RunState, CmdHalt);
  EXPECT_EQ(MarkedRows(), std::vector<int>{4});
  EXPECT_EQ(shownRungs, std::vector<int>{4});
}

// A halt sent to a controller already halted executes one rung, and Animate steps with that
// command. From rung 0 the three passes reach rungs 1, 2 and 3, shown as rows 2, 3 and 4, with a
// pause of 700 ms before each.
TEST_F(DebugFixture, AnimateStepsEveryPeriodUntilStopped) {
  Connect();
  state.Editor.AnimatePeriodMs = 700;
  device->slave.Handle(Bytes{kNode, 6, 0, 0, 0, 100});  // halted at rung 0
  afterRefresh = [this] {
    if (refreshes == 3) state.StopFlag = true;
  };
  const auto start = ui.now;
  EXPECT_TRUE(debugger->Animate());
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Stopped);
  EXPECT_EQ(debugger->Passes(), 3);
  const Frames pass{frame::kHalt, frame::kReadPc, frame::kReadBlock};
  Frames expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(TakeFrames(), expected);
  EXPECT_EQ(device->slave.Rung(), 3);
  EXPECT_EQ(MarkedRows(), std::vector<int>{4});
  EXPECT_EQ(shownRungs, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(ui.now - start, std::chrono::milliseconds(2100));
  EXPECT_TRUE(state.StopFlag);
}

// "stop" clicked during the animate pause: the nested stop runs, and the pass that was pausing
// sends nothing more, so the controller stays stopped.
TEST_F(DebugFixture, StopDuringTheAnimatePauseLeavesTheControllerStopped) {
  Connect();
  device->slave.Handle(Bytes{kNode, 6, 0, 0, 0, 100});
  int waitsSeen = 0;
  ui.onWait = [&] {
    // Counts each wait and acts on the second, when pass 1 is complete and pass 2 has not sent its
    // step yet.
    if (++waitsSeen != 2) return;  // during the second pause
    state.StopFlag = true;         // what the nested dispatcher does first
    debugger->Stop();
  };
  EXPECT_TRUE(debugger->Animate());
  // The hook refers to a local of this test, while `ui` belongs to the fixture and lives longer.
  ui.onWait = nullptr;
  EXPECT_EQ(debugger->Passes(), 1);
  // The last four frames belong to the nested Stop. A further halt from the interrupted pass would
  // take the controller out of the stopped state.
  EXPECT_EQ(TakeFrames(), (Frames{frame::kHalt, frame::kReadPc, frame::kReadBlock,  // pass 1
                                  frame::kHalt, frame::kStop, frame::kReadPc, frame::kReadBlock}));
  EXPECT_EQ(device->slave.RunState(), CmdStop);
  EXPECT_EQ(state.Link.Connection.RunState, CmdStop);
  EXPECT_EQ(MarkedRows(), std::vector<int>{1});
}

// Pass 1 uses requests 1 to 3, so number 4 is the step of pass 2. A failed step ends the loop as
// Failed, is not counted as a pass, and is followed by no counter or register read.
TEST_F(DebugFixture, AnimateEndsWhenAStepFails) {
  Connect();
  device->slave.Handle(Bytes{kNode, 6, 0, 0, 0, 100});
  device->silent = {4};  // the second step
  EXPECT_TRUE(debugger->Animate());
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Failed);
  EXPECT_EQ(debugger->Passes(), 1);
  EXPECT_EQ(TakeFrames(), (Frames{frame::kHalt, frame::kReadPc, frame::kReadBlock, frame::kHalt}));
  EXPECT_TRUE(state.StopFlag);
}

// The controller is halted before it is stopped. The stop sets the counter back to 0, so the mark
// read afterwards lands on row 1.
TEST_F(DebugFixture, StopHaltsStopsAndMarksTheFirstRung) {
  Connect();
  device->slave.Handle(Bytes{kNode, 6, 0, 0, 0, 100});
  device->slave.Handle(Bytes{kNode, 6, 0, 0, 0, 100});  // one step: rung 1
  // A stale mark on row 2, which has to go when row 1 is marked.
  state.Project.Programs[0].Rows[2].Executing = true;
  EXPECT_TRUE(debugger->Stop());
  EXPECT_EQ(TakeFrames(), (Frames{frame::kHalt, frame::kStop, frame::kReadPc, frame::kReadBlock}));
  EXPECT_EQ(device->slave.RunState(), CmdStop);
  EXPECT_EQ(device->slave.Rung(), 0);
  EXPECT_EQ(MarkedRows(), std::vector<int>{1});
}

// --- run to break ---------------------------------------------------------------------------

TEST_F(DebugFixture, RunToBreakAsksFirstWhenTheProjectIsModified) {
  Connect();
  state.Editor.ProjectModified = true;
  for (MismatchAnswer a : {MismatchAnswer::Abort, MismatchAnswer::Retry}) {
    answer = a;
    state.StopFlag = true;
    EXPECT_FALSE(debugger->RunToBreak());  // the dispatcher skips its refresh
    EXPECT_TRUE(TakeFrames().empty());
  }
  EXPECT_EQ(questions, 2);
  answer = MismatchAnswer::Ignore;
  device->beforeReply = [this](int, const Bytes& pdu) {
    // Byte 1 is the function and byte 3 the low byte of the first register, so this picks reads
    // that start at input register 0. Halting before the reply makes the first run-state read see
    // a state other than 90; otherwise the poll would go on.
    if (pdu[1] == 4 && pdu[3] == 0) device->slave.SetInput(0, CmdHalt);  // at the break at once
  };
  EXPECT_TRUE(debugger->RunToBreak());
  EXPECT_EQ(questions, 3);
  EXPECT_EQ(TakeFrames().front(), frame::kRunToBreak);
}

// The command is followed by one run-state read before the first pause. As that read already shows
// a halt, the loop ends as LeftBreakRun with 0 passes and no wait.
TEST_F(DebugFixture, RunToBreakOfAnUnmodifiedProjectAsksNothing) {
  Connect();
  state.Editor.ProjectModified = false;
  device->beforeReply = [this](int, const Bytes& pdu) {
    if (pdu[1] == 4 && pdu[3] == 0) device->slave.SetInput(0, CmdHalt);  // at the break at once
  };
  EXPECT_TRUE(debugger->RunToBreak());
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(debugger->Passes(), 0);
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::LeftBreakRun);
  // No loop pass: the executing rung is shown at once.
  EXPECT_EQ(TakeFrames(), (Frames{frame::kRunToBreak, frame::kReadRunState, frame::kReadPc, frame::kReadBlock}));
  EXPECT_EQ(ui.waits, 0);
}

// The controller runs to the break on rung 4 during the second second: the poll sees it leave
// 90, and the rung is marked.
TEST_F(DebugFixture, RunToBreakStopsAtTheBreakRung) {
  Connect();
  state.Project.Programs[0].Rungs[4].Breakpoint = true;
  int runStateReads = 0;
  device->beforeReply = [&](int, const Bytes& pdu) {
    if (pdu[1] != 4 || pdu[3] != 0) return;
    // Read 1 follows the command at once, and reads 2 and 3 are the polls of passes 1 and 2. The
    // halt therefore shows up in pass 2, after two seconds. Both inputs change before the reply,
    // so the counter is in place when the mark reads it.
    if (++runStateReads == 3) {
      device->slave.SetInput(13, 3);  // counter 3: rung 4
      device->slave.SetInput(0, CmdHalt);
    }
  };
  const auto start = ui.now;
  EXPECT_TRUE(debugger->RunToBreak());
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::LeftBreakRun);
  EXPECT_EQ(debugger->Passes(), 2);
  EXPECT_EQ(TakeFrames(), (Frames{frame::kRunToBreak, frame::kReadRunState, frame::kReadRunState,
                                  frame::kReadRunState, frame::kReadPc, frame::kReadBlock}));
  EXPECT_EQ(ui.now - start, std::chrono::seconds(2));
  EXPECT_EQ(MarkedRows(), std::vector<int>{4});
  EXPECT_EQ(shownRungs, std::vector<int>{4});
  EXPECT_EQ(state.Device.Registers[0].Value, CmdHalt);
  // The run state follows the last command sent (90), not register 0.
  EXPECT_EQ(state.Link.Connection.RunState, CmdRunToBreak);
  EXPECT_TRUE(state.StopFlag);
}

// With live registers on, a pass polls the run state and then refreshes the block, even when that
// poll has just seen the break. The final mark brings its own refresh, hence two block reads.
TEST_F(DebugFixture, RunToBreakRefreshesRegistersWhenLive) {
  Connect();
  state.Editor.RuntimeRegisterUpdate = true;
  int runStateReads = 0;
  device->beforeReply = [&](int, const Bytes& pdu) {
    // Byte 5 is the low byte of the register count: 1 for the run-state poll and 32 for the block
    // refresh, which also starts at register 0. Without this test the block reads would be counted
    // as polls.
    if (pdu[1] == 4 && pdu[3] == 0 && pdu[5] == 1 && ++runStateReads == 2) device->slave.SetInput(0, CmdHalt);
  };
  EXPECT_TRUE(debugger->RunToBreak());
  EXPECT_EQ(TakeFrames(), (Frames{frame::kRunToBreak, frame::kReadRunState, frame::kReadRunState,
                                  frame::kReadBlock, frame::kReadPc, frame::kReadBlock}));
}

// The click comes in the third pause, so pass 3 sends no poll: one read after the command and two
// polls make three. A click is no link failure, so the executing rung is still read and marked.
TEST_F(DebugFixture, RunToBreakEndsOnAClickAndStillMarks) {
  Connect();
  afterRefresh = nullptr;
  int waitsSeen = 0;
  ui.onWait = [&] {
    if (++waitsSeen == 3) state.StopFlag = true;  // a click during the third pause
  };
  EXPECT_TRUE(debugger->RunToBreak());
  ui.onWait = nullptr;
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Stopped);
  EXPECT_EQ(debugger->Passes(), 2);
  EXPECT_EQ(TakeFrames(), (Frames{frame::kRunToBreak, frame::kReadRunState, frame::kReadRunState,
                                  frame::kReadRunState, frame::kReadPc, frame::kReadBlock}));
  EXPECT_EQ(MarkedRows(), std::vector<int>{1});
}

// After an unanswered poll the loop ends as Failed and skips the counter and register reads that
// follow a break or a click, as these would run into the same dead line.
TEST_F(DebugFixture, RunToBreakEndsOnAFailedPollWithoutMoreExchanges) {
  Connect();
  device->silent = {3};  // the first poll after the command's own read
  EXPECT_TRUE(debugger->RunToBreak());
  EXPECT_EQ(debugger->LastLoopEnd(), LoopEnd::Failed);
  EXPECT_EQ(TakeFrames(), (Frames{frame::kRunToBreak, frame::kReadRunState, frame::kReadRunState}));
  EXPECT_EQ(state.Device.Registers[0].Value, 0);
  EXPECT_TRUE(state.StopFlag);
}

}  // namespace
}  // namespace qvr::test
