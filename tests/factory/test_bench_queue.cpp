// The benches' START clicked while the link is busy, through the running factory edition against
// the device simulator (device A over TCP), the unit or module under test on a pseudo-terminal and
// the simulated bench supply: START waits in the program's queue and the window says so, a second
// START adds nothing, STOP withdraws it so that nothing of the run happens, and a START that is
// not withdrawn runs once, with the choices of its click, in the queue's order.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/principale.h"
#include "factory/controller_test.h"
#include "factory/controller_test_window.h"
#include "factory/factory_settings.h"
#include "factory/io_module_bench_window.h"
#include "instrument_sim.h"
#include "link/modbus_link.h"
#include "support/factory_on_simulator.h"
#include "support/modal_answers.h"
#include "support/simulator.h"
#include "support/when_ready.h"
#include "transfer/download_dialog.h"

namespace qvr::test {
namespace {

// Device A, which the program is connected to and downloads into.
constexpr int kNodeA = 10;
// Each of A's replies comes this late during the download, so that the test clicks during it.
constexpr int kSlowReplyMs = 15;
constexpr int kAllReplies = 100000;
// Requests of the download A has seen before the test clicks: well into it.
constexpr long kIntoTheDownload = 4;
// A guard against a hang, not a measure: the queue's work ends long before.
constexpr int kGiveUpMs = 60000;

// The supply's commands, from the instrument simulator's hex bytes.
std::string AsText(const std::string& hex) {
  std::istringstream in(hex);
  std::string text;
  std::string pair;
  while (in >> pair) text += static_cast<char>(std::stoi(pair, nullptr, 16));
  return text;
}

// The factory edition connected to device A by its toolbar, in debug mode, a new project open;
// the supply simulator on a pseudo-terminal, and a unit or module under test on another. The
// factory settings file is written before the program starts; `write` adds to it.
class BenchStartWaits : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  }
  void TearDown() override { when.Clear(); }

  // `unitArgs`: the simulator of the unit or module under test; `write` names its ports in the
  // factory settings of `folder`.
  void Start(std::vector<std::string> unitArgs,
             const std::function<void(const std::filesystem::path& folder, FactorySettings&)>& write) {
    supply = InstrumentSim::Start("supply");
    ASSERT_NE(supply, nullptr);
    unit = Simulator::StartRtu(std::move(unitArgs));
    ASSERT_NE(unit, nullptr);
    rig = std::make_unique<FactoryOnSimulator>(
        [&write](const std::filesystem::path& folder) {
          FactorySettings settings(folder);
          // Every TCP peer of the benches is this machine's.
          settings.Set(kControllerTestAddressKey, "127.0.0.1");
          write(folder, settings);
        },
        std::vector<std::string>{"--nodes", "10:controller"});
    ASSERT_TRUE(rig->program) << "the simulator did not start";
    rig->state.Link.SerialTimeoutSec = 1;
    rig->state.Editor.RuntimeRegisterUpdate = false;
    Click("connect");
    ASSERT_TRUE(Connection().Connected);
    if (!Connection().DebugMode) Click("debug");
    ASSERT_TRUE(Connection().DebugMode);
    Menu("mnu_new");
    A().SelectNode(kNodeA);
  }

  Application& Program() { return *rig->program; }
  Simulator& A() { return *rig->sim; }
  ConnectionRecord& Connection() { return rig->state.Link.Connection; }
  CommandQueue& Queue() { return Program().link().Commands(); }
  void Click(const char* key) { Program().frame().Toolbar1_ButtonClick(key); }
  void Menu(const char* item) { Program().frame().MenuItem(item)->trigger(); }
  std::string Waiting(const char* title) {
    return std::string(title) + " - " + rig->state.Texts.UiText[kWaitingForLinkText];
  }

  // The toolbar's Download of the open project into A, each of A's replies slowed; `during`
  // runs a few requests into it, between two of its exchanges' waits. Returns once the
  // download has ended; false when `during` never ran.
  bool DuringADownload(const std::function<void()>& during) {
    Click("download");
    frm_Download* dialog = Program().downloadDialog();
    if (dialog == nullptr) return false;
    A().SetFault(SimFault::Slow, kSlowReplyMs, kAllReplies);
    const long before = A().RequestCount();
    bool acted = false;
    when([&] { return A().RequestCount() >= before + kIntoTheDownload; },
         [&] {
           acted = true;
           during();
           A().SetFault(SimFault::None);
         });
    dialog->cmdDownload()->click();
    A().SetFault(SimFault::None);
    return acted;
  }

