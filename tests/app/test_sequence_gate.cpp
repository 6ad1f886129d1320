// The factory program's windows against the device simulator over TCP while an exchange
// sequence holds the link (a memory transfer, a configuration or module write, the controller
// test): Settings OK, the toolbar, a menu item, another window's write or read and the network
// bench's timer wait until the sequence has sent its last frame, and a single frame of the
// terminal is refused. Each door is used half way through, once the simulator has seen some of the
// sequence's requests.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/principale.h"
#include "app/settings_dialog.h"
#include "config/config_window.h"
#include "config/module3011_window.h"
#include "factory/controller_test.h"
#include "factory/controller_test_window.h"
#include "factory/factory_settings.h"
#include "factory/mac_window.h"
#include "factory/rqac_window.h"
#include "link/link_connection.h"
#include "link/terminal_window.h"
#include "project/project_lifecycle.h"
#include "support/bytes.h"
#include "support/factory_on_simulator.h"
#include "support/file_bytes.h"
#include "support/modal_answers.h"
#include "support/settings_ok.h"
#include "support/simulator.h"
#include "support/when_ready.h"
#include "transfer/eeprom_dialog.h"

namespace qvr::test {
namespace {

constexpr const char* kRefusedText = "Transfer refused: another transfer is running";
// The controller nodes of the memory transfers: the one in force, and the one Settings names.
constexpr int kFirstNode = 10;
constexpr int kSecondNode = 11;
// Each reply of the transfer's device comes this late, so that the test acts half way through.
constexpr int kSlowReplyMs = 60;

// The factory program with its settings in a temporary folder, connected by its toolbar key to
// the simulator started with `simArgs` (node 10 the link device, a "9AB2"). Its boxes and file
// dialogs are answered as `answers` says; the controller commands send no live reads.
class SequenceGate : public ::testing::Test {
 public:
  void Start(std::vector<std::string> simArgs,
             const std::function<void(const std::filesystem::path&)>& settings = {}) {
    rig = std::make_unique<FactoryOnSimulator>(settings, std::move(simArgs));
    ASSERT_TRUE(rig->program) << "the simulator did not start";
    rig->state.Editor.RuntimeRegisterUpdate = false;
    Click("connect");
    ASSERT_TRUE(rig->state.Link.Connection.Connected);
  }

  void TearDown() override { when.Clear(); }

  Application& Program() { return *rig->program; }
  Simulator& Sim() { return *rig->sim; }
  ConnectionRecord& Connection() { return rig->state.Link.Connection; }
  void Click(const char* key) { Program().frame().Toolbar1_ButtonClick(key); }
  void Menu(const char* item) { Program().frame().MenuItem(item)->trigger(); }
  // Tools > Memory with its file range typed: addresses `from` to `to`. Null when it did not come.
  frm_eeprom* MemoryDialogOn(int from, int to) {
    Menu("mnu_eeprom");
    frm_eeprom* dialog = Program().eepromDialog();
    if (dialog == nullptr) return nullptr;
    dialog->Text1()->setText(QString::number(from));
    dialog->Text2()->setText(QString::number(to));
    return dialog;
  }
  // Between two exchanges of the sequence: a door used now acts in its pause, where only the
  // sequence's hold on the link can stop it.
  bool BetweenExchanges() { return !Program().link().IsBusy(); }
  long Requests(int node) {
    Sim().SelectNode(node);
    return Sim().RequestCount();
  }
  // How many of the log's lines read `text`.
  long LogCount(const std::string& text) {
    const std::vector<std::string> lines = LogLines(Program());
    return std::count(lines.begin(), lines.end(), text);
  }

