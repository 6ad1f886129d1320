// The controller test window: its lists and defaults, a run's colours and START, closing during
// a run, and the factory menu entry that opens it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "app/startup.h"
#include "controller_bench_fake.h"
#include "factory/controller_test_window.h"
#include "link/link_connection.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/factory_on_simulator.h"
#include "support/factory_program.h"
#include "support/live_ui.h"
#include "support/modal_answers.h"
#include "support/recording_ui.h"
#include "support/simulator.h"
#include "support/type_change.h"
#include "support/ui_texts.h"

namespace qvr {
namespace {

class ControllerTestWindow : public ::testing::Test {
 protected:
  ControllerTestWindow() {
    EXPECT_TRUE(dir.isValid());
    FactorySettings settings(Folder());
    settings.Set(kControllerTestComKeys[0], "ttyUNIT");
    settings.Set(kControllerTestAddressKey, "127.0.0.1");
    settings.Set(kControllerTestTcpPortKey, "1502");
    state.Device.DeviceTypes = BuildDeviceTable(test::Block600Names(), BuildSwitches{});
    SetStartUpDeviceType(state, kFallbackDeviceIndex);
    state.Link.SerialTimeoutSec = 1;
    state.Link.ExpectReply = true;
    state.Link.Connection.TimeoutMs = 1000;
    state.Texts.ModelNames[ModelId::Model9000] = "9000";
    state.Texts.ModelNames[ModelId::Model9000IO] = "9000 IO";
    state.Texts.ModelNames[ModelId::Model9000DL] = "9000 DL";
    state.Texts.ModelNames[ModelId::Model9000DLIO] = "9000 DL IO";
    for (int m = 1; m <= 12; ++m) state.Texts.MonthNames[static_cast<std::size_t>(m)] = "M" + std::to_string(m);
    auto f = std::make_unique<test::FakeBenchFactory>(bench);
    factory = f.get();
    test::LoadUiTexts(state, LangEnglish);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
    link->SetTcpPreSendDelay({});
    window = new frm_collaudo(*link, state.Device, state.Texts, Folder(), test::ChangesTypeOf(state));
  }
  ~ControllerTestWindow() override { delete window.data(); }

  std::filesystem::path Folder() const { return dir.path().toStdString(); }
  void WriteProgram() {
    const auto path = Folder() / kTestProgramFile;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kTestProgramValues; ++i) out << " " << (i % 7) << "\r\n";
  }

