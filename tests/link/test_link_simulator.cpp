#include <gtest/gtest.h>

#include "link/device_access.h"
#include "link/identification.h"
#include "link/link_connection.h"
#include "link/modbus_frame.h"
#include "link_fixture.h"
#include "support/live_fixture.h"

// The program's side of the link against the device simulator: over TCP on 127.0.0.1 and over
// RTU on a pseudo-terminal pair it connects, identifies the device, reads and writes registers
// and memory, and every fault ends in its result and log line without hanging.
namespace qvr::test {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class AgainstSimulator : public ConnectedSimulatorLive {
 protected:
  AgainstSimulator() : ConnectedSimulatorLive(1, {"--node", "1", "--type", "9550"}, kFallbackDeviceIndex) {}

  void SetUp() override {
    ConnectedSimulatorLive::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Forget();
  }

  void Configure(ConnectionRecord& c) const {
    c.NodeAddress = 1;
    c.TimeoutMs = 1000;
    sim->PointAt(c);
  }

  void Connect() {
    ConnectLink(*link);
    ASSERT_TRUE(state.Link.Connection.Connected);
    Forget();
  }

  void Reconnect(bool connect = true) {
    state.StopFlag = true;
    DisconnectLink(*link);
    if (connect) Connect();
  }

  void Forget() {
    ui.log.clear();
    ui.messages.clear();
    ui.questions.clear();
  }

  // One read of input register `reg`, timed; `waits` are the waits it asked for.
  ComResult ReadInput(std::uint16_t reg) {
    const Bytes request = ReadRequest(1, FnReadInputRegisters, reg, 1);
    const std::size_t first = ui.AskedWaits().size();
    const auto start = SteadyClock::now();
    const ComResult r = ModbusTransact(*link, request, true).result;
    took = SteadyClock::now() - start;
    waits.assign(ui.AskedWaits().begin() + static_cast<std::ptrdiff_t>(first), ui.AskedWaits().end());
    return r;
  }

  std::uint16_t ReplyValue() const {
    const auto& rx = link->Buffers().ModbusRxBuffer;
    return static_cast<std::uint16_t>(rx[3] << 8 | rx[4]);
  }

