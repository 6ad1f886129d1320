// Every connect starts a new device session: through the running program against two device
// simulators, after Settings > Controller's OK, a toolbar reconnect or a factory bench's
// re-pointing, the status bar shows only the run state and mode read from the device in force
// (or the start values where they cannot be read), the executing-rung mark of the device before
// is gone, a device that does not answer its identification is said, and the Log tells a
// disconnect only of a link that was open.
#include <gtest/gtest.h>

#include <QAction>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "app/principale.h"
#include "factory/factory_settings.h"
#include "factory/rqac_window.h"
#include "model/device_table.h"
#include "project/project_lifecycle.h"
#include "registers/device_type_change.h"
#include "support/factory_program.h"
#include "support/log_rows.h"
#include "support/message_box_watch.h"
#include "support/settings_ok.h"
#include "support/simulator.h"
#include "support/when_ready.h"

// A namespace of its own: the program's other files share its one unit.
namespace qvr::test::device_session {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Device A is unit 10 of one simulator, device B unit 11 of another.
constexpr int kNodeA = 10;
constexpr int kNodeB = 11;
// The controller's debug byte, its values, and the input registers of its run state and rung.
constexpr int kDebugByte = 0x13;
constexpr std::uint8_t kRelease = 0x55;
constexpr std::uint8_t kDebug = 0x56;
constexpr int kRunStateInput = 0;
constexpr int kRungInput = 13;
constexpr std::uint16_t kRunning = 255;
constexpr std::uint16_t kStopped = 252;

// The program's current type and A's: a "ZLV9000-USB", whose debug mode Settings OK reads.
constexpr const char* kTypeA = "9AB2";
constexpr const char* kNameA = "ZLV9000-USB";
// A "ZLV9011": programmable, but Settings OK does not read its debug mode.
constexpr const char* kType9011 = "9044";

enum class Move { SettingsOk, ToolbarReconnect };

class DeviceSession : public ::testing::Test {
 protected:
  // A, B of type `typeB`, and the program on A's type, not yet connected.
  void Start(const char* typeB) {
    a = Simulator::StartTcp({"--nodes", "10:controller"});
    b = Simulator::StartTcp({"--nodes", "11:controller", "--type", typeB});
    ASSERT_TRUE(a && b);
    program = StartProgram(*state);
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, kTypeA).value());
  }

  void TearDown() override {
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      Click("disconnect");
    }
  }

  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }
  QString Panel(int panel) const { return program->frame().StatusPanel(panel); }
  bool Enabled(const char* key) const { return program->frame().ButtonEnabled(key); }
  std::string TypeCode() const { return state->CurrentDeviceType().Code; }

  // The toolbar's Connect to A; A's debug byte starts on.
  void ConnectToA() {
    ConnectionRecord& c = state->Link.Connection;
    a->PointAt(c);
    c.NodeAddress = kNodeA;
    Click("connect");
    ASSERT_TRUE(c.Connected);
    ASSERT_EQ(Panel(2), "Debug Mode");
  }

  // The link moved to B as the user moves it: Settings OK, or Disconnect, the connection
  // pointed at B, and Connect.
  void MoveToB(Move move) {
    ConnectionRecord& c = state->Link.Connection;
    if (move == Move::SettingsOk) {
      ClickSettingsOk(*program, b->Port(), kNodeB);
    } else {
      Click("disconnect");
      b->PointAt(c);
      c.NodeAddress = kNodeB;
      Click("connect");
    }
    ASSERT_TRUE(c.Connected);
    ASSERT_EQ(c.Port, b->Port());
    ASSERT_EQ(c.NodeAddress, kNodeB);
  }

  // A new project of `rungs` empty rungs.
  void NewProgram(int rungs) {
    ASSERT_TRUE(program->projectLifecycle().NewProject());
    while (state->Project.Programs[0].RungCount < rungs) Click("rung_add_after");
  }

  // The rungs the Program view marks as executing, or as executed last.
  std::vector<int> MarkedRows() const {
    std::vector<int> rows;
    for (int n = 0; n <= kMaxRungs; ++n) {
      const ProgramViewRow& row = state->Project.Programs[0].Rows[static_cast<std::size_t>(n)];
      if (row.Executing || row.LastRunMark != 0) rows.push_back(n);
    }
    return rows;
  }

  QStringList LogEntries() const {
    const QStringList rows = LogRows(*program->frame().LogForm());
    QStringList entries;
    for (int at = 0; at < rows.size();) {
      int taken = 1;
      entries << WrappedEntry(rows, at, &taken).trimmed();
      at += taken;
    }
    return entries;
  }
  long LogCount(const QString& start) const {
    const QStringList entries = LogEntries();
    return std::count_if(entries.begin(), entries.end(), [&](const QString& e) { return e.startsWith(start); });
  }

  std::unique_ptr<Simulator> a;
  std::unique_ptr<Simulator> b;
  std::unique_ptr<AppState> state = std::make_unique<AppState>();
  std::unique_ptr<Application> program;  // goes before the state it works on
};

