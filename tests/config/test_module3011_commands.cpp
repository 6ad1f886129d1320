#include <gtest/gtest.h>

#include <algorithm>

#include "config/module3011.h"
#include "link/link_fixture.h"
#include "link/modbus_frame.h"

namespace qvr::test {
namespace {

// The dialog's commands on an RTU link in memory: node 10 on the link, configuration base
// 0x1802, every request read back with its CRC.
class Module3011Link : public LinkFixture {
 protected:
  void SetUp() override {
    state.Link.Connection.NodeAddress = 10;
    serial = &ConnectRtu();
  }

  // The next request is answered by `reply` (address, function, data).
  void Answer(const std::string& reply) { serial->QueueReply(RtuFrame(Hex(reply))); }
  // A memory write of node `node` accepted.
  void Accept(std::uint8_t node, int times = 1) {
    for (int i = 0; i < times; ++i) serial->QueueReply(RtuFrame(Bytes{node, 0x14, 0x04}));
  }
  // Every request sent, without its CRC.
  std::vector<Bytes> Sent() const {
    std::vector<Bytes> out;
    for (const Bytes& frame : serial->written) out.emplace_back(frame.begin(), frame.end() - 2);
    return out;
  }
  // "Errore!" shown once, after whatever the exchange itself said.
  bool ErrorShownOnce() const {
    return !ui.messages.empty() && ui.messages.back() == "Errore!" &&
           std::count(ui.messages.begin(), ui.messages.end(), "Errore!") == 1;
  }
  bool ErrorShown() const { return std::count(ui.messages.begin(), ui.messages.end(), "Errore!") > 0; }

  Module3011Form form;
  Module3011Commands commands{*link, state.Device, form};
  MemoryTransport* serial = nullptr;
};

TEST_F(Module3011Link, OutputCalibrationGoesToTheNodeOnTheLink) {
  form.out0Zero = "0";
  form.out0Span = "19000";
  Accept(10);
  EXPECT_TRUE(commands.WriteOutput(0));
  ASSERT_EQ(serial->written.size(), 1u);
  EXPECT_EQ(serial->written[0], Hex("0A 14 04 00 00 18 04 00 00 38 4A 35 93"));

  // Output 1 at address 20; its reset writes 0 and 20000 and keeps the boxes.
  form.out1Zero = "-1";
  form.out1Span = "100";
  Accept(10, 2);
  EXPECT_TRUE(commands.WriteOutput(1));
  EXPECT_TRUE(commands.ResetOutput(1));
  EXPECT_EQ(Sent()[1], Hex("0A 14 04 00 00 14 04 FF FF 64 00"));
  EXPECT_EQ(Sent()[2], Hex("0A 14 04 00 00 14 04 00 00 20 4E"));
  EXPECT_EQ(form.out1Zero, "-1");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Module3011Link, OutputEntriesThatAreNoValuesSendNothing) {
  for (const char* bad : {"abc", "65536", "-32769", ""}) {
    SCOPED_TRACE(bad);
    form.out0Span = bad;
    ui.messages.clear();
    EXPECT_FALSE(commands.WriteOutput(0));
    EXPECT_TRUE(ErrorShownOnce());
  }
  EXPECT_TRUE(serial->written.empty());
  // A refused write is reported the same way.
  form.out0Span = "19000";
  Answer("0A 94 02");
  ui.messages.clear();
  EXPECT_FALSE(commands.WriteOutput(0));
  EXPECT_TRUE(ErrorShownOnce());
}

TEST_F(Module3011Link, GainConstantsGoThreeBytesPerChannel) {
  form.addSlave = "247";
  form.k[3] = "1";
  Accept(0xF7);
  EXPECT_TRUE(commands.WriteGains(3, 3));
  ASSERT_EQ(serial->written.size(), 1u);
  EXPECT_EQ(serial->written[0], Hex("F7 14 04 00 00 34 03 00 80 3F AA BD"));

  // All eight, in channel order; the first refused, the others still written, one message.
  serial->written.clear();
  form.k = {"1", "1.0123", "1", "1", "1", "1", "1", "-2"};
  Answer("F7 94 04");
  Accept(0xF7, 7);
  EXPECT_FALSE(commands.WriteGains(0, 7));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 8u);
  const std::uint8_t addresses[] = {43, 46, 49, 52, 55, 58, 61, 64};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Bytes(sent[i].begin(), sent[i].begin() + 7), (Bytes{0xF7, 0x14, 0x04, 0x00, 0x00, addresses[i], 0x03}));
  }
  EXPECT_EQ(Bytes(sent[1].begin() + 7, sent[1].end()), Hex("93 81 3F"));
  EXPECT_EQ(Bytes(sent[7].begin() + 7, sent[7].end()), Hex("00 00 C0"));
  EXPECT_TRUE(ErrorShownOnce());

  // First above last: nothing.
  serial->written.clear();
  EXPECT_TRUE(commands.WriteGains(5, 4));
  EXPECT_TRUE(serial->written.empty());
}

