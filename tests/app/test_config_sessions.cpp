// The device configuration windows of the running factory program (Tools > Config, Collaudo >
// Tools > Coll_7010 and Config_3011) against device simulators over TCP on 127.0.0.1:
// - a click that waits for the link (here behind a slowed download) carries the node and the
//   boxes of its click, whatever the user types while it waits;
// - after a connect (Settings OK to another device, the toolbar's Disconnect and Connect) the
//   windows no longer show what they read before it, and a write of it is refused: the device
//   in force keeps its values. What the user types afterwards goes to it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/application.h"
#include "app/principale.h"
#include "config/config_window.h"
#include "config/module3011_window.h"
#include "config/module7010_dialog.h"
#include "link/modbus_link.h"
#include "model/device_table.h"
#include "registers/device_type_change.h"
#include "support/bytes.h"
#include "support/factory_program.h"
#include "support/message_box_watch.h"
#include "support/settings_ok.h"
#include "support/simulator.h"
#include "support/when_ready.h"
#include "transfer/download_dialog.h"

namespace qvr::config_sessions_test {
namespace {

using test::Bytes;
using test::SimFault;
using test::Simulator;

constexpr const char* kWaitingMark = " - waiting for the link";
constexpr const char* kReadBeforeConnect =
    "Not sent: some values were read before the last connect. Read the device again, or type them.";
// Each reply of the download comes this late, so that the clicks come in the middle of it.
constexpr int kSlowReplyMs = 15;
constexpr int kEveryReply = 100000;
// Requests of the download before the user clicks.
constexpr int kIntoTheDownload = 4;

// The factory program with a settings folder of its own, device A (and B) started from the
// simulator node lists the test gives, and the program connected to A's controller 10.
class ConfigSession : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  void TearDown() override {
    when.Clear();
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      Click("disconnect");
    }
  }

  void Start(const std::string& nodesA, const std::string& nodesB = {}) {
    state = std::make_unique<AppState>();
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "settings";
    std::filesystem::create_directories(folder);
    program = test::StartFactoryProgram(*state, folder);
    simA = Simulator::StartTcp({"--nodes", nodesA});
    ASSERT_NE(simA, nullptr);
    if (!nodesB.empty()) {
      simB = Simulator::StartTcp({"--nodes", nodesB});
      ASSERT_NE(simB, nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(ConnectTo(*simA, 10));
  }

  // The toolbar's Connect to `sim`'s controller `node`, its type chosen first so that no
  // question comes, then debug mode, which a download needs.
  void ConnectTo(Simulator& sim, int node) {
    ConnectionRecord& c = state->Link.Connection;
    sim.PointAt(c);
    c.NodeAddress = node;
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, "9AB2").value());
    Click("connect");
    ASSERT_TRUE(c.Connected);
    if (!c.DebugMode) Click("debug");
    ASSERT_TRUE(c.DebugMode);
  }

  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }
  void Menu(const char* item) { program->frame().MenuItem(item)->trigger(); }

  static long Requests(Simulator& sim, int node) {
    sim.SelectNode(node);
    return sim.RequestCount();
  }

  // Downloads a new project to A's controller, each reply slowed, and runs `during` once the
  // download is under way; returns once every command that waited has run.
  void DuringADownload(const std::function<void()>& during) {
    Menu("mnu_new");
    Click("download");
    frm_Download* download = program->downloadDialog();
    ASSERT_NE(download, nullptr);
    const long before = Requests(*simA, 10);
    simA->SetFault(SimFault::Slow, kSlowReplyMs, kEveryReply);
    bool acted = false;
    when([&] { return simA->RequestCount() >= before + kIntoTheDownload; },
         [&] {
           acted = true;
           during();
           simA->SetFault(SimFault::None);
         });
    download->cmdDownload()->click();
    ASSERT_TRUE(acted);
    ASSERT_TRUE(AllDone());
  }

  // Nothing waits for the link and nothing holds it.
  bool AllDone() {
    ModbusLink& link = program->link();
    return test::WaitFor([&] { return link.Commands().Size() == 0 && !link.Engaged(); }, 20000);
  }

  QTemporaryDir dir;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  std::unique_ptr<Simulator> simA;
  std::unique_ptr<Simulator> simB;
  test::MessageBoxWatch boxes;
  test::WhenReady when{5};
};