// ---- The status bar after a move to a ZLV9011 whose run state is the other of A's.

struct StatusCase {
  const char* name;
  Move move;
  bool aRunning;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusAfterAMove : public DeviceSession, public ::testing::WithParamInterface<StatusCase> {};

// A in debug mode, running or stopped; B in release mode and the other way round. After the move
// the bar shows B's run state and release mode, and Download and the run keys are grey until the
// user sets debug mode on B. Settings OK does not read a ZLV9011's mode: it shows the start value,
// never A's.
TEST_P(StatusAfterAMove, ShowsTheRunStateAndModeOfTheDeviceInForce) {
  const StatusCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(kType9011));
  b->WriteMemory(kDebugByte, Bytes{kRelease});
  b->SetInput(kRunStateInput, c.aRunning ? kStopped : kRunning);
  ASSERT_NO_FATAL_FAILURE(ConnectToA());
  Click(c.aRunning ? "run" : "stop");
  ASSERT_EQ(Panel(3), c.aRunning ? "RUN" : "Stop");
  ASSERT_TRUE(Enabled("download"));

  {
    MessageBoxWatch yes({QMessageBox::Yes});
    ASSERT_NO_FATAL_FAILURE(MoveToB(c.move));
    ASSERT_EQ(yes.seen.size(), 1u);  // the type question, nothing else
  }
  ASSERT_EQ(TypeCode(), kType9011);
  EXPECT_EQ(Panel(5), QString("127.0.0.1 [%1]").arg(kNodeB));
  EXPECT_EQ(Panel(6), "ZLV9011");
  EXPECT_EQ(Panel(3), c.aRunning ? "Stop" : "RUN");
  EXPECT_EQ(Panel(2), "Release Mode");
  for (const char* key : {"download", "run", "runBr", "pause", "step", "stop"}) EXPECT_FALSE(Enabled(key)) << key;
  EXPECT_TRUE(Enabled("debug"));

  Click("debug");
  EXPECT_EQ(b->ReadMemory(kDebugByte, 1), Bytes{kDebug});
  EXPECT_EQ(Panel(2), "Debug Mode");
  EXPECT_TRUE(Enabled("download"));
  EXPECT_EQ(Panel(3), c.aRunning ? "Stop" : "RUN");
}

INSTANTIATE_TEST_SUITE_P(Moves, StatusAfterAMove,
                         ::testing::Values(StatusCase{"SettingsOkFromRunningA", Move::SettingsOk, true},
                                           StatusCase{"SettingsOkFromStoppedA", Move::SettingsOk, false},
                                           StatusCase{"ToolbarFromRunningA", Move::ToolbarReconnect, true},
                                           StatusCase{"ToolbarFromStoppedA", Move::ToolbarReconnect, false}),
                         [](const auto& named) { return std::string(named.param.name); });

