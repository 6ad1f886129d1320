#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <deque>

#include "link/terminal.h"
#include "link_fixture.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/ui_texts.h"

// The Modbus terminal without its window: the request its fields give, the reply and time it
// shows, how "Loop" and "Cont" end, their pace without a link, and "Test Random"'s writes and
// event-log lines.
namespace qvr::test {
namespace {

using namespace std::chrono_literals;
using Step = MemoryTransport::Step;
using Strings = std::vector<std::string>;

// Fields changed from the initial ones: {index, text}.
using Edits = std::vector<std::pair<int, std::string>>;

TerminalFields FieldsWith(const Edits& edits) {
  TerminalFields f = InitialTerminalFields();
  for (const auto& [i, text] : edits) f[static_cast<std::size_t>(i)] = text;
  return f;
}

constexpr int kAdd = 0, kFun = 1, kStH = 2, kStL = 3, kNH = 4, kNL = 5, kCnt = 6, kData = 7;

struct RequestCase {
  const char* name;
  Edits edits;
  std::optional<std::string> request;  // nullopt: refused, nothing sent
};

std::vector<RequestCase> RequestCases() {
  // Data fields 7..38 set to 1..32, for the full count.
  Edits full = {{kFun, "16"}, {kCnt, "32"}};
  for (int i = 0; i < 32; ++i) full.emplace_back(kData + i, std::to_string(i + 1));
  return {
      {"initial fields", {}, "01 04 00 01 00 01"},
      {"function 16 with four data bytes",
       {{kFun, "16"}, {kCnt, "4"}, {kData, "0"}, {kData + 1, "1"}, {kData + 2, "0"}, {kData + 3, "2"}},
       "01 10 00 01 00 01 04 00 01 00 02"},
      {"value low byte typed -1", {{kFun, "6"}, {kNH, "0"}, {kNL, "-1"}}, "01 06 00 01 00 FF"},
      {"value high byte typed -256", {{kFun, "6"}, {kNH, "-256"}, {kNL, "255"}}, "01 06 00 01 00 FF"},
      {"value byte below -256", {{kFun, "6"}, {kNL, "-257"}}, std::nullopt},
      {"value byte 256", {{kFun, "6"}, {kNH, "256"}}, std::nullopt},
      {"read with data typed in sends the header only",
       {{kFun, "3"}, {kCnt, "2"}, {kData, "9"}, {kData + 1, "9"}}, "01 03 00 01 00 01"},
      {"read ignores a bad data field", {{kFun, "4"}, {kCnt, "x"}, {kData, "x"}}, "01 04 00 01 00 01"},
      {"count 33", {{kFun, "16"}, {kCnt, "33"}}, std::nullopt},
      {"count empty", {{kFun, "16"}, {kCnt, ""}}, std::nullopt},
      {"count not a number", {{kFun, "16"}, {kCnt, "four"}}, std::nullopt},
      {"count 0", {{kFun, "16"}, {kCnt, "0"}}, "01 10 00 01 00 01 00"},
      {"count 32 takes every data field", full,
       "01 10 00 01 00 01 20 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B "
       "1C 1D 1E 1F 20"},
      {"data field inside the count empty", {{kFun, "16"}, {kCnt, "2"}, {kData + 1, ""}}, std::nullopt},
      {"data field past the count is not read", {{kFun, "16"}, {kCnt, "1"}, {kData, "7"}, {kData + 1, "x"}},
       "01 10 00 01 00 01 01 07"},
      {"data byte 256", {{kFun, "16"}, {kCnt, "1"}, {kData, "256"}}, std::nullopt},
      {"data byte negative", {{kFun, "16"}, {kCnt, "1"}, {kData, "-1"}}, std::nullopt},
      {"function 15", {{kFun, "15"}, {kNL, "8"}, {kCnt, "1"}, {kData, "165"}}, "01 0F 00 01 00 08 01 A5"},
      {"function 20", {{kFun, "20"}, {kStH, "4"}, {kCnt, "2"}, {kData, "18"}, {kData + 1, "52"}},
       "01 14 04 01 00 01 02 12 34"},
      {"function 32", {{kFun, "32"}, {kCnt, "1"}, {kData, "255"}}, "01 20 00 01 00 01 01 FF"},
      {"function 23 carries the count in byte 6", {{kFun, "23"}, {kCnt, "2"}, {kData, "170"}, {kData + 1, "187"}},
       "01 17 00 01 00 01 02 AA BB"},
      {"function 23 takes no negative quantity", {{kFun, "23"}, {kNL, "-1"}, {kCnt, "0"}}, std::nullopt},
      {"function typed with a leading zero still carries data", {{kFun, "016"}, {kCnt, "1"}, {kData, "9"}},
       "01 10 00 01 00 01 01 09"},
      {"node 256", {{kAdd, "256"}}, std::nullopt},
      {"node negative", {{kAdd, "-1"}}, std::nullopt},
      {"node empty", {{kAdd, ""}}, std::nullopt},
      {"node with letters", {{kAdd, "1a"}}, std::nullopt},
      {"blanks around a number", {{kAdd, " 12 "}}, "0C 04 00 01 00 01"},
      {"a fraction rounds, a half to even", {{kAdd, "2.5"}, {kStH, "3.5"}, {kStL, "1.6"}}, "02 04 04 02 00 01"},
      {"a comma and digits after the number", {{kStL, "1,6"}}, std::nullopt},
      {"255.4 is 255, 255.5 is too large", {{kAdd, "255.4"}}, "FF 04 00 01 00 01"},
      {"255.5", {{kAdd, "255.5"}}, std::nullopt},
      {"a value just below zero rounds to 0", {{kNL, "-0.4"}}, "01 04 00 01 00 00"},
      {"an exponent", {{kAdd, "1e1"}}, "0A 04 00 01 00 01"},
      {"plus sign", {{kAdd, "+7"}}, "07 04 00 01 00 01"},
      {"infinity", {{kAdd, "inf"}}, std::nullopt},
  };
}

TEST(TerminalRequest, FromTheFields) {
  for (const RequestCase& c : RequestCases()) {
    SCOPED_TRACE(c.name);
    const auto request = BuildTerminalRequest(FieldsWith(c.edits));
    if (!c.request) {
      EXPECT_FALSE(request.has_value());
    } else {
      ASSERT_TRUE(request.has_value());
      EXPECT_EQ(*request, Hex(*c.request));
    }
  }
}

TEST(TerminalRequest, InitialFields) {
  const TerminalFields f = InitialTerminalFields();
  EXPECT_EQ((Strings{f.begin(), f.begin() + 7}), (Strings{"1", "4", "0", "1", "0", "1", ""}));
  for (int i = kData; i < kTerminalFieldCount; ++i) EXPECT_EQ(f[static_cast<std::size_t>(i)], "0") << i;
}

TEST(TerminalText, ReplyAndDuration) {
  EXPECT_EQ(ReplyHexText(Hex("01 04 02 00 2A 38 EF")), "01 04 02 00 2A 38 EF ");
  EXPECT_EQ(ReplyHexText(Bytes{0, 9, 10, 255}), "00 09 0A FF ");
  EXPECT_EQ(ReplyHexText(Bytes{}), "");

  const std::vector<std::pair<std::int64_t, std::string>> durations = {
      {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1234, "1,234"}, {65432, "65,432"},
      {123456, "123,456"}, {1234567, "1,234,567"}};
  for (const auto& [ms, text] : durations) EXPECT_EQ(FormatMilliseconds(ms), text) << ms;
  EXPECT_EQ(FormatMilliseconds(1234567, "."), "1.234.567");
}

TEST(TerminalText, EventLogLine) {
  EXPECT_EQ(EventLogLine("03/12/2024 14:05:33", 5), "03/12/2024 14:05:33;5\r\n");
  EXPECT_EQ(EventLogLine("x", 0), "x;0\r\n");
}

// What the window would show, and a hook run after every pass (a shown duration).
class FakeView : public TerminalView {
 public:
  // A repeat that neither sends nor waits would never end: stopped after this many passes.
  static constexpr int kRunaway = 1000;

