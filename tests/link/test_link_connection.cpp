/*
 * Drives ConnectLink and DisconnectLink over in-memory transports and checks what they leave
 * behind: the settings asked of the factory, the connection record, the log, messages, groups and
 * refreshes. The factory hands out factory->next when a test has prepared one and records the
 * serial or TCP settings it was asked for. StopFlag governs the disconnect: true lets it through,
 * false means a loop still runs and it is refused. A link that stays open is then left alone by
 * the next connect. Time-outs are measured on ui.now.
 */
#include <gtest/gtest.h>

#include "link/link_connection.h"
#include "link_fixture.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class Connection : public LinkFixture {};

TEST_F(Connection, SerialPortSettings) {
  struct Case {
    const char* name;
    std::string portName;
    std::uint16_t port;
    std::string baud;
    bool twoStop, modem;
    std::optional<std::string> device, text;
    SerialHandshake handshake;
  } cases[] = {
      {"COM3, 19200, two stop bits", "", 3, "19200", true, false, "/dev/ttyS2", "19200,n,8,2", SerialHandshake::None},
      {"COM1, one stop bit", "", 1, "9600", false, false, "/dev/ttyS0", "9600,n,8,1", SerialHandshake::None},
      {"a device name wins over the number", "/dev/ttyUSB0", 3, "115200", false, false, "/dev/ttyUSB0",
       "115200,n,8,1", SerialHandshake::None},
      {"modem: one stop bit whatever is stored", "", 2, "9600", true, true, "/dev/ttyS1", "9600,n,8,1",
       SerialHandshake::RtsCts},
      {"no port chosen", "", 0, "9600", false, false, std::nullopt, std::nullopt, SerialHandshake::None},
      {"baud not a number", "", 1, "96OO", false, false, std::nullopt, std::nullopt, SerialHandshake::None},
      {"no baud", "", 1, "", false, false, std::nullopt, std::nullopt, SerialHandshake::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionRecord r;
    r.SerialPortName = c.portName;
    r.Port = c.port;
    r.Baud = c.baud;
    r.TwoStopBits = c.twoStop;
    r.Modem = c.modem;
    // COM numbers start at 1 and the Linux devices at 0, so COM3 becomes /dev/ttyS2; a stored
    // device name is used as it is. Port 0 without a name gives no settings, and neither does a
    // baud text that is no number, such as "96OO" with two letters O.
    const auto s = SerialSettingsFor(r);
    ASSERT_EQ(s.has_value(), c.device.has_value());
    if (!s) continue;
    EXPECT_EQ(s->PortName, *c.device);
    EXPECT_EQ(s->Text(), *c.text);
    EXPECT_EQ(s->Handshake, c.handshake);
  }
}

TEST_F(Connection, SerialConnectOpensThePortAndLogs) {
  state.Link.Connection.LinkType = LinkSerial;
  state.Link.Connection.SerialPortName.clear();
  state.Link.Connection.Port = 3;
  state.Link.Connection.Baud = "19200";
  state.Link.Connection.TwoStopBits = true;
  // The opposite protocol is set first, so that RTU afterwards can only come from the connect.
  state.Link.Protocol = ProtoTcp;
  Buffers().ModbusTxBuffer.fill(0xAA);
  Buffers().ModbusRxBuffer.fill(0xAA);
  ConnectLink(*link);
  ASSERT_TRUE(factory->serial);
  EXPECT_EQ(factory->serial->Text(), "19200,n,8,2");
  EXPECT_EQ(factory->serial->PortName, "/dev/ttyS2");
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Port Open"}));
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_EQ(state.Link.Protocol, ProtoRtu);
  EXPECT_EQ(ui.stateRefreshes, 1);
  EXPECT_TRUE(ui.groups.empty());
  // A plain line sends nothing on opening; a modem gets a dial command here.
  EXPECT_TRUE(factory->last->written.empty());
  // Bytes 0..100 of both buffers are cleared, the rest stay.
  EXPECT_EQ(Buffers().ModbusTxBuffer[100], 0);
  EXPECT_EQ(Buffers().ModbusRxBuffer[0], 0);
  EXPECT_EQ(Buffers().ModbusTxBuffer[101], 0xAA);
  EXPECT_EQ(Buffers().ModbusRxBuffer[101], 0xAA);
}

TEST_F(Connection, ModemConnectDialsWithoutLogging) {
  state.Link.Connection.LinkType = LinkSerial;
  state.Link.Connection.Modem = true;
  state.Link.Connection.TwoStopBits = true;
  // Two stop bits are stored, but the modem forces one and turns on RTS/CTS. The dial command is
  // the only write, closed by a carriage return, and the link counts as connected although no
  // answer from the modem was queued.
  ConnectLink(*link);
  EXPECT_EQ(factory->serial->Text(), "9600,n,8,1");
  EXPECT_EQ(factory->serial->Handshake, SerialHandshake::RtsCts);
  ASSERT_EQ(factory->last->written.size(), 1u);
  const std::string dial(factory->last->written[0].begin(), factory->last->written[0].end());
  EXPECT_EQ(dial, std::string("atdt0, ") + kModemPhoneNumber + "\r");
  EXPECT_TRUE(ui.log.empty());
  EXPECT_TRUE(state.Link.Connection.Connected);
}

// A serial line that does not open leaves the link closed and logs which port and why: the
// system's reason when the port refused, the program's own when it had no rate or no port to
// ask for. The link keeps it for a caller that shows it, until the next connect.
TEST_F(Connection, SerialPortNotOpenedSaysWhy) {
  struct Case {
    const char* what;
    std::string portName;
    std::uint16_t port;
    std::string baud;
    bool modem;
    bool made;  // a port was asked of the system
    std::string said;
  } cases[] = {
      {"refused by name", "ttyTEST", 0, "9600", false, true, "Port not opened [ttyTEST]: Port refused"},
      {"refused by COM number", "", 3, "9600", false, true, "Port not opened [/dev/ttyS2]: Port refused"},
      {"refused with a modem", "ttyTEST", 0, "9600", true, true, "Port not opened [ttyTEST]: Port refused"},
      {"no baud rate", "ttyTEST", 0, "", false, false, "Port not opened [ttyTEST]: not a baud rate: \"\""},
      {"baud no number", "ttyTEST", 0, "fast", false, false, "Port not opened [ttyTEST]: not a baud rate: \"fast\""},
      {"no port", "", 0, "9600", false, false, "Port not opened [COM0]: no port chosen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refusing transport is ready in every case. Where the baud or the port is missing it must
    // not be asked for at all, which an empty factory->serial shows; the reason then comes from
    // the link, not from the system.
    auto refused = std::make_unique<MemoryTransport>();
    refused->refusesOpen = true;
    factory->next = std::move(refused);
    factory->serial.reset();
    ui.log.clear();
    ui.messages.clear();
    ui.stateRefreshes = 0;
    ConnectionRecord& r = state.Link.Connection;
    r.LinkType = LinkSerial;
    r.SerialPortName = c.portName;
    r.Port = c.port;
    r.Baud = c.baud;
    r.Modem = c.modem;
    ConnectLink(*link);
    EXPECT_EQ(factory->serial.has_value(), c.made);
    EXPECT_EQ(ui.log, (Strings{"-- start --", c.said}));
    EXPECT_EQ(link->PortNotOpened(), c.said);
    // Unlike a TCP time-out, a serial failure opens no message.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(r.Connected);
    EXPECT_EQ(link->CurrentTransport(), nullptr);
    EXPECT_EQ(ui.stateRefreshes, 1);
    // A case that asked for no port leaves the transport unused; without this the successful
    // connect below would get the refusing one.
    factory->next.reset();
  }
  state.Link.Connection.SerialPortName = "ttyTEST";
  state.Link.Connection.Baud = "9600";
  state.Link.Connection.Modem = false;
  ConnectLink(*link);
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_EQ(link->PortNotOpened(), "");
}

TEST_F(Connection, TcpConnectLogsAndEnablesTheGroups) {
  state.Link.Protocol = ProtoRtu;
  state.Link.Connection.Port = 1502;
  ConnectLink(*link);
  ASSERT_TRUE(factory->tcp);
  EXPECT_EQ(factory->tcp->Host, "127.0.0.1");
  EXPECT_EQ(factory->tcp->Port, 1502);
  EXPECT_EQ(state.Link.Protocol, ProtoTcp);
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Connected  [127.0.0.1]"}));
  EXPECT_TRUE(state.Link.Connection.Connected);
  // Comparing the whole map also shows that Puls_Debug, which a disconnect turns off, is not
  // touched by a connect.
  EXPECT_EQ(ui.groups, (std::map<std::string, bool>{{"Puls_DebugRelease", true}, {"Puls_Download", true}}));
  EXPECT_EQ(ui.stateRefreshes, 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Connection, TcpConnectEndsItsWaitWhenConnected) {
  auto slow = std::make_unique<MemoryTransport>();
  slow->opensAtOnce = false;
  MemoryTransport* socket = slow.get();
  factory->next = std::move(slow);
  // The socket opens during the first wait; the connect must notice and end the wait, so the clock
  // stands still.
  ui.onWait = [&] { socket->SetOpen(true); };
  const auto start = ui.now;
  ConnectLink(*link);
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_EQ(ui.now, start);
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Connected  [127.0.0.1]"}));
}

TEST_F(Connection, TcpConnectTimeOut) {
  auto silent = std::make_unique<MemoryTransport>();
  silent->opensAtOnce = false;
  MemoryTransport* socket = silent.get();
  factory->next = std::move(silent);
  state.Link.Connection.TimeoutMs = 1000;
  int closes = 0;
  socket->onClose = [&] { ++closes; };
  const auto start = ui.now;
  ConnectLink(*link);
  // TimeoutMs is 1000, so the wait ends after exactly one second on the ui's clock, not earlier
  // and not a poll step later.
  EXPECT_EQ(ui.now - start, 1s);
  EXPECT_EQ(ui.messages, Strings{"Connection Timeout"});
  EXPECT_EQ(ui.lastIcon, MessageIcon::Critical);
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Connection Timeout"}));
  EXPECT_FALSE(state.Link.Connection.Connected);
  EXPECT_EQ(ui.groups, (std::map<std::string, bool>{{"Puls_DebugRelease", false}, {"Puls_Download", false}}));
  // Left as it is, maybe still connecting: the next disconnect closes it.
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(link->CurrentTransport(), socket);
  // The transport is still held although Connected is false, so the disconnect has something to
  // close; it must be closed even though nothing is logged.
  state.StopFlag = true;
  DisconnectLink(*link);
  EXPECT_EQ(closes, 1);
  // It never connected: closing it is no disconnect to tell.
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Connection Timeout"}));
}

TEST_F(Connection, SerialDisconnect) {
  state.Link.Connection.NodeAddress = 10;
  int closes = 0;
  ConnectRtu().onClose = [&] { ++closes; };
  // Counted from here, so refreshes made while connecting do not matter.
  const int refreshes = ui.stateRefreshes;
  ui.panels[4] = "Com OK";
  state.StopFlag = true;
  DisconnectLink(*link);
  EXPECT_EQ(closes, 1);
  // A serial link is named by its node number, a TCP link by its address.
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Disconnect [10]"}));
  EXPECT_FALSE(state.Link.Connection.Connected);
  // Panel four survives a serial disconnect; a TCP disconnect empties it.
  EXPECT_EQ(ui.panels[4], "Com OK");
  EXPECT_EQ(ui.groups, (std::map<std::string, bool>{
                           {"Puls_DebugRelease", false}, {"Puls_Download", false}, {"Puls_Debug", false}}));
  EXPECT_EQ(ui.stateRefreshes, refreshes + 1);
  EXPECT_EQ(link->CurrentTransport(), nullptr);
}

TEST_F(Connection, TcpDisconnectEmptiesPanelFour) {
  int closes = 0;
  ConnectTcp().onClose = [&] { ++closes; };
  ui.panels[4] = "Com OK";
  state.StopFlag = true;
  DisconnectLink(*link);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(ui.panels[4], "");
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Disconnect [127.0.0.1]"}));
  EXPECT_FALSE(ui.groups["Puls_Debug"]);
}

// A link never opened (the first Settings OK, a Connect on a closed link) is no disconnect to
// tell; the rest of the disconnect happens all the same.
TEST_F(Connection, DisconnectWithNothingOpenLogsNothing) {
  for (LinkProtocol protocol : {ProtoRtu, ProtoTcp}) {
    SCOPED_TRACE(protocol);
    Forget();
    state.StopFlag = true;
    // The protocol is set by hand with no connect, so both forms of the disconnect run without a
    // transport.
    state.Link.Protocol = protocol;
    state.Link.Connection.NodeAddress = 7;
    const int refreshes = ui.stateRefreshes;
    DisconnectLink(*link);
    EXPECT_TRUE(ui.log.empty());
    EXPECT_FALSE(state.Link.Connection.Connected);
    EXPECT_FALSE(ui.groups["Puls_Debug"]);
    EXPECT_EQ(ui.stateRefreshes, refreshes + 1);
  }
}

// What the device reported belongs to the session it was read in: every connect, one that
// opens, one refused and one that finds the link still open, starts again from release mode,
// not running.
TEST_F(Connection, EveryConnectPutsTheDeviceReportBackToTheStartValues) {
  enum class Kind { Opens, Refused, StillOpen };
  for (Kind kind : {Kind::Opens, Kind::Refused, Kind::StillOpen}) {
    SCOPED_TRACE(static_cast<int>(kind));
    if (kind == Kind::StillOpen) {
      ConnectTcp();
      state.StopFlag = false;  // a loop refuses the disconnect
    } else {
      state.StopFlag = true;
      // Closes what the previous turn may have left open; otherwise ConnectLink would keep that
      // transport and not take the prepared one.
      DisconnectLink(*link);
      auto next = std::make_unique<MemoryTransport>();
      next->refusesOpen = kind == Kind::Refused;
      factory->next = std::move(next);
    }
    ConnectionRecord& c = state.Link.Connection;
    // Values other than the start values, so that the reset is seen.
    c.DebugMode = true;
    c.RunState = CmdRun;
    const std::uint64_t before = link->ConnectCount();
    ConnectLink(*link);
    EXPECT_EQ(c.Connected, kind != Kind::Refused);
    EXPECT_FALSE(c.DebugMode);
    EXPECT_EQ(c.RunState, 0);
    // The count goes up by one even when the port is refused or the open link is kept, so it is no
    // count of opened links.
    EXPECT_EQ(link->ConnectCount(), before + 1);
    state.StopFlag = true;
  }
}

TEST_F(Connection, DisconnectWhileALoopRunsDoesNothing) {
  MemoryTransport& socket = ConnectTcp();
  int closes = 0;
  socket.onClose = [&] { ++closes; };
  const int refreshes = ui.stateRefreshes;
  // False stands for a running loop: the disconnect must give up before it touches the transport,
  // the log, the groups or the refresh.
  state.StopFlag = false;
  DisconnectLink(*link);
  EXPECT_TRUE(ui.log.empty());
  EXPECT_TRUE(ui.groups.empty());
  EXPECT_EQ(ui.stateRefreshes, refreshes);
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_EQ(closes, 0);

  // The connect that follows finds the link still open and leaves it as it is.
  ConnectLink(*link);
  EXPECT_EQ(link->CurrentTransport(), &socket);
  EXPECT_TRUE(ui.log.empty());
  EXPECT_TRUE(state.Link.Connection.Connected);
}

TEST_F(Connection, ConnectAndDisconnectWaitForTheExchangeInFlight) {
  MemoryTransport& socket = ConnectTcp();
  int closes = 0;
  socket.onClose = [&] { ++closes; };
  // With StopFlag true no loop holds the disconnect back, so what stops it is the exchange alone.
  state.StopFlag = true;
  ui.onWait = [&] {
    ui.onWait = nullptr;
    // Called from inside the wait of ModbusTransact. Closing or replacing the transport here would
    // take it from under the exchange, so both calls must leave it, and the reply still arrives on
    // the same socket and gives ComOk.
    DisconnectLink(*link);
    ConnectLink(*link);
    socket.Arrive(WithHeader(Hex("01 04 02 12 34")));
  };
  EXPECT_EQ(ModbusTransact(*link, Hex("01 04 00 01 00 01"), true).result, ComOk);
  EXPECT_EQ(link->CurrentTransport(), &socket);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_TRUE(ui.log.empty());
}

}  // namespace
}  // namespace qvr::test
