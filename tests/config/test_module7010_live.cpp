// The 7010 dialog's transfers against a simulated 7010 module at node 247, over TCP on
// 127.0.0.1 and over RTU on a pseudo-terminal pair.

#include <gtest/gtest.h>

#include "config/module7010.h"
#include "support/live_fixture.h"

namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kModule = 247;

// Each test gets a fresh connected link and simulator from the base fixture, so the request counts
// below start from zero.
class Module7010Live : public ConnectedSimulatorLive {
 protected:
  Module7010Live() : ConnectedSimulatorLive(10, {"--nodes", "io7010"}, kFallbackDeviceIndex) {}

  void SetUp() override {
    ConnectedSimulatorLive::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it is tested
    // again here before sim is used.
    if (IsSkipped() || HasFatalFailure()) return;
    sim->SelectNode(kModule);
  }
};

TEST_P(Module7010Live, ReadTheWholeArea) {
  // 86 bytes is the whole map: 16 offsets at 0, 6 CJC bytes at 16, 16 gains of 4 bytes from 22 (22
  // + 16 x 4 = 86).
  Bytes area(86, 0);
  area[0] = 0xFF;   // -1
  area[1] = 200;    // -56
  area[15] = 0x80;  // -128
  area[16] = 5;
  area[21] = 0xFB;  // -5
  // Singles with the least significant byte first: 1.0 is 3F800000. 0.9 is 3F666666, kept with its
  // lowest byte as zero.
  const Bytes one{0x00, 0x00, 0x80, 0x3F};
  const Bytes nine{0x00, 0x66, 0x66, 0x3F};
  std::copy(one.begin(), one.end(), area.begin() + 22);
  std::copy(nine.begin(), nine.end(), area.begin() + 82);
  sim->WriteMemory(0, area);

  const Calibration7010 read = ReadCalibration7010(*link, kModule);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ((*read.offsets)[0], -1);
  EXPECT_EQ((*read.offsets)[1], -56);
  EXPECT_EQ((*read.offsets)[15], -128);
  EXPECT_EQ((*read.cjc)[0], 5);
  EXPECT_EQ((*read.cjc)[5], -5);
  ASSERT_EQ(read.gains.size(), 16u);
  EXPECT_EQ(read.gains[0], 1.0);
  // The zeroed low byte makes 0.9 come back as 3F666600, which is 0.899993896484375. A double
  // holds every single exactly, so plain equality is enough.
  EXPECT_EQ(read.gains[15], 0.899993896484375);
  // 16 at 0, 16 at 16, then 4 at 22 + 4 x slot: the last one at 82.
  EXPECT_EQ(sim->RequestCount(), 18);
  EXPECT_EQ(sim->LastRequest(), (Bytes{kModule, 20, 2, 0, 0, 82, 4}));
}

TEST_P(Module7010Live, ReadEndsAtTheFirstFailure) {
  sim->Command("fault exception 2 1");
  // The offsets are the first block asked for. Once that is refused, neither the CJC bytes nor a
  // gain is requested, hence a count of 1.
  const Calibration7010 read = ReadCalibration7010(*link, kModule);
  EXPECT_FALSE(read.ok);
  EXPECT_FALSE(read.offsets);
  EXPECT_FALSE(read.cjc);
  EXPECT_TRUE(read.gains.empty());
  EXPECT_EQ(sim->RequestCount(), 1);
}

TEST_P(Module7010Live, SingleWritesLandWhereTheMapSays) {
  // OffsetByte gives no value outside -128 to 255, so dereferencing it directly is only right for
  // entries known to fit.
  ASSERT_TRUE(WriteOffset7010(*link, kModule, 3, *OffsetByte(-1)));
  ASSERT_TRUE(WriteCjc7010(*link, kModule, 2, *OffsetByte(200)));
  // Slot 15 lands at 22 + 4 x 15 = 82, and CJC 2 above at 16 + 2 = 18.
  ASSERT_TRUE(WriteGainK7010(*link, kModule, 15, *GainKBytes7010(0.9)));
  EXPECT_EQ(sim->ReadMemory(3, 1), Bytes{0xFF});
  EXPECT_EQ(sim->ReadMemory(18, 1), Bytes{200});
  EXPECT_EQ(sim->ReadMemory(82, 4), (Bytes{0x00, 0x66, 0x66, 0x3F}));
}