  SteadyClock::duration took{};
  std::vector<AskedWait> waits;
};

TEST_P(AgainstSimulator, IdentifiesTheDeviceAndOffersTheType) {
  const int expected = FindDeviceTypeByCode(state.Device.DeviceTypes, "9550").value();
  ui.answers = {Answer::Yes};
  const DeviceTypeFound found =
      CheckDeviceType(*link, state.Device.DeviceTypes, state.Link.Connection.DeviceIndex());
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_NE(ui.questions[0].find("Found: QVR500 (Fw:9550)"), std::string::npos);
  EXPECT_EQ(found.row, expected);
  EXPECT_TRUE(ui.log.empty());
}

TEST_P(AgainstSimulator, ReadsAndWritesRegisters) {
  sim->SetInput(20, 0x1234);
  EXPECT_EQ(ReadInputRegister(*link, 1, 20), 0x1234);
  double value = -3;
  EXPECT_TRUE(WriteRegister(*link, state.Device.Registers, 1, 30, value));
  EXPECT_EQ(sim->Holding(30), 65533);
  double pair = 65538;
  EXPECT_TRUE(WriteRegister32(*link, state.Device.Registers, pair, true, 40));
  EXPECT_EQ(sim->Holding(40), 1);
  EXPECT_EQ(sim->Holding(41), 2);
  EXPECT_TRUE(WriteRegisterText(*link, state.Device.Registers, "OK", 50));
  EXPECT_EQ(sim->Holding(50), 0x4F4B);
  EXPECT_EQ(sim->Holding(51), 0);
  EXPECT_TRUE(WriteRegisterFloat(*link, state.Device.Registers, 1.0, 60));
  EXPECT_EQ(sim->Holding(60), 0x0000);
  EXPECT_EQ(sim->Holding(61), 0x3F80);
  EXPECT_TRUE(ui.log.empty());
}

TEST_P(AgainstSimulator, ReadsAndWritesDeviceMemory) {
  auto& memory = state.Device.DeviceMemory;
  Bytes pattern(70);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(3 * i + 1);
  std::copy(pattern.begin(), pattern.end(), memory.begin() + 100);
  EXPECT_TRUE(WriteDeviceMemory(*link, 1, 0x1000, std::span(memory).subspan(100, pattern.size())));
  EXPECT_EQ(sim->ReadMemory(0x1000, 70), pattern);

  Bytes other(40);
  for (std::size_t i = 0; i < other.size(); ++i) other[i] = static_cast<std::uint8_t>(200 - i);
  sim->WriteMemory(0x2000, other);
  EXPECT_TRUE(ReadDeviceMemory(*link, 1, 0x2000, std::span(memory).subspan(5000, other.size())));
  EXPECT_EQ(Bytes(memory.begin() + 5000, memory.begin() + 5040), other);
  const auto read24 = ReadDeviceBytes24(*link, 1, 0x002000, 8);
  EXPECT_TRUE(read24);
  if (read24) std::copy(read24->begin(), read24->end(), memory.begin() + 6000);
  EXPECT_EQ(Bytes(memory.begin() + 6000, memory.begin() + 6008), Bytes(other.begin(), other.begin() + 8));
  EXPECT_TRUE(ui.log.empty());
}

TEST_P(AgainstSimulator, EveryFaultEndsInItsResult) {
  const bool rtu = GetParam() == Over::Rtu;
  struct Case {
    SimFault fault;
    int param;
    ComResult result;
    Strings boxes;  // RTU only: the TCP transport shows none
  } cases[] = {
      {SimFault::NoReply, -1, ComTimeout, {}},
      {SimFault::BadCrc, -1, rtu ? ComTimeout : ComOk, {"Errore Checksum 1", "CheckSum Rx Errato"}},
      {SimFault::WrongAddress, -1, ComError, {"Risposta Errata (indirizzo)"}},
      {SimFault::WrongFunction, -1, ComError, {"Risposta Errata (funzione)"}},
      {SimFault::Exception, 2, ComError, {"Risposta Errata (funzione)"}},
      {SimFault::Split, 20, ComOk, {}},
      {SimFault::Slow, 300, ComOk, {}},
      {SimFault::Drop, -1, ComTimeout, {}},
  };
  sim->SetInput(21, 4321);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SimFaultName(c.fault)));
    if (c.param >= 0) {
      sim->SetFault(c.fault, c.param, 1);
    } else {
      sim->SetFault(c.fault);
    }
    state.StopFlag = false;
    const ComResult r = ReadInput(21);
    EXPECT_EQ(r, c.result);
    // Nothing waits past its time-out (a second, over TCP and over the serial line alike): no
    // wait the exchange asked for, the reconnect after a TCP time-out included, runs longer.
    for (const AskedWait& w : waits) EXPECT_LE(w.Length(), 1s);
    if (c.fault == SimFault::Slow) {
      EXPECT_GE(took, 300ms);
    }
    if (r == ComOk) {
      EXPECT_EQ(ReplyValue(), 4321);
      EXPECT_TRUE(ui.log.empty());
      EXPECT_FALSE(state.StopFlag);
    } else {
      Strings log = {"-- start --", r == ComTimeout ? "Com Timeout" : "Com Error"};
      // A TCP reply that did not come may still come: the connection is opened afresh.
      if (r == ComTimeout && !rtu) log.push_back("Reconnected after a time-out  [127.0.0.1]");
      EXPECT_EQ(ui.log, log);
      EXPECT_TRUE(state.StopFlag);
      EXPECT_EQ(ui.messages, rtu ? c.boxes : Strings{});
    }
    EXPECT_EQ(ui.panels[4], r == ComOk ? "Com OK" : r == ComTimeout ? "Com TimeOut" : "Com Error");
    Forget();
    // A dropped connection ends in a time-out, after which the link has connected again.
    EXPECT_EQ(ReadInput(21), ComOk);
    EXPECT_EQ(ReplyValue(), 4321);
  }
}

