#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "factory/meter.h"
#include "link/link_fixture.h"
#include "link/modbus_frame.h"

// The energy-meter reader on an RTU link in memory: the six requests, the decoding into rows,
// a failed block, and how the "Start" loop ends.
namespace qvr::test {
namespace {

// A function-3 reply of node 5 carrying `words`, as the meter sends it on RTU.
Bytes MeterReply(const std::vector<std::uint16_t>& words) {
  Bytes reply{5, 3, static_cast<std::uint8_t>(words.size() * 2)};
  for (std::uint16_t w : words) {
    reply.push_back(static_cast<std::uint8_t>(w >> 8));
    reply.push_back(static_cast<std::uint8_t>(w & 0xFF));
  }
  return RtuFrame(reply);
}

// Block b's registers all holding `fill`, except the first words given.
std::vector<std::uint16_t> Words(std::size_t b, std::uint16_t fill, std::vector<std::uint16_t> first = {}) {
  std::vector<std::uint16_t> words(kMeterBlocks[b].registers, fill);
  std::copy(first.begin(), first.end(), words.begin());
  return words;
}

class Meter : public LinkFixture {
 protected:
  MemoryTransport& Rtu() { return ConnectRtu(); }
  // Scripts the six blocks, each filled with `fill`.
  void QueueAll(MemoryTransport& t, std::uint16_t fill) {
    for (std::size_t b = 0; b < kMeterBlockCount; ++b) t.QueueReply(MeterReply(Words(b, fill)));
  }
  MeterLists lists;
};

TEST_F(Meter, SixRequestsInOrderAtTheTypedNode) {
  MemoryTransport& t = Rtu();
  QueueAll(t, 1);
  ASSERT_TRUE(UpdateMeter(*link, 5, lists));
  ASSERT_EQ(t.written.size(), 6u);
  EXPECT_EQ(t.written[0], Hex("05 03 C6 5C 00 0A 38 D3"));
  EXPECT_EQ(Bytes(t.written[1].begin(), t.written[1].end() - 2), Hex("05 03 C9 50 00 0A"));
  EXPECT_EQ(Bytes(t.written[2].begin(), t.written[2].end() - 2), Hex("05 03 C5 52 00 36"));
  EXPECT_EQ(Bytes(t.written[3].begin(), t.written[3].end() - 2), Hex("05 03 C9 5B 00 30"));
  EXPECT_EQ(Bytes(t.written[4].begin(), t.written[4].end() - 2), Hex("05 03 C9 D8 00 24"));
  EXPECT_EQ(t.written[5], Hex("05 03 CA 36 00 24 9B 83"));
  const std::vector<std::size_t> counts{5, 10, 27, 48, 36, 36};
  for (std::size_t b = 0; b < kMeterBlockCount; ++b) EXPECT_EQ(lists[b].size(), counts[b]) << "list " << b;
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Meter, RowsDecodeSignedValuesWithNamesTabsAndHexRegisters) {
  MemoryTransport& t = Rtu();
  t.QueueReply(MeterReply(Words(0, 0, {0xFFFF, 0xFFFE, 0x0001, 0x0000, 0x8000, 0x0000, 0x7FFF, 0xFFFF})));
  t.QueueReply(MeterReply(Words(1, 0, {0x8000, 0x7FFF, 0xFFFF, 0x0102})));
  t.QueueReply(MeterReply(Words(2, 0, {0x8000, 0x0000, 0x0000, 0x00E6})));
  t.QueueReply(MeterReply(Words(3, 0xFFFF)));
  t.QueueReply(MeterReply(Words(4, 0x0010)));
  t.QueueReply(MeterReply(Words(5, 0x8001)));
  ASSERT_TRUE(UpdateMeter(*link, 5, lists));

  struct Case {
    std::size_t list;
    std::size_t row;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "Partial Positive Active Energy\t\tC65C\t-2"},
      {0, 1, "Partial Positive Reactive Energy\tC65E\t65536"},
      {0, 2, "Partial Apparent Energy\t\tC660\t-2147483648"},
      {0, 3, "Partial Negative Active Energy\tC662\t2147483647"},
      {0, 4, "Partial Negative Reactive Energy\tC664\t0"},
      {1, 0, "THD U12\tC950\t-32768"},
      {1, 1, "THD U23\tC951\t32767"},
      {1, 2, "THD U31\tC952\t-1"},
      {1, 3, "THD V1\t\tC953\t258"},
      {1, 9, "THD In\t\tC959\t0"},
      {2, 0, "Chained Voltage U12\tC552\t-2147483648"},
      {2, 1, "Chained Voltage U23\tC554\t230"},
      {2, 3, "Voltage V1\t\tC558\t0"},
      {2, 14, "Power Factor\t\tC56E\t0"},
      {2, 15, "Active Power phase 1\tC570\t0"},
      {2, 26, "Power Factor phase 3\tC586\t0"},
      {3, 0, "C95B\t-1"},
      {3, 47, "C98A\t-1"},
      {4, 0, "C9D8\t16"},
      {5, 35, "CA59\t-32767"},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.row, lists[c.list].size());
    EXPECT_EQ(lists[c.list][c.row], c.text) << "list " << c.list << " row " << c.row;
  }
}

