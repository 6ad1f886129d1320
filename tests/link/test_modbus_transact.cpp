#include <gtest/gtest.h>

#include <random>

#include "frame_cases.h"
#include "link/modbus_frame.h"
#include "link/modbus_link.h"
#include "link_fixture.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;
using Step = MemoryTransport::Step;
using Strings = std::vector<std::string>;

const Strings kTimeoutLog = {"-- start --", "Com Timeout"};
// A TCP reply that did not come in time: the connection is opened afresh.
const Strings kTcpTimeoutLog = {"-- start --", "Com Timeout", "Reconnected after a time-out  [127.0.0.1]"};
const Strings kErrorLog = {"-- start --", "Com Error"};
const Bytes kReadOne = Hex("01 04 00 01 00 01");

class Transact : public LinkFixture {
 protected:
  // Runs one exchange of `request` and records how long it waited on the clock.
  ComResult Run(const Bytes& request, bool showMessages = true) {
    state.StopFlag = false;
    const auto start = ui.now;
    const ComResult r = ModbusTransact(*link, request, showMessages).result;
    waited = ui.now - start;
    return r;
  }

  // The status panel, the event log and the stop flag after an exchange that ended with `result`.
  void ExpectEnd(ComResult result) {
    switch (result) {
      case ComOk:
        EXPECT_EQ(ui.panels[4], "Com OK");
        EXPECT_TRUE(ui.log.empty());
        EXPECT_FALSE(state.StopFlag);
        break;
      case ComTimeout:
        EXPECT_EQ(ui.panels[4], "Com TimeOut");
        EXPECT_EQ(ui.log, state.Link.Protocol == ProtoTcp ? kTcpTimeoutLog : kTimeoutLog);
        EXPECT_TRUE(state.StopFlag);
        break;
      default:
        EXPECT_EQ(ui.panels[4], "Com Error");
        EXPECT_EQ(ui.log, kErrorLog);
        EXPECT_TRUE(state.StopFlag);
    }
  }

  SteadyClock::duration waited{};
};

TEST_F(Transact, SendsEveryFunctionCodeByteForByteOnBothTransports) {
  state.Link.ExpectReply = false;
  for (const FrameCase& c : FrameCases()) {
    SCOPED_TRACE(c.name);
    ConnectRtu();
    EXPECT_EQ(Run(c.request), ComOk);
    ASSERT_EQ(factory->last->written.size(), 1u);
    EXPECT_EQ(factory->last->written[0], Hex(c.rtu));
    Disconnect();
    ConnectTcp();
    EXPECT_EQ(Run(c.request), ComOk);
    ASSERT_EQ(factory->last->written.size(), 1u);
    EXPECT_EQ(factory->last->written[0], Hex(c.tcp));
    Disconnect();
  }
}

// One row per way an RTU exchange can end. Steps after the request: pieces that arrive at
// once, silences that let the wait run to its deadline.
struct RtuCase {
  const char* name;
  std::vector<Step> script;
  ComResult result;
  Strings boxes;  // with messages allowed
  Strings boxesSilent;  // with messages suppressed
  std::optional<SteadyClock::duration> waited;
};