  TerminalFields Fields() const override {
    if (++reads == kRunaway && runaway) {
      ADD_FAILURE() << "the repeat spins";
      runaway();
    }
    return fields;
  }
  bool StopOnError() const override { return stopOnError; }
  void ShowReply(const std::string& text) override { replies.push_back(text); }
  void ShowDuration(std::int64_t ms) override {
    durations.push_back(ms);
    if (afterPass) afterPass(static_cast<int>(durations.size()));
  }

  // Back to the window's first state; the runaway guard stays.
  void Reset() {
    fields = InitialTerminalFields();
    stopOnError = false;
    replies.clear();
    durations.clear();
    afterPass = {};
    reads = 0;
  }

  TerminalFields fields = InitialTerminalFields();
  bool stopOnError = false;
  Strings replies;
  std::vector<std::int64_t> durations;
  std::function<void(int pass)> afterPass;
  std::function<void()> runaway;
  mutable int reads = 0;
};

// Records when each failed exchange logged its first line.
class ClockedUi : public RecordingUi {
 public:
  void LogStart() override {
    RecordingUi::LogStart();
    logTimes.push_back(now);
  }
  std::vector<SteadyClock::time_point> logTimes;
};

class Terminal : public ::testing::Test {
 protected:
  Terminal() : link(MemoryLink(state, ui, factory)) {
    LoadUiTexts(state, LangEnglish);
    session = std::make_unique<TerminalSession>(
        *link, state.Device.Registers, view, folder.path().toStdString(), state.Texts,
        [] { return std::string("03/12/2024 14:05:33"); }, [this] { return NextBit(); });
    view.runaway = [this] { session->Stop(); };
  }