// ---- A device that does not answer: its identification fails, and so do the mode and run
// state reads.

struct SilentCase {
  const char* name;
  Move move;
  SimFault fault;
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class SilentDevice : public DeviceSession, public ::testing::WithParamInterface<SilentCase> {};

// B refuses or ignores every request of the move. The type stays A's, and the user hears that B
// did not answer its identification, in a message and in the Log; the status bar shows the start
// values, not A's running debug mode.
TEST_P(SilentDevice, IsSaidAndShowsNothingOfTheDeviceBefore) {
  const SilentCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(kType9011));
  ASSERT_NO_FATAL_FAILURE(ConnectToA());
  Click("run");
  ASSERT_EQ(Panel(3), "RUN");

  const QString said = QString("The device did not answer its identification: the type stays %1").arg(kNameA);
  MessageBoxWatch boxes({QMessageBox::Ok, QMessageBox::No});
  b->SetFault(c.fault, 1000);
  ASSERT_NO_FATAL_FAILURE(MoveToB(c.move));
  b->SetFault(SimFault::None);

  EXPECT_EQ(TypeCode(), kTypeA);
  std::vector<std::string> texts = boxes.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), said.toStdString()), 1) << ::testing::PrintToString(texts);
  EXPECT_EQ(LogCount(said), 1) << LogEntries().join("\n").toStdString();
  EXPECT_EQ(Panel(3), "Stop");
  EXPECT_EQ(Panel(2), "Release Mode");
  EXPECT_FALSE(Enabled("download"));
  EXPECT_FALSE(Enabled("run"));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, SilentDevice,
    ::testing::Values(SilentCase{"SettingsOkRefused", Move::SettingsOk, SimFault::Exception},
                      SilentCase{"ToolbarRefused", Move::ToolbarReconnect, SimFault::Exception},
                      SilentCase{"SettingsOkNoReply", Move::SettingsOk, SimFault::NoReply},
                      SilentCase{"ToolbarNoReply", Move::ToolbarReconnect, SimFault::NoReply}),
    [](const auto& named) { return std::string(named.param.name); });