std::vector<RtuCase> RtuCases() {
  const Bytes ok = Hex("01 04 02 12 34 B4 47");
  return {
      {"reply", {Step{ok}}, ComOk, {}, {}, 0s},
      {"reply in pieces ends at its last byte", {Step{Hex("01 04")}, Step{Hex("02 12")}, Step{Hex("34 B4 47")}},
       ComOk, {}, {}, 0s},
      {"no reply", {}, ComTimeout, {}, {}, 2s},
      {"wrong checksum", {Step{Hex("01 04 02 12 34 B4 48")}}, ComTimeout,
       {"Errore Checksum 2", "CheckSum Rx Errato"}, {"Errore Checksum 2"}, 50ms},
      {"cut short for more than 50 ms", {Step{Hex("01 04 02")}, Step{}, Step{Hex("12 34 B4 47")}}, ComTimeout,
       {"Errore Checksum 1", "CheckSum Rx Errato"}, {"Errore Checksum 1"}, 50ms},
      {"one byte", {Step{Hex("01")}}, ComTimeout, {"CheckSum Rx Errato"}, {}, 50ms},
      {"two bytes that pass as a checksum of nothing", {Step{Hex("FF FF")}}, ComTimeout, {"CheckSum Rx Errato"},
       {}, 50ms},
      {"other node", {Step{Hex("02 04 02 12 34 F0 47")}}, ComError, {"Risposta Errata (indirizzo)"}, {}, 0s},
      // Its length is not known: the checksum ends it.
      {"other function", {Step{Hex("01 03 02 12 34 B5 33")}}, ComError, {"Risposta Errata (funzione)"}, {}, 0s},
      {"exception reply", {Step{Hex("01 84 02 C2 C1")}}, ComError, {"Risposta Errata (funzione)"}, {}, 0s},
      {"more registers than asked", {Step{Hex("01 04 04 12 34 56 78 80 B0")}}, ComError, {}, {}, 50ms},
      {"byte count disagrees", {Step{Hex("01 04 03 12 34 E5 87")}}, ComError, {}, {}, 0s},
  };
}

TEST_F(Transact, RtuResults) {
  for (bool showMessages : {true, false}) {
    for (const RtuCase& c : RtuCases()) {
      SCOPED_TRACE(std::string(c.name) + (showMessages ? "" : ", messages off"));
      MemoryTransport& t = ConnectRtu();
      t.QueueReply(c.script);
      const ComResult r = Run(kReadOne, showMessages);
      EXPECT_EQ(r, c.result);
      EXPECT_EQ(ui.messages, showMessages ? c.boxes : c.boxesSilent);
      EXPECT_EQ(t.written.size(), 1u);
      if (c.waited) {
        EXPECT_EQ(waited, *c.waited);
      }
      ExpectEnd(c.result);
      if (c.result == ComOk) {
        EXPECT_EQ(Reply(), Hex("01 04 02 12 34 B4 47"));  // the CRC stays at the end
      }
      // Without echo removal the request length is cleared after a reply was awaited.
      EXPECT_EQ(Buffers().ModbusTxLength, 0);
      Disconnect();
    }
  }
}

struct TcpCase {
  const char* name;
  std::vector<Step> script;
  ComResult result;
  Strings boxes;
  Bytes reply;  // what the reply buffer then holds
};

std::vector<TcpCase> TcpCases() {
  return {
      {"reply", {Step{Hex("00 00 00 00 00 05 01 04 02 12 34")}}, ComOk, {}, Hex("01 04 02 12 34")},
      {"reply in pieces, header split",
       {Step{Hex("00 00 00")}, Step{Hex("00 00 05 01")}, Step{Hex("04 02 12 34")}},
       ComOk, {}, Hex("01 04 02 12 34")},
      {"bytes after the reply are not part of it", {Step{Hex("00 00 00 00 00 05 01 04 02 12 34 99 98")}}, ComOk,
       {}, Hex("01 04 02 12 34")},
      {"no reply", {}, ComTimeout, {}, {}},
      {"shorter than its header", {Step{Hex("00 00 00")}}, ComTimeout, {"Reply shorter than its header"}, {}},
      {"cut after its header", {Step{Hex("00 00 00 00 00 05 01 04 02")}}, ComTimeout, {}, {}},
      {"other unit", {Step{Hex("00 00 00 00 00 05 02 04 02 12 34")}}, ComError, {}, {}},
      {"other function", {Step{Hex("00 00 00 00 00 05 01 03 02 12 34")}}, ComError, {}, {}},
      {"exception reply", {Step{Hex("00 00 00 00 00 03 01 84 02")}}, ComError, {}, {}},
      {"cut after the function code", {Step{Hex("00 00 00 00 00 02 01 04")}}, ComError, {}, {}},
      {"byte count disagrees", {Step{Hex("00 00 00 00 00 05 01 04 03 12 34")}}, ComError, {}, {}},
      {"protocol id 1", {Step{Hex("00 00 00 01 00 05 01 04 02 12 34")}}, ComError, {}, {}},
      {"length 1", {Step{Hex("00 00 00 00 00 01 01")}}, ComError, {}, {}},
      {"length 0", {Step{Hex("00 00 00 00 00 00")}}, ComError, {}, {}},
      {"length 255", {Step{Hex("00 00 00 00 00 FF 01 04")}}, ComError, {}, {}},
  };
}