  MemoryTransport& Connect(std::uint8_t linkType) {
    state.Link.Connection.LinkType = linkType;
    ConnectLink(*link);
    EXPECT_TRUE(state.Link.Connection.Connected);
    ui.log.clear();
    ui.logTimes.clear();
    return *factory->last;
  }

  int NextBit() {
    if (bits.empty()) return 0;
    const int b = bits.front();
    bits.pop_front();
    return b;
  }

  std::string EventLog() const {
    return ReadFileBytes(std::filesystem::path(folder.path().toStdString()) / "log_eventi.csv");
  }

  AppState state;
  ClockedUi ui;
  FakeView view;
  QTemporaryDir folder;
  MemoryTransportFactory* factory = nullptr;
  std::unique_ptr<ModbusLink> link;
  std::unique_ptr<TerminalSession> session;
  std::deque<int> bits;
};

TEST_F(Terminal, SendOverRtuShowsTheReplyWithItsChecksum) {
  MemoryTransport& port = Connect(LinkSerial);
  port.QueueReply(Hex("01 04 02 00 2A 38 EF"));
  EXPECT_EQ(session->Send(), ComOk);
  ASSERT_EQ(port.written.size(), 1u);
  EXPECT_EQ(port.written[0], Hex("01 04 00 01 00 01 60 0A"));
  EXPECT_EQ(view.replies, (Strings{"", "01 04 02 00 2A 38 EF "}));
  EXPECT_EQ(view.durations, (std::vector<std::int64_t>{0}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Terminal, SendOverTcpShowsTheReplyWithoutItsHeader) {
  MemoryTransport& socket = Connect(LinkEthernet);
  socket.QueueReply(WithHeader(Hex("01 04 02 00 2A")));
  EXPECT_EQ(session->Send(), ComOk);
  ASSERT_EQ(socket.written.size(), 1u);
  EXPECT_EQ(socket.written[0], Hex("00 00 00 00 00 06 01 04 00 01 00 01"));
  EXPECT_EQ(view.replies.back(), "01 04 02 00 2A ");
}

TEST_F(Terminal, SendShowsARefusedReplyAndNoMessage) {
  MemoryTransport& socket = Connect(LinkEthernet);
  socket.QueueReply(WithHeader(Hex("01 84 02")));
  EXPECT_EQ(session->Send(), ComError);
  EXPECT_EQ(view.replies.back(), "01 84 02 ");
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Com Error"}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Terminal, SendWithoutReplyEmptiesTheDisplayAndTimesTheWait) {
  Connect(LinkEthernet);
  view.replies = {"01 04 02 00 2A "};
  EXPECT_EQ(session->Send(), ComTimeout);
  EXPECT_EQ(view.replies.back(), "");
  EXPECT_EQ(view.durations, (std::vector<std::int64_t>{1000}));
  EXPECT_TRUE(state.StopFlag);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Terminal, SendNotConnectedLeavesTheDisplayAndShowsNoMessage) {
  view.replies = {"01 04 02 00 2A "};
  EXPECT_EQ(session->Send(), ComNotConnected);
  EXPECT_EQ(view.replies, (Strings{"01 04 02 00 2A "}));
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Com Error"}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Terminal, RefusedFieldsSendNothingAndShowNothing) {
  MemoryTransport& socket = Connect(LinkEthernet);
  view.fields = FieldsWith({{kFun, "16"}, {kCnt, "33"}});
  EXPECT_EQ(session->Send(), std::nullopt);
  EXPECT_TRUE(socket.written.empty());
  EXPECT_TRUE(view.replies.empty());
  EXPECT_TRUE(view.durations.empty());
  EXPECT_TRUE(ui.log.empty());
}

struct RepeatCase {
  const char* name;
  bool cont;          // "Cont", else "Loop"
  bool stopOnError;   // the check box
  int replies;        // exchanges answered before the device falls silent
  int stopAfter;      // "Stop" pressed after this pass (0: never)
  int passes;         // exchanges made
  bool stopFlag;      // StopFlag when it has ended
  int terminalLoop;
};

TEST_F(Terminal, LoopAndContEndAsTheirConditionsSay) {
  const std::vector<RepeatCase> cases = {
      {"Loop ticked ends on the first failed exchange", false, true, 2, 0, 3, true, 0},
      {"Loop ticked ends on Stop while all goes well", false, true, 9, 4, 4, true, -1},
      {"Loop unticked goes on past failures until Stop", false, false, 2, 5, 5, true, -1},
      {"Cont ignores the check box", true, true, 2, 5, 5, true, -1},
      {"Cont unticked", true, false, 9, 1, 1, true, -1},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport& socket = Connect(LinkEthernet);
    for (int i = 0; i < c.replies; ++i) socket.QueueReply(WithHeader(Hex("01 04 02 00 2A")));
    view.Reset();
    view.stopOnError = c.stopOnError;
    view.afterPass = [&](int pass) {
      if (pass == c.stopAfter) session->Stop();
      ASSERT_LT(pass, 20) << "did not end";
    };
    state.StopFlag = true;  // the repeat clears it first
    c.cont ? session->Cont() : session->Loop();
    EXPECT_EQ(static_cast<int>(socket.written.size()), c.passes);
    EXPECT_EQ(static_cast<int>(view.durations.size()), c.passes);
    EXPECT_EQ(state.StopFlag, c.stopFlag);
    EXPECT_EQ(session->TerminalLoop(), c.terminalLoop);
    EXPECT_FALSE(session->Running());
    state.StopFlag = true;
    DisconnectLink(*link);
  }
}

TEST_F(Terminal, TickingStopOnErrorDuringContChangesNothing) {
  MemoryTransport& socket = Connect(LinkEthernet);
  view.afterPass = [&](int pass) {
    view.stopOnError = true;
    if (pass == 3) session->Stop();
  };
  session->Cont();  // no replies: every exchange fails
  EXPECT_EQ(socket.written.size(), 3u);
}

TEST_F(Terminal, ARepeatStartedInsideAnotherEndsWithItOnStop) {
  MemoryTransport& socket = Connect(LinkEthernet);
  for (int i = 0; i < 10; ++i) socket.QueueReply(WithHeader(Hex("01 04 02 00 2A")));
  int depthSeen = 0;
  view.afterPass = [&](int pass) {
    if (pass == 2) {
      session->Cont();  // clicked while the Loop runs
    } else if (pass == 4) {
      depthSeen = session->Running();
      session->Stop();
    }
  };
  session->Loop();
  EXPECT_EQ(depthSeen, 1);
  // The outer Loop tests its own condition once the inner one has ended: no further pass.
  EXPECT_EQ(socket.written.size(), 4u);
  EXPECT_FALSE(session->Running());
}

struct PaceCase {
  const char* name;
  std::uint8_t protocol;
  std::int32_t timeoutMs;
  std::int32_t serialTimeoutSec;
  SteadyClock::duration pause;
};

TEST_F(Terminal, WithoutALinkARepeatMakesOnePassPerReplyTimeout) {
  const std::vector<PaceCase> cases = {
      {"TCP, 3000 ms", ProtoTcp, 3000, 2, 3s},
      {"TCP, 200 ms waits a second", ProtoTcp, 200, 2, 1s},
      {"RTU, 2 s", ProtoRtu, 1000, 2, 2s},
      {"RTU, 0 s waits a second", ProtoRtu, 1000, 0, 1s},
  };
  for (const PaceCase& c : cases) {
    for (bool cont : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (cont ? ", Cont" : ", Loop"));
      state.Link.Protocol = c.protocol;
      state.Link.Connection.TimeoutMs = c.timeoutMs;
      state.Link.SerialTimeoutSec = c.serialTimeoutSec;
      state.Link.Connection.Connected = false;
      ui.log.clear();
      ui.logTimes.clear();
      view.Reset();
      view.stopOnError = true;  // a refused exchange does not raise StopFlag: Loop goes on too
      view.afterPass = [&](int pass) {
        if (pass == 4) session->Stop();
      };
      const auto start = ui.now;
      cont ? session->Cont() : session->Loop();
      EXPECT_EQ(view.durations.size(), 4u);
      ASSERT_EQ(ui.log.size(), 8u);
      ASSERT_EQ(ui.logTimes.size(), 4u);
      for (std::size_t i = 1; i < ui.logTimes.size(); ++i) {
        EXPECT_EQ(ui.logTimes[i] - ui.logTimes[i - 1], c.pause) << "pass " << i;
      }
      // Stop after the fourth pass ends the pause that follows it.
      EXPECT_EQ(ui.now - start, 3 * c.pause);
      EXPECT_TRUE(ui.messages.empty());
    }
  }
}

// The serial adapter pulled out while connected: the port stays open but refuses every write.
// Each pass fails at once; the repeat goes on at the pace of a missing link, not at full speed.
TEST_F(Terminal, APortThatRefusesEveryWriteIsPacedLikeNoLink) {
  MemoryTransport& port = Connect(LinkSerial);
  port.refusesWrite = true;
  view.afterPass = [&](int pass) {
    if (pass == 3) session->Stop();
  };
  const auto start = ui.now;
  session->Cont();
  EXPECT_EQ(view.durations.size(), 3u);
  ASSERT_EQ(ui.logTimes.size(), 3u);
  EXPECT_EQ(ui.logTimes[1] - ui.logTimes[0], 2s);  // the serial reply time-out
  EXPECT_EQ(ui.logTimes[2] - ui.logTimes[1], 2s);
  EXPECT_EQ(ui.now - start, 4s);
  EXPECT_TRUE(ui.messages.empty());  // messages off: no "MOD-RTU" box

  // A device that does not answer is paced by the waits themselves, with no pause after them:
  // each request after a time-out first lets the line fall quiet for the time-out, then waits
  // its own.
  port.refusesWrite = false;
  view.Reset();
  ui.logTimes.clear();
  view.afterPass = [&](int pass) {
    if (pass == 2) session->Stop();
  };
  session->Cont();
  ASSERT_EQ(ui.logTimes.size(), 2u);
  EXPECT_EQ(ui.logTimes[1] - ui.logTimes[0], 4s);
}

TEST_F(Terminal, RefusedFieldsInARepeatWaitInsteadOfSpinning) {
  MemoryTransport& socket = Connect(LinkEthernet);
  view.fields = FieldsWith({{kAdd, "x"}});
  ui.onWait = [&] {
    if (ui.waits == 3) session->Stop();
  };
  const auto start = ui.now;
  session->Loop();
  EXPECT_TRUE(socket.written.empty());
  EXPECT_TRUE(ui.log.empty());
  EXPECT_EQ(ui.now - start, 2s);  // two whole pauses, the third cut short by Stop
}

TEST_F(Terminal, TestRandomWritesTheBitThenClearsItAndLogsEachCycle) {
  MemoryTransport& socket = Connect(LinkEthernet);
  // A write's reply echoes its request.
  for (const char* value : {"00 01", "00 00", "00 08", "00 00", "00 80", "00 00"}) {
    socket.QueueReply(WithHeader(Hex(std::string("80 06 00 1A ") + value)));
  }
  bits = {0, 3, 7};
  std::vector<SteadyClock::time_point> pauses;
  ui.onWait = [&] {
    pauses.push_back(ui.now);
    if (ui.waits == 6) session->Stop();  // in the last cycle's second pause
  };
  const auto start = ui.now;
  session->TestRandom();
  EXPECT_EQ(socket.written, (std::vector<Bytes>{
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 01"),
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 00"),
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 08"),
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 00"),
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 80"),
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 00"),
                            }));
  EXPECT_EQ(EventLog(), "03/12/2024 14:05:33;0\r\n03/12/2024 14:05:33;3\r\n03/12/2024 14:05:33;7\r\n");
  ASSERT_EQ(pauses.size(), 6u);
  EXPECT_EQ(pauses[1] - pauses[0], 10s);  // the bit stays set 10 s
  EXPECT_EQ(pauses[2] - pauses[1], 15s);  // then cleared 15 s
  EXPECT_EQ(ui.now - start, 60s);         // two whole cycles and the third's first pause
  EXPECT_TRUE(ui.log.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(session->Running());
}

TEST_F(Terminal, TestRandomEndsAfterAFailedWriteOnceTheBitIsCleared) {
  MemoryTransport& socket = Connect(LinkEthernet);
  bits = {5};
  const auto start = ui.now;
  session->TestRandom();  // no replies: the first write times out and raises StopFlag
  ASSERT_EQ(socket.written.size(), 2u);
  EXPECT_EQ(socket.written[0], Hex("00 00 00 00 00 06 80 06 00 1A 00 20"));
  EXPECT_EQ(socket.written[1], Hex("00 00 00 00 00 06 80 06 00 1A 00 00"));
  EXPECT_EQ(EventLog(), "03/12/2024 14:05:33;5\r\n");
  // Two reply time-outs; the pauses were cut short.
  EXPECT_EQ(ui.now - start, 2s);
  EXPECT_TRUE(state.StopFlag);
}

TEST_F(Terminal, TestRandomWithoutALinkGoesOnUntilStop) {
  bits = {1, 2};
  ui.onWait = [&] {
    if (ui.waits == 4) session->Stop();  // in the second cycle's last pause
  };
  session->TestRandom();
  EXPECT_EQ(ui.messages, (Strings(4, "Controller not connected")));
  EXPECT_EQ(EventLog(), "03/12/2024 14:05:33;1\r\n03/12/2024 14:05:33;2\r\n");
  EXPECT_FALSE(session->Running());
}

TEST_F(Terminal, TestRandomWithoutADataFolderWritesNoFile) {
  TerminalSession noFolder(
      *link, state.Device.Registers, view, {}, state.Texts, [] { return std::string("d"); },
      [] { return 4; });
  ui.onWait = [&] { noFolder.Stop(); };
  noFolder.TestRandom();
  EXPECT_EQ(ui.messages.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path().toStdString()) / "log_eventi.csv"));
}

// On a full disk the file takes no event line: each cycle says so in the Log window with the
// file and why, leaves no part of its line in the file (the next would run on from it), and
// the cycles go on writing to the device.
TEST_F(Terminal, TestRandomOnAFullDiskSaysEachLostLineAndGoesOn) {
  MemoryTransport& socket = Connect(LinkEthernet);
  for (const char* value : {"00 04", "00 00", "00 40", "00 00"}) {
    socket.QueueReply(WithHeader(Hex(std::string("80 06 00 1A ") + value)));
  }
  bits = {2, 6};
  ui.onWait = [&] {
    if (ui.waits == 4) session->Stop();  // in the second cycle's last pause
  };
  {
    FileSizeLimit full(8);  // room for a part of a line only
    ASSERT_TRUE(full.IsSet());
    session->TestRandom();
  }
  EXPECT_EQ(socket.written, (std::vector<Bytes>{
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 04"),
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 00"),
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 40"),
                                Hex("00 00 00 00 00 06 80 06 00 1A 00 00"),
                            }));
  const std::string file = (std::filesystem::path(folder.path().toStdString()) / "log_eventi.csv").string();
  const std::string lost = "Test Random: event not logged in " + file + ": " + std::strerror(EFBIG);
  EXPECT_EQ(ui.log, (Strings{"-- start --", lost, "-- start --", lost}));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(EventLog(), "");
  EXPECT_FALSE(session->Running());

  // With room again the next line is whole, at the start of the file.
  EXPECT_TRUE(AppendEventLog(folder.path().toStdString(), "a;1\r\n"));
  EXPECT_EQ(EventLog(), "a;1\r\n");
}

TEST_F(Terminal, TheEventLogAppends) {
  const std::filesystem::path dir = folder.path().toStdString();
  EXPECT_TRUE(AppendEventLog(dir, "a;1\r\n"));
  EXPECT_TRUE(AppendEventLog(dir, "b;2\r\n"));
  EXPECT_EQ(EventLog(), "a;1\r\nb;2\r\n");
  EXPECT_FALSE(AppendEventLog({}, "c;3\r\n"));
  EXPECT_FALSE(AppendEventLog(dir / "missing", "c;3\r\n"));
}

TEST_F(Terminal, ASessionGoneDuringAWaitIsNotTouched) {
  Connect(LinkEthernet);
  ui.onWait = [&] { session.reset(); };  // the window closes from under its own click
  TerminalSession* raw = session.get();
  raw->Cont();
  EXPECT_EQ(session, nullptr);
}

}  // namespace
}  // namespace qvr::test