  // The link is A's, over TCP, as the toolbar's Connect left it.
  void ExpectTheLinkNamesA() {
    EXPECT_EQ(Connection().LinkType, LinkEthernet);
    EXPECT_EQ(Connection().Port, A().Port());
    EXPECT_EQ(Connection().NodeAddress, kNodeA);
    EXPECT_TRUE(Connection().Connected);
  }

  std::unique_ptr<InstrumentSim> supply;
  std::unique_ptr<Simulator> unit;
  std::unique_ptr<FactoryOnSimulator> rig;
  ModalAnswers answers;
  WhenReady when{5};  // goes first: its actions touch the rest
};

// ---- The controller test: "Init" with its step "RS232 @ 10V" on the unit at COM1, the unit's
// supply on COM2.

class ControllerStartWaits : public BenchStartWaits {
 protected:
  // The window, null when the program did not come up.
  frm_collaudo* Open() {
    Start({"--nodes", "ctltest"}, [this](const std::filesystem::path& folder, FactorySettings& s) {
      s.Set(kControllerTestComKeys[0], unit->MasterDevice());
      s.Set(kControllerTestComKeys[1], supply->Device());
      const std::filesystem::path program = folder / kTestProgramFile;
      std::filesystem::create_directories(program.parent_path());
      std::ofstream out(program, std::ios::binary);
      for (int i = 0; i < kTestProgramValues; ++i) out << " 0\r\n";
    });
    if (HasFatalFailure()) return nullptr;
    Menu("mnu_coll");
    frm_collaudo* window = Program().controllerTestWindow();
    if (window == nullptr) return nullptr;
    window->chk_controlli(0)->setChecked(true);
    window->chk_controlli(1)->setChecked(false);
    for (int s = 0; s < kControllerTestSteps; ++s) window->chk_collaudo(s)->setChecked(s == 1);
    window->txt_alim_port()->setCurrentText("COM2");
    unit->SelectNode(kUnitNode);
    return window;
  }

  // START clicked during the download waits, shows it, and a second START adds nothing.
  void ClickStartTwice(frm_collaudo& window) {
    window.cmd_start()->click();
    EXPECT_TRUE(window.StartWaits());
    EXPECT_EQ(window.windowTitle().toStdString(), Waiting("COLLAUDO"));
    EXPECT_FALSE(window.cmd_start()->isEnabled());
    EXPECT_TRUE(window.Command1()->isEnabled());
    window.cmd_start_Click();
    EXPECT_EQ(Queue().Count(&window), 1u);
  }
};

// STOP while START waits: after the download nothing of the run has happened.
TEST_F(ControllerStartWaits, StopWithdrawsTheWaitingStart) {
  frm_collaudo* opened = Open();
  ASSERT_NE(opened, nullptr);
  frm_collaudo& window = *opened;
  ASSERT_TRUE(DuringADownload([&] {
    ClickStartTwice(window);
    window.Command1()->click();
    EXPECT_FALSE(window.StartWaits());
    EXPECT_EQ(window.windowTitle(), "COLLAUDO");
    EXPECT_TRUE(window.cmd_start()->isEnabled());
  }));
  ASSERT_TRUE(WaitFor([&] { return Queue().Size() == 0 && !Program().link().Engaged(); }, kGiveUpMs));

  EXPECT_FALSE(window.Test().Running());
  EXPECT_EQ(AsText(supply->Received()), "") << "the supply was switched";
  EXPECT_EQ(unit->RequestCount(), 0) << "the unit under test was reached";
  EXPECT_TRUE(answers.asked.empty()) << answers.asked.front();
  ExpectTheLinkNamesA();
  EXPECT_EQ(window.Test().StepColour(1), kTestUnset);
}

