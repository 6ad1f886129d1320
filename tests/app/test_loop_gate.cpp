// Settings > Controller's OK while a loop runs on the link, through the running program's
// windows against two device simulators: the loop ends after its pass in progress, and only
// then does the link move, so that the settings in force, the settings file, the status bar and
// the link name one device, and nothing more reaches the device before. An OK withdrawn while it
// waited never applies, and the last OK pressed is the one that does.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/principale.h"
#include "app/settings.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "config/config_window.h"
#include "factory/factory_settings.h"
#include "factory/meter_window.h"
#include "factory/rqac_window.h"
#include "link/modbus_link.h"
#include "link/terminal_window.h"
#include "model/device_table.h"
#include "registers/device_type_change.h"
#include "registers/watch_logic.h"
#include "registers/watch_window.h"
#include "support/message_box_watch.h"
#include "support/simulator.h"
#include "support/when_ready.h"
#include "transfer/download_dialog.h"

namespace qvr {
namespace {

using test::SimFault;
using test::Simulator;

// Device A is unit 10 of one simulator, device B unit 11 of another: the status bar tells them apart.
constexpr int kNodeA = 10;
constexpr int kNodeB = 11;
// Requests a loop has made on A before OK is pressed: well into it, past its first pass.
constexpr int kIntoTheLoop = 6;
// A loop still running this long after its start (OK did not end it) is ended by its own stop,
// so that the test fails instead of hanging.
constexpr int kLoopGiveUpMs = 20000;

struct LoopGate;

// A loop a user starts on the link, and the loop's own way to stop it.
struct LoopCase {
  const char* name;
  std::function<void(LoopGate&)> start;  // returns once the loop has ended
  std::function<void(LoopGate&)> stop;
  bool factory = false;  // a window of the factory edition
  int loopNode = 10;     // the unit of device A the loop talks to
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

// The running program with a settings folder of its own, to be connected to device A.
struct LoopGate : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  void StartProgram(bool factory) {
    state = std::make_unique<AppState>();
    BuildSwitches switches;
    switches.EditionFactory = factory;
    SetStartValues(*state, switches);
    const std::filesystem::path folder = Folder();
    std::filesystem::create_directories(folder);
    program = std::make_unique<Application>(*state, [folder](Ui&, AppDataFolderProblem&) { return folder; });
    program->frame().show();
    program->link().SetTcpPreSendDelay({});
  }

  void TearDown() override {
    when.Clear();
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      Click("disconnect");
    }
  }

  std::filesystem::path Folder() const { return std::filesystem::path(dir.path().toStdString()) / "settings"; }
  void Menu(const char* item) { program->frame().MenuItem(item)->trigger(); }
  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }

  // Devices A (the factory set of units: controllers 1, 10 and 255, a meter at 5) and B, and
  // the program connected to A.
  void StartDevices(bool factory = false) {
    StartProgram(factory);
    simA = Simulator::StartTcp({"--nodes", "factory"});
    simB = Simulator::StartTcp({"--nodes", "11:controller"});
    ASSERT_NE(simA, nullptr);
    ASSERT_NE(simB, nullptr);
    simA->SelectNode(kNodeA);
    simB->SelectNode(kNodeB);
    ConnectToA();
  }