TEST_F(Meter, FailedBlockEndsTheUpdateAndLaterListsKeepTheirRows) {
  MemoryTransport& t = Rtu();
  QueueAll(t, 1);
  ASSERT_TRUE(UpdateMeter(*link, 5, lists));
  t.written.clear();
  Forget();

  t.QueueReply(MeterReply(Words(0, 2)));
  t.QueueReply(MeterReply(Words(1, 2)));
  t.QueueReply(RtuFrame(Hex("05 83 02")));  // block 3: exception
  EXPECT_FALSE(UpdateMeter(*link, 5, lists));
  EXPECT_EQ(t.written.size(), 3u);
  EXPECT_EQ(lists[0][0], "Partial Positive Active Energy\t\tC65C\t131074");
  EXPECT_EQ(lists[1][9], "THD In\t\tC959\t2");
  EXPECT_EQ(lists[2][0], "Chained Voltage U12\tC552\t65537");
  EXPECT_EQ(lists[3][0], "C95B\t1");
  EXPECT_EQ(lists[5][35], "CA59\t1");
  // A second full update replaces rows instead of adding more.
  QueueAll(t, 3);
  ASSERT_TRUE(UpdateMeter(*link, 5, lists));
  EXPECT_EQ(lists[3].size(), 48u);
  EXPECT_EQ(lists[3][47], "C98A\t3");
  EXPECT_EQ(lists[2].size(), 27u);
}

// A block that fails is named in the Log window, and the lists from it on are marked as not
// current: a short reply (which the exchange refuses without a message box), an exception, and
// silence after a good block whose reply still stands in the buffer.
TEST_F(Meter, AFailedBlockIsNamedAndTheListsFromItOnAreStale) {
  const struct {
    const char* name;
    std::size_t block;
    MemoryTransport::Script reply;
    const char* failure;
  } cases[] = {
      {"34 of 36", 4, {{MeterReply(std::vector<std::uint16_t>(34, 2))}},
       "Meter block 5 (C9D8) not read: 34 of 36 registers"},
      {"exception", 2, {{RtuFrame(Hex("05 83 02"))}}, "Meter block 3 (C552) not read"},
      {"silence", 2, {{}}, "Meter block 3 (C552) not read"},
  };
  MemoryTransport& t = Rtu();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueueAll(t, 1);
    ASSERT_TRUE(UpdateMeter(*link, 5, lists));
    const MeterLists before = lists;
    Forget();
    for (std::size_t b = 0; b < c.block; ++b) t.QueueReply(MeterReply(Words(b, 2)));
    t.QueueReply(c.reply);
    const MeterUpdate update = UpdateMeter(*link, 5, lists);
    EXPECT_FALSE(update.Complete());
    EXPECT_EQ(update.blocksRead, c.block);
    EXPECT_EQ(update.failure, c.failure);
    ASSERT_FALSE(ui.log.empty());
    EXPECT_EQ(ui.log.back(), c.failure);
    for (std::size_t b = 0; b < kMeterBlockCount; ++b) {
      EXPECT_EQ(update.Stale(b), b >= c.block) << "list " << b;
      // The lists read show this update's values, the stale ones the earlier update's.
      EXPECT_EQ(lists[b] == before[b], b >= c.block) << "list " << b;
    }
    EXPECT_EQ(MeterStaleNote(update, lists, UiTextsOf(LangEnglish)),
              std::string(c.failure) + "; the grey lists show an earlier update");
    // Nothing was listed before: there is nothing grey to explain.
    EXPECT_EQ(MeterStaleNote(update, MeterLists{}, UiTextsOf(LangEnglish)), c.failure);
  }
  QueueAll(t, 3);
  const MeterUpdate full = UpdateMeter(*link, 5, lists);
  EXPECT_TRUE(full.Complete());
  EXPECT_EQ(MeterStaleNote(full, lists, UiTextsOf(LangEnglish)), "");
}