TEST_F(Transact, TcpResults) {
  for (const TcpCase& c : TcpCases()) {
    SCOPED_TRACE(c.name);
    MemoryTransport& t = ConnectTcp();
    t.QueueReply(c.script);
    const ComResult r = Run(kReadOne);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(ui.messages, c.boxes);
    if (!c.boxes.empty()) {
      EXPECT_EQ(ui.lastTitle, "MOD-RTU");
    }
    EXPECT_EQ(Buffers().ModbusTxLength, 6);  // TCP leaves the request length alone
    ExpectEnd(c.result);
    if (c.result == ComOk) {
      EXPECT_EQ(Reply(), c.reply);
      EXPECT_EQ(waited, 0s);  // ends with the reply's last byte
    }
    Disconnect();
  }
}

TEST_F(Transact, TcpTimeOutIsTheConnectionTimeOut) {
  state.Link.Connection.TimeoutMs = 300;
  ConnectTcp();
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  EXPECT_EQ(waited, 300ms);
}

TEST_F(Transact, NotConnectedSendsNothingAndLeavesStopFlag) {
  MemoryTransport& t = ConnectTcp();
  state.Link.Connection.Connected = false;
  EXPECT_EQ(Run(kReadOne), ComNotConnected);
  EXPECT_TRUE(t.written.empty());
  EXPECT_EQ(ui.messages, Strings{"Controller not connected"});
  EXPECT_EQ(ui.lastIcon, MessageIcon::Exclamation);
  EXPECT_EQ(ui.panels[4], "Com Error");
  EXPECT_EQ(ui.log, kErrorLog);
  EXPECT_FALSE(state.StopFlag);

  Forget();
  EXPECT_EQ(Run(kReadOne, false), ComNotConnected);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.log, kErrorLog);
}

TEST_F(Transact, BroadcastSendsAndReturnsAtOnce) {
  state.Link.ExpectReply = false;
  MemoryTransport& rtu = ConnectRtu();
  rtu.QueueReply(Hex("FF 06 00 00 00 01 00 00"));
  EXPECT_EQ(Run(Hex("FF 06 00 00 00 01")), ComOk);
  EXPECT_EQ(waited, 0s);
  EXPECT_EQ(Buffers().ModbusTxLength, 8);  // request and CRC
  EXPECT_EQ(Buffers().ModbusRxLength, 0);  // nothing read
  EXPECT_EQ(ui.panels[4], "Com OK");
  Disconnect();

  ConnectTcp();
  EXPECT_EQ(Run(Hex("FF 06 00 00 00 01")), ComOk);
  EXPECT_EQ(waited, 0s);
  EXPECT_EQ(Buffers().ModbusRxLength, 0);
}

