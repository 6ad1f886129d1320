/*
 * Runs the real link against the libmodbus slave, once over TCP and once over a serial pair. SetUp
 * starts the slave, fills the connection record to match it and connects; each test then sends
 * requests, raw through Exchange or through the register functions, and compares results that are
 * the same for both links. TearDown disconnects before the members are destroyed.
 */
#include <gtest/gtest.h>

#include "link/device_access.h"
#include "link/link_connection.h"
#include "link/modbus_frame.h"
#include "link_fixture.h"
#include "link_processes.h"
#include "support/live_fixture.h"
#include "support/live_ui.h"

// Our master against an independent slave built on libmodbus, over TCP and over RTU on a
// pseudo-terminal pair: what we write the slave holds, what the slave holds we read.
namespace qvr::test {
namespace {

class Conformance : public ::testing::TestWithParam<Over> {
 protected:
  void SetUp() override {
    ConnectionRecord& c = state.Link.Connection;
    c.NodeAddress = 1;
    c.TimeoutMs = 2000;
    state.Link.SerialTimeoutSec = 2;
    state.Link.ExpectReply = true;
    if (GetParam() == Over::Tcp) {
      server = ModbusTestServer::StartTcp();
      ASSERT_TRUE(server);
      c.LinkType = LinkEthernet;
      c.IpAddress = "127.0.0.1";
      c.Port = server->Port();
    } else {
      pty = PtyPair::Start();
      if (!pty) GTEST_SKIP() << "socat is not installed";
      server = ModbusTestServer::StartRtu(pty->B());
      ASSERT_TRUE(server);
      c.LinkType = LinkSerial;
      c.SerialPortName = pty->A();
      c.Baud = "115200";
    }
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts);
    link->SetTcpPreSendDelay({});
    ConnectLink(*link);
    ASSERT_TRUE(c.Connected);
    ui.log.clear();
  }

  void TearDown() override {
    // link is null when SetUp stopped early. With StopFlag false a disconnect is refused, so it is
    // set first.
    if (link) {
      state.StopFlag = true;
      DisconnectLink(*link);
    }
  }

  // Runs a raw request and gives the reply without CRC, or nothing after a failure.
  std::optional<Bytes> Exchange(const Bytes& request) {
    const auto exchange = SendRequest(*link, request, false);
    if (exchange.result != ComOk) return std::nullopt;
    Bytes reply = exchange.reply;
    // An RTU reply still ends in its two CRC bytes; without them one expected text serves both
    // links.
    if (GetParam() == Over::Rtu) reply.resize(reply.size() - 2);
    return reply;
  }

  AppState state;
  LiveUi ui;
  std::unique_ptr<PtyPair> pty;
  std::unique_ptr<ModbusTestServer> server;
  std::unique_ptr<ModbusLink> link;
};

TEST_P(Conformance, ReadsInputRegistersAndDiscreteInputs) {
  EXPECT_EQ(Exchange(ReadRequest(1, FnReadInputRegisters, 5, 3)), Hex("01 04 06 03 ED 03 EE 03 EF"));
  EXPECT_EQ(ReadInputRegister(*link, 1, 199), 1199);
  // Inputs 0..9: 0, 3, 6 and 9 are on.
  EXPECT_EQ(Exchange(ReadRequest(1, FnReadDiscreteInputs, 0, 10)), Hex("01 02 02 49 02"));
}

TEST_P(Conformance, WritesAndReadsHoldingRegisters) {
  double value = -2;
  EXPECT_TRUE(WriteRegister(*link, state.Device.Registers, 1, 10, value));
  double pair = 65538;
  EXPECT_TRUE(WriteRegister32(*link, state.Device.Registers, pair, true, 20));
  EXPECT_TRUE(WriteRegisterText(*link, state.Device.Registers, "ABC", 30));
  EXPECT_TRUE(WriteRegisterFloat(*link, state.Device.Registers, -2.5, 40));
  EXPECT_EQ(Exchange(ReadRequest(1, FnReadHoldingRegisters, 10, 1)), Hex("01 03 02 FF FE"));
  // 65538 is 0x00010002, sent high word first. The float goes the other way: -2.5 is 0xC0200000,
  // and its low word 0000 lands in register 40. Text takes two characters a register, with a zero
  // after an odd last one.
  EXPECT_EQ(Exchange(ReadRequest(1, FnReadHoldingRegisters, 20, 2)), Hex("01 03 04 00 01 00 02"));
  EXPECT_EQ(Exchange(ReadRequest(1, FnReadHoldingRegisters, 30, 2)), Hex("01 03 04 41 42 43 00"));
  EXPECT_EQ(Exchange(ReadRequest(1, FnReadHoldingRegisters, 40, 2)), Hex("01 03 04 00 00 C0 20"));
  EXPECT_TRUE(ui.log.empty());
}

TEST_P(Conformance, WritesAndReadsCoils) {
  EXPECT_EQ(Exchange(WriteSingleCoilRequest(1, 3, true)), Hex("01 05 00 03 FF 00"));
  // The lowest bit is the first coil: 0xCD is 1100 1101 and reads backwards as coils 10 to 17;
  // 0x01 turns 18 on and leaves 19 off.
  const std::uint8_t pattern[] = {0xCD, 0x01};  // coils 10..19: 1011 0011 1
  EXPECT_EQ(Exchange(WriteMultipleCoilsRequest(1, 10, 10, pattern)), Hex("01 0F 00 0A 00 0A"));
  EXPECT_EQ(Exchange(ReadRequest(1, FnReadCoils, 0, 8)), Hex("01 01 01 08"));
  EXPECT_EQ(Exchange(ReadRequest(1, FnReadCoils, 10, 10)), Hex("01 01 02 CD 01"));
}

TEST_P(Conformance, ExceptionRepliesAreErrors) {
  Bytes request = ReadRequest(1, FnReadInputRegisters, 250, 1);  // past the slave's table
  EXPECT_EQ(ModbusTransact(*link, request, false).result, ComError);
  // The buffer starts at the unit number on both links, so the function is at 1, with the error
  // bit 0x80 set, and the exception code at 2.
  EXPECT_EQ(link->Buffers().ModbusRxBuffer[1], 0x84);
  EXPECT_EQ(link->Buffers().ModbusRxBuffer[2], 0x02);  // illegal data address
  EXPECT_EQ(ui.panels[4], "Com Error");
}

INSTANTIATE_TEST_SUITE_P(Libmodbus, Conformance, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

}  // namespace
}  // namespace qvr::test