TEST_F(Module3011Link, GainEntriesThatAreNoConstantsSendNothing) {
  struct Case {
    const char* node;
    const char* k;
  } cases[] = {{"247", "abc"}, {"247", ""}, {"247", "1E40"}, {"x", "1"}, {"300", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " " + c.k);
    form.addSlave = c.node;
    form.k[6] = c.k;
    ui.messages.clear();
    EXPECT_FALSE(commands.WriteGains(0, 7));
    EXPECT_TRUE(ErrorShownOnce());
  }
  EXPECT_TRUE(serial->written.empty());
}

TEST_F(Module3011Link, PresetThenWriteSendsTheImageToItsNode) {
  ApplyPreset3011(form, 1);  // "Set 1" of "ZLV 3011": node 246
  Accept(0xF6, 3);
  const auto start = ui.now;
  EXPECT_TRUE(commands.Write());
  EXPECT_EQ(Sent(), (std::vector<Bytes>{
                        Hex("F6 14 04 00 00 00 10 00 00 00 00 00 00 00 00 00 02 03 07 08 00 00 00"),
                        Hex("F6 14 04 00 00 10 10 00 00 00 01 02 00 00 00 00 00 00 50 51 5F 5F 5F"),
                        Hex("F6 14 04 00 00 20 0B 5F 5F 57 18 19 19 19 19 19 19 19"),
                    }));
  EXPECT_TRUE(ui.messages.empty());
  // A pause of half a second after every block.
  EXPECT_GE(ui.now - start, std::chrono::milliseconds(1500));
}

TEST_F(Module3011Link, WriteDefaultCopiesBytes9To42IntoTheDeviceOnTheLink) {
  ApplyPreset3011(form, 1);
  ASSERT_EQ(state.CurrentDeviceType().ConfigBase, 0x1802);
  Accept(10, 3);
  EXPECT_TRUE(commands.WriteProg(1));
  EXPECT_EQ(Sent(), (std::vector<Bytes>{
                        Hex("0A 14 04 00 18 22 02 02 03"),
                        Hex("0A 14 04 00 18 24 10 07 08 00 00 00 00 00 00 01 02 00 00 00 00 00 00"),
                        Hex("0A 14 04 00 18 34 10 50 51 5F 5F 5F 5F 5F 57 18 19 19 19 19 19 19 19"),
                    }));
}

TEST_F(Module3011Link, ABadEntrySendsNothing) {
  // As the dialog opens: no type selected.
  for (const int index : {0, 1, 2}) {
    SCOPED_TRACE(index);
    ui.messages.clear();
    EXPECT_FALSE(commands.WriteProg(index));
    EXPECT_TRUE(ErrorShownOnce());
  }
  // The last entry of the image is checked before the first block goes.
  ApplyPreset3011(form, 0);
  form.enableCode[7] = "256";
  ui.messages.clear();
  EXPECT_FALSE(commands.Write());
  EXPECT_TRUE(ErrorShownOnce());
  // A node that is no byte.
  ApplyPreset3011(form, 0);
  form.addSlave = "-1";
  ui.messages.clear();
  EXPECT_FALSE(commands.Write());
  EXPECT_TRUE(ErrorShownOnce());
  EXPECT_TRUE(serial->written.empty());
}

TEST_F(Module3011Link, AFailedBlockStopsTheWrite) {
  ApplyPreset3011(form, 0);
  Accept(0xF7);
  Answer("F7 94 02");  // the second block refused
  EXPECT_FALSE(commands.Write());
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_TRUE(ErrorShownOnce());

  // The same for the default copy: a silence on its first block.
  serial->written.clear();
  ui.messages.clear();
  serial->QueueReply(MemoryTransport::Script{MemoryTransport::Step{}});
  EXPECT_FALSE(commands.WriteDefault());
  EXPECT_EQ(serial->written.size(), 1u);
  EXPECT_TRUE(ErrorShownOnce());
}