void SelectText(QComboBox* list, const char* text) {
  const int item = list->findText(text);
  ASSERT_GE(item, 0) << text;
  list->setCurrentIndex(item);
}

// ---- A click that waits carries its node and its boxes.

struct WaitingClickCase {
  const char* name;
  const char* nodes;  // simulator A's
  // Opens the window and readies the devices before the download.
  std::function<QWidget*(ConfigSession&)> open;
  // In the middle of the download: the clicks, then what the user types while they wait.
  std::function<void(ConfigSession&)> clickThenType;
  // The node the clicks name, and the one the user typed afterwards.
  int clickedNode;
  int typedNode;
  // What the clicked node holds afterwards.
  std::function<void(ConfigSession&)> check;
};
void PrintTo(const WaitingClickCase& c, std::ostream* os) { *os << c.name; }

class ConfigSessionWaitingClick : public ConfigSession,
                                  public ::testing::WithParamInterface<WaitingClickCase> {};

TEST_P(ConfigSessionWaitingClick, GoesToTheNodeOfItsClickWithTheBoxesOfItsClick) {
  const WaitingClickCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(c.nodes));
  QWidget* window = c.open(*this);
  ASSERT_NE(window, nullptr);
  const QString title = window->windowTitle();
  const long typedBefore = Requests(*simA, c.typedNode);
  QString titleWhileWaiting;
  ASSERT_NO_FATAL_FAILURE(DuringADownload([&] {
    c.clickThenType(*this);
    titleWhileWaiting = window->windowTitle();
  }));
  EXPECT_EQ(titleWhileWaiting, title + kWaitingMark);
  EXPECT_EQ(window->windowTitle(), title);
  EXPECT_EQ(Requests(*simA, c.typedNode), typedBefore) << "the typed node got a request";
  c.check(*this);
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// The input registers a read shows of controller `node`: its name "BADC".
void NameOfNode(Simulator& sim, int node) {
  sim.SelectNode(node);
  sim.SetInput(3, 0x4142);
  sim.SetInput(4, 0x4344);
}

// 1111 and 2222 as the 7010 keeps a K: the single 0x448AE000 and 0x450AE000, least
// significant byte first, the lowest mantissa byte 0.
const Bytes kK1111{0x00, 0xE0, 0x8A, 0x44};
const Bytes kK2222{0x00, 0xE0, 0x0A, 0x45};
constexpr int kKSlot0 = 22;

// "Set 0" of group "ZLV 3011" as the module's image: offsets and cold junction 0, 5 cells, 8
// measures, types 1 17 22 7 8 16 0 0, mux masks, gain codes (hex) and enable codes (decimal).
// clang-format off
const Bytes kPreset3011Image{
    0,    0,    0,    0,    0,    0,    0,    0,    0, 5, 8,  // 0..10
    1,    17,   22,   7,    8,    16,   0,    0,              // 11..18
    0x02, 0x03, 0x0C, 0x10, 0x20, 0x03, 0x00, 0x00,           // 19..26
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x5F, 0x57,           // 27..34
    24,   25,   25,   25,   25,   25,   25,   25};            // 35..42
// clang-format on