// The address is converted to a byte as the desktop converts a text: rounded, halves to even.
TEST_F(Meter, NodeTextMustBeZeroTo255) {
  const NumberSeparators point{'.', ","};
  const NumberSeparators comma{',', "."};
  struct Case {
    const char* text;
    const NumberSeparators& separators;
    int node;  // -1: refused
  };
  const Case cases[] = {{"5", point, 5},      {"0", point, 0},       {"255", point, 255}, {" 7 ", point, 7},
                        {"+5", point, 5},     {"5.", point, 5},      {"1e2", point, 100}, {"5.5", point, 6},
                        {"4.5", point, 4},    {"255.5", point, -1},  {"256", point, -1},  {"-1", point, -1},
                        {"", point, -1},      {"abc", point, -1},    {"5,5", point, -1},  {"5,5", comma, 6},
                        {"5,", comma, 5},     {"5.", comma, 5},      {"1.000", comma, -1}};
  for (const Case& c : cases) {
    const auto node = ParseNodeText(c.text, c.separators);
    EXPECT_EQ(node ? int{*node} : -1, c.node) << '"' << c.text << "\" point " << c.separators.point;
  }
}

// The loop: every end it knows, with StopFlag back at 1 afterwards.
TEST_F(Meter, LoopEndsOnStopFailureDisconnectAndClose) {
  MemoryTransport& t = Rtu();
  int passes = 0;
  auto update = [&] {
    ++passes;
    return UpdateMeter(*link, 5, lists).Complete();
  };

  // StopFlag raised between two updates (a "Stop" click or a toolbar command).
  for (int i = 0; i < 2; ++i) QueueAll(t, 1);
  EXPECT_EQ(RunMeterLoop(*link, update, [&] { if (passes == 2) state.StopFlag = true; }, {}), MeterLoopEnd::Stopped);
  EXPECT_EQ(passes, 2);
  EXPECT_TRUE(state.StopFlag);

  // A meter that stops answering: the exchange's time-out ends the loop.
  passes = 0;
  EXPECT_EQ(RunMeterLoop(*link, update, {}, {}), MeterLoopEnd::Failed);
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(state.StopFlag);

  // The window went during an update.
  passes = 0;
  QueueAll(t, 1);
  EXPECT_EQ(RunMeterLoop(*link, update, {}, [] { return true; }), MeterLoopEnd::Closed);
  EXPECT_EQ(passes, 1);

  // No link: one not-connected report, then the loop ends instead of repeating it.
  Disconnect();
  passes = 0;
  EXPECT_EQ(RunMeterLoop(*link, update, {}, {}), MeterLoopEnd::Disconnected);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(state.StopFlag);
}

}  // namespace
}  // namespace qvr::test