TEST_F(Module3011Link, AReadInAWritePauseLeavesTheWriteAlone) {
  ApplyPreset3011(form, 0);
  const auto image = BuildImage3011(form);
  ASSERT_TRUE(image);
  // Another command's read lands where the write stages its blocks.
  Module3011Form other;
  Module3011Commands reader(*link, state.Device, other);
  // Replies in the order the requests go: the first block, the read's two, the other blocks.
  Accept(0xF7);
  // Sixteen bytes of 0xEE, then a refusal: the read ends after its first block.
  Answer("F7 14 02 EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE");
  Answer("F7 94 02");
  Accept(0xF7, 2);
  bool inRead = false;
  bool readDone = false;
  ui.onWait = [&] {
    if (inRead || readDone) return;
    inRead = true;
    reader.Read();
    inRead = false;
    readDone = true;
  };
  EXPECT_TRUE(commands.Write());
  ASSERT_TRUE(readDone);
  std::vector<Bytes> writes;
  for (const Bytes& frame : Sent()) {
    if (frame[2] == 0x04) writes.emplace_back(frame.begin() + 7, frame.end());
  }
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[1], Bytes(image->begin() + 16, image->begin() + 32));
  EXPECT_EQ(writes[2], Bytes(image->begin() + 32, image->end()));
  EXPECT_EQ(other.offset[0], "-18");
}

// A module's area, block by block as the read asks for it.
const char* const kAreaReplies[] = {
    // 0..15: offsets, cold junction, counts, types 0..4 (9 has no item)
    "F7 14 02 FF C8 80 00 7F 01 00 02 FE 05 08 01 09 12 07 18",
    // 16..31: types 5..7, mux masks, gain codes 0..4
    "F7 14 02 19 17 00 00 03 80 00 00 00 00 FF 5F 0A 00 FF 50",
    // 32..47: gain codes 5..7, enable codes, four bytes not used
    "F7 14 02 51 52 57 18 19 00 FF 01 02 03 04 AA AA AA AA AA",
    // 43..58: constants 0..4 and one byte of 5
    "F7 14 02 00 80 3F 93 81 3F 66 66 3F 00 00 00 00 00 40 00",
    // 58..66: constants 5..7
    "F7 14 02 00 80 BF 00 20 41 00 80 3F",
    // 256, 257: firmware 7 of the 3011 line
    "F7 14 02 07 01",
};

TEST_F(Module3011Link, ReadFillsTheBoxes) {
  for (const char* reply : kAreaReplies) Answer(reply);
  EXPECT_TRUE(commands.Read());
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Hex("F7 14 02 00 00 00 10"), Hex("F7 14 02 00 00 10 10"),
                                        Hex("F7 14 02 00 00 20 10"), Hex("F7 14 02 00 00 2B 10"),
                                        Hex("F7 14 02 00 00 3A 09"), Hex("F7 14 02 00 01 00 02")}));
  using S = std::array<std::string, 8>;
  EXPECT_EQ(form.offset, (S{"-1", "-56", "-128", "0", "127", "1", "0", "2"}));
  EXPECT_EQ(form.offsetCjc, "-2");
  EXPECT_EQ(form.cellCount, "5");
  EXPECT_EQ(form.measureCount, "8");
  EXPECT_EQ(form.typeText, (S{"1", "9", "18", "7", "24", "25", "23", "0"}));
  // Code 9 has no item: "---".
  EXPECT_EQ(form.typeItem, (std::array<std::optional<int>, 8>{1, 0, 5, 18, 10, 11, 19, 0}));
  EXPECT_EQ(form.mux, (std::array<std::uint8_t, 8>{0x00, 0x03, 0x80, 0, 0, 0, 0, 0xFF}));
  EXPECT_EQ(form.gainCode, (S{"5F", "0A", "00", "FF", "50", "51", "52", "57"}));
  EXPECT_EQ(form.enableCode, (S{"24", "25", "0", "255", "1", "2", "3", "4"}));
  EXPECT_EQ(form.k, (S{"1", "1.01229858398438", "0.899993896484375", "0", "2", "-1", "10", "1"}));
  EXPECT_EQ(form.firmware, "Fw ver: 7 [ZLV3011]");
  EXPECT_TRUE(ui.messages.empty());

  // What was read is written back as read, the unknown type as 0.
  const auto image = BuildImage3011(form);
  ASSERT_TRUE(image);
  EXPECT_EQ((*image)[12], 0);
  EXPECT_EQ((*image)[0], 0xFF);
  EXPECT_EQ((*image)[1], 200);
}