std::vector<WaitingClickCase> WaitingClickCases() {
  return {
      // Update and port 1's Write for controller 10, delay 77; then node 11 and delay 88 typed.
      {"ConfigReadAndPort1", "10:controller,11:controller",
       [](ConfigSession& t) -> QWidget* {
         NameOfNode(*t.simA, 10);
         t.Menu("mnu_config2");
         return t.program->configDialog();
       },
       [](ConfigSession& t) {
         frm_Config2* d = t.program->configDialog();
         d->Indirizzo()->setText("10");
         d->cmd_Read()->click();
         SelectText(d->cmb_baud(1), "9600");
         SelectText(d->cmb_par(1), "Even");
         SelectText(d->cmb_stop(1), "1");
         d->txt_delay(1)->setText("77");
         d->cmd_Invia(8)->click();
         d->Indirizzo()->setText("11");
         SelectText(d->cmb_baud(1), "19200");
         d->txt_delay(1)->setText("88");
       },
       10, 11,
       [](ConfigSession& t) {
         t.simA->SelectNode(10);
         // 9600 (3) + even (32) + one stop bit (0).
         EXPECT_EQ(t.simA->Holding(5), 0x23);
         EXPECT_EQ(t.simA->Holding(7), 77);
         EXPECT_EQ(t.program->configDialog()->txt_nome()->text(), "BADC") << "the read was not node 10's";
       }},
      // Read and an offset's "->" for module 247, value 5; then node 246 and 9 typed.
      {"Module7010ReadAndOffset", "10:controller,247:io7010,246:io7010",
       [](ConfigSession& t) -> QWidget* {
         t.Menu("mnu_coll_7010");
         return t.program->module7010Dialog();
       },
       [](ConfigSession& t) {
         ConfZLV7010* d = t.program->module7010Dialog();
         d->AddSlave()->setText("247");
         d->Command(2)->click();
         d->txt_Input_offset(0)->setText("5");
         d->WriteOffset(0)->click();
         d->AddSlave()->setText("246");
         d->txt_Input_offset(0)->setText("9");
       },
       247, 246,
       [](ConfigSession& t) {
         t.simA->SelectNode(247);
         EXPECT_EQ(t.simA->ReadMemory(0, 1), Bytes{5});
       }},
      // "Write" of the preset for module 247; then the preset for 246 chosen.
      {"Module3011Write", "io3011",
       [](ConfigSession& t) -> QWidget* {
         t.Menu("mnu_config_3011");
         return t.program->module3011Dialog();
       },
       [](ConfigSession& t) {
         ConfZLV3011* d = t.program->module3011Dialog();
         d->SetDefault(0)->click();
         ASSERT_EQ(d->AddSlave()->text(), "247");
         d->cmd_WriteProg(0)->click();
         d->SetDefault(1)->click();
         ASSERT_EQ(d->AddSlave()->text(), "246");
       },
       247, 246,
       [](ConfigSession& t) {
         t.simA->SelectNode(247);
         EXPECT_EQ(t.simA->ReadMemory(0, static_cast<int>(kPreset3011Image.size())), kPreset3011Image);
       }},
  };
}

INSTANTIATE_TEST_SUITE_P(ConfigSession, ConfigSessionWaitingClick, ::testing::ValuesIn(WaitingClickCases()),
                         [](const auto& named) { return std::string(named.param.name); });

// "Start" of the repeat read clicked for controller 10 while the download runs, node 11 typed
// while it waits: the loop reads controller 10.
TEST_F(ConfigSession, ARepeatReadThatWaitedReadsTheNodeOfItsClick) {
  ASSERT_NO_FATAL_FAILURE(Start("10:controller,11:controller"));
  Menu("mnu_config2");
  frm_Config2* d = program->configDialog();
  ASSERT_NE(d, nullptr);
  const long node11 = Requests(*simA, 11);
  ASSERT_NO_FATAL_FAILURE(DuringADownload([&] {
    d->Indirizzo()->setText("10");
    d->cmd_start()->click();
    d->Indirizzo()->setText("11");
    // A few passes once the download is over, then Stop.
    const long node10 = Requests(*simA, 10);
    when([&, node10] { return d->LoopRunning() && Requests(*simA, 10) >= node10 + 9; },
         [d] { d->cmd_stop()->click(); });
  }));
  ASSERT_TRUE(test::WaitFor([&] { return !d->LoopRunning(); }, 20000));
  EXPECT_EQ(Requests(*simA, 11), node11) << "the loop read the node typed after its click";
}

// ---- After a connect the values read before it are neither shown nor written.

