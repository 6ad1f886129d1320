// The 3011 dialog's commands against the simulator's "io3011" set (link device 10, controller 1,
// 3011 modules 247 and 246), over TCP on 127.0.0.1 and over RTU on a pseudo-terminal pair.

#include <gtest/gtest.h>

#include <algorithm>

#include "config/module3011.h"
#include "support/live_fixture.h"

namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kLinkNode = 10;
constexpr int kConfigBase = 0x1802;

// "Set 1" of "ZLV 3011" as the module must hold it after "Write": bytes 0..42.
Bytes PresetOneImage() {
  Bytes image(9, 0x00);  // offsets and the cold-junction offset
  for (const Bytes& part : {Bytes{0x02, 0x03},                                          // cells, measures
                            Bytes{0x07, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},      // types
                            Bytes{0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},      // mux masks
                            Bytes{0x50, 0x51, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x57},      // gain codes
                            Bytes{0x18, 0x19, 0x19, 0x19, 0x19, 0x19, 0x19, 0x19}}) {   // enable 24, 25..
    image.insert(image.end(), part.begin(), part.end());
  }
  return image;
}

class Module3011Live : public ConnectedSimulatorLive {
 protected:
  Module3011Live() : ConnectedSimulatorLive(kLinkNode, {"--nodes", "io3011"}, kFallbackDeviceIndex) {}

  void SetUp() override {
    ConnectedSimulatorLive::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(state.CurrentDeviceType().ConfigBase, kConfigBase);
    commands3011 = std::make_unique<Module3011Commands>(*link, state.Device, form);
  }
  void TearDown() override {
    ui.onWait = nullptr;
    ConnectedSimulatorLive::TearDown();
  }

  long Requests(int node) {
    sim->SelectNode(node);
    return sim->RequestCount();
  }
  Bytes Memory(int node, int address, int count) {
    sim->SelectNode(node);
    return sim->ReadMemory(address, count);
  }
  void Fill(int node, int address, const Bytes& bytes) {
    sim->SelectNode(node);
    sim->WriteMemory(address, bytes);
  }
  // Runs `between` in every pause of a command: a wait while no exchange is in flight.
  void BetweenBlocks(std::function<void(int)> between) {
    ui.onWait = [this, between = std::move(between), pauses = 0, inside = false]() mutable {
      if (inside || link->IsBusy()) return;
      inside = true;
      between(++pauses);
      inside = false;
    };
  }
  long Errors() const { return std::count(ui.messages.begin(), ui.messages.end(), "Errore!"); }

  Module3011Form form;
  std::unique_ptr<Module3011Commands> commands3011;
  Module3011Commands& commands() { return *commands3011; }
};

