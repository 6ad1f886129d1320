// The controller test against the simulated bench: the unit under test (node 10) and the bench
// controller (node 99) on one simulator, the unit over RTU on a pseudo-terminal and over Modbus
// TCP on 127.0.0.1, and the unit's supply on a pseudo-terminal of its own.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "factory/controller_test.h"
#include "instrument_sim.h"
#include "link/link_connection.h"
#include "support/live_fixture.h"
#include "support/type_change.h"

namespace qvr::test {
namespace {

constexpr int kImageEnd = 65024;  // the end of block 2031, the last one the test writes

// The test program's value at `address`; any pattern that tells the addresses apart.
std::uint8_t ProgramValue(int address) { return static_cast<std::uint8_t>(address * 7 + address / 256); }

std::string Hex(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// A port of 127.0.0.1 that nothing listens on.
std::uint16_t ClosedPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  const auto port = probe.serverPort();
  probe.close();
  return port;
}

class ControllerBenchLive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
    ASSERT_TRUE(dir.isValid());
    PrepareLiveState(state, kFallbackDeviceIndex);
    state.Link.Connection.TimeoutMs = 1000;
    ui.defaultAnswer = Answer::Cancel;
    settings.Set(kControllerTestAddressKey, "127.0.0.1");
    settings.Set(kControllerTestTcpPortKey, std::to_string(ClosedPort()));
  }
  void TearDown() override {
    state.StopFlag = true;
    DisconnectLink(link);
  }

  std::filesystem::path Folder() const { return dir.path().toStdString(); }
  void WriteProgram(std::uint8_t (*value)(int) = ProgramValue) {
    const auto path = Folder() / kTestProgramFile;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kTestProgramValues; ++i) out << " " << int{value(i)} << "\r\n";
  }
  // The unit's serial line is COM1, its TCP port the simulator's when it serves TCP.
  void UseBench(const Simulator& sim) {
    if (!sim.MasterDevice().empty()) settings.Set(kControllerTestComKeys[0], sim.MasterDevice());
    if (sim.Port() != 0) settings.Set(kControllerTestTcpPortKey, std::to_string(sim.Port()));
  }
  // The supply on COM2.
  void UseSupply(const InstrumentSim& supply) {
    settings.Set(kControllerTestComKeys[1], supply.Device());
    test.supplyChoice = 1;
  }
  void Tick(std::initializer_list<int> steps) {
    test.ticked = {};
    for (int s : steps) test.ticked[static_cast<std::size_t>(s)] = true;
  }

  QTemporaryDir dir;
  AppState state;
  LiveUi ui;
  ModbusLink link{state.Link, state.StopFlag, ui, state.Texts};
  FactorySettings settings{Folder()};
  std::unique_ptr<InstrumentTransportFactory> supplyPorts = MakeSerialInstrumentFactory();
  ControllerTest test{link, state.Device, settings, *supplyPorts, Folder(), ChangesTypeOf(state)};
};

TEST_F(ControllerBenchLive, InitOverRtuThenTcpPassesItsSteps) {
  auto rtu = Simulator::StartRtu({"--node", "10", "--type", "9000"});
  auto tcp = Simulator::StartTcp({"--node", "10", "--type", "9000"});
  ASSERT_TRUE(rtu && tcp);
  UseBench(*rtu);
  UseBench(*tcp);
  WriteProgram([](int address) { return static_cast<std::uint8_t>(address % 9); });
  test.initTicked = true;
  for (int s : {1, 3, 4, 5}) test.ticked[static_cast<std::size_t>(s)] = true;
  test.Start();
  for (int s : {1, 3, 4, 5}) EXPECT_EQ(test.StepColour(s), kTestGreen) << "step " << s;
  EXPECT_EQ(state.Link.Connection.LinkType, LinkEthernet);
}

TEST_F(ControllerBenchLive, InitOverRtuThenTcpWritesTheTestProgram) {
  auto sim = Simulator::StartRtu({"--tcp", "0", "--nodes", "ctltest"});
  auto supply = InstrumentSim::Start("supply");
  ASSERT_TRUE(sim && supply);
  UseBench(*sim);
  UseSupply(*supply);
  WriteProgram();
  // Bytes the file never fills must go out as zeros, whatever the unit held.
  sim->WriteMemory(65001, std::vector<std::uint8_t>(23, 0xFF));

  test.initTicked = true;
  Tick({0, 1, 2, 3, 4, 5, 6});
  test.Start();

  for (int s : {1, 3, 4, 5, 6}) EXPECT_EQ(test.StepColour(s), kTestGreen) << "step " << s;
  for (int s : {0, 2}) EXPECT_EQ(test.StepColour(s), kTestYellow) << "step " << s;
  EXPECT_EQ(state.Link.Connection.LinkType, LinkEthernet);
  EXPECT_EQ(test.BlocksWritten(), 2016);
  EXPECT_EQ(test.DownloadPercent(), 100);
  EXPECT_FALSE(test.Running());
  const std::string commands = "SV 0\rKOD\rSV 0\rKOD\rSV 24\rKOE\r";
  EXPECT_EQ(supply->Received(commands.size()), Hex(commands));

  // The unit's EEPROM holds the program from address 0 to the end of the last block.
  std::vector<std::uint8_t> expected(kImageEnd, 0);
  for (int a = 0; a < kTestProgramValues; ++a) expected[static_cast<std::size_t>(a)] = ProgramValue(a);
  std::vector<std::uint8_t> memory;
  for (int a = 0; a < kImageEnd; a += 4096) {
    const auto part = sim->ReadMemory(a, std::min(4096, kImageEnd - a));
    memory.insert(memory.end(), part.begin(), part.end());
  }
  expected[0x13] = 0x56;  // debug mode, set over TCP after step 4 wrote the byte
  EXPECT_TRUE(memory == expected);
  // The last frame was block 2031, over TCP, its tail zeros.
  std::vector<std::uint8_t> last{10, 20, 4, 0, 0xFD, 0xE0, 32};
  for (int a = 64992; a < kImageEnd; ++a) last.push_back(a <= 65000 ? ProgramValue(a) : 0);
  EXPECT_EQ(sim->LastRequest(), last);
  sim->SelectNode(99);
  EXPECT_EQ(sim->RequestCount(), 0);
}