// A window that has read device A: what it shows, and a write of it without reading again.
struct ReadWindowCase {
  const char* name;
  // Readies A and B, opens the window and reads A; checks what it shows.
  std::function<void(ConfigSession&)> readA;
  // After the move: the window shows none of A's values.
  std::function<void(ConfigSession&)> shownAfter;
  // The node the write goes to on the device in force (B, or A again).
  std::function<int(bool toB)> node;
  // The write the user clicks without reading again.
  std::function<void(ConfigSession&, int node)> write;
  // The message that refuses it once the fields are empty.
  const char* refusal;
  // What the write would change at `node`.
  std::function<std::vector<int>(Simulator&, int node)> held;
};
void PrintTo(const ReadWindowCase& c, std::ostream* os) { *os << c.name; }

// Controller A's values as its input registers show them, and its holding registers, which a
// write changes: apart, so that a write of what was read shows. B's hold another watchdog.
void ReadyControllers(ConfigSession& t) {
  Simulator& a = *t.simA;
  a.SelectNode(10);
  a.SetInput(1, 0x312E);
  a.SetInput(2, 0x3048);
  NameOfNode(a, 10);
  a.SetInput(5, 0x23);
  a.SetInput(12, 7);
  a.SetHolding(12, 7);
  a.SetInput(18, 0x0732);
  a.SetHolding(18, 0x0432);
  a.SetHolding(19, 0x0432);
  Simulator& b = *t.simB;
  b.SelectNode(11);
  b.SetInput(12, 30);
  b.SetHolding(12, 30);
  b.SetHolding(18, 0x0232);
  b.SetHolding(19, 0x0232);
}

std::vector<int> Held(Simulator& sim, int node, std::initializer_list<int> registers) {
  sim.SelectNode(node);
  std::vector<int> held;
  for (int reg : registers) held.push_back(sim.Holding(reg));
  return held;
}

std::vector<int> HeldMemory(Simulator& sim, int node, int address, int count) {
  sim.SelectNode(node);
  const Bytes bytes = sim.ReadMemory(address, count);
  return {bytes.begin(), bytes.end()};
}

std::vector<ReadWindowCase> ReadWindowCases() {
  return {
      // Tools > Config: port 0's Write, which carries the watchdog from the other tab.
      {"Config",
       [](ConfigSession& t) {
         ReadyControllers(t);
         t.Menu("mnu_3000");
         frm_Config2* d = t.program->configDialog();
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(d->txt_vers()->text(), "1.0H");
         EXPECT_EQ(d->txt_nome()->text(), "BADC");
         EXPECT_EQ(d->txt_wdt()->text(), "7");
         EXPECT_EQ(d->cmb_baud(0)->currentText(), "115200");
       },
       [](ConfigSession& t) {
         frm_Config2* d = t.program->configDialog();
         EXPECT_EQ(d->txt_vers()->text(), "");
         EXPECT_EQ(d->txt_nome()->text(), "");
         EXPECT_EQ(d->txt_wdt()->text(), "");
         EXPECT_EQ(d->cmb_baud(0)->currentIndex(), -1);
         EXPECT_EQ(d->cmb_par(0)->currentIndex(), -1);
         EXPECT_EQ(d->txt_delay(0)->text(), "");
       },
       [](bool toB) { return toB ? 11 : 10; },
       [](ConfigSession& t, int node) {
         frm_Config2* d = t.program->configDialog();
         d->Indirizzo()->setText(QString::number(node));
         d->cmd_Invia(3)->click();
       },
       "Error: Check Values (Par)",
       [](Simulator& sim, int node) {
         return Held(sim, node, {12, 18, 19});
       }},
      // Collaudo > Tools > Coll_7010: the K of slot 0.
      {"Module7010",
       [](ConfigSession& t) {
         t.simA->SelectNode(247);
         t.simA->WriteMemory(kKSlot0, kK1111);
         t.simB->SelectNode(247);
         t.simB->WriteMemory(kKSlot0, kK2222);
         t.Menu("mnu_coll_7010");
         ConfZLV7010* d = t.program->module7010Dialog();
         ASSERT_NE(d, nullptr);
         d->Command(2)->click();
         EXPECT_EQ(d->txt_Input_K(0)->text(), "1111");
       },
       [](ConfigSession& t) { EXPECT_EQ(t.program->module7010Dialog()->txt_Input_K(0)->text(), ""); },
       [](bool) { return 247; },
       [](ConfigSession& t, int) { t.program->module7010Dialog()->WriteK(0)->click(); }, "Errore!",
       [](Simulator& sim, int node) { return HeldMemory(sim, node, kKSlot0, 4); }},
      // Collaudo > Tools > Config_3011: "Write" of module 246's image.
      {"Module3011",
       [](ConfigSession& t) {
         t.simA->SelectNode(246);
         t.simA->WriteMemory(0, kPreset3011Image);
         t.Menu("mnu_config_3011");
         ConfZLV3011* d = t.program->module3011Dialog();
         ASSERT_NE(d, nullptr);
         d->AddSlave()->setText("246");
         d->Command(2)->click();
         EXPECT_EQ(d->txt_nCelle()->text(), "5");
         EXPECT_EQ(d->txt_guadagno(0)->text(), "50");
         EXPECT_EQ(d->cmb_InputType(1)->currentText(), "ResL");
       },
       [](ConfigSession& t) {
         ConfZLV3011* d = t.program->module3011Dialog();
         EXPECT_EQ(d->txt_Input_offset(0)->text(), "");
         EXPECT_EQ(d->txt_nCelle()->text(), "");
         EXPECT_EQ(d->txt_guadagno(0)->text(), "");
         EXPECT_EQ(d->cmb_InputType(1)->currentIndex(), -1);
         EXPECT_FALSE(d->chk_Mux(1, 0)->isChecked());
         EXPECT_EQ(d->Label7()->text(), "Fw ver = ");
       },
       [](bool) { return 246; },
       [](ConfigSession& t, int) { t.program->module3011Dialog()->cmd_WriteProg(0)->click(); }, "Errore!",
       [](Simulator& sim, int node) {
         return HeldMemory(sim, node, 0, static_cast<int>(kPreset3011Image.size()));
       }},
  };
}