// A reply that comes after its exchange timed out is never taken for the next one.
TEST_P(AgainstSimulator, LateReplyIsNotTakenForTheNextRequest) {
  sim->SetInput(22, 1111);
  sim->SetInput(23, 2222);
  sim->SetFault(SimFault::Slow, 1300, 1);
  EXPECT_EQ(ReadInput(22), ComTimeout);
  // Over RTU the late reply comes on the line that the next request uses: it is let arrive
  // whole first. Over TCP it goes to the connection that the time-out closed.
  if (GetParam() == Over::Rtu) {
    Transport* port = link->CurrentTransport();
    ASSERT_NE(port, nullptr);
    constexpr std::size_t kReplyBytes = 7;  // node, function, count, one register, CRC
    PauseSeconds(ui, 10, [port] { return port->BytesArrived() >= kReplyBytes; });
    ASSERT_GE(port->BytesArrived(), kReplyBytes) << "the late reply never came";
  }
  EXPECT_EQ(ReadInput(23), ComOk);
  EXPECT_EQ(ReplyValue(), 2222);
}

// A device still busy with a request that timed out answers it first and the next one after
// it: the late reply comes after the next request went out, where no drop of stale input
// before the send can catch it. Over TCP a fresh connection keeps it off the link that asks
// next; over RTU the next request first lets the line fall quiet for the time-out.
TEST_P(AgainstSimulator, ReplyLaterThanTheNextRequestIsNotTakenForIt) {
  state.Link.Connection.TimeoutMs = 1200;
  sim->SetHolding(101, 1010);
  sim->SetHolding(7, 70);
  sim->SetHolding(5, 50);
  auto readHolding = [this](std::uint16_t reg) {
    const Bytes request = ReadRequest(1, FnReadHoldingRegisters, reg, 1);
    state.StopFlag = false;
    return ModbusTransact(*link, request, true).result;
  };
  sim->SetFault(SimFault::Slow, 1500, 1);
  EXPECT_EQ(readHolding(101), ComTimeout);
  EXPECT_EQ(ui.log, GetParam() == Over::Tcp
                        ? (Strings{"-- start --", "Com Timeout", "Reconnected after a time-out  [127.0.0.1]"})
                        : (Strings{"-- start --", "Com Timeout"}));
  EXPECT_TRUE(state.Link.Connection.Connected);
  Forget();
  // Answered 0.7 s after it went out: sent at once, after the reply to register 101 at 1.5 s.
  sim->SetFault(SimFault::Slow, 700, 1);
  EXPECT_EQ(readHolding(7), ComOk);
  EXPECT_EQ(ReplyValue(), 70);
  EXPECT_EQ(readHolding(5), ComOk);
  EXPECT_EQ(ReplyValue(), 50);
  EXPECT_EQ(ui.panels[4], "Com OK");
  EXPECT_TRUE(ui.log.empty());
}

TEST_P(AgainstSimulator, EchoingLine) {
  if (GetParam() == Over::Tcp) GTEST_SKIP() << "echo is a serial line's";
  Reconnect(false);
  sim = Simulator::StartRtu({"--node", "1", "--echo"});
  ASSERT_TRUE(sim);
  Configure(state.Link.Connection);
  state.Link.Connection.EchoRemove = true;
  // What is tried here is the echo, not the time-out: a loaded machine may take more than a
  // second to pass the echo and the reply through the pty pair.
  state.Link.Connection.TimeoutMs = 5000;
  Connect();
  sim->SetInput(24, 0xBEEF);
  EXPECT_EQ(ReadInputRegister(*link, 1, 24), 0xBEEF);
}

INSTANTIATE_TEST_SUITE_P(Link, AgainstSimulator, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

}  // namespace
}  // namespace qvr::test
