// The meter reader and the MAC read against the simulator's factory set over Modbus TCP on
// 127.0.0.1: the meter at node 5, the MAC in input registers 14 to 16 of node 1.
#include <gtest/gtest.h>

#include <memory>

#include "factory/mac_list.h"
#include "factory/meter.h"
#include "support/live_fixture.h"

namespace qvr::test {
namespace {

class FactorySim : public ConnectedSimulatorLive {
 protected:
  FactorySim() : ConnectedSimulatorLive(1, {"--nodes", "factory"}, kFallbackDeviceIndex) {}
};

TEST_P(FactorySim, MeterUpdateReadsTheSixBlocksOfNode5) {
  sim->SelectNode(5);
  // Block 1's first value -2 over two registers; block 4's first, 16-bit, the lowest value.
  sim->SetHolding(0xC65C, 0xFFFF);
  sim->SetHolding(0xC65D, 0xFFFE);
  sim->SetHolding(0xC95B, 0x8000);
  sim->SetHolding(0xCA59, 0x7FFF);  // the last register of the last block

  std::vector<std::vector<std::uint8_t>> seen;
  MeterLists lists;
  ASSERT_TRUE(UpdateMeter(*link, 5, lists, [&](std::size_t) { seen.push_back(sim->LastRequest()); }));
  ASSERT_EQ(seen.size(), kMeterBlockCount);
  // Over TCP the request carries no CRC; unit id, function, first register and count as on RTU.
  EXPECT_EQ(seen.front(), (std::vector<std::uint8_t>{0x05, 0x03, 0xC6, 0x5C, 0x00, 0x0A}));
  EXPECT_EQ(seen.back(), (std::vector<std::uint8_t>{0x05, 0x03, 0xCA, 0x36, 0x00, 0x24}));
  EXPECT_EQ(sim->RequestCount(), 6);

  ASSERT_FALSE(lists[0].empty());
  EXPECT_EQ(lists[0][0], "Partial Positive Active Energy\t\tC65C\t-2");
  ASSERT_EQ(lists[3].size(), 48u);
  EXPECT_EQ(lists[3][0], "C95B\t-32768");
  ASSERT_EQ(lists[5].size(), 36u);
  EXPECT_EQ(lists[5][35], "CA59\t32767");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_P(FactorySim, MeterBlockRefusedByTheDeviceEndsTheUpdate) {
  sim->SelectNode(5);
  MeterLists lists;
  ASSERT_TRUE(UpdateMeter(*link, 5, lists));
  sim->SetHolding(0xC9D8, 16);  // block 5, not read again below
  // The third block gets an exception reply; the three later blocks are not asked.
  std::size_t done = 0;
  EXPECT_FALSE(UpdateMeter(*link, 5, lists, [&](std::size_t block) {
    done = block + 1;
    if (block == 1) sim->SetFault(SimFault::Exception, 2, 1);
  }));
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(sim->RequestCount(), 6 + 3);
  EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{0x05, 0x03, 0xC5, 0x52, 0x00, 0x36}));
  ASSERT_EQ(lists[4].size(), 36u);
  EXPECT_EQ(lists[4][0], "C9D8\t0");  // the first update's row stays
}

TEST_P(FactorySim, MacReadFromInputRegisters14To16OfNode1) {
  struct Case {
    std::uint16_t words[3];
    MacList::AddResult result;
    const char* row;  // the list's last row afterwards
  } cases[] = {
      {{0x0004, 0xA312, 0x3456}, MacList::AddResult::Added, "[1]\t00-04-A3-12-34-56\tPFC:ABC/09\tCl.:Zuzod"},
      {{0xFFFF, 0xFFFF, 0xFFFF}, MacList::AddResult::Invalid, "[1]\t00-04-A3-12-34-56\tPFC:ABC/09\tCl.:Zuzod"},
      {{0x0004, 0xA3FF, 0x0001}, MacList::AddResult::Added, "[2]\t00-04-A3-FF-00-01\tPFC:ABC/09\tCl.:Zuzod"},
  };
  MacList macs(ui, {});
  const MacEntry entry{"ABC", "09", "Zuzod"};
  sim->SelectNode(1);
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) sim->SetInput(14 + i, c.words[i]);
    EXPECT_EQ(macs.ReadAndAdd(*link, "1", entry), c.result) << c.row;
    EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{0x01, 0x04, 0x00, 0x0E, 0x00, 0x03}));
    ASSERT_FALSE(macs.Rows().empty());
    EXPECT_EQ(macs.Rows().back(), c.row);
  }
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "MAC non valido");
  // The other bench node and the meter were not asked.
  sim->SelectNode(10);
  EXPECT_EQ(sim->RequestCount(), 0);
  sim->SelectNode(5);
  EXPECT_EQ(sim->RequestCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, FactorySim, ::testing::Values(Over::Tcp), OverName);

}  // namespace
}  // namespace qvr::test