// The simulators both windows' devices: A and B each a controller (10 and 11), a 7010 module at
// 247 and a 3011 module at 246.
constexpr const char* kNodesA = "10:controller,247:io7010,246:io3011";
constexpr const char* kNodesB = "11:controller,247:io7010,246:io3011";

// How the link moves: Settings > Controller's OK to device B, or the toolbar's Disconnect and
// Connect, back to A.
struct MoveCase {
  const char* name;
  bool toB;
};

class ConfigSessionAfterAMove : public ConfigSession,
                                public ::testing::WithParamInterface<std::tuple<ReadWindowCase, MoveCase>> {
 public:
  void Move(bool toB) {
    if (toB) {
      test::ClickSettingsOk(*program, simB->Port(), 11);
    } else {
      Click("disconnect");
      Click("connect");
    }
    ASSERT_TRUE(AllDone());
    ASSERT_TRUE(state->Link.Connection.Connected);
  }
  Simulator& InForce(bool toB) { return toB ? *simB : *simA; }
};

// Read on A, then the move: the window no longer shows A's values, and the write clicked
// without reading again sends nothing; the device in force keeps its values.
TEST_P(ConfigSessionAfterAMove, ShowsNothingOfTheDeviceBeforeAndItsWriteSendsNothing) {
  const auto& [c, move] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(kNodesA, kNodesB));
  ASSERT_NO_FATAL_FAILURE(c.readA(*this));
  ASSERT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  ASSERT_NO_FATAL_FAILURE(Move(move.toB));
  c.shownAfter(*this);

  Simulator& sim = InForce(move.toB);
  const int node = c.node(move.toB);
  const std::vector<int> held = c.held(sim, node);
  const long before = Requests(sim, node);
  c.write(*this, node);
  ASSERT_TRUE(AllDone());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.refusal});
  EXPECT_EQ(Requests(sim, node), before) << "the write sent a request";
  EXPECT_EQ(c.held(sim, node), held);
}

INSTANTIATE_TEST_SUITE_P(ConfigSession, ConfigSessionAfterAMove,
                         ::testing::Combine(::testing::ValuesIn(ReadWindowCases()),
                                            ::testing::Values(MoveCase{"SettingsOk", true},
                                                              MoveCase{"ToolbarReconnect", false})),
                         [](const auto& named) {
                           return std::string(std::get<0>(named.param).name) + "_" +
                                  std::get<1>(named.param).name;
                         });

