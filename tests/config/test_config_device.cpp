/*
 * Calls the configuration functions through the fixture's link and checks the bytes the device
 * received, the result handed back and the text of the message box. The device answers from its
 * own registers unless a test sets its reply hook, which can return a made-up reply, empty bytes
 * for silence, or nullopt to let the registers answer. Requests can be seen in two ways: Sent()
 * gives whole frames with their CRC and starts afresh after each call, while device->pdus keeps
 * them without the CRC until cleared. StopFlag, ui.messages and ui.now are shared with the code
 * under test, so a test sets or notes them before the call it judges.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "config/config_device.h"
#include "config_fixture.h"

// The configuration read, the writes and the toggles against a controller in memory on an
// RTU line (node 10): the frames as they go on the wire, CRC low byte first.
namespace qvr::test {
namespace {

using namespace std::chrono_literals;

class ConfigDevice : public ConfigFixture {
 protected:
  // Only tests that look at decoded values need this; the others run on the registers as the
  // fixture leaves them.
  void FillController() {
    DeviceSlave& s = device->slave;
    s.SetInput(1, 0x312E);  // firmware "1.0H"
    s.SetInput(2, 0x3048);
    // Name registers hold their characters low byte first, so 0x4142 and 0x4344 read as "BADC";
    // the firmware registers above go high byte first.
    s.SetHolding(3, 0x4142);
    s.SetHolding(4, 0x4344);
    // The port word is the sum of three codes: 0x4C is 76 = 4 (baud) + 64 (parity) + 8 (stop).
    s.SetHolding(5, 0x004C);  // port 1: 19200, Odd, 2
    s.SetHolding(6, 10);
    s.SetHolding(7, 30);
    // The three flags are bits 8 to 10 of register 10: 0x0500 sets bits 8 and 10, read as true,
    // false, true.
    s.SetHolding(10, 0x0500);
    s.SetHolding(12, 20);
    // Two values share the word: the high byte 0x23 is 35 = 3 + 32 + 0 for baud, parity and stop,
    // and the low byte 0x32 is the delay, 50.
    s.SetHolding(18, 0x2332);  // port 0: 9600, Even, 1, delay 50
    s.SetHolding(19, 0x2332);
  }
  // Drops the request `number` (1-based): the controller stays silent.
  void Silence(int number) {
    // The number is captured by value because the hook runs long after this call has returned.
    // Requests other than the chosen one get nullopt and are answered normally.
    device->reply = [number](int n, const Bytes&) -> std::optional<Bytes> {
      if (n == number) return Bytes{};
      return std::nullopt;
    };
  }
};

TEST_F(ConfigDevice, ReadSendsThreeRequestsAndDecodes) {
  FillController();
  const ConfigRead read = ReadConfiguration(*link, 10, false);
  ASSERT_TRUE(read.ok);
  // Thirteen registers from 0 give the identity, two from 18 give port 0 and three from 9 give the
  // flags. Register 10 is in the first block as well, but the flags are filled only by the last
  // request.
  const std::vector<Bytes> expected = {Hex("0A 04 00 00 00 0D 30 B4"), Hex("0A 04 00 12 00 02 D0 B5"),
                                       Hex("0A 04 00 09 00 03 61 72")};
  EXPECT_EQ(Sent(), expected);
  ASSERT_TRUE(read.identity && read.port0 && read.flags);
  EXPECT_EQ(read.identity->firmware, "1.0H");
  EXPECT_EQ(read.identity->name, "BADC");
  EXPECT_EQ(read.identity->address, 10);
  EXPECT_EQ(read.identity->watchdog, 20);
  EXPECT_EQ(read.identity->port1, (PortCodes{4, 64, 8}));
  EXPECT_EQ(read.identity->port1Delay, 30);
  EXPECT_EQ(read.port0->codes, (PortCodes{3, 32, 0}));
  EXPECT_EQ(read.port0->delay, 50);
  EXPECT_EQ(*read.flags, (std::array<bool, 3>{true, false, true}));
  EXPECT_TRUE(ui.messages.empty());
}

// With the DL-IO argument set, three function 0x14 requests come before the register reads, and
// reads from 22 and from 8 are added. The order matters: a failure ends the sequence, so it
// decides which parts of the result are filled.
TEST_F(ConfigDevice, DlioReadOrder) {
  ASSERT_TRUE(ReadConfiguration(*link, 10, true).ok);
  const std::vector<Bytes> expected = {
      Hex("0A 14 02 00 00 80 14"), Hex("0A 14 02 00 00 B9 04"), Hex("0A 14 02 00 00 9C 11"),
      Hex("0A 04 00 00 00 0D"),    Hex("0A 04 00 12 00 02"),    Hex("0A 04 00 16 00 04"),
      Hex("0A 04 00 09 00 03"),    Hex("0A 04 00 08 00 02")};
  EXPECT_EQ(device->pdus, expected);
}

TEST_F(ConfigDevice, DlioClockRefusedEndsAfterThePorts) {
  device->reply = [](int, const Bytes& pdu) -> std::optional<Bytes> {
    // Matches a function 4 read starting at register 22, the sixth request. The answer is a Modbus
    // exception: 0x84 is function 4 with the top bit set, followed by the exception code. Identity
    // and port 0 have been read by then; the flags would have come later.
    if (pdu[1] == 4 && pdu[3] == 22) return Bytes{pdu[0], 0x84, 0x02};
    return std::nullopt;
  };
  const ConfigRead read = ReadConfiguration(*link, 10, true);
  EXPECT_FALSE(read.ok);
  EXPECT_TRUE(read.identity && read.port0);
  EXPECT_FALSE(read.flags);
  EXPECT_EQ(device->pdus.size(), 6u);
}

TEST_F(ConfigDevice, TimeOutOnPort0StopsWithABoxNamingTheFailure) {
  FillController();
  Silence(2);
  // Lowered first, so that finding it raised below proves the failed read did it.
  state.StopFlag = false;
  const ConfigRead read = ReadConfiguration(*link, 10, false);
  EXPECT_FALSE(read.ok);
  EXPECT_TRUE(read.identity);
  EXPECT_FALSE(read.port0);
  EXPECT_FALSE(read.flags);
  // Two requests in all: the silent one is not repeated and the flags are not asked for.
  EXPECT_EQ(device->pdus.size(), 2u);
  // Once an empty box: the time-out showed only in the status bar and the Log window.
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Com Timeout"});
  EXPECT_EQ(ui.lastTitle, kConfigBoxTitle);
  EXPECT_EQ(ui.lastIcon, MessageIcon::Critical);
  EXPECT_TRUE(state.StopFlag);

  // A refused request names its own result.
  ui.messages.clear();
  device->reply = [](int, const Bytes& pdu) -> std::optional<Bytes> { return Bytes{pdu[0], 0x84, 0x02}; };
  EXPECT_FALSE(ReadConfiguration(*link, 10, false).ok);
  EXPECT_EQ(ui.messages.back(), "Com Error");
}

TEST_F(ConfigDevice, ReplyOfTheWrongLengthFailsTheRead) {
  // Twelve registers for thirteen asked: nothing is read past the reply.
  device->reply = [](int n, const Bytes& pdu) -> std::optional<Bytes> {
    if (n != 1) return std::nullopt;
    // The reply agrees with itself: its count byte says 24 and 3 + 24 = 27 bytes arrive. Only a
    // comparison with the thirteen registers asked for, 26 data bytes, shows that it is short.
    Bytes r{pdu[0], 4, 24};
    r.resize(27, 0);
    return r;
  };
  const ConfigRead read = ReadConfiguration(*link, 10, false);
  EXPECT_FALSE(read.ok);
  EXPECT_FALSE(read.identity);
}

TEST_F(ConfigDevice, NotConnectedSendsNothing) {
  state.StopFlag = true;
  DisconnectLink(*link);
  device = nullptr;  // the closed link has let its transport go
  ui.messages.clear();
  // DisconnectLink may leave its own messages and flag behind; both are reset here so that the
  // checks below see only what the read does.
  state.StopFlag = false;
  EXPECT_FALSE(ReadConfiguration(*link, 10, false).ok);
  EXPECT_EQ(ui.messages, std::vector<std::string>{kNotConnectedText});
  EXPECT_EQ(ui.lastTitle, kConfigBoxTitle);
  EXPECT_TRUE(state.StopFlag);
  EXPECT_FALSE(state.Link.Connection.Connected);  // nothing reopened the line to send on it
}

// ---- writes ---------------------------------------------------------------------------------

TEST_F(ConfigDevice, ModuleNameGoesPairwiseSwapped) {
  // Each pair of characters is swapped on the wire: "ABCD" goes as 42 41 44 43, so register 3
  // holds 0x4241. This matches the low-byte-first order in which the read decodes names.
  EXPECT_EQ(WriteModuleName(*link, "10", "ABCD"), WriteOutcome::Done);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("0A 10 00 03 00 02 04 42 41 44 43 A0 03")});
  EXPECT_EQ(device->slave.Holding(3), 0x4241);

  // Longer: the first four characters.
  EXPECT_EQ(WriteModuleName(*link, "10", "ABCDEF"), WriteOutcome::Done);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("0A 10 00 03 00 02 04 42 41 44 43 A0 03")});

  EXPECT_EQ(WriteModuleName(*link, "10", "AB"), WriteOutcome::Refused);
  EXPECT_EQ(ui.messages.back(), kNameLengthText);
  // The escape takes exactly four hex digits, so this is A, B, one wide character and D. The
  // length of four is right, and the refusal comes from the character.
  EXPECT_EQ(WriteModuleName(*link, "10", "AB\u4E2DD"), WriteOutcome::Refused);  // no single-byte code
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ConfigDevice, Port0SettingsThenTheWatchdogAfterTwoPauses) {
  std::vector<SteadyClock::time_point> at;
  device->reply = [&](int, const Bytes&) -> std::optional<Bytes> {
    // Notes the time at which each request reaches the device, then lets the registers answer.
    at.push_back(ui.now);
    return std::nullopt;
  };
  Port0Fields f{"9600", 32, 8, "50", std::string("20")};
  EXPECT_EQ(WritePort0(*link, "10", f), WriteOutcome::Done);
  // Baud 9600 has code 3, so 3 + 32 + 8 = 43 = 0x2B joins the delay 50 = 0x32 in one word, written
  // to both registers 18 and 19. The watchdog, 20 = 0x14, follows in register 12.
  const std::vector<Bytes> expected = {Hex("0A 10 00 12 00 02 04 2B 32 2B 32 61 50"),
                                       Hex("0A 06 00 0C 00 14 48 BD")};
  EXPECT_EQ(Sent(), expected);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_GE(at[1] - at[0], 200ms);
  EXPECT_EQ(device->slave.Holding(19), 0x2B32);
}

// A baud text outside the list is not refused; it counts as code 0, and with zero parity, stop and
// delay both words become 0.
TEST_F(ConfigDevice, Port0UnknownBaudTextWritesCode0) {
  Port0Fields f{"96000", 0, 0, "0", std::string("0")};
  EXPECT_EQ(WritePort0(*link, "10", f), WriteOutcome::Done);
  EXPECT_EQ(device->pdus.front(), Hex("0A 10 00 12 00 02 04 00 00 00 00"));
}

TEST_F(ConfigDevice, Port0WithoutAKnownWatchdogWritesBackWhatTheDeviceHolds) {
  device->slave.SetHolding(12, 33);
  Port0Fields f{"9600", 32, 8, "50", std::nullopt};
  EXPECT_EQ(WritePort0(*link, "10", f), WriteOutcome::Done);
  // Without a watchdog text the device's own value is read first, ahead of the port write, and 33
  // = 0x21 goes back at the end.
  const std::vector<Bytes> expected = {Hex("0A 04 00 0C 00 01"), Hex("0A 10 00 12 00 02 04 2B 32 2B 32"),
                                       Hex("0A 06 00 0C 00 21")};
  EXPECT_EQ(device->pdus, expected);
}

TEST_F(ConfigDevice, Port0WatchdogReadFailureSendsNothingMore) {
  // Request 1 is the watchdog read here, so its failure leaves the port settings unwritten.
  Silence(1);
  Port0Fields f{"9600", 32, 8, "50", std::nullopt};
  EXPECT_EQ(WritePort0(*link, "10", f), WriteOutcome::Failed);
  EXPECT_EQ(device->pdus.size(), 1u);
  EXPECT_FALSE(ui.messages.empty());
}

TEST_F(ConfigDevice, Port1SettingsThenDelay) {
  // The codes add up to 76 = 0x4C for register 5, and the delay 30 = 0x1E goes to register 7 by a
  // second single write. Register 6 between them holds the node address and is left alone.
  Port1Fields f{4, 64, 8, "30"};
  EXPECT_EQ(WritePort1(*link, "10", f), WriteOutcome::Done);
  const std::vector<Bytes> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], Hex("0A 06 00 05 00 4C 99 45"));
  EXPECT_EQ(device->pdus[1], Hex("0A 06 00 07 00 1E"));
}

TEST_F(ConfigDevice, FirstRequestFailingEndsTwoRequestWrites) {
  Silence(1);
  EXPECT_EQ(WritePort1(*link, "10", Port1Fields{4, 64, 8, "30"}), WriteOutcome::Failed);
  EXPECT_EQ(device->pdus.size(), 1u);
  // The hook still silences request 1, so the second write fails at its first request only if the
  // numbering restarts with the cleared list.
  device->pdus.clear();
  EXPECT_EQ(WritePort0(*link, "10", Port0Fields{"9600", 32, 8, "50", std::string("20")}), WriteOutcome::Failed);
  EXPECT_EQ(device->pdus.size(), 1u);
}

TEST_F(ConfigDevice, NewNodeAddressTable) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> written;
  };
  // The range 1 to 247 is checked before rounding: "0.6" is refused although it would round to 1.
  // Halves go to the even neighbour, so "2.5" gives 2 and "3.5" gives 4. Text after the leading
  // number is dropped, as in "12a".
  const Case cases[] = {{"0", std::nullopt}, {"248", std::nullopt}, {"", std::nullopt}, {"0.6", std::nullopt},
                        {"1", 1},            {"247", 247},          {"2.5", 2},         {"3.5", 4},
                        {"12a", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    device->pdus.clear();
    ui.messages.clear();
    const WriteOutcome out = WriteNodeAddress(*link, "10", c.text);
    if (c.written) {
      EXPECT_EQ(out, WriteOutcome::Done);
      // The request is still addressed to node 10; the new address travels only as the value for
      // register 6.
      EXPECT_EQ(device->pdus, std::vector<Bytes>{WriteSingleRegisterRequest(10, 6, *c.written)});
    } else {
      EXPECT_EQ(out, WriteOutcome::Refused);
      EXPECT_TRUE(device->pdus.empty());
      EXPECT_EQ(ui.messages, std::vector<std::string>{kAddressRangeText});
    }
  }
  // Discards the frames left by the table, so that the next check sees a single one.
  Sent();
  EXPECT_EQ(WriteNodeAddress(*link, "10", "1"), WriteOutcome::Done);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("0A 06 00 06 00 01 A9 70")});
}

TEST_F(ConfigDevice, BadFieldsSendNothing) {
  struct Case {
    const char* name;
    std::function<WriteOutcome()> write;
  };
  // The calls are wrapped in lambdas so that each runs inside the loop, after the messages have
  // been cleared. Otherwise the count of exactly one message could not be tied to its case.
  const Case cases[] = {
      {"port 1 delay 256", [&] { return WritePort1(*link, "10", Port1Fields{4, 64, 8, "256"}); }},
      {"port 1 no baud", [&] { return WritePort1(*link, "10", Port1Fields{std::nullopt, 64, 8, "1"}); }},
      {"port 0 delay 300", [&] { return WritePort0(*link, "10", Port0Fields{"9600", 32, 8, "300", std::string("1")}); }},
      {"port 0 no parity", [&] { return WritePort0(*link, "10", Port0Fields{"9600", std::nullopt, 8, "1", std::string("1")}); }},
      {"port 0 watchdog -1", [&] { return WritePort0(*link, "10", Port0Fields{"9600", 32, 8, "1", std::string("-1")}); }},
      {"watchdog 256", [&] { return WriteWatchdog(*link, "10", "256"); }},
      {"empty node", [&] { return WriteWatchdog(*link, "", "5"); }},
      {"node 256", [&] { return WriteNodeAddress(*link, "256", "5"); }},
      {"node text", [&] { return WriteModuleName(*link, "ten", "ABCD"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    EXPECT_EQ(c.write(), WriteOutcome::Refused);
    EXPECT_EQ(ui.messages.size(), 1u);
  }
  // Checked once for the whole table, since the list is not cleared between cases.
  EXPECT_TRUE(device->pdus.empty());
}

TEST_F(ConfigDevice, WatchdogWriteAfterAPause) {
  const auto start = ui.now;
  EXPECT_EQ(WriteWatchdog(*link, "10", "20"), WriteOutcome::Done);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("0A 06 00 0C 00 14 48 BD")});
  // Measures the whole call on the ui clock; the port 0 write above needs twice this time before
  // its watchdog request.
  EXPECT_GE(ui.now - start, 100ms);
}

// ---- toggles --------------------------------------------------------------------------------

TEST_F(ConfigDevice, ToggleWritesAllThreeFlags) {
  std::array<bool, 3> flags{};
  // Flag i is bit 8 + i, so turning on flag 1 alone writes 0x0200. One word carries all three
  // flags, which is why the caller's array must be up to date before a toggle.
  EXPECT_EQ(ToggleEventFlag(*link, "10", flags, 1), WriteOutcome::Done);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("0A 06 00 0A 02 00 A9 D3")});
  EXPECT_EQ(flags, (std::array<bool, 3>{false, true, false}));

  struct Case {
    std::array<bool, 3> before;
    int index;
    std::uint16_t word;
  };
  // Clearing flag 0 leaves only bit 10, 0x0400; clearing flag 2 leaves bits 8 and 9, 0x0300.
  const Case cases[] = {{{true, false, true}, 0, 0x0400}, {{true, true, true}, 2, 0x0300}};
  for (const Case& c : cases) {
    std::array<bool, 3> f = c.before;
    ToggleEventFlag(*link, "10", f, c.index);
    EXPECT_EQ(device->slave.Holding(10), c.word);
  }
}

TEST_F(ConfigDevice, FailedToggleRestoresTheFlag) {
  Silence(1);
  std::array<bool, 3> flags{true, false, false};
  EXPECT_EQ(ToggleEventFlag(*link, "10", flags, 1), WriteOutcome::Failed);
  EXPECT_EQ(flags, (std::array<bool, 3>{true, false, false}));
  // A node that does not parse is refused, and here too the flag keeps its old value.
  EXPECT_EQ(ToggleEventFlag(*link, "x", flags, 0), WriteOutcome::Refused);
  EXPECT_EQ(flags, (std::array<bool, 3>{true, false, false}));
}

// ---- repeat read ----------------------------------------------------------------------------

TEST_F(ConfigDevice, RepeatReadEnds) {
  struct Case {
    const char* name;
    int failAt;     // the read that fails, 0 none
    int stopAt;     // StopFlag raised after this read
    int closeAt;    // closed after this read
    int dropAt;     // link closed after this read
    RepeatEnd end;
    int reads;
  };
  const Case cases[] = {
      {"stop", 0, 3, 0, 0, RepeatEnd::Stopped, 3},
      {"failed read", 2, 0, 0, 0, RepeatEnd::Failed, 2},
      {"closed", 0, 0, 4, 0, RepeatEnd::Closed, 4},
      {"disconnected", 0, 0, 0, 2, RepeatEnd::Disconnected, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left the link marked as closed. StopFlag starts raised so that the
    // check inside the read proves the loop lowers it before reading.
    state.Link.Connection.Connected = true;
    state.StopFlag = true;
    // Counts from 1 once reading starts, so a 0 in the table never matches after a read. The
    // closed query must not end the loop before the first read: the count is then 0 and would
    // equal an unused closeAt.
    int reads = 0;
    const RepeatEnd end = RunRepeatRead(
        *link,
        [&] {
          EXPECT_FALSE(state.StopFlag);
          return ++reads != c.failAt;
        },
        [&] {
          if (reads == c.stopAt) state.StopFlag = true;
          if (reads == c.dropAt) state.Link.Connection.Connected = false;
        },
        [&] { return reads == c.closeAt; });
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(reads, c.reads);
    // Whichever way the loop ends, StopFlag is up afterwards.
    EXPECT_TRUE(state.StopFlag);
  }
}

}  // namespace
}  // namespace qvr::test