TEST_F(Module3011Link, TheModelByteNamesTheLine) {
  struct Case {
    const char* reply;
    const char* caption;
  } cases[] = {
      {"F7 14 02 07 02", "Fw ver: 7 [ZLV5028]"},
      {"F7 14 02 07 00", "Fw ver: NaN"},
      {"F7 14 02 07 03", "Fw ver = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    form = Module3011Form{};
    for (int i = 0; i < 5; ++i) Answer(kAreaReplies[i]);
    Answer(c.reply);
    EXPECT_TRUE(commands.Read());
    EXPECT_EQ(form.firmware, c.caption);
  }
}

TEST_F(Module3011Link, AReadEndsAtItsFirstFailedBlock) {
  Answer(kAreaReplies[0]);
  Answer("F7 94 02");
  EXPECT_FALSE(commands.Read());
  EXPECT_EQ(serial->written.size(), 2u);
  EXPECT_EQ(form.offset[0], "-1");
  EXPECT_EQ(form.typeText[5], "0");
  EXPECT_EQ(form.mux[1], 0);
  // Only the exchange speaks.
  EXPECT_FALSE(ErrorShown());

  // A node that is no byte: nothing sent, "Error" logged.
  serial->written.clear();
  form.addSlave = "abc";
  Forget();
  EXPECT_FALSE(commands.Read());
  EXPECT_TRUE(serial->written.empty());
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Error"}));
}

TEST_F(Module3011Link, EnableAndReleaseHoldRegister10OfTheDeviceOnTheLink) {
  Answer("0A 06 00 0A 80 00");
  EXPECT_TRUE(commands.Enable(true));
  EXPECT_EQ(form.addSlave, "246");
  form.addSlave = "247";
  Answer("0A 06 00 0A 00 00");
  EXPECT_TRUE(commands.Enable(false));
  EXPECT_EQ(form.addSlave, "246");
  Answer("0A 06 00 20 4E 20");
  EXPECT_TRUE(commands.TestOutput(0, kOutputTestHigh));
  Answer("0A 06 00 21 00 00");
  EXPECT_TRUE(commands.TestOutput(1, 0));
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Hex("0A 06 00 0A 80 00"), Hex("0A 06 00 0A 00 00"), Hex("0A 06 00 20 4E 20"),
                                        Hex("0A 06 00 21 00 00")}));
}

TEST_F(Module3011Link, TheBlinkTestEndsWithinOnePause) {
  struct Case {
    const char* what;
    std::function<void()> during;
    Module3011Commands::BlinkEnd end;
  } cases[] = {
      {"stop button", [this] { commands.RequestStop(); }, Module3011Commands::BlinkEnd::Stopped},
      {"stop flag", [this] { state.StopFlag = true; }, Module3011Commands::BlinkEnd::Stopped},
      // Last: the link stays closed.
      {"link closed", [this] { state.Link.Connection.Connected = false; },
       Module3011Commands::BlinkEnd::Disconnected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serial->written.clear();
    Answer("01 06 00 09 00 00");
    int waits = 0;
    ui.onWait = [&] {
      if (++waits == 1) c.during();
    };
    EXPECT_EQ(commands.Blink(), c.end);
    ui.onWait = nullptr;
    // Node 1 got its first level only; the loop leaves StopFlag raised.
    EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("01 06 00 09 00 00")});
    EXPECT_TRUE(state.StopFlag);
    EXPECT_FALSE(commands.Blinking());
  }
}

TEST_F(Module3011Link, TheBlinkTestTogglesNode1AndEndsOnAFailure) {
  Answer("01 06 00 09 00 00");
  Answer("01 06 00 09 FF FF");
  Answer("01 86 02");
  EXPECT_EQ(commands.Blink(), Module3011Commands::BlinkEnd::Failed);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Hex("01 06 00 09 00 00"), Hex("01 06 00 09 FF FF"), Hex("01 06 00 09 00 00")}));
  EXPECT_TRUE(state.StopFlag);
}

TEST_F(Module3011Link, TheBlinkTestRunsItsRounds) {
  for (int i = 0; i < kBlinkRounds; ++i) {
    Answer("01 06 00 09 00 00");
    Answer("01 06 00 09 FF FF");
  }
  const auto start = ui.now;
  EXPECT_EQ(commands.Blink(), Module3011Commands::BlinkEnd::Done);
  EXPECT_EQ(serial->written.size(), 2u * kBlinkRounds);
  EXPECT_GE(ui.now - start, std::chrono::seconds(404));
}

}  // namespace
}  // namespace qvr::test