// A device that answers says nothing of the kind.
TEST_F(DeviceSession, ADeviceThatAnswersIsNotSaidSilent) {
  ASSERT_NO_FATAL_FAILURE(Start(kTypeA));
  MessageBoxWatch boxes;
  ASSERT_NO_FATAL_FAILURE(ConnectToA());
  ASSERT_NO_FATAL_FAILURE(MoveToB(Move::SettingsOk));
  EXPECT_TRUE(boxes.seen.empty()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(LogCount("The device did not answer"), 0);
}

// ---- The executing-rung mark.

class MarkAfterAMove : public DeviceSession, public ::testing::WithParamInterface<Move> {};

// A halted at rung 3; after the move to B (at rung 1) no rung is marked until B is asked, and
// then B's.
TEST_P(MarkAfterAMove, IsGoneUntilTheDeviceInForceIsAsked) {
  ASSERT_NO_FATAL_FAILURE(Start(kTypeA));
  ASSERT_NO_FATAL_FAILURE(ConnectToA());
  ASSERT_NO_FATAL_FAILURE(NewProgram(4));
  a->SetInput(kRungInput, 2);
  b->SetInput(kRungInput, 0);
  Click("pause");
  ASSERT_EQ(MarkedRows(), std::vector<int>{3});

  ASSERT_NO_FATAL_FAILURE(MoveToB(GetParam()));
  EXPECT_EQ(MarkedRows(), std::vector<int>{});
  EXPECT_EQ(program->debugger().LastMark().row, 0);

  Click("pause");
  EXPECT_EQ(MarkedRows(), std::vector<int>{1});
}

INSTANTIATE_TEST_SUITE_P(Moves, MarkAfterAMove, ::testing::Values(Move::SettingsOk, Move::ToolbarReconnect),
                         [](const auto& named) {
                           return std::string(named.param == Move::SettingsOk ? "SettingsOk" : "Toolbar");
                         });

// ---- The Log's disconnect lines.

// The first Settings OK opens a link that was never open: no disconnect. Every move of an open
// link logs one; a Disconnect of a closed link and a Connect after it log none.
TEST_F(DeviceSession, LogsADisconnectOnlyForALinkThatWasOpen) {
  ASSERT_NO_FATAL_FAILURE(Start(kTypeA));
  ClickSettingsOk(*program, a->Port(), kNodeA);
  ASSERT_TRUE(state->Link.Connection.Connected);
  EXPECT_EQ(LogCount("Disconnect"), 0) << LogEntries().join("\n").toStdString();

  ClickSettingsOk(*program, b->Port(), kNodeB);
  ASSERT_TRUE(state->Link.Connection.Connected);
  EXPECT_EQ(LogCount("Disconnect [127.0.0.1]"), 1);

  Click("disconnect");
  EXPECT_EQ(LogCount("Disconnect [127.0.0.1]"), 2);
  Click("disconnect");
  Click("connect");
  ASSERT_TRUE(state->Link.Connection.Connected);
  EXPECT_EQ(LogCount("Disconnect"), 2) << LogEntries().join("\n").toStdString();
}

// ---- A factory bench's re-pointing.

// The network bench's device list moves the link from A's unit 10, running in debug mode with
// rung 3 marked, to unit 255 of the same address: the bench reads neither mode nor run state, so
// the bar shows the start values, and the mark is gone.
TEST(DeviceSessionFactory, ABenchRepointingShowsNothingOfTheDeviceBefore) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "settings";
  std::filesystem::create_directories(folder);
  FactorySettings(folder).Set(kRqacDeviceAddressKey, "127.0.0.1");
  FactorySettings(folder).Set(kRqacBenchAddressKey, "127.0.0.1");
  auto sim = Simulator::StartTcp({"--nodes", "factory"});
  ASSERT_NE(sim, nullptr);
  auto state = std::make_unique<AppState>();
  auto program = StartFactoryProgram(*state, folder);
  ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, kTypeA).value());
  ConnectionRecord& c = state->Link.Connection;
  sim->PointAt(c);
  c.NodeAddress = kNodeA;
  Principale& frame = program->frame();
  frame.Toolbar1_ButtonClick("connect");
  ASSERT_TRUE(c.Connected);
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  while (state->Project.Programs[0].RungCount < 4) frame.Toolbar1_ButtonClick("rung_add_after");
  sim->SelectNode(kNodeA);
  sim->SetInput(kRungInput, 2);
  frame.Toolbar1_ButtonClick("pause");
  frame.Toolbar1_ButtonClick("run");
  ASSERT_EQ(frame.StatusPanel(2), "Debug Mode");
  ASSERT_EQ(frame.StatusPanel(3), "RUN");
  ASSERT_TRUE(state->Project.Programs[0].Rows[3].Executing);

  frame.MenuItem("mnu_coll_RQAC")->trigger();
  auto* bench = frame.findChild<frm_coll_RQAC*>();
  ASSERT_NE(bench, nullptr);
  bench->lst_device_Click(0);
  ASSERT_TRUE(WaitFor([&] { return c.NodeAddress == 255 && c.Connected; }, 10000));

  EXPECT_EQ(frame.StatusPanel(5), "127.0.0.1 [255]");
  EXPECT_EQ(frame.StatusPanel(2), "Release Mode");
  EXPECT_EQ(frame.StatusPanel(3), "Stop");
  EXPECT_FALSE(frame.ButtonEnabled("download"));
  EXPECT_FALSE(state->Project.Programs[0].Rows[3].Executing);
  state->StopFlag = true;
  frame.Toolbar1_ButtonClick("disconnect");
}

}  // namespace
}  // namespace qvr::test::device_session