  // The toolbar's Connect to A's unit 10, its type chosen first so that no question comes, then
  // debug mode, which a download needs.
  void ConnectToA() {
    ConnectionRecord& c = state->Link.Connection;
    simA->PointAt(c);
    c.NodeAddress = kNodeA;
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, "9AB2").value());
    Click("connect");
    ASSERT_TRUE(c.Connected);
    if (!c.DebugMode) Click("debug");
    ASSERT_TRUE(c.DebugMode);
  }

  // Settings > Controller with `edit` applied to its boxes, and its OK.
  template <class Edit>
  void SettingsOk(Edit edit) {
    Menu("mnu_controller");
    frm_Settings& settings = program->settingsDialog();
    edit(settings);
    settings.OkButton()->click();
  }
  void PointAtB(frm_Settings& s) {
    s.OptChannel(0)->click();
    s.TxtIp()->setText("127.0.0.1");
    s.TxtPort()->setText(QString::number(simB->Port()));
    s.TxtAddress()->setText(QString::number(kNodeB));
  }

  // One line of the settings file, 1..10; empty when there is none.
  std::string SettingsLine(int line) const {
    std::ifstream in(Folder() / kSettingsFileName);
    std::string text;
    for (int i = 0; i < line && std::getline(in, text); ++i) {
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return in ? text : std::string{};
  }

  frm_dialoga* Terminal() {
    Menu("mnu_dialoga");
    return program->frame().findChild<frm_dialoga*>();
  }

  // Starts `c`'s loop and, `kIntoTheLoop` requests into it, runs `act`; returns once the loop
  // has ended (by `act`'s doing, or by its own stop much later). False when `act` never ran.
  bool DuringLoop(const LoopCase& c, const std::function<void()>& act) {
    simA->SelectNode(c.loopNode);
    const long before = simA->RequestCount();
    bool acted = false;
    when([&] { return simA->RequestCount() >= before + kIntoTheLoop; },
         [&] {
           simA->SelectNode(kNodeA);
           acted = true;
           act();
         });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [this, &c] {
      loopGaveUp = true;
      c.stop(*this);
    });
    giveUp.start(kLoopGiveUpMs);
    c.start(*this);
    simA->SelectNode(kNodeA);
    return acted;
  }

  // The link's traffic of device A, all units.
  long TrafficOfA() {
    long all = 0;
    for (int node : {1, 5, kNodeA, 255}) {
      simA->SelectNode(node);
      all += simA->RequestCount();
    }
    simA->SelectNode(kNodeA);
    return all;
  }

  QTemporaryDir dir;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  std::unique_ptr<Simulator> simA;
  std::unique_ptr<Simulator> simB;
  bool loopGaveUp = false;
  test::WhenReady when{5};
};

// clang-format off
const std::vector<LoopCase>& LoopCases() {
  static const std::vector<LoopCase> cases = {
      {"RunWithLiveRegisters",
       [](LoopGate& t) {
         t.state->Editor.RuntimeRegisterUpdate = true;
         t.Click("run");
       },
       [](LoopGate& t) { t.state->StopFlag = true; }},
      {"Animate", [](LoopGate& t) { t.Click("step"); }, [](LoopGate& t) { t.state->StopFlag = true; }},
      {"WatchCont",
       [](LoopGate& t) {
         AddWatched(*t.state, 1);
         t.Menu("mnu_Watch");
         t.program->watch().chk_cont()->setChecked(true);
         t.program->watch().cmd_Read_Click();
       },
       [](LoopGate& t) { t.program->watch().chk_cont()->setChecked(false); }},
      // The terminal's frame as it opens: unit 1, read input register 1.
      {"TerminalCont", [](LoopGate& t) { t.Terminal()->Cont(); }, [](LoopGate& t) { t.Terminal()->Stop(); }, false, 1},
      {"TerminalLoop", [](LoopGate& t) { t.Terminal()->Loop(); }, [](LoopGate& t) { t.Terminal()->Stop(); }, false, 1},
      {"ConfigRepeatRead",
       [](LoopGate& t) {
         t.Menu("mnu_3000");
         t.program->configDialog()->cmd_start_Click();
       },
       [](LoopGate& t) { t.program->configDialog()->cmd_stop_Click(); }},
      {"MeterStart",
       [](LoopGate& t) {
         t.Menu("mnu_collMTR700");
         t.program->frame().findChild<frm_MTR700*>()->cmd_start_Click();
       },
       [](LoopGate& t) { t.program->frame().findChild<frm_MTR700*>()->cmd_stop_Click(); }, true, 5},
  };
  return cases;
}
// clang-format on

class SettingsOkDuringALoop : public LoopGate, public ::testing::WithParamInterface<LoopCase> {};