  QTemporaryDir dir;
  AppState state;
  test::RecordingUi ui;
  test::FakeControllerBench bench;
  test::FakeBenchFactory* factory = nullptr;
  std::unique_ptr<ModbusLink> link;
  QPointer<frm_collaudo> window;
};

TEST_F(ControllerTestWindow, OpensWithTheListsAndDefaults) {
  EXPECT_EQ(window->windowTitle(), "COLLAUDO");
  ASSERT_EQ(window->txt_eut_mod()->count(), 4);
  EXPECT_EQ(window->txt_eut_mod()->itemText(3), "9000 DL IO");
  EXPECT_EQ(window->txt_eut_mod()->currentIndex(), 0);
  ASSERT_EQ(window->txt_eut_port()->count(), 8);
  EXPECT_EQ(window->txt_eut_port()->itemText(7), "COM8");
  EXPECT_EQ(window->txt_eut_port()->currentText(), "COM1");
  for (QComboBox* list : {window->txt_mult_port(), window->txt_alim_port()}) {
    ASSERT_EQ(list->count(), 9);
    EXPECT_EQ(list->itemText(0), "COM1");
    EXPECT_EQ(list->currentText(), "MANUALE");
  }
  // The unit's address and node as the run uses them, not to be edited.
  EXPECT_EQ(window->txt_eut_ip()->text(), "127.0.0.1");
  EXPECT_TRUE(window->txt_eut_ip()->isReadOnly());
  EXPECT_EQ(window->txt_eut_add()->text(), "10");
  EXPECT_TRUE(window->txt_eut_add()->isReadOnly());
  ASSERT_EQ(window->txt_giorno()->count(), 31);
  EXPECT_EQ(window->txt_giorno()->itemText(0), "01");
  EXPECT_EQ(window->txt_giorno()->itemText(30), "31");
  ASSERT_EQ(window->txt_mese()->count(), 12);
  EXPECT_EQ(window->txt_mese()->itemText(11), "M12");
  ASSERT_EQ(window->txt_anno()->count(), 100);
  EXPECT_EQ(window->txt_anno()->itemText(99), "2099");
  EXPECT_EQ(window->chk_controlli(0)->text(), "Init");
  EXPECT_EQ(window->chk_controlli(1)->text(), "Base");
  EXPECT_EQ(window->chk_collaudo(4)->text(), QString::fromUtf8("SYS Prog. [eprom 0÷511]"));
  EXPECT_EQ(window->chk_collaudo(10)->text(), "RTCC");
  for (int i = 0; i < kControllerTestSteps; ++i) EXPECT_FALSE(window->chk_collaudo(i)->isChecked()) << i;
  EXPECT_EQ(window->Label2()->text(), "0");
  EXPECT_FALSE(window->Timer1()->isActive());
  EXPECT_TRUE(window->cmd_start()->isEnabled());
  EXPECT_EQ(window->Command1()->text(), "STOP");
  // Opened, not started: nothing on the link.
  EXPECT_TRUE(factory->serialPorts.empty() && factory->tcpHosts.empty());
}

TEST_F(ControllerTestWindow, RunShowsColoursAndDisablesStartWhileItGoes) {
  WriteProgram();
  window->chk_controlli(0)->setChecked(true);
  for (int s : {1, 5, 6}) window->chk_collaudo(s)->setChecked(true);
  bool startDisabledSeen = false;
  bool timerSeen = false;
  ui.onWait = [&] {
    startDisabledSeen |= !window->cmd_start()->isEnabled();
    timerSeen |= window->Timer1()->isActive();
  };
  window->cmd_start()->click();
  EXPECT_TRUE(startDisabledSeen);
  EXPECT_TRUE(timerSeen);
  EXPECT_TRUE(window->cmd_start()->isEnabled());
  EXPECT_FALSE(window->Timer1()->isActive());
  EXPECT_EQ(window->ProgressBar1()->value(), 100);
  const QColor green(0, 255, 0);
  for (int s : {1, 5, 6}) EXPECT_EQ(window->chk_collaudo(s)->palette().color(QPalette::Window), green) << s;
  EXPECT_EQ(factory->serialPorts.at(0), "ttyUNIT");
  EXPECT_EQ(frm_collaudo::FromBgr(kTestRed), QColor(255, 0, 0));
  EXPECT_EQ(frm_collaudo::FromBgr(kTestYellow), QColor(255, 255, 0));
}

TEST_F(ControllerTestWindow, ClosingDuringARunEndsTheRunFirst) {
  WriteProgram();
  window->chk_controlli(0)->setChecked(true);
  window->chk_controlli(1)->setChecked(true);
  for (int s = 0; s < kControllerTestSteps; ++s) window->chk_collaudo(s)->setChecked(true);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  int waits = 0;
  ui.onWait = [&] {
    if (++waits == 40 && window) window->close();
  };
  window->cmd_start_Click();
  ASSERT_GE(waits, 40);
  // The window stayed while the run unwound; it goes now.
  for (int i = 0; i < 5 && window; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(window.isNull());
  // The run ended at the exchange in flight: nothing of the "Base" part ran.
  for (const auto& r : bench.requests) EXPECT_NE(r.at(0), test::FakeControllerBench::kBench);
}

// The address box and the run agree: an operator who types into the box changes nothing, and
// one who changes the factory settings while the window is open sees at START the address the
// run goes to. (The fake bench's factory only records where the run goes.)
TEST_F(ControllerTestWindow, TheAddressBoxShowsWhereTheRunGoes) {
  window->show();
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9");
  QApplication::sendEvent(window->txt_eut_ip(), &typed);
  EXPECT_EQ(window->txt_eut_ip()->text(), "127.0.0.1");
  FactorySettings(Folder()).Set(kControllerTestAddressKey, "localhost");
  window->chk_controlli(1)->setChecked(true);
  window->chk_collaudo(10)->setChecked(true);
  window->cmd_start()->click();
  ASSERT_FALSE(factory->tcpHosts.empty());
  EXPECT_EQ(factory->tcpHosts.back(), "localhost:1502");
  EXPECT_EQ(window->txt_eut_ip()->text(), "localhost");
}

// The window with the program's own links, on the factory settings of a folder of its own: the
// simulated bench on a pseudo-terminal and TCP on 127.0.0.1, or devices that are not there.
class ControllerTestWindowLive : public ::testing::Test {
 protected:
  ControllerTestWindowLive() {
    EXPECT_TRUE(dir.isValid());
    test::LoadUiTexts(state, LangEnglish);
    state.Device.DeviceTypes = BuildDeviceTable(test::Block600Names(), BuildSwitches{});
    SetStartUpDeviceType(state, kFallbackDeviceIndex);
    state.Link.SerialTimeoutSec = 1;
    state.Link.ExpectReply = true;
    state.Link.Connection.TimeoutMs = 1000;
  }
  ~ControllerTestWindowLive() override {
    delete window.data();
    state.StopFlag = true;
    DisconnectLink(link);
  }

  std::filesystem::path Folder() const { return dir.path().toStdString(); }
  // The factory settings file as an operator writes it by hand, and the test program.
  void WriteFiles(const std::string& com1, std::uint16_t tcpPort) {
    {
      std::ofstream ini(Folder() / kFactorySettingsFile, std::ios::binary);
      ini << "[ControllerTest]\r\nCOM1=" << com1 << "\r\nUnitAddress=127.0.0.1\r\nUnitTcpPort=" << tcpPort
          << "\r\n";
    }
    const auto path = Folder() / kTestProgramFile;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kTestProgramValues; ++i) out << " " << (i % 5) << "\r\n";
  }
  // The window with both sequences and `steps` ticked.
  frm_collaudo& Open(std::initializer_list<int> steps) {
    window = new frm_collaudo(link, state.Device, state.Texts, Folder(), test::ChangesTypeOf(state));
    window->chk_controlli(0)->setChecked(true);
    window->chk_controlli(1)->setChecked(true);
    for (int s : steps) window->chk_collaudo(s)->setChecked(true);
    window->show();
    return *window;
  }
  QColor Shown(int step) const { return window->chk_collaudo(step)->palette().color(QPalette::Window); }
  QColor Led(int led) const { return window->led(led)->palette().color(QPalette::Window); }
  bool Logged(const std::string& line) const {
    return std::find(ui.log.begin(), ui.log.end(), line) != ui.log.end();
  }

  QTemporaryDir dir;
  AppState state;
  // Answers every prompt of a run with OK as it comes.
  test::LiveUi ui;
  ModbusLink link{state.Link, state.StopFlag, ui, state.Texts};
  QPointer<frm_collaudo> window;
};

// The window closed while the RS-485 count climbs over TCP, after an "Init" over a
// pseudo-terminal.
TEST_F(ControllerTestWindowLive, ClosingMidRunAgainstTheSimulatorsIsSafe) {
  if (!test::Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  auto sim = test::Simulator::StartRtu({"--tcp", "0", "--nodes", "ctltest"});
  ASSERT_TRUE(sim);
  WriteFiles(sim->MasterDevice(), sim->Port());
  Open({1, 5, 7, 8, 9, 10});
  window->setAttribute(Qt::WA_DeleteOnClose);
  bool closed = false;
  ui.onWait = [&] {
    if (!closed && window && window->Test().CounterText() != "0") {
      closed = true;
      window->close();
    }
  };
  window->cmd_start_Click();
  ASSERT_TRUE(closed);
  for (int i = 0; i < 5 && window; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(window.isNull());
  // Nothing after the count ran: no loopback pattern, no clock frame.
  EXPECT_EQ(sim->Holding(9), 0);
  EXPECT_EQ(sim->Holding(22), 0);
  sim->SelectNode(99);
  EXPECT_EQ(sim->Holding(9), 0);
}

// COM1 names the pseudo-terminal of the simulated bench: the unit answers over it, then both
// controllers over TCP, and every step ticked in the window gets its verdict.
TEST_F(ControllerTestWindowLive, RunThroughTheWindowReachesTheUnitOnItsPseudoTerminalAndTheBench) {
  if (!test::Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  auto sim = test::Simulator::StartRtu({"--tcp", "0", "--nodes", "ctltest"});
  ASSERT_TRUE(sim);
  WriteFiles(sim->MasterDevice(), sim->Port());
  Open({1, 3, 4, 5, 7, 8, 9, 10}).cmd_start()->click();

  const std::vector<std::string> prompts{"Alim = OFF", kCloseInitText, "Alim = OFF", kOpenInitText,
                                         "Alim = ON, 24 Volt"};
  EXPECT_EQ(ui.messages, prompts);
  const QColor green(0, 255, 0);
  for (int s : {1, 3, 4, 5, 7, 10}) EXPECT_EQ(Shown(s), green) << "step " << s;
  for (int led = 0; led < kControllerTestLeds; ++led) EXPECT_EQ(Led(led), green) << "led " << led;
  for (int node : {10, 99}) {
    sim->SelectNode(node);
    EXPECT_GT(sim->RequestCount(), 0) << "node " << node;
  }
}

// Neither line reaches a unit: COM1 names a device that is not there and nothing listens on the
// TCP port. Every ticked step ends red, the Log window says why, and the Base part, whose
// connection did not come up, adds no box per exchange after its "Connection Timeout".
TEST_F(ControllerTestWindowLive, RunThatCannotReachItsDevicesTurnsEveryTickedStepRed) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const std::uint16_t closedPort = probe.serverPort();
  probe.close();
  const std::string missing = (Folder() / "no-such-tty").string();
  WriteFiles(missing, closedPort);
  Open({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).cmd_start()->click();

  const QColor red(255, 0, 0);
  for (int s : {1, 3, 4, 5, 6, 7, 10}) EXPECT_EQ(Shown(s), red) << "step " << s;
  for (int led = 0; led < kControllerTestLeds; ++led) EXPECT_EQ(Led(led), red) << "led " << led;
  EXPECT_TRUE(Logged("The port of the unit under test does not open [COM1: " + missing + "]"));
  EXPECT_TRUE(Logged("The unit under test is not reached [127.0.0.1:" + std::to_string(closedPort) + "]"));
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back(), "Connection Timeout");
  EXPECT_TRUE(window->cmd_start()->isEnabled());
}

TEST(ControllerTestMenu, TheFactoryEntryOpensTheWindow) {
  test::FactoryProgram f;
  Application& program = *f.program;
  QAction* item = f.MenuItem("mnu_coll");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Collaudo");
  item->trigger();
  frm_collaudo* window = program.controllerTestWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  item->trigger();
  EXPECT_EQ(program.controllerTestWindow(), window);
}

// Opened from the factory menu of the running program, the window shows the unit address of the
// factory settings in the program's settings folder: the one the run will use.
TEST(ControllerTestMenu, TheWindowShowsTheConfiguredUnitAddress) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path folder = dir.path().toStdString();
  ASSERT_TRUE(FactorySettings(folder).Set(kControllerTestAddressKey, "127.0.0.1"));
  AppState state;
  BuildSwitches factory;
  factory.EditionFactory = true;
  SetStartValues(state, factory);
  Application program(state, [folder](Ui&, AppDataFolderProblem&) { return folder; });
  program.frame().show();
  QAction* item = program.frame().MenuItem("mnu_coll");
  ASSERT_NE(item, nullptr);
  item->trigger();
  frm_collaudo* window = program.controllerTestWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->txt_eut_ip()->text(), "127.0.0.1");
  EXPECT_TRUE(window->txt_eut_ip()->isReadOnly());
  EXPECT_EQ(window->txt_eut_add()->text(), "10");
  EXPECT_TRUE(window->txt_eut_add()->isReadOnly());
}

// The unit's TCP port as an operator may leave it in the factory settings file, edited by hand.
struct UnitPortCase {
  const char* name;
  const char* value;
};
// Names the case in a failure's message.
void PrintTo(const UnitPortCase& c, std::ostream* os) { *os << c.name; }

class ControllerTestUnitPort : public ::testing::TestWithParam<UnitPortCase> {};

// The program against the simulator over TCP, with work in its open project: START of the Base
// sequence's clock step with a unit port that is no port is refused, naming the key and the
// value, sends nothing and leaves the program and its project as they were; START again once the
// file holds the simulator's port reaches the unit.
TEST_P(ControllerTestUnitPort, ANonPortIsRefusedAndNothingIsSent) {
  const std::string value = GetParam().value;
  test::FactoryOnSimulator rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  test::ModalAnswers answers;
  FactorySettings settings(rig.dir.path().toStdString());
  ASSERT_TRUE(settings.Set(kControllerTestAddressKey, "127.0.0.1"));
  ASSERT_TRUE(settings.Set(kControllerTestTcpPortKey, value));
  rig.state.Project.StringTable[0].Text = "kept";
  rig.state.Editor.ProjectModified = true;
  rig.program->frame().MenuItem("mnu_coll")->trigger();
  frm_collaudo* window = rig.program->controllerTestWindow();
  ASSERT_NE(window, nullptr);
  window->chk_controlli(0)->setChecked(false);
  window->chk_controlli(1)->setChecked(true);
  for (int s = 0; s < kControllerTestSteps; ++s) window->chk_collaudo(s)->setChecked(s == 10);
  const long before = rig.sim->RequestCount();

  window->cmd_start()->click();
  const std::string said = "ControllerTest/UnitTcpPort in " + settings.FilePath().string() +
                           " is not a port from 1 to 65535: \"" + value + "\". The test did not start.";
  EXPECT_EQ(answers.asked, std::vector<std::string>{said});
  EXPECT_EQ(rig.sim->RequestCount(), before) << "a frame went out";
  EXPECT_FALSE(window->Test().Running());
  EXPECT_EQ(window->Test().StepColour(10), kTestUnset);
  EXPECT_TRUE(window->cmd_start()->isEnabled());
  EXPECT_EQ(rig.state.Project.StringTable[0].Text, "kept");
  EXPECT_TRUE(rig.state.Editor.ProjectModified);

  ASSERT_TRUE(settings.Set(kControllerTestTcpPortKey, " " + std::to_string(rig.sim->Port()) + " "));
  answers.asked.clear();
  window->cmd_start()->click();
  EXPECT_TRUE(answers.asked.empty());
  EXPECT_EQ(window->Test().StepColour(10), kTestGreen);
  EXPECT_GT(rig.sim->RequestCount(), before);
}

constexpr UnitPortCase kUnitPortCases[] = {{"LetterFirst", "x1502"}, {"LetterInside", "15O2"},
                                           {"PastTheLastPort", "99999"}, {"Empty", ""},
                                           {"Zero", "0"},             {"TrailingPoint", "1502."}};

INSTANTIATE_TEST_SUITE_P(ControllerTestWindow, ControllerTestUnitPort, ::testing::ValuesIn(kUnitPortCases),
                         [](const ::testing::TestParamInfo<UnitPortCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace qvr