class ConfigSessionWriteBehindAMove : public ConfigSession,
                                      public ::testing::WithParamInterface<ReadWindowCase> {};

// Read on A; while a download runs, Settings OK to B is clicked and then the write, with what A
// showed: both wait, OK moves the link first, and the write, which would send A's values to B,
// is refused with a word. B keeps its values.
TEST_P(ConfigSessionWriteBehindAMove, IsRefusedAndTheOtherDeviceKeepsItsValues) {
  const ReadWindowCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(kNodesA, kNodesB));
  ASSERT_NO_FATAL_FAILURE(c.readA(*this));
  const int node = c.node(true);
  const std::vector<int> held = c.held(*simB, node);
  ASSERT_NO_FATAL_FAILURE(DuringADownload([&] {
    test::ClickSettingsOk(*program, simB->Port(), 11);
    c.write(*this, node);
  }));
  EXPECT_EQ(state->Link.Connection.Port, simB->Port());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kReadBeforeConnect});
  EXPECT_EQ(c.held(*simB, node), held);
}

INSTANTIATE_TEST_SUITE_P(ConfigSession, ConfigSessionWriteBehindAMove, ::testing::ValuesIn(ReadWindowCases()),
                         [](const auto& named) { return std::string(named.param.name); });

// The event LEDs read on A (0 and 2 on); while a download runs, Settings OK to B and then a toggle
// are clicked: the toggle, which would send A's flags to B, is refused, and B keeps its own.
TEST_F(ConfigSession, AToggleBehindAMoveSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(kNodesA, kNodesB));
  ASSERT_NO_FATAL_FAILURE(ReadyControllers(*this));
  simA->SelectNode(10);
  simA->SetInput(10, 0x0500);
  simB->SelectNode(11);
  simB->SetHolding(10, 0x0100);
  Menu("mnu_3000");
  frm_Config2* d = program->configDialog();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->LedRed(0) && !d->LedRed(1) && d->LedRed(2));
  ASSERT_NO_FATAL_FAILURE(DuringADownload([&] {
    test::ClickSettingsOk(*program, simB->Port(), 11);
    d->Indirizzo()->setText("11");
    d->cmd_Toggle(1)->click();
  }));
  EXPECT_EQ(state->Link.Connection.Port, simB->Port());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kReadBeforeConnect});
  EXPECT_EQ(Held(*simB, 11, {10}), std::vector<int>{0x0100});
  EXPECT_FALSE(d->LedRed(0) || d->LedRed(1) || d->LedRed(2));
}

// What the user chooses and types after the move is the user's and goes to B; the watchdog,
// which port 0's write carries from the other tab and the user left empty, is read from B first
// and B keeps its own.
TEST_F(ConfigSession, FieldsTypedAfterAMoveGoToTheDeviceInForce) {
  ASSERT_NO_FATAL_FAILURE(Start(kNodesA, kNodesB));
  ASSERT_NO_FATAL_FAILURE(ReadyControllers(*this));
  Menu("mnu_3000");
  frm_Config2* d = program->configDialog();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->txt_wdt()->text(), "7");
  test::ClickSettingsOk(*program, simB->Port(), 11);
  ASSERT_TRUE(AllDone());
  ASSERT_EQ(state->Link.Connection.Port, simB->Port());

  d->Indirizzo()->setText("11");
  SelectText(d->cmb_baud(0), "19200");
  SelectText(d->cmb_par(0), "None");
  SelectText(d->cmb_stop(0), "2");
  d->txt_delay(0)->setText("60");
  d->cmd_Invia(3)->click();
  ASSERT_TRUE(AllDone());
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  // 19200 (4) + no parity (0) + two stop bits (8) = 12 in the high byte, the delay 60 in the low.
  EXPECT_EQ(Held(*simB, 11, {12, 18, 19}), (std::vector<int>{30, 0x0C3C, 0x0C3C}));
}

}  // namespace
}  // namespace qvr::config_sessions_test