TEST_P(Module3011Live, ReadFillsTheBoxesFromTheChosenNode) {
  Bytes area = {
      0xFF, 0xC8, 0x80, 0x00, 0x7F, 0x01, 0x00, 0x02,  // offsets
      0xFE, 0x05, 0x08,                                // CJC offset, cells, measures
      0x01, 0x09, 0x12, 0x07, 0x18, 0x19, 0x17, 0x09,  // types; 9 has no item
      0x00, 0x03, 0x80, 0x00, 0x00, 0x00, 0xFF, 0x01,  // mux masks
      0x5F, 0x0A, 0x00, 0xFF, 0x50, 0x51, 0x52, 0x57,  // gain codes
      0x18, 0x19, 0x00, 0xFF, 0x01, 0x02, 0x03, 0x04,  // enable codes
      0x00, 0x80, 0x3F, 0x93, 0x81, 0x3F, 0x66, 0x66, 0x3F, 0x00, 0x00, 0x00,
      0x00, 0x20, 0x41, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x40, 0x00, 0xC0, 0x3F,  // K 0..7
  };
  ASSERT_EQ(area.size(), 67u);
  Fill(246, 0, area);
  Fill(246, 256, {7, 2});
  Fill(247, 0, Bytes(67, 0x33));
  form.addSlave = "246";

  ASSERT_TRUE(commands().Read());

  using Texts = std::array<std::string, kChannels3011>;
  EXPECT_EQ(form.offset, (Texts{"-1", "-56", "-128", "0", "127", "1", "0", "2"}));
  EXPECT_EQ(form.offsetCjc, "-2");
  EXPECT_EQ(form.cellCount, "5");
  EXPECT_EQ(form.measureCount, "8");
  EXPECT_EQ(form.typeText, (Texts{"1", "9", "18", "7", "24", "25", "23", "9"}));
  // "100 mV", "---", "Pt100", "10 V", "Tc J", "Tc K", "HTG3500", "---".
  EXPECT_EQ(form.typeItem, (std::array<std::optional<int>, kChannels3011>{1, 0, 5, 18, 10, 11, 19, 0}));
  EXPECT_EQ(form.mux, (std::array<std::uint8_t, kChannels3011>{0x00, 0x03, 0x80, 0x00, 0x00, 0x00, 0xFF, 0x01}));
  EXPECT_EQ(form.gainCode, (Texts{"5F", "0A", "00", "FF", "50", "51", "52", "57"}));
  EXPECT_EQ(form.enableCode, (Texts{"24", "25", "0", "255", "1", "2", "3", "4"}));
  EXPECT_EQ(form.k, (Texts{"1", "1.01229858398438", "0.899993896484375", "0", "10", "-1", "2", "1.5"}));
  EXPECT_EQ(form.firmware, "Fw ver: 7 [ZLV5028]");
  EXPECT_TRUE(ui.messages.empty());

  // Six blocks to 246, the last two bytes at 256; nothing to the other module.
  EXPECT_EQ(Requests(246), 6);
  EXPECT_EQ(sim->LastRequest(), (Bytes{246, 20, 2, 0x00, 0x01, 0x00, 2}));
  EXPECT_EQ(Requests(247), 0);
}