TEST_F(Transact, EchoRemoval) {
  state.Link.Connection.EchoRemove = true;
  const Bytes sent = Hex("01 04 00 01 00 01 60 0A");
  const Bytes reply = Hex("01 04 02 12 34 B4 47");
  struct Case {
    const char* name;
    std::vector<Step> script;
    ComResult result;
    Strings boxes;
  } cases[] = {
      {"echo then reply", {Step{sent}, Step{reply}}, ComOk, {}},
      {"echo and reply in one piece", {Step{[&] {
                                         Bytes b = sent;
                                         b.insert(b.end(), reply.begin(), reply.end());
                                         return b;
                                       }()}},
       ComOk, {}},
      {"only the echo", {Step{sent}}, ComTimeout, {"CheckSum Rx Errato"}},
      {"shorter than the echo", {Step{Hex("01 04 00")}}, ComTimeout, {"Reply shorter than the echo of the request"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport& t = ConnectRtu();
    t.QueueReply(c.script);
    EXPECT_EQ(Run(kReadOne), c.result);
    EXPECT_EQ(ui.messages, c.boxes);
    EXPECT_EQ(Buffers().ModbusTxLength, 8);
    if (c.result == ComOk) {
      EXPECT_EQ(Reply(), reply);
    }
    Disconnect();
  }
}

TEST_F(Transact, StaleInputIsDroppedBeforeTheRequest) {
  for (std::uint8_t type : {LinkSerial, LinkEthernet}) {
    SCOPED_TRACE(int{type});
    MemoryTransport& t = Connect(type);
    // A late reply to an earlier request that timed out.
    t.Arrive(type == LinkSerial ? Hex("01 04 02 99 99 B8 DE") : Hex("00 00 00 00 00 05 01 04 02 99 99"));
    t.QueueReply(type == LinkSerial ? Hex("01 04 02 12 34 B4 47") : Hex("00 00 00 00 00 05 01 04 02 12 34"));
    EXPECT_EQ(Run(kReadOne), ComOk);
    EXPECT_EQ(Buffers().ModbusRxBuffer[3], 0x12);
    EXPECT_EQ(Buffers().ModbusRxBuffer[4], 0x34);
    Disconnect();
  }
}

// The device answers a request that timed out only after the next request went out. Every
// request carries transaction id 0, so only a fresh connection keeps that answer away.
TEST_F(Transact, TcpTimeOutReopensTheConnectionBeforeTheNextRequest) {
  const Bytes readSeven = Hex("01 03 00 07 00 01");
  MemoryTransport& t = ConnectTcp();
  int closes = 0;
  t.onClose = [&] { ++closes; };
  // Silent until the wait gives up, then the late answer, holding 03 F2.
  t.QueueReply(MemoryTransport::Script{Step{}, Step{Hex("00 00 00 00 00 05 01 03 02 03 F2")}});
  EXPECT_EQ(Run(Hex("01 03 00 65 00 01")), ComTimeout);
  EXPECT_EQ(ui.log, kTcpTimeoutLog);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(t.opens, 2);
  EXPECT_TRUE(t.IsOpen());
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_EQ(waited, 1s);

  Forget();
  t.QueueReply(Hex("00 00 00 00 00 05 01 03 02 00 46"));
  EXPECT_EQ(Run(readSeven), ComOk);
  EXPECT_EQ(Reply(), Hex("01 03 02 00 46"));
  EXPECT_EQ(t.written.back(), Hex("00 00 00 00 00 06 01 03 00 07 00 01"));  // transaction id stays 0
  ExpectEnd(ComOk);
  EXPECT_EQ(closes, 1);

  // Only a reply that timed out may still come: other failures keep the connection.
  const Bytes other = Hex("00 00 00 00 00 05 02 03 02 00 46");
  t.QueueReply(other);
  EXPECT_EQ(Run(readSeven), ComError);
  state.Link.ExpectReply = false;
  EXPECT_EQ(Run(readSeven), ComOk);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(t.opens, 2);
}

// A connection that does not come back within the time-out leaves the link not connected:
// the next request sends nothing and says so.
TEST_F(Transact, FailedReopenLeavesTheLinkNotConnected) {
  state.Link.Connection.TimeoutMs = 400;
  MemoryTransport& t = ConnectTcp();
  t.opensAtOnce = false;
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  EXPECT_EQ(waited, 800ms);  // the reply's time-out, then the connection's
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Com Timeout", "Connection Timeout"}));
  EXPECT_FALSE(t.IsOpen());
  EXPECT_FALSE(state.Link.Connection.Connected);
  EXPECT_EQ(ui.groups["Puls_Download"], false);
  EXPECT_EQ(ui.groups["Puls_DebugRelease"], false);

  Forget();
  const std::size_t sent = t.written.size();
  EXPECT_EQ(Run(kReadOne, false), ComNotConnected);
  EXPECT_EQ(t.written.size(), sent);
  EXPECT_EQ(ui.log, kErrorLog);
}

// The serial line has no connection to renew: a late reply there is the stale input's concern.
TEST_F(Transact, RtuTimeOutKeepsThePortOpen) {
  MemoryTransport& t = ConnectRtu();
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  EXPECT_EQ(ui.log, kTimeoutLog);
  EXPECT_EQ(t.opens, 1);
  EXPECT_TRUE(t.IsOpen());
}

// A serial device answers after the time-out, and hears nothing while it does. The next
// request waits out the reply time-out first and drops what came meanwhile, however soon it is
// made; one made after that time, after a reply that came, or on a fresh connection does not
// wait at all.
TEST_F(Transact, RtuRequestAfterATimeOutLetsTheLateReplyPassFirst) {
  const Bytes readHundredOne = Hex("01 03 00 65 00 01");
  const Bytes readSeven = Hex("01 03 00 07 00 01");
  struct Case {
    const char* name;
    SteadyClock::duration later;  // from the time-out to the next request
    SteadyClock::duration waited;
  } cases[] = {
      {"at once", 0s, 2s},
      {"half the time-out later", 1s, 1s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport& t = ConnectRtu();
    // Silent until the wait gives up, then the late answer, holding 03 F2.
    t.QueueReply(MemoryTransport::Script{Step{}, Step{RtuFrame(Hex("01 03 02 03 F2"))}});
    EXPECT_EQ(Run(readHundredOne), ComTimeout);
    EXPECT_EQ(waited, 2s);
    ui.now += c.later;
    Forget();
    t.QueueReply(RtuFrame(Hex("01 03 02 00 46")));
    EXPECT_EQ(Run(readSeven), ComOk);
    EXPECT_EQ(waited, c.waited);
    EXPECT_EQ(Reply(), RtuFrame(Hex("01 03 02 00 46")));
    EXPECT_EQ(t.written.back(), RtuFrame(readSeven));
    ExpectEnd(ComOk);
    // Only a reply that did not come in time may still come: the request after waits for nothing.
    t.QueueReply(RtuFrame(Hex("01 03 02 00 47")));
    EXPECT_EQ(Run(readSeven), ComOk);
    EXPECT_EQ(waited, 0s);
    Disconnect();
  }
  for (const SteadyClock::duration later : {SteadyClock::duration(2s), SteadyClock::duration(60s)}) {
    MemoryTransport& t = ConnectRtu();
    EXPECT_EQ(Run(readHundredOne), ComTimeout);
    ui.now += later;
    t.QueueReply(RtuFrame(Hex("01 03 02 00 46")));
    EXPECT_EQ(Run(readSeven), ComOk);
    EXPECT_EQ(waited, 0s);
    Disconnect();
  }
  // A reply that came but was refused (another node, a wrong checksum) is over: nothing is
  // waited for after it.
  for (const Bytes& refused : {Hex("02 04 02 12 34 F0 47"), Hex("01 04 02 12 34 B4 48")}) {
    MemoryTransport& t = ConnectRtu();
    t.QueueReply(refused);
    EXPECT_NE(Run(kReadOne, false), ComOk);
    t.QueueReply(Hex("01 04 02 12 34 B4 47"));
    EXPECT_EQ(Run(kReadOne), ComOk);
    EXPECT_EQ(waited, 0s);
    Disconnect();
  }
  // A fresh connection does not wait for the old one's late reply.
  ConnectRtu();
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  Disconnect();
  MemoryTransport& t = ConnectRtu();
  t.QueueReply(Hex("01 04 02 12 34 B4 47"));
  EXPECT_EQ(Run(kReadOne), ComOk);
  EXPECT_EQ(waited, 0s);
}

// A write answered with the echo of another write (an earlier one's, come late) was not done
// as asked: "Com Error" on both transports, without a box.
TEST_F(Transact, WriteAnsweredByTheEchoOfAnotherIsAComError) {
  const Bytes stop = Hex("01 06 00 00 00 FC");
  const Bytes haltEcho = Hex("01 06 00 00 00 64");
  for (std::uint8_t type : {LinkSerial, LinkEthernet}) {
    SCOPED_TRACE(int{type});
    MemoryTransport& t = Connect(type);
    const auto wire = [type](const Bytes& reply) { return type == LinkSerial ? RtuFrame(reply) : WithHeader(reply); };
    t.QueueReply(wire(haltEcho));
    EXPECT_EQ(Run(stop), ComError);
    EXPECT_TRUE(ui.messages.empty());
    ExpectEnd(ComError);
    Forget();
    t.QueueReply(wire(stop));
    EXPECT_EQ(Run(stop), ComOk);
    ExpectEnd(ComOk);
    Disconnect();
  }
}

TEST_F(Transact, MemoryWriteReplyEndsAtItsChecksum) {
  MemoryTransport& t = ConnectRtu();
  t.QueueReply(Hex("01 14 04 00 00 13 01 35 E4"));
  EXPECT_EQ(Run(Hex("01 14 04 00 00 13 01 56")), ComOk);
  EXPECT_EQ(waited, 0s);
}

// The waits run on a monotonic clock: one that starts a moment before midnight of the
// seconds-of-day clock neither ends early nor hangs.
TEST_F(Transact, WaitsAcrossMidnightRunTheirFullTime) {
  ui.now = SteadyClock::time_point(std::chrono::hours(24) - 10ms);
  ConnectRtu();
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  EXPECT_EQ(waited, 2s);
  Disconnect();
  ConnectTcp();
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  EXPECT_EQ(waited, 1s);
}

TEST_F(Transact, TimeOutOfZeroEndsAtOnce) {
  state.Link.SerialTimeoutSec = 0;
  MemoryTransport& t = ConnectRtu();
  t.QueueReply(Hex("01 04 02 12 34 B4 47"));
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  EXPECT_EQ(ui.waits, 0);
}

TEST_F(Transact, ReplyLongerThanTheBufferIsRefusedWhole) {
  MemoryTransport& t = ConnectRtu();
  t.QueueReply(Bytes(kModbusBufferSize + 100, 0x01));
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  EXPECT_EQ(ui.messages, Strings{"Reply longer than the receive buffer"});
  EXPECT_EQ(ui.lastIcon, MessageIcon::Critical);
  EXPECT_EQ(ui.lastTitle, "MOD-RTU");
}

TEST_F(Transact, RequestLengthsOutsideTheFrameAreRunTimeFailures) {
  struct Case {
    std::uint8_t linkType;
    int length;
  } cases[] = {{LinkSerial, 0}, {LinkSerial, 1}, {LinkSerial, kModbusBufferSize - 1},
               {LinkEthernet, 1}, {LinkEthernet, 256}, {LinkEthernet, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    MemoryTransport& t = Connect(c.linkType);
    EXPECT_EQ(ModbusTransact(*link, Bytes(static_cast<std::size_t>(c.length), 0x01), true).result, ComTimeout);
    EXPECT_TRUE(t.written.empty());
    EXPECT_EQ(ui.lastTitle, "MOD-RTU");
    EXPECT_EQ(ui.log, kTimeoutLog);
    Disconnect();
  }
}

TEST_F(Transact, RefusedWriteIsARunTimeFailure) {
  MemoryTransport& t = ConnectRtu();
  t.refusesWrite = true;
  t.errorText = "Device not ready";
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  EXPECT_EQ(ui.messages, Strings{"Device not ready"});
  EXPECT_EQ(ui.lastTitle, "MOD-RTU");
  Forget();
  EXPECT_EQ(Run(kReadOne, false), ComTimeout);
  EXPECT_TRUE(ui.messages.empty());
  Disconnect();
}

// A transport that gives no words for a refused write (a socket just reopened after a time-out
// has none) still gets a box that says what failed.
TEST_F(Transact, RefusedWriteWithoutADescriptionStillSaysWhatFailed) {
  for (const std::uint8_t linkType : {LinkSerial, LinkEthernet}) {
    SCOPED_TRACE(int{linkType});
    MemoryTransport& t = Connect(linkType);
    t.refusesWrite = true;
    t.errorText = "";
    EXPECT_EQ(Run(kReadOne), ComTimeout);
    EXPECT_EQ(ui.messages, Strings{"Request not sent"});
    EXPECT_EQ(ui.lastTitle, "MOD-RTU");
    EXPECT_EQ(ui.log, kTimeoutLog);
    Disconnect();
  }
}

TEST_F(Transact, SocketClosedAtSendTimeSendsNothingAndTimesOut) {
  MemoryTransport& t = ConnectTcp();
  t.SetOpen(false);
  EXPECT_EQ(Run(kReadOne), ComTimeout);
  EXPECT_TRUE(t.written.empty());
  EXPECT_EQ(waited, 1s);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Transact, TcpRequestWaitsItsPreSendDelay) {
  EXPECT_EQ(ModbusLink(state.Link, state.StopFlag, ui, state.Texts).TcpPreSendDelay(), kTcpPreSendDelay);
  link->SetTcpPreSendDelay(kTcpPreSendDelay);
  state.Link.ExpectReply = false;
  ConnectTcp();
  EXPECT_EQ(Run(kReadOne), ComOk);
  EXPECT_EQ(waited, kTcpPreSendDelay);
}

// A click handled inside the wait runs a second exchange: it fails at once and the one in
// flight keeps its request and gets its reply.
TEST_F(Transact, NestedExchangeFailsWithoutTouchingTheOneInFlight) {
  for (std::uint8_t type : {LinkSerial, LinkEthernet}) {
    SCOPED_TRACE(int{type});
    MemoryTransport& t = Connect(type);
    const Bytes reply = type == LinkSerial ? Hex("01 04 02 12 34 B4 47") : Hex("00 00 00 00 00 05 01 04 02 12 34");
    std::optional<ComResult> nested;
    bool busyInside = false;
    ui.onWait = [&] {
      if (nested) return;
      busyInside = link->IsBusy();
      nested = ModbusTransact(*link, Hex("01 06 00 00 00 07"), true).result;
      t.Arrive(reply);
    };
    EXPECT_FALSE(link->IsBusy());
    EXPECT_EQ(Run(kReadOne), ComOk);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(nested, ComError);
    EXPECT_FALSE(link->IsBusy());
    EXPECT_EQ(t.written.size(), 1u);
    EXPECT_EQ(Reply()[3], 0x12);
    EXPECT_EQ(ui.panels[4], "Com OK");
    EXPECT_EQ(ui.log, kErrorLog);  // the nested one's lines only
    ui.onWait = nullptr;
    Disconnect();
  }
}

// A correct device's reply to `request` (no CRC, no header), from the Modbus layouts.
Bytes CorrectReply(const Bytes& request, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  const std::uint8_t node = request[0];
  const std::uint8_t function = request[1];
  const int quantity = request[4] << 8 | request[5];
  Bytes reply{node, function};
  auto data = [&](int n) {
    reply.push_back(static_cast<std::uint8_t>(n));
    for (int i = 0; i < n; ++i) reply.push_back(static_cast<std::uint8_t>(byte(random)));
  };
  switch (function) {
    case 1: data((quantity + 7) / 8); break;
    case 3:
    case 4: data(2 * quantity); break;
    case 20:
      if (request[2] == 4) {
        reply.push_back(4);  // a write's answer: its sub-function
      } else {
        data(request[6]);
      }
      break;
    default: reply.insert(reply.end(), request.begin() + 2, request.begin() + 6);  // 5, 6, 15, 16
  }
  return reply;
}

// Random, cut, lengthened, altered and split replies through the whole exchange on both
// transports: it never reads or writes past a buffer (the sanitizer build watches), always
// ends with a result, accepts every correct reply however it is split, and accepts nothing
// whose length disagrees with the request.
TEST_F(Transact, RandomRepliesThroughTheWholeExchange) {
  std::mt19937 random(7031);
  std::uniform_int_distribution<int> byte(0, 255);
  auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const Bytes requests[] = {Hex("01 04 00 01 00 01"), Hex("01 03 00 00 00 04"), Hex("01 01 00 00 00 0A"),
                            Hex("01 06 00 1E FF FF"), Hex("01 10 00 28 00 02 04 00 01 00 02"),
                            Hex("01 14 02 00 00 13 04"), Hex("01 14 04 00 00 13 01 56")};
  for (std::uint8_t type : {LinkSerial, LinkEthernet}) {
    const bool rtu = type == LinkSerial;
    for (int round = 0; round < 1500; ++round) {
      const Bytes& request = requests[below(static_cast<int>(std::size(requests)))];
      const auto expected = ExpectedReplyLength(request);
      Bytes reply = CorrectReply(request, random);
      const int kind = below(7);
      switch (kind) {
        case 2: reply.resize(static_cast<std::size_t>(below(static_cast<int>(reply.size())))); break;
        case 3:
          for (int i = below(4) + 1; i > 0; --i) reply.push_back(static_cast<std::uint8_t>(byte(random)));
          break;
        case 4: reply[static_cast<std::size_t>(below(static_cast<int>(reply.size())))] ^= static_cast<std::uint8_t>(below(255) + 1); break;
        case 5:
          reply.resize(static_cast<std::size_t>(below(30)));
          for (auto& b : reply) b = static_cast<std::uint8_t>(byte(random));
          break;
        case 6: reply = {request[0], static_cast<std::uint8_t>(request[1] | 0x80), static_cast<std::uint8_t>(below(12))}; break;
        default: break;  // 0 and 1: the correct reply
      }
      Bytes wire = rtu ? RtuFrame(reply) : WithHeader(reply);
      // The framing itself goes wrong now and then: a CRC or a header field.
      const bool framingIntact = below(6) != 0;
      if (!framingIntact && !wire.empty()) {
        const std::size_t at = rtu ? wire.size() - 1 - static_cast<std::size_t>(below(2))
                                   : static_cast<std::size_t>(2 + below(4));
        wire[at] ^= static_cast<std::uint8_t>(below(255) + 1);
      }
      std::vector<Step> script;
      for (std::size_t at = 0; at < wire.size();) {
        const std::size_t n = kind == 1 ? static_cast<std::size_t>(below(4) + 1) : wire.size();
        script.push_back(Step{Bytes(wire.begin() + static_cast<std::ptrdiff_t>(at),
                                    wire.begin() + static_cast<std::ptrdiff_t>(std::min(wire.size(), at + n)))});
        at += n;
      }
      SCOPED_TRACE(testing::Message() << (rtu ? "RTU" : "TCP") << " round " << round << " kind " << kind);

      MemoryTransport& t = Connect(type);
      t.QueueReply(script);
      const ComResult r = Run(request, false);
      ASSERT_TRUE(r == ComOk || r == ComTimeout || r == ComError) << int{r};
      EXPECT_EQ(state.StopFlag, r != ComOk);
      ASSERT_GE(Buffers().ModbusRxLength, 0);
      ASSERT_LE(Buffers().ModbusRxLength, kModbusBufferSize);
      if (kind <= 1 && framingIntact) {
        EXPECT_EQ(r, ComOk);
      }
      if (r == ComOk) {
        const Bytes got = Reply();
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0], request[0]);
        EXPECT_EQ(got[1], request[1]);
        if (rtu) {
          EXPECT_TRUE(RtuCrcMatches(got));
        }
        const std::size_t body = got.size() - (rtu ? kCrcSize : 0);
        if (expected) {
          EXPECT_EQ(body, *expected);
        }
      }
      Disconnect();
    }
  }
}

}  // namespace
}  // namespace qvr::test