// Not withdrawn, START runs once after the download, with the boxes of its click: the supply on
// COM2 and the identification step, though the operator chose "MANUALE" and unticked the step
// while it waited.
TEST_F(ControllerStartWaits, AStartNotWithdrawnRunsOnceWithTheBoxesOfItsClick) {
  frm_collaudo* opened = Open();
  ASSERT_NE(opened, nullptr);
  frm_collaudo& window = *opened;
  ASSERT_TRUE(DuringADownload([&] {
    ClickStartTwice(window);
    window.txt_alim_port()->setCurrentText(kManualSupply);
    window.chk_collaudo(1)->setChecked(false);
  }));
  ASSERT_TRUE(WaitFor([&] { return Queue().Size() == 0 && !window.Test().Running(); }, kGiveUpMs));

  EXPECT_EQ(window.windowTitle(), "COLLAUDO");
  EXPECT_EQ(window.Test().StepColour(1), kTestGreen);
  EXPECT_GT(unit->RequestCount(), 0);
  // One run's supply commands: off, off, then on at 24 V.
  EXPECT_EQ(AsText(supply->Received(28)), "SV 0\rKOD\rSV 0\rKOD\rSV 24\rKOE\r");
  const std::vector<std::string> prompts{kCloseInitText, kOpenInitText};
  EXPECT_EQ(answers.asked, prompts);
  // The run left the link on the unit's line.
  EXPECT_EQ(Connection().LinkType, LinkSerial);
  EXPECT_EQ(Connection().SerialPortName, unit->MasterDevice());
}

// Run with "Automatic reg. update" clicked during the download, then START, then "pause": each
// waits, and they run in click order. Run starts A and its live-register loop; START, which moves
// the link, ends that loop and runs; "pause" waits for the whole run and then halts the
// controller the link names: the unit under test, not A.
TEST_F(ControllerStartWaits, StartDuringAQueuedLoopRunsInClickOrder) {
  frm_collaudo* opened = Open();
  ASSERT_NE(opened, nullptr);
  frm_collaudo& window = *opened;
  window.txt_alim_port()->setCurrentText(kManualSupply);
  // The download's own commands come before the clicks.
  std::vector<int> commandsOfA;
  long requestsOfAAtStart = -1;
  long unitAtRun = -1;
  bool pauseRanDuringTheTest = false;
  ASSERT_TRUE(DuringADownload([&] {
    commandsOfA = A().Commands();
    rig->state.Editor.RuntimeRegisterUpdate = true;
    Click("run");
    window.cmd_start()->click();
    Click("pause");
    EXPECT_EQ(Queue().WaitingNames().size(), 3u);
    EXPECT_TRUE(window.StartWaits());
    // Run has reached A before START's run reaches the unit.
    when([&] { return A().Commands().size() > commandsOfA.size(); }, [&] { unitAtRun = unit->RequestCount(); });
    // START's first prompt: from here on A hears nothing more.
    when([&] { return !answers.asked.empty(); }, [&] { requestsOfAAtStart = A().RequestCount(); });
    when([&] { return !unit->Commands().empty(); }, [&] { pauseRanDuringTheTest = window.Test().Running(); });
  }));
  ASSERT_TRUE(WaitFor([&] { return Queue().Size() == 0 && !unit->Commands().empty(); }, kGiveUpMs));

  std::vector<int> added = A().Commands();
  added.erase(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(commandsOfA.size()));
  EXPECT_EQ(added, std::vector<int>{255}) << "A heard another command than Run";
  EXPECT_EQ(unitAtRun, 0) << "START ran before Run";
  ASSERT_GE(requestsOfAAtStart, 0) << "START never ran";
  EXPECT_EQ(A().RequestCount(), requestsOfAAtStart) << "the loop went on under START's run";
  EXPECT_EQ(window.Test().StepColour(1), kTestGreen);
  // "pause" halted the unit once its test was over.
  EXPECT_FALSE(pauseRanDuringTheTest);
  EXPECT_EQ(unit->Commands(), std::vector<int>{100});
  EXPECT_EQ(Connection().SerialPortName, unit->MasterDevice());
}

// ---- The I/O-module bench: ZLV5028 (module 255 on its own port) with no row ticked, so that
// START switches the supply on, points the link at the module, and STOP's shutdown follows.