  std::unique_ptr<FactoryOnSimulator> rig;
  ModalAnswers answers;
  WhenReady when{5};  // goes first: its actions touch the rest
};

// A byte list as "Leggi EEprom" writes it and "Scrivi EEprom" reads it.
std::string ByteList(const Bytes& bytes) {
  std::string list;
  for (std::uint8_t b : bytes) list += " " + std::to_string(b) + "\r\n";
  return list;
}

// ---- Settings OK naming another node while the memory dialog moves a range.

// Addresses 512..767: blocks 16..23, eight requests whichever the transfer.
constexpr int kRangeFirst = 512;
constexpr int kRangeBytes = 256;
constexpr int kRangeBlocks = 8;

struct NodeChangeCase {
  const char* name;
  const char* button;  // the memory dialog's
  bool fileIn;         // a list file of the range's bytes is there to be written
  // What node 10's range holds afterwards, from what it held and what the file held.
  std::function<Bytes(const Bytes& held, const Bytes& file)> firstNodeAfter;
  bool fileOut;  // the file then holds node 10's range as it was
};
// Names the case in a failure's message.
void PrintTo(const NodeChangeCase& c, std::ostream* os) { *os << c.name; }

class SettingsOkDuringAMemoryTransfer : public SequenceGate,
                                        public ::testing::WithParamInterface<NodeChangeCase> {};

// Two controllers on one link, their memories painted apart. Settings > Controller names node
// 11 after the transfer's second block: OK waits, every block goes to node 10, and the settings
// take node 11 once the transfer has ended.
TEST_P(SettingsOkDuringAMemoryTransfer, WaitsAndTheWholeRangeIsNodeTens) {
  const NodeChangeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({"--nodes", "10:controller,11:controller"}));
  Bytes first(kRangeBytes), second(kRangeBytes, 0xBB), file(kRangeBytes);
  for (int i = 0; i < kRangeBytes; ++i) {
    first[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(3 * i + 1);
    file[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
  }
  Sim().SelectNode(kSecondNode);
  Sim().WriteMemory(kRangeFirst, second);
  Sim().SelectNode(kFirstNode);
  Sim().WriteMemory(kRangeFirst, first);
  const std::string path = rig->Path("range.hex");
  if (c.fileIn) std::ofstream(path, std::ios::binary) << ByteList(file);
  answers.filePath = QString::fromStdString(path);

  frm_eeprom* dialog = MemoryDialogOn(kRangeFirst, kRangeFirst + kRangeBytes - 1);
  ASSERT_NE(dialog, nullptr);
  const long firstBefore = Requests(kFirstNode);
  const long secondBefore = Requests(kSecondNode);
  Sim().SelectNode(kFirstNode);
  Sim().SetFault(SimFault::Slow, kSlowReplyMs, kRangeBlocks);

  bool clicked = false;
  when([&] { return Sim().RequestCount() >= firstBefore + 2; },
       [&] {
         ClickSettingsOk(Program(), Sim().Port(), kSecondNode);
         clicked = true;
         EXPECT_EQ(Connection().NodeAddress, kFirstNode) << "OK took the node during the transfer";
       });
  ButtonCaptioned(*dialog, c.button)->click();
  ASSERT_TRUE(clicked);
  // Every block went to node 10 (OK may have moved the link as soon as the transfer was over).
  EXPECT_EQ(Requests(kFirstNode), firstBefore + kRangeBlocks);
  Sim().SelectNode(kFirstNode);
  EXPECT_EQ(Sim().ReadMemory(kRangeFirst, kRangeBytes), c.firstNodeAfter(first, file));
  if (c.fileOut) {
    EXPECT_EQ(ReadFileBytes(path), ByteList(first));
  }

  // Then OK does its work: node 11 is the one in force, and its memory is as it was.
  ASSERT_TRUE(WaitFor([&] { return Connection().NodeAddress == kSecondNode; }));
  EXPECT_TRUE(Connection().Connected);
  EXPECT_GT(Requests(kSecondNode), secondBefore) << "OK did not identify node 11";
  EXPECT_FALSE(Program().settingsDialog().isVisible());
  Sim().SelectNode(kSecondNode);
  EXPECT_EQ(Sim().ReadMemory(kRangeFirst, kRangeBytes), second);
  EXPECT_EQ(LogCount(kRefusedText), 0);
}

std::vector<NodeChangeCase> NodeChangeCases() {
  return {NodeChangeCase{"LeggiEEprom", "Leggi EEprom", false,
                         [](const Bytes& held, const Bytes&) { return held; }, true},
          NodeChangeCase{"ScriviEEprom", "Scrivi EEprom", true,
                         [](const Bytes&, const Bytes& file) { return file; }, false},
          NodeChangeCase{"ClearEEprom", "Clear EEprom", false,
                         [](const Bytes&, const Bytes&) { return Bytes(kRangeBytes, 0xFF); }, false}};
}

INSTANTIATE_TEST_SUITE_P(SequenceGate, SettingsOkDuringAMemoryTransfer,
                         ::testing::ValuesIn(NodeChangeCases()),
                         [](const ::testing::TestParamInfo<NodeChangeCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- Another window's command during the memory dialog's Clear.

// Addresses 512..2559: blocks 16..79, 64 writes. The door is used after the fifth.
constexpr int kClearFirst = 512;
constexpr int kClearBlocks = 64;
constexpr int kClearLastBlock = kClearFirst + 32 * (kClearBlocks - 1);
constexpr int kDoorAfterWrites = 5;
constexpr std::uint8_t kPaint = 0x5A;

struct ClearDoorCase {
  const char* name;
  // Opens the door's window (if it has one) and readies it; the click itself; whether the
  // simulator shows that the command has run.
  std::function<void(SequenceGate&)> ready;
  std::function<void(SequenceGate&)> click;
  std::function<bool(Simulator&)> ran;
  bool refused;  // else it waits and runs after the last block
  // Clicked while a block's reply is awaited (the replies then come slowly), else between two
  // blocks.
  bool midReply = false;
  // What the command did, once it has run; `before` is the request count when the Clear began.
  std::function<void(SequenceGate&, long before)> after = {};
};
// Names the case in a failure's message.
void PrintTo(const ClearDoorCase& c, std::ostream* os) { *os << c.name; }

class CommandDuringAClear : public SequenceGate, public ::testing::WithParamInterface<ClearDoorCase> {};

// The terminal's frame: function 6, holding 100 of node 10 set to 0x1234.
constexpr int kTerminalRegister = 100;
constexpr std::uint16_t kTerminalValue = 0x1234;
constexpr std::uint16_t kWatchdog = 77;

frm_dialoga* ModbusTerminal(Application& program) { return program.frame().findChild<frm_dialoga*>(); }

TEST_P(CommandDuringAClear, WaitsForTheLastBlockOrIsRefused) {
  const ClearDoorCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({}));
  Sim().WriteMemory(kClearFirst, Bytes(32 * kClearBlocks, kPaint));
  Sim().SetHolding(12, 20);
  ASSERT_NO_FATAL_FAILURE(c.ready(*this));
  frm_eeprom* dialog = MemoryDialogOn(kClearFirst, kClearLastBlock + 31);
  ASSERT_NE(dialog, nullptr);
  const long before = Sim().RequestCount();
  // Every reply slow: a loaded machine may let a few of them pass before the click.
  if (c.midReply) Sim().SetFault(SimFault::Slow, kSlowReplyMs, kClearBlocks);

  bool clicked = false;
  bool lastBlockClearedWhenItRan = false;
  bool ran = false;
  when([&] {
         return Sim().RequestCount() >= before + kDoorAfterWrites && BetweenExchanges() != c.midReply;
       },
       [&] {
         c.click(*this);
         clicked = true;
       });
  when([&] { return clicked && c.ran(Sim()); },
       [&] {
         ran = true;
         lastBlockClearedWhenItRan = Sim().ReadMemory(kClearLastBlock, 32) == Bytes(32, 0xFF);
       });
  ButtonCaptioned(*dialog, "Clear EEprom")->click();
  ASSERT_TRUE(clicked);
  EXPECT_EQ(Sim().ReadMemory(kClearFirst, 32 * kClearBlocks), Bytes(32 * kClearBlocks, 0xFF));

  if (c.refused) {
    EXPECT_EQ(answers.asked, std::vector<std::string>{kRefusedText});
    EXPECT_EQ(LogCount(kRefusedText), 1);
    EXPECT_EQ(Sim().RequestCount(), before + kClearBlocks) << "the simulator saw the refused frame";
    EXPECT_FALSE(ran);
    EXPECT_EQ(Sim().Holding(kTerminalRegister), 0);
  } else {
    EXPECT_TRUE(WaitFor([&] { return ran; }));
    EXPECT_TRUE(lastBlockClearedWhenItRan) << "it ran among the blocks";
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(LogCount(kRefusedText), 0);
  }
  EXPECT_EQ(LogCount("Com Error"), 0);
  if (c.after) c.after(*this, before);
}

// Collaudo > Tools > MAC, its chip read: input registers 14 to 16 of node 1 hold the MAC.
constexpr std::uint16_t kMacWords[] = {0x0A0B, 0x1B1C, 0x2C2D};

ClearDoorCase MacReadCase(const char* name, bool midReply) {
  return ClearDoorCase{
      name,
      [](SequenceGate& t) {
        for (int i = 0; i < 3; ++i) t.Sim().SetInput(14 + i, kMacWords[i]);
        t.Menu("mnu_mac");
        ASSERT_NE(t.Program().frame().findChild<frm_LettMAC*>(), nullptr);
      },
      [](SequenceGate& t) { t.Program().frame().findChild<frm_LettMAC*>()->Command1()->click(); },
      [](Simulator& sim) { return sim.LastRequest() == Bytes{1, 4, 0, 14, 0, 3}; },
      false,
      midReply,
      [](SequenceGate& t, long before) {
        const std::vector<MacRecord>& records = t.Program().frame().findChild<frm_LettMAC*>()->List().Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Mac, "0A-0B-1B-1C-2C-2D");
        EXPECT_EQ(t.Sim().RequestCount(), before + kClearBlocks + 1) << "the read went more than once";
      }};
}

std::vector<ClearDoorCase> ClearDoorCases() {
  return {
      // The toolbar's Run waits with the toolbar's clicks.
      ClearDoorCase{"ToolbarRun", [](SequenceGate&) {}, [](SequenceGate& t) { t.Click("run"); },
                    [](Simulator& sim) { return sim.RunState() == 255; }, false},
      // Tools > Config's watchdog write waits in the dialog's own queue.
      ClearDoorCase{"ConfigWrite",
                    [](SequenceGate& t) {
                      t.Menu("mnu_3000");
                      ASSERT_NE(t.Program().configDialog(), nullptr);
                      t.Program().configDialog()->txt_wdt()->setText(QString::number(kWatchdog));
                    },
                    [](SequenceGate& t) { t.Program().configDialog()->cmd_Invia(9)->click(); },
                    [](Simulator& sim) { return sim.Holding(12) == kWatchdog; }, false},
      // The Modbus terminal's Send is refused: its frame would land among the blocks.
      ClearDoorCase{"TerminalSend",
                    [](SequenceGate& t) {
                      t.Menu("mnu_dialoga");
                      frm_dialoga* terminal = ModbusTerminal(t.Program());
                      ASSERT_NE(terminal, nullptr);
                      const char* fields[] = {"10", "6", "0", "100", "18", "52"};
                      for (int i = 0; i < 6; ++i) terminal->TxtComando(i)->setText(fields[i]);
                    },
                    [](SequenceGate& t) { ModbusTerminal(t.Program())->CmdInvia()->click(); },
                    [](Simulator& sim) { return sim.Holding(kTerminalRegister) == kTerminalValue; }, true},
      // The MAC list's chip read waits, whether clicked between two blocks or while a block's
      // reply is awaited: it neither fails nor lands among the blocks.
      MacReadCase("MacReadBetweenBlocks", false), MacReadCase("MacReadDuringAReply", true)};
}

INSTANTIATE_TEST_SUITE_P(SequenceGate, CommandDuringAClear, ::testing::ValuesIn(ClearDoorCases()),
                         [](const ::testing::TestParamInfo<ClearDoorCase>& param) {
                           return std::string(param.param.name);
                         });

// Collaudo > RQ_AC connected to its bench (the simulator on 127.0.0.1), whose timer reads the
// bench's input and writes its outputs every half second: while the memory dialog clears 192
// blocks, some two seconds of them mostly spent in the pauses before each block, no tick sends
// a frame among the blocks; the ticks go on after the last one.
constexpr int kLongClearBlocks = 192;
constexpr int kLongClearLastBlock = kClearFirst + 32 * (kLongClearBlocks - 1);

TEST_F(SequenceGate, TheNetworkBenchTimerSendsNothingDuringAClear) {
  ASSERT_NO_FATAL_FAILURE(Start({}, [](const std::filesystem::path& folder) {
    FactorySettings factory(folder);
    factory.Set(kRqacBenchAddressKey, "127.0.0.1");
    factory.Set(kRqacDeviceAddressKey, "127.0.0.1");
  }));
  Menu("mnu_coll_RQAC");
  auto* bench = Program().frame().findChild<frm_coll_RQAC*>();
  ASSERT_NE(bench, nullptr);
  bench->cmd_connetti_Click(0);
  ASSERT_TRUE(Connection().Connected);
  ASSERT_TRUE(bench->Timer()->isActive());
  // A tick: the input read and the two output writes.
  const long ticking = Sim().RequestCount();
  ASSERT_TRUE(WaitFor([&] { return Sim().RequestCount() >= ticking + 3; }));

  Sim().WriteMemory(kClearFirst, Bytes(32 * kLongClearBlocks, kPaint));
  frm_eeprom* dialog = MemoryDialogOn(kClearFirst, kLongClearLastBlock + 31);
  ASSERT_NE(dialog, nullptr);
  const long before = Sim().RequestCount();
  ButtonCaptioned(*dialog, "Clear EEprom")->click();
  EXPECT_EQ(Sim().RequestCount(), before + kLongClearBlocks) << "a tick's frames came among the blocks";
  EXPECT_EQ(Sim().ReadMemory(kClearFirst, 32 * kLongClearBlocks), Bytes(32 * kLongClearBlocks, 0xFF));

  EXPECT_TRUE(WaitFor([&] { return Sim().RequestCount() >= before + kLongClearBlocks + 3; }));
  EXPECT_TRUE(bench->Timer()->isActive());
}

// ---- Settings OK naming another device in the pause of a window's write.

// Its module image's bytes: three blocks of 16, 16 and 11.
constexpr int kModuleImageBytes = 43;

struct WriteCase {
  const char* name;
  int node;       // where the write goes, on either device
  long requests;  // the write's
  // Opens the window and readies the write on device A; the click; what A and B then hold.
  std::function<void(SequenceGate&)> ready;
  std::function<void(SequenceGate&)> click;
  std::function<void(Simulator& a, Simulator& b)> check;
};
// Names the case in a failure's message.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class SettingsOkInAWritesPause : public SequenceGate, public ::testing::WithParamInterface<WriteCase> {};

// Device A in force, B a second simulator of the same nodes. Settings > Controller names B after
// the write's first request: OK waits, the whole write goes to A, and B hears nothing until OK
// then connects to it.
TEST_P(SettingsOkInAWritesPause, TheWholeWriteGoesToTheDeviceItStartedOn) {
  const WriteCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({"--nodes", "io3011"}));
  const std::unique_ptr<Simulator> other = Simulator::StartTcp({"--nodes", "io3011"});
  ASSERT_NE(other, nullptr);
  ASSERT_NO_FATAL_FAILURE(c.ready(*this));
  const std::uint16_t portA = Connection().Port;
  const long before = Requests(c.node);
  other->SelectNode(kFirstNode);
  const long otherLinkDevice = other->RequestCount();
  other->SelectNode(c.node);
  const long otherNode = other->RequestCount();

  bool clicked = false;
  when([&] { return Requests(c.node) >= before + 1 && BetweenExchanges(); },
       [&] {
         ClickSettingsOk(Program(), other->Port(), kFirstNode);
         clicked = true;
         EXPECT_EQ(Connection().Port, portA) << "OK took the link during the write";
       });
  // What A had heard when B heard its first frame: OK may run as soon as the write is over.
  long aWhenBHeard = -1;
  when(
      [&] {
        other->SelectNode(kFirstNode);
        return other->RequestCount() > otherLinkDevice;
      },
      [&] { aWhenBHeard = Requests(c.node); });
  c.click(*this);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(Requests(c.node), before + c.requests);
  if (c.node != kFirstNode) {
    other->SelectNode(c.node);
    EXPECT_EQ(other->RequestCount(), otherNode) << "B got a part of the write";
  }

  // Then OK connects to B and identifies it, once the whole write is on A.
  ASSERT_TRUE(WaitFor([&] { return Connection().Port == other->Port(); }));
  EXPECT_TRUE(Connection().Connected);
  ASSERT_TRUE(WaitFor([&] { return aWhenBHeard >= 0; }));
  EXPECT_EQ(aWhenBHeard, before + c.requests) << "B got a frame before the write was over";
  other->SelectNode(kFirstNode);
  EXPECT_GT(other->RequestCount(), otherLinkDevice);
  c.check(Sim(), *other);
}

std::vector<WriteCase> WriteCases() {
  return {// Tools > Config, port 0's Write: its settings, two pauses, then the watchdog the read
          // filled in and the user changed to 77.
          WriteCase{"ConfigPortZero", kFirstNode, 2,
                    [](SequenceGate& t) {
                      // A node of several answers its input registers apart: both say the same.
                      t.Sim().SelectNode(kFirstNode);
                      for (const auto& [reg, value] : {std::pair{5, 0x23}, {12, 20}, {18, 0x0732}}) {
                        t.Sim().SetHolding(reg, static_cast<std::uint16_t>(value));
                        t.Sim().SetInput(reg, static_cast<std::uint16_t>(value));
                      }
                      t.Menu("mnu_3000");
                      ASSERT_NE(t.Program().configDialog(), nullptr);
                      ASSERT_EQ(t.Program().configDialog()->txt_wdt()->text(), "20");
                      t.Program().configDialog()->txt_wdt()->setText(QString::number(kWatchdog));
                    },
                    [](SequenceGate& t) { t.Program().configDialog()->cmd_Invia(3)->click(); },
                    [](Simulator& a, Simulator& b) {
                      a.SelectNode(kFirstNode);
                      EXPECT_EQ(a.Holding(12), kWatchdog);
                      b.SelectNode(kFirstNode);
                      EXPECT_EQ(b.Holding(12), 0);
                      EXPECT_EQ(b.Holding(18), 0);
                      EXPECT_EQ(b.Holding(19), 0);
                    }},
          // Collaudo > Tools > Config_3011, "Write" of the preset for node 246 in three blocks with
          // a pause after each. The same write made first to node 247, undisturbed, shows what the
          // module must hold.
          WriteCase{"Module3011", 246, 3,
                    [](SequenceGate& t) {
                      t.Menu("mnu_config_3011");
                      ConfZLV3011* d = t.Program().module3011Dialog();
                      ASSERT_NE(d, nullptr);
                      d->SetDefault(1)->click();
                      ASSERT_EQ(d->AddSlave()->text(), "246");
                      d->AddSlave()->setText("247");
                      d->cmd_WriteProg(0)->click();
                      d->AddSlave()->setText("246");
                    },
                    [](SequenceGate& t) { t.Program().module3011Dialog()->cmd_WriteProg(0)->click(); },
                    [](Simulator& a, Simulator&) {
                      a.SelectNode(247);
                      const Bytes written = a.ReadMemory(0, kModuleImageBytes);
                      EXPECT_NE(written, Bytes(kModuleImageBytes, 0));
                      a.SelectNode(246);
                      EXPECT_EQ(a.ReadMemory(0, kModuleImageBytes), written);
                    }}};
}

INSTANTIATE_TEST_SUITE_P(SequenceGate, SettingsOkInAWritesPause, ::testing::ValuesIn(WriteCases()),
                         [](const ::testing::TestParamInfo<WriteCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- A door used while the controller test runs.

// The settings name node 12 of the simulator over TCP; it answers every unit id.
constexpr int kSettingsNode = 12;

struct RunDoorCase {
  const char* name;
  std::function<void(SequenceGate&)> use;
  std::function<bool(SequenceGate&)> done;  // its work shows in the program
};
// Names the case in a failure's message.
void PrintTo(const RunDoorCase& c, std::ostream* os) { *os << c.name; }

class DoorDuringTheControllerTest : public SequenceGate, public ::testing::WithParamInterface<RunDoorCase> {};

// Collaudo, the "Init" sequence with only its identification step "RS232 @ 10V", against the
// unit under test on COM1 (a pseudo-terminal), its operator prompts answered OK. Once the unit
// has seen a request, the door is used: its work is done only once the test has ended, and the
// step still passes.
TEST_P(DoorDuringTheControllerTest, WaitsUntilTheTestEnds) {
  const RunDoorCase& c = GetParam();
  if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  const std::unique_ptr<Simulator> unit = Simulator::StartRtu({"--nodes", "ctltest"});
  ASSERT_NE(unit, nullptr);
  rig = std::make_unique<FactoryOnSimulator>([&unit](const std::filesystem::path& folder) {
    FactorySettings factory(folder);
    factory.Set(kControllerTestComKeys[0], unit->MasterDevice());
    factory.Set(kControllerTestAddressKey, "127.0.0.1");
    const std::filesystem::path program = folder / kTestProgramFile;
    std::filesystem::create_directories(program.parent_path());
    std::ofstream out(program, std::ios::binary);
    for (int i = 0; i < kTestProgramValues; ++i) out << " 0\r\n";
  });
  ASSERT_TRUE(rig->program) << "the simulator did not start";
  answers.byText[rig->state.Texts.UiText[kSaveChangesText]] = QMessageBox::No;
  Menu("mnu_new");
  rig->state.Project.StringTable[0].Text = "kept";

  Menu("mnu_coll");
  frm_collaudo* window = Program().controllerTestWindow();
  ASSERT_NE(window, nullptr);
  window->chk_controlli(0)->setChecked(true);
  window->chk_controlli(1)->setChecked(false);
  for (int s = 0; s < kControllerTestSteps; ++s) window->chk_collaudo(s)->setChecked(s == 1);
  unit->SelectNode(kUnitNode);
  const long before = unit->RequestCount();

  bool used = false;
  bool done = false;
  bool doneWhileRunning = false;
  when([&] { return unit->RequestCount() > before; },
       [&] {
         c.use(*this);
         used = true;
         EXPECT_FALSE(c.done(*this)) << "it did its work while the test ran";
       });
  when([&] { return used && c.done(*this); },
       [&] {
         done = true;
         doneWhileRunning = window->Test().Running();
       });
  window->cmd_start()->click();
  ASSERT_TRUE(used);
  EXPECT_EQ(window->Test().StepColour(1), kTestGreen);
  EXPECT_TRUE(WaitFor([&] { return done; }));
  EXPECT_FALSE(doneWhileRunning);
  EXPECT_EQ(LogCount(kRefusedText), 0);
}

std::vector<RunDoorCase> RunDoorCases() {
  return {RunDoorCase{"ProjectNew", [](SequenceGate& t) { t.Menu("mnu_new"); },
                      [](SequenceGate& t) { return t.rig->state.Project.StringTable[0].Text.empty(); }},
          RunDoorCase{"SettingsOk",
                      [](SequenceGate& t) { ClickSettingsOk(t.Program(), t.Sim().Port(), kSettingsNode); },
                      [](SequenceGate& t) {
                        const ConnectionRecord& c = t.Connection();
                        return c.NodeAddress == kSettingsNode && c.LinkType == LinkEthernet &&
                               c.Port == t.Sim().Port();
                      }}};
}

INSTANTIATE_TEST_SUITE_P(SequenceGate, DoorDuringTheControllerTest, ::testing::ValuesIn(RunDoorCases()),
                         [](const ::testing::TestParamInfo<RunDoorCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace qvr::test
