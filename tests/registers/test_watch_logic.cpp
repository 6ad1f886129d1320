/*
 * Exercises the watch list against a simulated device and a clock held by the fixture, with no
 * window involved. Each test puts registers in the list in the shared state, then checks one stage
 * of the path: list to blocks, blocks to requests sent over the link, replies to register values,
 * values to row texts. The loop tests run that path repeatedly and steer it from the pass callback
 * or the wait hook. Failures are injected by replacing the device's reply function before the
 * read, and the requests recorded in the device show how far a read got.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/value_format.h"
#include "register_fixture.h"
#include "registers/device_type_change.h"
#include "registers/watch_logic.h"
#include "watch_list.h"

// The watch list's rules without the window: which register a chooser text names, what the
// list accepts, which blocks a refresh reads, the row texts, and the continuous refresh.
namespace qvr::test {
namespace {

using namespace std::chrono_literals;

// Adds list access and a view of the sent reads to the fixture's state, link, device and ui.
// SetList also takes numbers AddWatched refuses, such as 3000, which is how the damaged lists
// below are made.
class Watch : public RegisterFixture {
 protected:
  void SetList(const std::vector<int>& regs) { SetWatchList(state, regs); }
  std::vector<int> List() const { return WatchListOf(state); }
  // Start registers of the function-4 requests sent, in order.
  std::vector<int> ReadStarts() const {
    std::vector<int> out;
    for (const Bytes& p : device->pdus) {
      // A read request is six bytes: node, function, start high, start low, count high, count low.
      // 0x00 0x20 in bytes 2 and 3 gives 32. Requests of other functions or lengths are skipped,
      // so they cannot disturb the expected order.
      if (p.size() == 6 && p[1] == 4) out.push_back(p[2] << 8 | p[3]);
    }
    return out;
  }
};

// ---- the chooser's text ---------------------------------------------------------------------

TEST(WatchText, NamesTheRegister) {
  struct Case {
    const char* text;
    std::optional<int> entry;  // register of the chooser entry with exactly this text
    // Two different failures: nullopt means the text gives no register at all, while
    // kNoWatchRegister is a value returned for an ambiguous number.
    std::optional<int> reg;
  };
  // An entry of nullopt stands for typed text. The same "[%R26] Level" therefore gives 26 when
  // chosen and nothing when typed. Too large a number stops at the top of int, and a separator
  // only spoils the number when a digit follows it: "26," is still 26.
  const Case cases[] = {
      {"%R26", std::nullopt, 26},
      {"[%R26] Level", 26, 26},
      {"26", std::nullopt, 26},
      {"26.9", std::nullopt, 26},       // whole part
      {"-1.5", std::nullopt, -2},       // toward minus infinity
      {" 42x", std::nullopt, 42},       // leading blanks, trailing text
      {"1e2", std::nullopt, 100},
      {"abc", std::nullopt, 0},         // no number: register 0
      {"", std::nullopt, 0},
      {"%X7", std::nullopt, 7},         // from the third character on
      {"%R 7", std::nullopt, 7},
      {"%R", std::nullopt, std::nullopt},
      {"%Rabc", std::nullopt, std::nullopt},
      {"%", std::nullopt, std::nullopt},
      {"[%R26] Level", std::nullopt, std::nullopt},  // typed, not chosen
      {"99999999999", std::nullopt, 2147483647},
      // A number going on with another separator and a digit names no register.
      {"1,000", std::nullopt, kNoWatchRegister},
      {"26.9.1", std::nullopt, kNoWatchRegister},
      {"%R1,000", std::nullopt, kNoWatchRegister},
      {"26,", std::nullopt, 26},
      {"26.9.", std::nullopt, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WatchTextRegister(c.text, c.entry), c.reg);
  }
}

TEST_F(Watch, ChooserListsLabelledRegistersOfTheDeviceType) {
  Reg(3).Label = kReservedLabel;
  Reg(6).Label = "Address";
  Reg(26).Label = "Level";
  Reg(27).Label = "";
  Reg(1023).Label = "Last";
  Reg(1024).Label = "Beyond";  // the device type has 1024 registers: 0..1023
  // Exact comparison: the entries come in register order, and reserved, empty and out-of-type
  // labels are absent, as is every register the test did not label.
  const std::vector<WatchChooserEntry> expected = {
      {"[%R6] Address", 6}, {"[%R26] Level", 26}, {"[%R1023] Last", 1023}};
  EXPECT_EQ(WatchChooserEntries(state), expected);
}

// ---- adding and removing --------------------------------------------------------------------

TEST_F(Watch, AddAppendsAndAllowsDuplicates) {
  EXPECT_EQ(AddWatched(state, 26), WatchAdd::Added);
  EXPECT_EQ(AddWatched(state, 26), WatchAdd::Added);
  EXPECT_EQ(AddWatched(state, 0), WatchAdd::Added);
  EXPECT_EQ(AddWatched(state, 1023), WatchAdd::Added);
  EXPECT_EQ(List(), (std::vector<int>{26, 26, 0, 1023}));
}

TEST_F(Watch, AddRefusesRegistersOutsideTheDeviceType) {
  // The accepted range is 0 to 1023 here, so -1 and 1024 are the nearest refused neighbours on
  // either side.
  for (int r : {-1, 1024, 2048, 32767}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(AddWatched(state, r), WatchAdd::OutOfRange);
  }
  EXPECT_TRUE(List().empty());
  // The limit follows the type in force: with 1280 registers, 1279 becomes the last valid one.
  UseDeviceType(1280, 26);
  EXPECT_EQ(AddWatched(state, 1279), WatchAdd::Added);
  EXPECT_EQ(AddWatched(state, 1280), WatchAdd::OutOfRange);
}

TEST_F(Watch, AddRefusesAHundredAndFirstEntry) {
  for (int i = 0; i < 100; ++i) ASSERT_EQ(AddWatched(state, 26 + i), WatchAdd::Added);
  // The whole table is copied, so a refused add that touched the count or any slot would show.
  const WatchListTable before = state.Project.WatchList;
  EXPECT_EQ(AddWatched(state, 500), WatchAdd::ListFull);
  EXPECT_EQ(state.Project.WatchList, before);
  // Slot 0 holds the count and the entries start at slot 1, so the hundredth entry, 26 + 99 = 125,
  // is in slot 100.
  EXPECT_EQ(state.Project.WatchList[0], 100);
  EXPECT_EQ(state.Project.WatchList[100], 125);
}

TEST_F(Watch, RemoveClosesTheGap) {
  SetList({5, 40, 41});
  // Positions count from 1, matching the table's slots: position 2 of 5, 40, 41 is 40, and 41
  // moves down into its place.
  EXPECT_TRUE(RemoveWatched(state, 2));
  EXPECT_EQ(List(), (std::vector<int>{5, 41}));
  EXPECT_FALSE(RemoveWatched(state, 0));  // no selection
  // Two entries are left, so position 3 is just past the end and nothing is removed.
  EXPECT_FALSE(RemoveWatched(state, 3));
  EXPECT_TRUE(RemoveWatched(state, 2));
  EXPECT_TRUE(RemoveWatched(state, 1));
  EXPECT_TRUE(List().empty());
  EXPECT_FALSE(RemoveWatched(state, 1));
}

TEST_F(Watch, DamagedCountStaysWithinTheList) {
  // The stored count is limited to 0..100 when read: 400 gives 100 and -3 gives 0, which keeps
  // loops over the entries inside the table.
  state.Project.WatchList[0] = 400;
  EXPECT_EQ(WatchCount(state), 100);
  state.Project.WatchList[0] = -3;
  EXPECT_EQ(WatchCount(state), 0);
}

// ---- blocks ---------------------------------------------------------------------------------

TEST_F(Watch, BlocksOfTheWatchedRegisters) {
  struct Case {
    const char* what;
    int registers;
    std::vector<int> list;
    std::vector<std::pair<int, std::uint8_t>> formats;
    std::vector<RegisterBlock> blocks;
  };
  // A register's block starts at the multiple of 32 at or below it, so 41 lies in the block at 32.
  // Blocks come out ascending and without repeats, whatever the list order. A two-register format
  // also needs the block of the next register, unless that lies past the type: 1279 of 1280 adds
  // none. The last block is cut to the type's size, so 1040 registers leave 16 from 1024 on.
  const Case cases[] = {
      {"5, 40 and 41: two blocks in order", 1024, {41, 5, 40}, {}, {{0, 32}, {32, 32}}},
      {"duplicates: one block", 1024, {5, 5}, {}, {{0, 32}}},
      {"1030 on a 1280-register type", 1280, {1030}, {}, {{1024, 32}}},
      {"1030 past a 1024-register type", 1024, {1030}, {}, {}},
      {"a Long on 31 takes block 32 too", 1024, {31}, {{31, FmtLong}}, {{0, 32}, {32, 32}}},
      {"a Float on 63 takes block 64 too", 1024, {63, 5}, {{63, FmtFloat}}, {{0, 32}, {32, 32}, {64, 32}}},
      {"a uInt on 31 does not", 1024, {31}, {{31, FmtUInt}}, {{0, 32}}},
      {"a Long on 30 stays in its block", 1024, {30}, {{30, FmtLong}}, {{0, 32}}},
      {"a pair on the last register", 1280, {1279}, {{1279, FmtLong}}, {{1248, 32}}},
      {"a short last block", 1040, {1035}, {}, {{1024, 16}}},
      {"register 2048 of 2049", 2049, {2048}, {{2048, FmtLong}}, {{2048, 1}}},
      {"damaged entries", 1024, {-1, 3000}, {}, {}},
      {"empty list", 1024, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseDeviceType(c.registers, 26);
    // Formats decide whether a second block is needed, so all go back to a one-register format
    // before the case sets its own; otherwise a pair from an earlier case could add a block.
    for (auto& r : state.Device.Registers) r.Format = FmtInt;
    for (const auto& [reg, format] : c.formats) Reg(reg).Format = format;
    SetList(c.list);
    EXPECT_EQ(WatchBlocks(state), c.blocks);
  }
}

TEST_F(Watch, RefreshReadsEachBlockOnceInOrder) {
  SetList({41, 5, 40});
  device->slave.SetHolding(5, 55);
  device->slave.SetHolding(40, 4040);
  device->slave.SetHolding(41, 4141);
  EXPECT_EQ(ReadWatchedBlocks(*link, WatchBlocks(state), state.Device.Registers), WatchRead::Read);
  ASSERT_EQ(device->pdus.size(), 2u);
  // Node 1, function 4, start 0, count 0x20 = 32. The second request differs only in its start,
  // 0x20, and covers both 40 and 41.
  EXPECT_EQ(device->pdus[0], (Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x20}));
  EXPECT_EQ(device->pdus[1], (Bytes{0x01, 0x04, 0x00, 0x20, 0x00, 0x20}));
  EXPECT_EQ(Reg(5).Value, 55);
  EXPECT_EQ(Reg(40).Value, 4040);
  EXPECT_EQ(Reg(41).Value, 4141);
  // This flag is what makes WatchRow colour the value red.
  EXPECT_TRUE(Reg(41).Changed);
}

TEST_F(Watch, RefreshWithoutConnectionReadsNothing) {
  SetList({5});
  state.StopFlag = true;
  DisconnectLink(*link);  // the transport goes with the link
  device = nullptr;
  // Clears whatever disconnecting logged, so an empty log afterwards speaks for the read alone.
  ui.log.clear();
  EXPECT_EQ(ReadWatchedBlocks(*link, WatchBlocks(state), state.Device.Registers), WatchRead::NotConnected);
  EXPECT_TRUE(ui.log.empty());  // no exchange tried
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Watch, RefreshStopsAtTheFirstFailedBlock) {
  SetList({5, 40, 70});
  // The hook gets the request's number, counted from 1. Returning nullopt lets the simulated slave
  // answer as usual; returning empty bytes means no reply, so here the block at 32 fails.
  device->reply = [](int n, const Bytes&) { return n == 2 ? std::optional<Bytes>(Bytes{}) : std::nullopt; };
  EXPECT_EQ(ReadWatchedBlocks(*link, WatchBlocks(state), state.Device.Registers), WatchRead::Failed);
  // Register 70 would need the block at 64, which is not requested after the failure.
  EXPECT_EQ(ReadStarts(), (std::vector<int>{0, 32}));
}

TEST_F(Watch, RefreshRefusesAReplyWithAWrongByteCount) {
  SetList({5});
  Reg(5).Value = 1;
  device->reply = [](int, const Bytes&) {
    Bytes reply{0x01, 0x04, 0x3E};  // 62 bytes for 32 registers
    // The length agrees with the byte count of 62, so the reply is consistent in itself; it is
    // wrong only because 32 registers need 64 bytes.
    reply.resize(3 + 62, 0x07);
    return std::optional<Bytes>(reply);
  };
  EXPECT_EQ(ReadWatchedBlocks(*link, WatchBlocks(state), state.Device.Registers), WatchRead::Failed);
  // The reply is refused before anything is stored; a partial store would have left 0x0707 = 1799
  // here.
  EXPECT_EQ(Reg(5).Value, 1);
}

// ---- row texts ------------------------------------------------------------------------------

struct RowCase {
  const char* what;
  std::uint8_t format;
  std::int32_t value;  // register 100
  std::int32_t next;   // register 101
  const char* text;
  const char* formatText;
};

// Pairs are next * 65536 + value: 2 * 65536 + 1 = 131073. One-register formats ignore next. Int
// wraps to 16 bits, 40000 - 65536 = -25536, and ASCII takes the low byte 0x42 first, giving "BA".
// Formats shown as stored all carry the format text "uInt", even when the value is negative. The
// leading blank in " Int" is part of the text.
const RowCase kRowCases[] = {
    {"Float 1.5: 0000 in 100, 3FC0 in 101", FmtFloat, 0x0000, 0x3FC0, "1.50000", "Float"},
    {"Long FFFF:FFFE", FmtLong, 0xFFFE, 0xFFFF, "-2", "Long"},
    {"uLong FFFF:FFFE is unsigned", FmtULong, 0xFFFE, 0xFFFF, "4294967294", "Long"},
    {"K_Long as Long", FmtKLong, 1, 2, "131073", "Long"},
    {"uInt of a written -1", FmtUInt, -1, 0, "65535", "uInt"},
    {"Int 40000", FmtInt, 40000, 0, "-25536", " Int"},
    {"Int 100", FmtInt, 100, 0, "100", " Int"},
    {"Hex 255", FmtHex, 255, 0, "00FF", "Hex"},
    {"ASCII, low byte first", FmtAscii, 0x4142, 0, "BA", "Ascii"},
    {"Bin 5", FmtBin, 5, 0, "00000000 00000101", "Bin"},
    {"K_Flt as stored", FmtKFlt, 1234, 0, "1234", "uInt"},
    {"Table as stored", FmtTable, 3, 0, "3", "uInt"},
    {"String (Ram) as stored", FmtStringRam, 0x4142, 0, "16706", "uInt"},
    {"Date as stored", FmtDate, -7, 0, "-7", "uInt"},
    {"Firmware as stored", FmtFirmware, 258, 0, "258", "uInt"},
};

TEST_F(Watch, RowTextsByFormat) {
  Reg(100).Name = "%R100";
  Reg(100).Label = "Flow";
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.what);
    Reg(100).Format = c.format;
    Reg(100).Value = c.value;
    Reg(101).Value = c.next;
    // The last argument says whether the link is connected; with false the value becomes dashes.
    const WatchRowTexts row = WatchRow(state, 100, true);
    EXPECT_EQ(row.reg, "%R100");
    EXPECT_EQ(row.label, "Flow");
    EXPECT_EQ(row.value, c.text);
    EXPECT_EQ(row.format, c.formatText);
  }
}

TEST_F(Watch, PairsTakeTheHighWordFromTheSecondRegisterInEveryEdition) {
  Reg(100).Format = FmtLong;
  Reg(100).Value = 1;
  Reg(101).Value = 2;
  // The edition switch must not swap the words: the other order would give 1 * 65536 + 2 = 65538.
  state.Build.Switches.EditionCustomerRQ = true;
  EXPECT_EQ(WatchRow(state, 100, true).value, "131073");
}

TEST_F(Watch, FloatUsesTheGivenDecimalSeparator) {
  Reg(100).Format = FmtFloat;
  Reg(101).Value = 0x3FC0;
  // The separator is an optional argument; without it the row uses a point, as in the Float case
  // above.
  EXPECT_EQ(WatchRow(state, 100, true, ',').value, "1,50000");
}

TEST_F(Watch, WithoutConnectionValuesAreDashes) {
  Reg(100).Format = FmtHex;
  Reg(100).Value = 255;
  const WatchRowTexts row = WatchRow(state, 100, false);
  EXPECT_EQ(row.value, "---");
  EXPECT_EQ(row.format, "");
}

TEST_F(Watch, ColoursOfLabelAndValue) {
  // Class 4 is none of the named classes, and its label gets no colour of its own rather than
  // black.
  const std::pair<std::uint8_t, std::optional<Rgb>> classes[] = {
      {RegUser, Rgb{0, 0, 0}}, {RegSystem, Rgb{255, 0, 0}}, {RegSetting, Rgb{255, 0, 0}},
      {RegParameter, Rgb{0, 0, 255}}, {4, std::nullopt}};
  for (const auto& [cls, colour] : classes) {
    Reg(7).Class = cls;
    // The cast makes a failure print the class as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(WatchRow(state, 7, true).labelColour, colour) << static_cast<int>(cls);
  }
  // The value's colour follows Changed alone; the class still set from the last case has no say in
  // it.
  Reg(7).Changed = true;
  EXPECT_EQ(WatchRow(state, 7, true).valueColour, (Rgb{255, 0, 0}));
  Reg(7).Changed = false;
  EXPECT_EQ(WatchRow(state, 7, true).valueColour, (Rgb{0, 0, 0}));
}

TEST_F(Watch, RegisterOutsideTheTableShowsItsNumberAndNoValue) {
  // Passed as connected, so the dashes come from the register being outside the table, not from
  // the link.
  const WatchRowTexts row = WatchRow(state, 3000, true);
  EXPECT_EQ(row.reg, "%R3000");
  EXPECT_EQ(row.value, "---");
  EXPECT_EQ(row.format, "");
}

// ---- whose values the rows may show -------------------------------------------------------

// A row's value is the device's in force only when a block read gave it under the link's
// connect in force, since the type in force took over; a pair needs its high word read too.
TEST_F(Watch, AValueIsTheDevicesInForceOnlyWhenReadUnderTheConnectAndTheTypeInForce) {
  // The connect count identifies the connect a value was read under, so a later connect can be
  // imitated with now + 1 without reconnecting.
  const std::uint64_t now = link->ConnectCount();
  ASSERT_EQ(now, 1u);  // the fixture's connect
  Reg(31).Format = FmtLong;  // its high word is register 32, in the next block
  SetList({5, 31});
  EXPECT_FALSE(ValueOfConnect(state, 5, now));  // nothing read yet

  // The first block, 0 to 31, is read and the second fails. That leaves register 5 complete, but
  // register 31 with only its low word.
  device->reply = [](int n, const Bytes&) { return n == 2 ? std::optional<Bytes>(Bytes{}) : std::nullopt; };
  EXPECT_EQ(ReadWatchedBlocks(*link, WatchBlocks(state), state.Device.Registers), WatchRead::Failed);
  EXPECT_TRUE(ValueOfConnect(state, 5, now));
  EXPECT_FALSE(ValueOfConnect(state, 31, now));     // its high word's block got no reply
  EXPECT_FALSE(ValueOfConnect(state, 5, now + 1));  // a connect since

  device->reply = nullptr;
  EXPECT_EQ(ReadWatchedBlocks(*link, WatchBlocks(state), state.Device.Registers), WatchRead::Read);
  EXPECT_TRUE(ValueOfConnect(state, 31, now));
  ChangeDeviceType(state, 0);  // the type in force again: nothing changes
  EXPECT_TRUE(ValueOfConnect(state, 5, now));
  // The connect is still the same one, yet a different type makes the values read before it count
  // as unread.
  ChangeDeviceType(state, 1);
  EXPECT_FALSE(ValueOfConnect(state, 5, now));
  EXPECT_FALSE(ValueOfConnect(state, 31, now));
}

// ---- continuous refresh ---------------------------------------------------------------------

TEST_F(Watch, LoopReadsEveryFifthOfASecondUntilUnticked) {
  SetList({5});
  bool ticked = true;
  int passes = 0;
  std::vector<SteadyClock::duration> passTimes;
  // Time is taken from the fixture's clock, which the loop's pauses move forward, so the spacing
  // can be checked exactly without real waiting.
  const auto start = ui.now;
  const WatchLoopEnd end = RunWatchLoop(*link, state, [&] { return ticked; }, [&](WatchRead read) {
    EXPECT_EQ(read, WatchRead::Read);
    passTimes.push_back(ui.now - start);
    // Unticking inside the callback lets the current pass finish; the loop then ends before a
    // fourth request.
    if (++passes == 3) ticked = false;
  });
  EXPECT_EQ(end, WatchLoopEnd::Unticked);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(ReadStarts(), (std::vector<int>{0, 0, 0}));
  ASSERT_EQ(passTimes.size(), 3u);
  EXPECT_EQ(passTimes[1] - passTimes[0], std::chrono::duration_cast<SteadyClock::duration>(200ms));
  EXPECT_EQ(passTimes[2] - passTimes[1], std::chrono::duration_cast<SteadyClock::duration>(200ms));
}

TEST_F(Watch, LoopClearsTheStopFlagAndGoesOnWhenItIsRaised) {
  SetList({5});
  state.StopFlag = true;  // as at program start
  bool ticked = true;
  int passes = 0;
  const WatchLoopEnd end = RunWatchLoop(*link, state, [&] { return ticked; }, [&](WatchRead read) {
    EXPECT_EQ(read, WatchRead::Read);
    ++passes;
    if (passes == 1) {
      // The flag was up at the start, so the loop itself must have lowered it before the first
      // pass reported.
      EXPECT_FALSE(state.StopFlag);
    }
    // Raising the flag in mid-loop must not end it: passes 3 and 4 still read, and only the untick
    // stops them.
    if (passes == 2) state.StopFlag = true;  // a toolbar command
    if (passes == 4) ticked = false;
  });
  EXPECT_EQ(end, WatchLoopEnd::Unticked);
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(ReadStarts(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Watch, LoopEndsOnAFailedRead) {
  SetList({5, 40});
  // Each pass sends two requests, for blocks 0 and 32, so the third request is the first one of
  // the second pass.
  device->reply = [](int n, const Bytes&) { return n == 3 ? std::optional<Bytes>(Bytes{}) : std::nullopt; };
  int passes = 0;
  const WatchLoopEnd end = RunWatchLoop(*link, state, [] { return true; }, [&](WatchRead) { ++passes; });
  EXPECT_EQ(end, WatchLoopEnd::Failed);
  // The failed pass is reported to the callback too, before the loop ends.
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(ReadStarts(), (std::vector<int>{0, 32, 0}));  // no request after the failure
}

TEST_F(Watch, LoopEndsWhenTheLinkCloses) {
  SetList({5});
  int passes = 0;
  // The link closes while the loop pauses, the stop flag staying down.
  ui.onWait = [&] { state.Link.Connection.Connected = false; };
  const WatchLoopEnd end = RunWatchLoop(*link, state, [] { return true; }, [&](WatchRead) { ++passes; });
  EXPECT_EQ(end, WatchLoopEnd::Disconnected);
  // The closed link is noticed after the pause and before another pass, so the callback does not
  // see a NotConnected result.
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(ui.messages.empty());  // no "not connected" box on a pass after the drop
}

TEST_F(Watch, LoopWithoutConnectionMakesOnePass) {
  SetList({5});
  state.StopFlag = true;
  DisconnectLink(*link);
  int passes = 0;
  // The connection is checked by the read itself, so the callback still runs once, with
  // NotConnected, before the loop ends.
  EXPECT_EQ(RunWatchLoop(*link, state, [] { return true; }, [&](WatchRead read) {
              EXPECT_EQ(read, WatchRead::NotConnected);
              ++passes;
            }),
            WatchLoopEnd::Disconnected);
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Watch, LoopStartedInsideAnotherExchangeEndsAtOnce) {
  SetList({5});
  // With no reply the outer read has to wait, and the wait hook then runs while the link is still
  // busy.
  device->reply = [](int, const Bytes&) { return std::optional<Bytes>(Bytes{}); };
  std::optional<WatchLoopEnd> nested;
  ui.onWait = [&] {
    // Only the first wait starts the inner loop; later waits of the same exchange leave its result
    // alone.
    if (!nested) nested = RunWatchLoop(*link, state, [] { return true; }, {});
  };
  ReadRegisterBlock(*link, state.Device.Registers, 0, 32);
  ASSERT_TRUE(nested);
  EXPECT_EQ(*nested, WatchLoopEnd::Busy);
  // The single request is the outer read's; the refused loop sent none.
  EXPECT_EQ(device->pdus.size(), 1u);
}

}  // namespace
}  // namespace qvr::test