// OK to device B in the middle of the loop: the loop ends, and then the link, the settings, the
// file and the status bar all name B; nothing more goes to A, and the next command reaches B.
TEST_P(SettingsOkDuringALoop, EndsTheLoopThenMovesEverythingToTheOtherDevice) {
  StartDevices(GetParam().factory);
  const long bBefore = simB->RequestCount();
  bool movedAtOnce = true;
  ASSERT_TRUE(DuringLoop(GetParam(), [&] {
    SettingsOk([&](frm_Settings& s) { PointAtB(s); });
    // OK waits for the pass in progress: nothing has moved yet.
    movedAtOnce = state->Link.Connection.Port == simB->Port();
  }));
  EXPECT_FALSE(loopGaveUp) << "OK did not end the loop";
  EXPECT_FALSE(movedAtOnce) << "OK moved the link under the loop's pass";
  ASSERT_TRUE(test::WaitFor([&] { return !program->settingsDialog().isVisible(); }, 10000));

  const ConnectionRecord& c = state->Link.Connection;
  EXPECT_EQ(c.Port, simB->Port());
  EXPECT_EQ(c.NodeAddress, kNodeB);
  EXPECT_TRUE(c.Connected);
  EXPECT_EQ(SettingsLine(4), std::to_string(kNodeB));
  EXPECT_EQ(SettingsLine(6), std::to_string(simB->Port()));
  EXPECT_EQ(program->frame().StatusPanel(5).toStdString(), "127.0.0.1 [" + std::to_string(kNodeB) + "]");
  EXPECT_GT(simB->RequestCount(), bBefore) << "OK did not identify device B";

  // Nothing more reaches A: the toolbar's Run starts B.
  const long aAfter = TrafficOfA();
  state->Editor.RuntimeRegisterUpdate = false;
  Click("run");
  EXPECT_EQ(simB->RunState(), 255);
  Click("stop");
  EXPECT_EQ(simB->RunState(), 252);
  EXPECT_EQ(TrafficOfA(), aAfter) << "a frame went over the old link";
}

INSTANTIATE_TEST_SUITE_P(Loops, SettingsOkDuringALoop, ::testing::ValuesIn(LoopCases()),
                         [](const auto& named) { return std::string(named.param.name); });

// OK to a serial port that does not open, during the live registers: the old TCP link closes
// with the loop, the status bar says the port is closed, and nothing is sent over the old link.
TEST_F(LoopGate, SettingsOkToAPortThatDoesNotOpenLeavesNoLinkOpen) {
  StartDevices();
  test::MessageBoxWatch boxes({QMessageBox::Ok});
  ASSERT_TRUE(DuringLoop(LoopCases()[0], [&] {
    SettingsOk([&](frm_Settings& s) {
      s.OptChannel(1)->click();
      s.CmbCom()->setEditText("/dev/qvr-no-such-port");
      s.CmbBaud()->setCurrentText("9600");
    });
  }));
  EXPECT_FALSE(loopGaveUp) << "OK did not end the loop";
  ASSERT_TRUE(test::WaitFor([&] { return !program->settingsDialog().isVisible(); }, 10000));
  EXPECT_FALSE(state->Link.Connection.Connected);
  EXPECT_EQ(state->Link.Connection.LinkType, LinkSerial);
  EXPECT_EQ(program->frame().StatusPanel(1).toStdString(), "Port Closed");
  EXPECT_EQ(SettingsLine(3), "1");

  const long aAfter = TrafficOfA();
  state->Editor.RuntimeRegisterUpdate = false;
  Click("run");
  EXPECT_EQ(TrafficOfA(), aAfter) << "a frame went over the old TCP link";
}

// ---- A factory window's re-pointing during a loop: the network bench's device list moves the
// link to the unit under test (unit 255 of the same address and port) only once the watch
// window's continuous read has ended; the watch does not go on reading the other unit.