TEST_P(Module7010Live, CjcResetWritesSixZerosAndStopsAtAFailure) {
  // A nonzero fill, so that zeros found afterwards can only come from the reset.
  sim->WriteMemory(16, Bytes(6, 0x11));
  ASSERT_TRUE(ResetColumn7010(*link, kModule, Column7010::Cjc));
  EXPECT_EQ(sim->ReadMemory(16, 6), Bytes(6, 0));
  EXPECT_EQ(sim->RequestCount(), 6);

  // A refused first write: nothing after it.
  sim->WriteMemory(16, Bytes(6, 0x11));
  sim->Command("fault exception 4 1");
  EXPECT_FALSE(ResetColumn7010(*link, kModule, Column7010::Cjc));
  // The count runs on through the test: 6 from the full reset plus the one refused write.
  EXPECT_EQ(sim->RequestCount(), 7);
  EXPECT_EQ(sim->ReadMemory(16, 6), Bytes(6, 0x11));
}

TEST_P(Module7010Live, RawReadExpectsEightDataBytes) {
  for (int ch = 0; ch < 4; ++ch) sim->SetInput(ch, std::array<std::uint16_t, 4>{0xFFFF, 100, 0x8000, 0x7FFF}[static_cast<std::size_t>(ch)]);
  const auto values = RawRead7010(*link, kModule, {7, 7, 7, 7});
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (std::array<std::int16_t, 4>{-1, 100, -32768, 32767}));
  EXPECT_EQ(sim->LastRequest(), (Bytes{0xF7, 0x04, 0x07, 0x07, 0x07, 0x07}));

  sim->SetFault(SimFault::NoReply, 1);
  EXPECT_FALSE(RawRead7010(*link, kModule, {7, 7, 7, 7}));
}

TEST_P(Module7010Live, LoopEndsOnStopOnFailureOnCloseAndWhenNotConnected) {
  const auto node = [] { return std::optional<std::uint8_t>(kModule); };
  const auto types = [] { return std::optional<std::array<std::uint8_t, 4>>({{8, 8, 8, 8}}); };
  int shown = 0;
  auto stopAfterThree = [&](const std::array<std::int16_t, 4>&) {
    if (++shown == 3) state.StopFlag = true;  // as "Stop" does
  };
  EXPECT_EQ(RunRawReadLoop7010(*link, node, types, stopAfterThree, {}, {}), ExchangeLoopEnd::Stopped);
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(state.StopFlag);

  shown = 0;
  bool open = true;
  auto closeAfterTwo = [&](const std::array<std::int16_t, 4>&) {
    if (++shown == 2) open = false;
  };
  // StopFlag is still raised from the run before, yet two readings are shown: the loop lowers it
  // when it starts. Here the close test ends it, and the loop raises the flag itself.
  EXPECT_EQ(RunRawReadLoop7010(*link, node, types, closeAfterTwo, {}, [&] { return !open; }),
            ExchangeLoopEnd::Closed);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(state.StopFlag);

  sim->Command("fault exception 4 1");
  shown = 0;
  auto count = [&](const std::array<std::int16_t, 4>&) { ++shown; };
  EXPECT_EQ(RunRawReadLoop7010(*link, node, types, count, {}, {}), ExchangeLoopEnd::Failed);
  EXPECT_EQ(shown, 0);

  // A node that is no number: nothing sent, and the loop leaves StopFlag raised.
  const long before = sim->RequestCount();
  const auto noNode = [] { return std::optional<std::uint8_t>(); };
  EXPECT_EQ(RunRawReadLoop7010(*link, noNode, types, count, {}, {}), ExchangeLoopEnd::Failed);
  EXPECT_EQ(sim->RequestCount(), before);
  EXPECT_TRUE(state.StopFlag);

  // Last, since every case above needs the link. Node and types are valid here, so the result
  // comes from the link state alone.
  DisconnectLink(*link);
  EXPECT_EQ(RunRawReadLoop7010(*link, node, types, count, {}, {}), ExchangeLoopEnd::Disconnected);
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(state.StopFlag);
}

// Every test runs once per transport, so the expected requests carry neither the RTU CRC nor the
// TCP header.
INSTANTIATE_TEST_SUITE_P(Links, Module7010Live, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

}  // namespace
}  // namespace qvr::test