TEST_F(ControllerBenchLive, EthernetStepIsRedWhileOnlyTheSerialLinkAnswers) {
  // The unit answers over RTU; nothing listens on its TCP port.
  auto sim = Simulator::StartRtu({"--nodes", "ctltest"});
  ASSERT_TRUE(sim);
  UseBench(*sim);
  WriteProgram();
  test.initTicked = true;
  Tick({1, 5});
  test.Start();
  EXPECT_EQ(test.StepColour(1), kTestGreen);
  EXPECT_EQ(test.StepColour(5), kTestRed);
  EXPECT_FALSE(test.Running());
}

TEST_F(ControllerBenchLive, StopDuringTheFileReadEndsTheRunBeforeAnyFrame) {
  auto sim = Simulator::StartRtu({"--tcp", "0", "--nodes", "ctltest"});
  auto supply = InstrumentSim::Start("supply");
  ASSERT_TRUE(sim && supply);
  UseBench(*sim);
  UseSupply(*supply);
  WriteProgram();
  state.Link.Connection.LinkType = LinkEthernet;
  state.Link.Connection.SerialPortName = "untouched";
  test.initTicked = true;
  test.baseTicked = true;
  Tick({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // Pressed as the run starts: the read is the first thing to see it.
  QTimer::singleShot(0, [this] { test.Stop(); });
  test.Start();

  EXPECT_FALSE(test.Running());
  for (int s = 0; s < kControllerTestSteps; ++s) EXPECT_EQ(test.StepColour(s), kTestUnset) << "step " << s;
  EXPECT_EQ(state.Link.Connection.LinkType, LinkEthernet);
  EXPECT_EQ(state.Link.Connection.SerialPortName, "untouched");
  EXPECT_EQ(supply->Received(), "");
  for (int node : {10, 99}) {
    sim->SelectNode(node);
    EXPECT_EQ(sim->RequestCount(), 0) << node;
  }
}

TEST_F(ControllerBenchLive, BaseRunsTheRs485LoopbackAndClockSteps) {
  auto sim = Simulator::StartTcp({"--nodes", "ctltest"});
  ASSERT_TRUE(sim);
  UseBench(*sim);
  test.baseTicked = true;
  test.clock = [] { return ClockReading{2031, 3, 3, 9, 5, 7}; };
  Tick({7, 8, 9, 10});
  test.Start();

  EXPECT_EQ(test.StepColour(7), kTestGreen);
  const auto count = static_cast<int>(state.Device.Registers[27].Value);
  EXPECT_GT(count, kRs485PassCount);
  EXPECT_EQ(test.CounterText(), std::to_string(count) + "/500");
  for (int led = 0; led < kControllerTestLeds; ++led) EXPECT_EQ(test.LedColour(led), kTestGreen) << "led " << led;
  EXPECT_EQ(test.StepColour(10), kTestGreen);
  // 09:05:07 on 3 March 2031 in packed BCD: 00 07, 05 09, 00 03, 03 31.
  const std::uint16_t clock[] = {0x0007, 0x0509, 0x0003, 0x0331};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(sim->Holding(22 + r), clock[r]) << "holding " << 22 + r;
  sim->SelectNode(99);
  EXPECT_EQ(sim->Holding(26), 0);  // the flag put down again

  // Input bit 10 of the unit wrong for the third pattern only: IN_2 red, everything else green.
  ASSERT_EQ(sim->Command("loopback break 10 3 10"), "ok");
  Tick({8, 9});
  test.Start();
  for (int led = 0; led < kControllerTestLeds; ++led)
    EXPECT_EQ(test.LedColour(led), led == 2 ? kTestRed : kTestGreen) << "led " << led;

  // A count that stands still runs into the time limit.
  ASSERT_EQ(sim->Command("rs485 freeze"), "ok");
  test.rs485LimitSeconds = 1.0;
  Tick({7});
  test.Start();
  EXPECT_EQ(test.StepColour(7), kTestRed);
  EXPECT_EQ(test.CounterText(), "0/500");

  // The bench putting its flag down while the count climbs slowly ends the loop red at once.
  ASSERT_EQ(sim->Command("rs485 run"), "ok");
  ASSERT_EQ(sim->Command("rs485 rate 50"), "ok");
  test.rs485LimitSeconds = kRs485LimitSeconds;
  bool dropped = false;
  long benchRequestsAtDrop = 0;
  ui.onWait = [&] {
    if (!dropped && test.CounterText() != "0/500") {
      dropped = true;
      benchRequestsAtDrop = sim->RequestCount();  // node 99's
      sim->SetHolding(26, 0);
    }
  };
  test.Start();
  ui.onWait = {};
  EXPECT_TRUE(dropped);
  EXPECT_EQ(test.StepColour(7), kTestRed);
  EXPECT_LT(state.Device.Registers[27].Value, kRs485PassCount);
  // At once: dropped in the pause after a poll, the flag is read down by the next poll, and the
  // flag is put down again; the loop polls the bench no more.
  EXPECT_LE(sim->RequestCount() - benchRequestsAtDrop, 2);
}

}  // namespace
}  // namespace qvr::test