TEST_F(LoopGate, ABenchRepointingEndsTheLoopFirst) {
  StartProgram(true);
  FactorySettings(Folder()).Set(kRqacDeviceAddressKey, "127.0.0.1");
  FactorySettings(Folder()).Set(kRqacBenchAddressKey, "127.0.0.1");
  simA = Simulator::StartTcp({"--nodes", "factory"});
  ASSERT_NE(simA, nullptr);
  ConnectToA();
  const ConnectionRecord& c = state->Link.Connection;
  const LoopCase& watch = LoopCases()[2];
  ASSERT_EQ(std::string(watch.name), "WatchCont");

  bool moved = false;
  bool loopWhenMoved = true;
  ASSERT_TRUE(DuringLoop(watch, [&] {
    Menu("mnu_coll_RQAC");
    auto* bench = program->frame().findChild<frm_coll_RQAC*>();
    ASSERT_NE(bench, nullptr);
    bench->lst_device_Click(0);
    // The list's choice waits for the watch's pass in progress.
    EXPECT_EQ(c.NodeAddress, kNodeA);
  }));
  EXPECT_FALSE(loopGaveUp) << "the re-pointing did not end the loop";
  ASSERT_TRUE(test::WaitFor([&] {
    if (c.NodeAddress != 255) return false;
    if (!moved) loopWhenMoved = program->watch().LoopRunning();
    moved = true;
    return true;
  }, 10000));
  EXPECT_FALSE(loopWhenMoved) << "the watch loop was still running when the link moved";
  EXPECT_FALSE(program->watch().chk_cont()->isChecked());
}

// ---- A withdrawn OK: during a slowed download, OK to node 11 waits; Cancel (or the frame's
// close) withdraws it; a second OK to node 12 is the one that applies once the download is over.

struct WithdrawCase {
  const char* name;
  bool closeFrame;  // the child frame's close, else Cancel
};

class WithdrawnSettingsOk : public LoopGate, public ::testing::WithParamInterface<WithdrawCase> {};

TEST_P(WithdrawnSettingsOk, NeverAppliesAndTheLastOkDoes) {
  StartProgram(false);
  simA = Simulator::StartTcp({"--nodes", "10:controller,11:controller,12:controller"});
  ASSERT_NE(simA, nullptr);
  ConnectToA();
  const ConnectionRecord& c = state->Link.Connection;
  Menu("mnu_new");
  simA->SelectNode(11);
  const long node11Before = simA->RequestCount();
  simA->SelectNode(12);
  const long node12Before = simA->RequestCount();
  simA->SelectNode(kNodeA);

  Click("download");
  frm_Download* dialog = program->downloadDialog();
  ASSERT_NE(dialog, nullptr);
  simA->SetFault(SimFault::Slow, 15, 100000);
  const long before = simA->RequestCount();
  bool acted = false;
  std::string shownOnReopen;
  when([&] { return simA->RequestCount() >= before + 4; },
       [&] {
         acted = true;
         SettingsOk([](frm_Settings& s) { s.TxtAddress()->setText("11"); });
         frm_Settings& settings = program->settingsDialog();
         if (GetParam().closeFrame) {
           qobject_cast<QMdiSubWindow*>(settings.parentWidget())->close();
         } else {
           settings.CancelButton()->click();
         }
         Menu("mnu_controller");
         shownOnReopen = settings.TxtAddress()->text().toStdString();
         settings.TxtAddress()->setText("12");
         settings.OkButton()->click();
         simA->SetFault(SimFault::None);
       });
  dialog->cmdDownload()->click();
  ASSERT_TRUE(acted);
  EXPECT_EQ(shownOnReopen, "10");
  ASSERT_TRUE(test::WaitFor([&] { return program->frame().PendingClicks() == 0; }, 10000));
  ASSERT_TRUE(test::WaitFor([&] { return !program->settingsDialog().isVisible(); }, 10000));

  EXPECT_EQ(c.NodeAddress, 12);
  EXPECT_EQ(SettingsLine(4), "12");
  EXPECT_EQ(program->frame().StatusPanel(5).toStdString().find("[12]") != std::string::npos, true)
      << program->frame().StatusPanel(5).toStdString();
  simA->SelectNode(11);
  EXPECT_EQ(simA->RequestCount(), node11Before) << "the withdrawn OK reached unit 11";
  simA->SelectNode(12);
  EXPECT_GT(simA->RequestCount(), node12Before) << "the last OK did not identify unit 12";
}

INSTANTIATE_TEST_SUITE_P(Withdrawals, WithdrawnSettingsOk,
                         ::testing::Values(WithdrawCase{"Cancel", false}, WithdrawCase{"FrameClose", true}),
                         [](const auto& named) { return std::string(named.param.name); });

}  // namespace
}  // namespace qvr
