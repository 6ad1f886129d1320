// Placement words of the linearisation tables: chunks of 8 points, each table after the last.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/app_state.h"
#include "tables/table_layout.h"

namespace qvr {
namespace {

struct LayoutCase {
  const char* name;
  std::vector<std::uint8_t> points;
  std::vector<std::int16_t> placement;
};

class LayoutTablesTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTablesTest, Placement) {
  const LayoutCase& c = GetParam();
  auto state = std::make_unique<AppState>();
  for (std::size_t i = 0; i < c.points.size(); ++i)
    state->Project.LinTables[i].Npunti = c.points[i];
  state->Project.LinTableCount = static_cast<std::uint8_t>(c.points.size());
  LayoutTables(state->Project);
  for (std::size_t i = 0; i < c.placement.size(); ++i) {
    EXPECT_EQ(state->Project.LinTables[i].Placement2, c.placement[i]) << "table " << i;
  }
}

// n = Int((points - 1) / 8) + 1; the first table starts at -20, a later one at the previous
// word - Int(previous points / 8) + 1; the word is start - n.
struct ByName {
  std::string operator()(const ::testing::TestParamInfo<LayoutCase>& p) const {
    return p.param.name;
  }
};

const LayoutCase kLayoutCases[] = {
    {"ten_then_twenty_six", {10, 26}, {-22, -26}},
    {"eight_points_one_chunk", {8, 8}, {-21, -22}},                // second: -21 - 1 + 1 - 1
    {"nine_points_two_chunks", {9, 2}, {-22, -23}},                // second: -22 - 1 + 1 - 1
    {"two_then_seventeen_then_two", {2, 17, 2}, {-21, -23, -25}},  // third: -23 - 2 + 1 - 1
    {"empty_table_no_chunk", {0, 3}, {-20, -20}},
};
INSTANTIATE_TEST_SUITE_P(Cases, LayoutTablesTest, ::testing::ValuesIn(kLayoutCases), ByName());

TEST(LayoutTables, NoTablesChangesNothing) {
  auto state = std::make_unique<AppState>();
  state->Project.LinTables[0].Npunti = 10;
  state->Project.LinTables[0].Placement2 = 7;
  LayoutTables(state->Project);
  EXPECT_EQ(state->Project.LinTables[0].Placement2, 7);
}

// A count past the nine tables only lays out the nine.
TEST(LayoutTables, CountPastTheTable) {
  auto state = std::make_unique<AppState>();
  for (auto& table : state->Project.LinTables) table.Npunti = 8;
  state->Project.LinTableCount = 200;
  LayoutTables(state->Project);
  EXPECT_EQ(state->Project.LinTables[0].Placement2, -21);
  EXPECT_EQ(state->Project.LinTables[8].Placement2, -29);
}

}  // namespace
}  // namespace qvr