TEST_P(Module3011Live, PresetThenWriteReachesTheModuleByteForByte) {
  Fill(246, 0, Bytes(67, 0xAA));
  ApplyPreset3011(form, 1);
  ASSERT_EQ(form.addSlave, "246");

  ASSERT_TRUE(commands().Write());

  EXPECT_EQ(Memory(246, 0, 43), PresetOneImage());
  EXPECT_EQ(Memory(246, 43, 24), Bytes(24, 0xAA));  // the gain constants are not part of it
  EXPECT_EQ(Requests(246), 3);
  EXPECT_EQ(sim->LastRequest()[0], 246);
  EXPECT_EQ(Requests(247), 0);
  EXPECT_EQ(Requests(kLinkNode), 0);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_P(Module3011Live, ABlockRefusedMidWriteStopsTheWrite) {
  Fill(246, 0, Bytes(43, 0xAA));
  ApplyPreset3011(form, 1);
  // The module refuses the second block.
  BetweenBlocks([this](int pause) {
    if (pause != 1) return;
    sim->SelectNode(246);
    sim->SetFault(SimFault::Exception, 1);
  });

  EXPECT_FALSE(commands().Write());

  EXPECT_EQ(Errors(), 1);
  EXPECT_EQ(ui.messages.empty() ? "" : ui.messages.back(), "Errore!");
  const Bytes image = PresetOneImage();
  Bytes expected(image.begin(), image.begin() + 16);
  expected.resize(43, 0xAA);
  EXPECT_EQ(Memory(246, 0, 43), expected);
  EXPECT_EQ(Requests(246), 2);  // the refused block, and no third
}

TEST_P(Module3011Live, WriteDefGoesToTheLinkDeviceNeverToTheModule) {
  ApplyPreset3011(form, 1);
  Fill(kLinkNode, kConfigBase + 30, Bytes(40, 0xAA));
  std::vector<Bytes> requests;
  BetweenBlocks([&](int) {
    sim->SelectNode(kLinkNode);
    requests.push_back(sim->LastRequest());
  });

  ASSERT_TRUE(commands().WriteDefault());
  ui.onWait = nullptr;
  requests.push_back(sim->LastRequest());

  // Image bytes 9..10, 11..26 and 27..42 at 0x1822, 0x1824 and 0x1834.
  const Bytes image = PresetOneImage();
  const auto frame = [&](std::uint8_t high, std::uint8_t low, int from, int count) {
    Bytes f{kLinkNode, 20, 4, 0x00, high, low, static_cast<std::uint8_t>(count)};
    f.insert(f.end(), image.begin() + from, image.begin() + from + count);
    return f;
  };
  ASSERT_EQ(requests.size(), 3u);  // no pause after the last block
  EXPECT_EQ(requests[0], frame(0x18, 0x22, 9, 2));
  EXPECT_EQ(requests[1], frame(0x18, 0x24, 11, 16));
  EXPECT_EQ(requests[2], frame(0x18, 0x34, 27, 16));

  Bytes expected(2, 0xAA);
  expected.insert(expected.end(), image.begin() + 9, image.end());
  expected.resize(40, 0xAA);
  EXPECT_EQ(Memory(kLinkNode, kConfigBase + 30, 40), expected);
  EXPECT_EQ(Requests(kLinkNode), 3);
  EXPECT_EQ(Requests(246), 0);
  EXPECT_EQ(Requests(247), 0);
  EXPECT_TRUE(ui.messages.empty());
}

// A Read clicked in a pause of a write reads into the same device memory image; what the write
// sends next must still be its own image.
TEST_P(Module3011Live, AReadBetweenBlocksDoesNotChangeWhatTheWriteSends) {
  struct Case {
    const char* name;
    bool toLinkDevice;
  };
  for (const Case c : {Case{"Write", false}, Case{"Write Def", true}}) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    Fill(246, 0, Bytes(67, 0x11));
    Fill(246, 256, {0x11, 0x11});
    Fill(kLinkNode, kConfigBase + 32, Bytes(34, 0xAA));
    ApplyPreset3011(form, 1);
    bool readOk = false;
    BetweenBlocks([&](int pause) {
      if (pause == 1) readOk = commands().Read();
    });

    ASSERT_TRUE(c.toLinkDevice ? commands().WriteDefault() : commands().Write());
    ui.onWait = nullptr;
    EXPECT_TRUE(readOk);
    EXPECT_EQ(form.enableCode[0], "17");  // the Read filled the boxes from a block not yet written

    const Bytes image = PresetOneImage();
    if (c.toLinkDevice) {
      EXPECT_EQ(Memory(kLinkNode, kConfigBase + 32, 34), Bytes(image.begin() + 9, image.end()));
    } else {
      EXPECT_EQ(Memory(246, 0, 43), image);
    }
    EXPECT_TRUE(ui.messages.empty());
  }
}

TEST_P(Module3011Live, BlinkTogglesNodeOneAndStopsOnRequest) {
  sim->SelectNode(1);
  sim->SetHolding(9, 1234);
  std::vector<std::uint16_t> seen;
  BetweenBlocks([&](int pause) {
    sim->SelectNode(1);
    seen.push_back(sim->Holding(9));
    if (pause == 2) commands().RequestStop();
    if (pause == 4) state.StopFlag = true;  // ends a test that missed the stop
  });

  EXPECT_EQ(commands().Blink(), Module3011Commands::BlinkEnd::Stopped);

  EXPECT_EQ(seen, (std::vector<std::uint16_t>{0, 65535}));
  EXPECT_EQ(Requests(1), 2);  // nothing after the stop
  EXPECT_EQ(Requests(kLinkNode), 0);
  EXPECT_EQ(Requests(246), 0);
  EXPECT_EQ(Requests(247), 0);
  EXPECT_TRUE(state.StopFlag);
  EXPECT_FALSE(commands().Blinking());
}

INSTANTIATE_TEST_SUITE_P(Links, Module3011Live, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

}  // namespace
}  // namespace qvr::test
