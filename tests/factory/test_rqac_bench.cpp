/*
 * Exercises the upload-request builder, the address check and the bench value conversions as plain
 * functions, then drives an RqacBench over scripted transports. In the bench tests Next() supplies
 * the transport for the coming connect, queued replies answer the requests in order, and the
 * frames kept in `written` are compared byte for byte. The bench and the link share
 * state.StopFlag: connecting the bench lowers it, so a test that wants it raised does so after the
 * connect. Hooks record the timer switches and lamp colours and decide when the RS-485 loop stops,
 * while ui.onWait lets a test act in the middle of a wait.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <set>
#include <string>
#include <vector>

#include "factory/rqac_bench.h"
#include "link/link_fixture.h"

// The network-device bench on Modbus TCP links in memory: the bench frames of a timer tick,
// the relay pause, the RS-485 loop, the version byte, how a run of the timer ends; and the
// upload request built byte for byte.
namespace qvr::test {
namespace {

// Fixed at 32 characters so that the expected lengths can be worked out by hand: the opening line
// is 2 dashes + 32 + CR LF = 36 bytes, and the closing one is CR LF + 2 + 32 + 2 = 38.
constexpr const char* kBoundary = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";

// A Modbus TCP frame (transaction 0) around the given bytes, built one byte at a time.
Bytes Tcp(std::initializer_list<int> pdu) {
  // Transaction and protocol take two zero bytes each, then comes the length, whose high byte
  // stays 0; the bytes given must therefore number at most 255. They start with the node, which
  // the length counts too.
  Bytes out{0, 0, 0, 0, 0, static_cast<std::uint8_t>(pdu.size())};
  for (int b : pdu) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// Same frame from hex text. The list form above takes ints so that computed bytes such as v >> 8
// can stand in the braces without a narrowing error.
Bytes Tcp(const std::string& pdu) {
  const Bytes bytes = Hex(pdu);
  Bytes out{0, 0, 0, 0, 0, static_cast<std::uint8_t>(bytes.size())};
  for (std::uint8_t b : bytes) out.push_back(b);
  return out;
}

TEST(UploadRequest, ThreeByteFileGivesTheExactRequest) {
  const QByteArray request = BuildUploadRequest("abc", "192.0.2.7", "i", "c:\\x.bin", "application/octet-stream", kBoundary);
  // Body: 36 (opening boundary) + 63 (disposition) + 40 (type) + 2 + 3 (file) + 38 (closing).
  const QByteArray expected =
      "POST /mpfsupload HTTP/1.0\r\n"
      "Host: 192.0.2.7\r\n"
      "Authorization: Basic a2VzdHJlbDpSVzU3\r\n"
      "Content-Type: multipart/form-data, boundary=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef\r\n"
      "Content-Length: 182\r\n"
      "\r\n"
      "--ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef\r\n"
      "Content-Disposition: form-data; name=\"i\"; filename=\"c:\\x.bin\"\r\n"
      "Content-Type: application/octet-stream\r\n"
      "\r\n"
      "abc\r\n"
      "--ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef--";
  EXPECT_EQ(request, expected);
}

// Both lengths follow from the 182 bytes of the three-byte request: without the 3 data bytes and
// the 8-character name it is 171, and with 5 data bytes instead of 3 it is 184.
TEST(UploadRequest, LengthCountsBytesOfEmptyAndBinaryParts) {
  struct Case {
    const char* name;
    QByteArray data;
    QByteArray fileName;
    const char* length;
  };
  // Bytes a text conversion would mangle: NUL, CR LF, high bytes.
  const QByteArray binary("\x00\r\n\xFF\x80", 5);
  const Case cases[] = {
      {"empty file part and name", {}, {}, "Content-Length: 171\r\n"},
      {"binary bytes sent unchanged", binary, "c:\\x.bin", "Content-Length: 184\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray request = BuildUploadRequest(c.data, "h", "i", c.fileName, "application/octet-stream", kBoundary);
    EXPECT_TRUE(request.contains(c.length));
    // The data is part of the expected tail, so a NUL that cut it short or a changed line break
    // would show here even if the announced length were right.
    const QByteArray tail = c.data + "\r\n--" + kBoundary + "--";
    EXPECT_TRUE(request.endsWith(tail));
  }
}

TEST(UploadRequest, QuoteAndLineBreakInTheFileNameCannotEndItsHeader) {
  const QByteArray request =
      BuildUploadRequest("abc", "h", "i", "c:\\a\"b\r\nX: 1.bin", "application/octet-stream", kBoundary);
  // 182 bytes with the 8-character c:\x.bin; this name is 22: c:\a (4), %22 (3), b (1),
  // %0D%0A (6), X: 1.bin (8).
  EXPECT_TRUE(request.contains("Content-Length: 196\r\n"));
  // The match runs from the line break before the disposition to the data, so the escaped name has
  // to stay inside its quotes on one header line, with the type header directly after it.
  EXPECT_TRUE(request.contains("\r\nContent-Disposition: form-data; name=\"i\"; filename=\"c:\\a%22b%0D%0AX: 1.bin\"\r\n"
                               "Content-Type: application/octet-stream\r\n\r\nabc\r\n"));
}

TEST(UploadRequest, BoundaryIs32AlphanumericsNewEachTime) {
  // A fixed seed makes the 200 draws the same on every run; the last check uses the global
  // generator instead.
  QRandomGenerator random(7);
  std::set<QByteArray> seen;
  for (int i = 0; i < 200; ++i) {
    const QByteArray b = MakeBoundary(random);
    ASSERT_EQ(b.size(), 32);
    for (char c : b) {
      EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << b.constData();
    }
    seen.insert(b);
  }
  // The set drops duplicates, so a size of 200 means that no boundary came twice.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_NE(MakeBoundary(*QRandomGenerator::global()), MakeBoundary(*QRandomGenerator::global()));
}

// The text has to match as a whole: a trailing space is refused rather than trimmed, and so are a
// missing, empty or fifth part and a host name.
TEST(DeviceAddress, OnlyDottedIpv4Passes) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {{"127.0.0.1", true}, {"0.0.0.0", true},     {"255.255.255.255", true},
                        {"256.0.0.1", false}, {"127.0.0", false},   {"127.0.0.1.5", false},
                        {"-1.0.0.1", false},  {"127.0.0.1 ", false}, {"", false},
                        {"device.local", false}, {"1..2.3", false}, {"1.2.3.4; rm x", false}};
  for (const Case& c : cases) EXPECT_EQ(ValidIpv4(c.text).has_value(), c.valid) << c.text;
}

// Each node's value is a sum of bits. For node 1 the three outputs give 1792 = 256 + 512 + 1024;
// acOn counts for node 10 alone, as 768 = 512 + 256.
TEST(BenchValues, OutputsAndLamps) {
  BenchOutputs o;
  o.dcOn = true;
  o.threeVolt = true;
  o.buttonPressed = true;
  EXPECT_EQ(BenchNode1Value(o), 1792);
  EXPECT_EQ(BenchNode10Value(o), 0);
  o.acOn = true;
  EXPECT_EQ(BenchNode10Value(o), 768);

  struct Case {
    std::optional<std::uint16_t> input;
    bool v;
    bool r;
  };
  // Bit 256 lights v and bit 512 lights r. 0xFCFF has every bit except these two, so it shows that
  // the others are ignored; a missing reading leaves both lamps dark.
  const Case cases[] = {{768, true, true}, {256, true, false}, {512, false, true},
                        {0, false, false}, {std::nullopt, false, false}, {0xFCFF, false, false}};
  for (const Case& c : cases) {
    const BenchLamps lamps = LampsFromInput(c.input);
    // For a missing reading the failure text shows 65535, because -1 is converted to the 16-bit
    // type.
    EXPECT_EQ(lamps.v, c.v) << c.input.value_or(-1);
    EXPECT_EQ(lamps.r, c.r) << c.input.value_or(-1);
  }
}

// Bench on an Ethernet link whose hooks write into the fixture's own fields. The loop would go on
// by itself, so the `between` hook counts passes and stops it at stopAfter.
class RqacBenchTest : public LinkFixture {
 protected:
  RqacBenchTest() {
    state.Link.Connection.LinkType = LinkEthernet;
    RqacBench::Hooks hooks;
    hooks.setTimer = [this](bool on) { timerLog.push_back(on); };
    hooks.rs485Lamp = [this](std::uint32_t c) { lamps.push_back(c); };
    hooks.errorTicked = [this] { return errorTicked; };
    hooks.between = [this] {
      if (++passes >= stopAfter) bench->StopRs485();
    };
    bench = std::make_unique<RqacBench>(*link, state.Device.Registers, "127.0.0.2", "127.0.0.3", std::move(hooks));
  }

  // The transport the next connect gets, with its replies queued.
  MemoryTransport& Next() {
    // The factory owns the transport until a connect takes it, so the reference is good only while
    // that owner keeps it. Call this before the connect; replies can still be queued afterwards,
    // as long as the exchange has not started.
    factory->next = std::make_unique<MemoryTransport>();
    return *factory->next;
  }

  // Declared in the derived fixture, so it is destroyed before the link and the state it refers
  // to.
  std::unique_ptr<RqacBench> bench;
  std::vector<bool> timerLog;
  std::vector<std::uint32_t> lamps;
  bool errorTicked = false;
  int passes = 0;
  int stopAfter = 1;
};

// Outputs are set before the connect to show which ones it resets: acOn and buttonPressed go off,
// dcOn is kept.
TEST_F(RqacBenchTest, ConnectBenchPointsTheLinkAtNode10AndStartsTheTimer) {
  Next();
  bench->outputs.acOn = true;
  bench->outputs.buttonPressed = true;
  bench->outputs.dcOn = true;
  ASSERT_TRUE(bench->ConnectBenchClick());
  ASSERT_TRUE(factory->tcp.has_value());
  EXPECT_EQ(factory->tcp->Host, "127.0.0.2");
  EXPECT_EQ(factory->tcp->Port, 502);
  EXPECT_EQ(state.Link.Connection.NodeAddress, 10);
  EXPECT_FALSE(bench->outputs.acOn);
  EXPECT_FALSE(bench->outputs.buttonPressed);
  EXPECT_TRUE(bench->outputs.dcOn);
  EXPECT_FALSE(state.StopFlag);
  EXPECT_EQ(timerLog.back(), true);
}

// The input reply 03 00 is 768, which lights both lamps. With all four outputs on, node 1 then
// gets 07 00 and node 10 gets 03 00. Three frames in total also show that the connect itself sends
// nothing.
TEST_F(RqacBenchTest, TickReadsTheLampsThenWritesBothOutputs) {
  MemoryTransport& t = Next();
  t.QueueReply(Tcp("01 04 02 03 00"));
  t.QueueReply(Tcp("01 06 00 09 07 00"));
  t.QueueReply(Tcp("0A 06 00 09 03 00"));
  ASSERT_TRUE(bench->ConnectBenchClick());
  bench->outputs = {true, true, true, true};
  const auto shown = bench->Tick();
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->v);
  EXPECT_TRUE(shown->r);
  ASSERT_EQ(t.written.size(), 3u);
  EXPECT_EQ(t.written[0], Hex("00 00 00 00 00 06 01 04 00 08 00 01"));
  EXPECT_EQ(t.written[1], Hex("00 00 00 00 00 06 01 06 00 09 07 00"));
  EXPECT_EQ(t.written[2], Hex("00 00 00 00 00 06 0A 06 00 09 03 00"));
  EXPECT_EQ(bench->LastEnd(), BenchTimerEnd::Running);
}

// SwitchAcOn leaves dcOn alone, unlike Relay(1), which clears it: node 1 still gets 01 00 for DC
// while node 10 gets 03 00 for AC.
TEST_F(RqacBenchTest, StartSetsAcWithoutClearingDc) {
  MemoryTransport& t = Next();
  t.QueueReply(Tcp("01 06 00 09 01 00"));
  t.QueueReply(Tcp("0A 06 00 09 03 00"));
  ASSERT_TRUE(bench->ConnectBenchClick());
  bench->outputs.dcOn = true;
  bench->SwitchAcOn();
  bench->WriteBenchOutputs();
  ASSERT_EQ(t.written.size(), 2u);
  EXPECT_EQ(t.written[0], Hex("00 00 00 00 00 06 01 06 00 09 01 00"));
  EXPECT_EQ(t.written[1], Hex("00 00 00 00 00 06 0A 06 00 09 03 00"));
}

TEST_F(RqacBenchTest, TimerRunEndsOnFailureStopFlagAndDisconnect) {
  struct Case {
    const char* name;
    std::function<void(MemoryTransport&)> arrange;
    BenchTimerEnd end;
  };
  const Case cases[] = {
      {"no answer", [](MemoryTransport&) {}, BenchTimerEnd::Failed},
      {"stop flag raised", [this](MemoryTransport& t) {
         // All three exchanges of the tick are answered, so a failed exchange cannot be what ends
         // this run.
         t.QueueReply(Tcp("01 04 02 00 00"));
         t.QueueReply(Tcp("01 06 00 09 00 00"));
         t.QueueReply(Tcp("0A 06 00 09 00 00"));
         state.StopFlag = true;
       }, BenchTimerEnd::Stopped},
      {"link closed", [this](MemoryTransport&) { Disconnect(); }, BenchTimerEnd::Disconnected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport& t = Next();
    ASSERT_TRUE(bench->ConnectBenchClick());
    // Arranged after the connect, because connecting lowers StopFlag and starts a new run; done
    // earlier, the raised flag would be lost.
    c.arrange(t);
    bench->Tick();
    EXPECT_EQ(bench->LastEnd(), c.end);
    // An ended run ticks no more until the timer is started again.
    Forget();
    EXPECT_FALSE(bench->Tick().has_value());
    EXPECT_TRUE(ui.log.empty());
  }
}

TEST_F(RqacBenchTest, TickDuringAnExchangeIsSkipped) {
  MemoryTransport& t = Next();
  t.QueueReply(Tcp("01 06 00 09 00 00"));
  t.QueueReply(Tcp("0A 06 00 09 03 00"));
  ASSERT_TRUE(bench->ConnectBenchClick());
  // The pause before a TCP request is a wait inside the exchange, as a tick would find it.
  link->SetTcpPreSendDelay(std::chrono::milliseconds(10));
  // Starts with a value, so the later check passes only if the nested tick really returned
  // nothing.
  std::optional<BenchLamps> nested = BenchLamps{};
  int nestedTicks = 0;
  ui.onWait = [&] {
    // Waits outside an exchange are passed over: a tick there would be an ordinary one and would
    // send frames of its own.
    if (!link->IsBusy()) return;
    ++nestedTicks;
    nested = bench->Tick();
  };
  bench->SwitchAcOn();
  bench->WriteBenchOutputs();
  EXPECT_GT(nestedTicks, 0);
  EXPECT_FALSE(nested.has_value());
  // Just the two output writes went out. The skipped tick sent nothing, and it did not end the
  // timer run either.
  EXPECT_EQ(t.written.size(), 2u);
  EXPECT_EQ(bench->LastEnd(), BenchTimerEnd::Running);
}

TEST_F(RqacBenchTest, RelaySwitchOverPausesWithBothOff) {
  bench->outputs.acOn = true;
  std::vector<std::pair<bool, bool>> duringPause;
  ui.onWait = [&] { duringPause.emplace_back(bench->outputs.dcOn, bench->outputs.acOn); };
  const auto before = ui.now;
  bench->Relay(0);
  EXPECT_GE(ui.now - before, std::chrono::seconds(1));
  // Without a recorded wait the loop below would check nothing and still pass.
  ASSERT_FALSE(duringPause.empty());
  for (const auto& [dc, ac] : duringPause) EXPECT_FALSE(dc || ac);
  EXPECT_TRUE(bench->outputs.dcOn);
  EXPECT_FALSE(bench->outputs.acOn);

  duringPause.clear();
  bench->Relay(1);
  for (const auto& [dc, ac] : duringPause) EXPECT_FALSE(dc || ac);
  EXPECT_TRUE(bench->outputs.acOn);
  EXPECT_FALSE(bench->outputs.dcOn);

  // Position 0 is DC, 1 is AC, and 2 leaves both off.
  bench->Relay(2);
  EXPECT_FALSE(bench->outputs.acOn || bench->outputs.dcOn);
}

// Variant 0 addresses node FF. The length 08 counts the bytes from FF on, and the last one, 31, is
// the character "1" of the version text. The timer log holds a single false: the timer is stopped
// and not started again.
TEST_F(RqacBenchTest, SetWritesTheVersionByteToTheDevice) {
  bench->variant = 0;
  MemoryTransport& t = Next();
  t.QueueReply(Tcp("FF 14 04 00 00 01"));
  bench->SetVersion("1");
  EXPECT_EQ(factory->tcp->Host, "127.0.0.3");
  ASSERT_EQ(t.written.size(), 1u);
  EXPECT_EQ(t.written[0], Hex("00 00 00 00 00 08 FF 14 04 00 00 01 01 31"));
  EXPECT_EQ(timerLog, std::vector<bool>{false});
}

TEST_F(RqacBenchTest, SetWithEmptyVersionSaysSoAndSendsNothing) {
  bench->variant = 0;
  bench->SetVersion("");
  EXPECT_EQ(ui.messages, std::vector<std::string>{kEmptyVersionText});
  // No transport was ever made, so the empty text is refused before any connect.
  EXPECT_EQ(factory->last, nullptr);
}

// Each row runs one pass per scripted reply after the mode write. The good answer is 2304, sent as
// 09 00; 2305 counts as an error, and so does silence, even on the first pass. With Error ticked
// the loop asks node 11 instead of node 10, and each answer of 0 adds one error.
TEST_F(RqacBenchTest, Rs485LoopCountsWrongAndMissingAnswers) {
  struct Case {
    const char* name;
    bool error;
    int variant;
    std::vector<MemoryTransport::Script> replies;  // after the register-5 write
    int errors;
    std::uint32_t last;
  };
  const auto answer = [](std::uint8_t node, std::uint16_t v) {
    return MemoryTransport::Script{MemoryTransport::Step{
        Tcp({node, 4, 2, v >> 8, v & 0xFF})}};
  };
  const MemoryTransport::Script silence{MemoryTransport::Step{}};
  const Case cases[] = {
      {"all good", false, 0, {answer(10, 2304), answer(10, 2304)}, 0, kColourGreen},
      {"a failure after a good answer is an error", false, 0, {answer(10, 2304), silence}, 1, kColourRed},
      {"first exchange fails", false, 0, {silence}, 1, kColourRed},
      {"wrong answer", false, 2, {answer(10, 2305)}, 1, kColourRed},
      {"node 11 with Error", true, 0, {answer(11, 0), answer(11, 0)}, 2, kColourRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lamps.clear();
    passes = 0;
    // Ends the loop with the last scripted reply; one pass more would find no answer and add an
    // error.
    stopAfter = static_cast<int>(c.replies.size());
    errorTicked = c.error;
    bench->variant = c.variant;
    const std::uint8_t node = kRqacVariantNodes[static_cast<std::size_t>(c.variant)];
    MemoryTransport& t = Next();
    t.QueueReply(Tcp({node, 6, 0, 5, 0, 4}));
    for (const auto& r : c.replies) t.QueueReply(r);
    // The transport goes when the link moves back to the bench.
    std::vector<Bytes> written;
    t.onClose = [&written, &t] { written = t.written; };
    // True says that the device connected, not that its answers were good: the rows with errors
    // return it too.
    ASSERT_TRUE(bench->TestRs485());
    EXPECT_EQ(bench->Rs485Errors(), c.errors);
    ASSERT_FALSE(lamps.empty());
    // Yellow is shown before any result, so the first colour marks the start and the last one the
    // outcome.
    EXPECT_EQ(lamps.front(), kColourYellow);
    EXPECT_EQ(lamps.back(), c.last);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], Tcp({node, 6, 0, 5, 0, 4}));
    EXPECT_EQ(written[1], Tcp({c.error ? 0x0B : 0x0A, 4, 0, 1, 0, 1}));
    // Back on the bench afterwards, the timer running again.
    EXPECT_EQ(factory->tcp->Host, "127.0.0.2");
    EXPECT_EQ(state.Link.Connection.NodeAddress, 10);
    EXPECT_EQ(timerLog.back(), true);
  }
}

TEST_F(RqacBenchTest, Rs485LoopEndsRedWhenTheLinkIsLost) {
  bench->variant = 0;
  MemoryTransport& t = Next();
  t.QueueReply(Tcp("FF 06 00 05 00 04"));
  t.QueueReply(Tcp("0A 04 02 09 00"));
  std::size_t writes = 0;
  t.onClose = [&writes, &t] { writes = t.written.size(); };
  int passesSeen = 0;
  RqacBench::Hooks hooks;
  hooks.rs485Lamp = [this](std::uint32_t c) { lamps.push_back(c); };
  // The device drops off after its first, good answer; nobody presses "stop".
  hooks.between = [&] {
    if (++passesSeen == 1) Disconnect();
  };
  // A bench of its own, because the fixture's hook would stop the loop after the first pass and
  // hide whether the lost link ends it. Hooks left unset, such as the timer's, are simply not
  // used.
  RqacBench b(*link, state.Device.Registers, "127.0.0.2", "127.0.0.3", std::move(hooks));
  b.variant = 0;
  ASSERT_TRUE(b.TestRs485());
  EXPECT_FALSE(b.Rs485Running());
  EXPECT_EQ(passesSeen, 1);
  EXPECT_EQ(b.Rs485Errors(), 1);
  EXPECT_EQ(lamps.back(), kColourRed);
  // The mode write and the first poll. The lost link adds the one error without another frame and
  // without another call of `between`.
  EXPECT_EQ(writes, 2u);
}

TEST_F(RqacBenchTest, Rs485SendsNothingMoreAfterTheWindowCloses) {
  struct Case {
    const char* name;
    bool duringConnect;  // else during the register-5 write
    std::size_t written;
  };
  const Case cases[] = {
      {"close during the connect", true, 0},
      {"close during the mode write", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport& t = Next();
    t.opensAtOnce = !c.duringConnect;
    t.QueueReply(Tcp("FF 06 00 05 00 04"));
    // A poll reply is queued although no poll may be sent, so a loop that went on would get its
    // good answer and reach `between`.
    t.QueueReply(Tcp("0A 04 02 09 00"));
    bool closing = false;
    int passesSeen = 0;
    RqacBench::Hooks hooks;
    hooks.closed = [&closing] { return closing; };
    hooks.between = [&passesSeen] { ++passesSeen; };
    RqacBench b(*link, state.Device.Registers, "127.0.0.2", "127.0.0.3", std::move(hooks));
    b.variant = 0;
    // What the window's close does: StopFlag raised, the loop told to end.
    const auto close = [&] {
      closing = true;
      state.StopFlag = true;
      b.StopRs485();
    };
    // The pause before a TCP request is a wait of the write, where the close comes in.
    link->SetTcpPreSendDelay(c.duringConnect ? std::chrono::milliseconds(0) : std::chrono::milliseconds(10));
    ui.onWait = [&] {
      // Closes once per case, and not before the factory has handed out this case's transport.
      if (closing || factory->last != &t) return;
      if (c.duringConnect && !t.IsOpen()) {
        // The connect succeeds in the same wait in which the window closes, so what keeps the mode
        // write back is the close and not a failed connect.
        t.SetOpen(true);
        close();
      } else if (!c.duringConnect && link->IsBusy()) {
        // The write is already under way here and still goes out, which is the one frame expected;
        // the poll after it does not follow.
        close();
      }
    };
    EXPECT_TRUE(b.TestRs485());
    // The handler refers to locals of this pass, while ui lives on in the fixture.
    ui.onWait = {};
    EXPECT_TRUE(closing);
    EXPECT_EQ(t.written.size(), c.written);
    EXPECT_EQ(passesSeen, 0);
    EXPECT_FALSE(b.Rs485Running());
    // Left on the device: the window is going, the bench timer does not start again.
    EXPECT_EQ(factory->tcp->Host, "127.0.0.3");
    // Lowered again so that the next case starts without a stop request.
    state.StopFlag = false;
  }
}

// A refused connect returns false before the loop begins: not even the yellow lamp is shown, and
// the link is pointed back at the bench address.
TEST_F(RqacBenchTest, Rs485SkippedWhenTheDeviceDoesNotConnect) {
  bench->variant = 0;
  Next().refusesOpen = true;
  EXPECT_FALSE(bench->TestRs485());
  EXPECT_TRUE(lamps.empty());
  EXPECT_EQ(factory->tcp->Host, "127.0.0.2");
}

}  // namespace
}  // namespace qvr::test