class ModuleBenchStartWaits : public BenchStartWaits {
 protected:
  // The window, null when the program did not come up.
  coll3011* Open() {
    // A run opens the other three instruments too: they are there.
    for (const char* kind : {"switch", "multimeter", "calibrator"}) {
      others.push_back(InstrumentSim::Start(kind));
      if (!others.back()) return nullptr;
    }
    Start({"--node", "255"}, [this](const std::filesystem::path&, FactorySettings& s) {
      s.Set(kModuleLink5028PortKey, unit->MasterDevice());
      s.Set(kSupplyPortKey, supply->Device());
      s.Set(kSwitchPortKey, others[0]->Device());
      s.Set(kMultimeterPortKey, others[1]->Device());
      s.Set(kCalibratorPortKey, others[2]->Device());
      // The other models' module port names no device: a run of one of them would show it.
      s.Set(kModuleLinkPortKey, "/dev/qvr-no-such-module");
    });
    if (HasFatalFailure()) return nullptr;
    Menu("mnu_coll_3011");
    coll3011* window = Program().benchWindow();
    if (window == nullptr) return nullptr;
    window->lst_device()->setCurrentRow(3);
    for (int r = 0; r < kBenchRows; ++r) window->chk_coll(r)->setChecked(false);
    return window;
  }

  void ClickStartTwice(coll3011& window) {
    window.cmd_start()->click();
    EXPECT_TRUE(window.StartWaits());
    EXPECT_EQ(window.windowTitle().toStdString(), Waiting("Form1"));
    EXPECT_FALSE(window.cmd_start()->isEnabled());
    EXPECT_TRUE(window.cmd_stop()->isEnabled());
    window.cmd_start_Click();
    EXPECT_EQ(Queue().Count(&window), 1u);
  }

  std::vector<std::unique_ptr<InstrumentSim>> others;
};

TEST_F(ModuleBenchStartWaits, StopWithdrawsTheWaitingStart) {
  coll3011* opened = Open();
  ASSERT_NE(opened, nullptr);
  coll3011& window = *opened;
  ASSERT_TRUE(DuringADownload([&] {
    ClickStartTwice(window);
    window.cmd_stop()->click();
    EXPECT_FALSE(window.StartWaits());
    EXPECT_EQ(window.windowTitle(), "Form1");
    EXPECT_TRUE(window.cmd_start()->isEnabled());
    EXPECT_FALSE(window.cmd_stop()->isEnabled());
  }));
  ASSERT_TRUE(WaitFor([&] { return Queue().Size() == 0 && !Program().link().Engaged(); }, kGiveUpMs));

  EXPECT_EQ(AsText(supply->Received()), "") << "the supply was switched";
  EXPECT_EQ(unit->RequestCount(), 0) << "the module was reached";
  ExpectTheLinkNamesA();
  EXPECT_EQ(window.Label1()->text(), "") << "a run ended";
}

// Not withdrawn, START runs once after the download, as the window was at its click: ZLV5028,
// though the operator chose ZLV3011 while it waited.
TEST_F(ModuleBenchStartWaits, AStartNotWithdrawnRunsOnceWithTheModelOfItsClick) {
  coll3011* opened = Open();
  ASSERT_NE(opened, nullptr);
  coll3011& window = *opened;
  ASSERT_TRUE(DuringADownload([&] {
    ClickStartTwice(window);
    window.lst_device()->setCurrentRow(0);
  }));
  ASSERT_TRUE(WaitFor([&] { return Queue().Size() == 0 && window.cmd_start()->isEnabled(); }, kGiveUpMs));

  EXPECT_EQ(window.Label5()->text(), "ZLV5028");
  EXPECT_FALSE(window.Label1()->text().isEmpty());
  // START's supply on and its shutdown's off, once.
  EXPECT_EQ(AsText(supply->Received(26)), "SV 24.00\rKOE\rSV 24.00\rKOD\r");
  // Calibration mode on and off again on the module, which the link names now.
  EXPECT_GT(unit->RequestCount(), 0);
  EXPECT_EQ(unit->Holding(17), 0);
  EXPECT_EQ(Connection().SerialPortName, unit->MasterDevice());
  EXPECT_EQ(Connection().NodeAddress, 255);
}

}  // namespace
}  // namespace qvr::test
