/*
 * Checks the block catalogue against tables written out by hand, in both directions: FbCatalogue
 * and CatalogueInfo lead from a block code to its tab, class codes, picture, colour, family and
 * length, while FunzToOpt leads from the class codes in a stored rung back to the block code.
 * PaletteLayout depends on the state as well, so its tests vary edition, brand and device. A block
 * added to the catalogue or moved within it needs its place in several of these tables changed
 * together.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "blocks/catalogue.h"
#include "blocks/block_state_fixture.h"

namespace qvr {
namespace {

using test::MakeBlockState;

TEST(CatalogueTest, SixtyNineBlocksAndTwoEmptyEntries) {
  auto state = MakeBlockState();
  int defined = 0;
  for (int code = 0; code < kCatalogueSize; ++code) {
    const BlockCatalogueEntry e = FbCatalogue(code);
    if (code < kBlockCodes) {
      EXPECT_GE(e.Tab, 1) << code;
      EXPECT_FALSE(BlockName(*state, code).empty()) << code;
      ++defined;
    } else {
      EXPECT_EQ(e, BlockCatalogueEntry{}) << code;
      EXPECT_TRUE(BlockName(*state, code).empty()) << code;
    }
  }
  EXPECT_EQ(defined, 69);
  // Entry 12 is named with a single space, so it counts as defined and passes the not-empty check
  // in the loop above.
  EXPECT_EQ(BlockName(*state, 12), " ");
  EXPECT_EQ(FbCatalogue(-1), BlockCatalogueEntry{});
  EXPECT_EQ(FbCatalogue(71), BlockCatalogueEntry{});
}

TEST(CatalogueTest, NineFamilyTabsInOrder) {
  const std::vector<std::string> captions = {"Comm", "Move", "Bitwise", "Shift", "Math",
                                             "Comp", "Flow", "Timers", "Display"};
  for (int tab = 1; tab <= 9; ++tab) EXPECT_EQ(TabCaption(tab), captions[static_cast<std::size_t>(tab - 1)]);
  // TabCaption returns a C string, and EXPECT_EQ on two of those would compare pointers, so the
  // text comparison is needed here. In the loop above the std::string side already makes it
  // compare text.
  EXPECT_STREQ(TabCaption(10), "");

  auto state = MakeBlockState();
  std::set<int> offeredFamilies;
  for (int code = 0; code < kBlockCodes; ++code) {
    // Counting just the blocks offered without conditions shows that each of the nine tabs holds
    // something whatever the edition, brand or device.
    if (CatalogueInfo(code).offer == Offer::Always) offeredFamilies.insert(FbCatalogue(code).Tab);
  }
  EXPECT_EQ(offeredFamilies.size(), 9u);
  EXPECT_EQ(FbCatalogue(41).Tab, TabLogger);  // Log Write names a tab that is never created
}

TEST(CatalogueTest, EntriesCarryTheirCodesAndPicture) {
  struct Expected {
    int code;
    // The values below run tab, Funzione, TipoFunz, Sottofunzione, picture: code 36 has 3, 133,
    // 13, the same three codes from which FunzToOpt finds it.
    BlockCatalogueEntry entry;
    std::uint32_t colour;
  };
  // One block of each family and the entries with odd values.
  const Expected cases[] = {
      {0, {TabComm, 2, 0, 0, 1}, 0x00FF01},
      {9, {TabComm, 1, 1, 0, 9}, 0x00FF01},
      {7, {TabMove, 3, 1, 4, 3}, 0xFFFF00},
      {36, {TabBitwise, 3, 133, 13, 38}, 0x00FFFF},
      {27, {TabShift, 3, 133, 6, 29}, 0x00FFFF},
      {55, {TabMath, 3, 142, 0, 57}, 0xFFFF00},
      {12, {TabMath, 0, 0, 0, 0}, 0x80FFFF},
      {54, {TabComp, 3, 141, 7, 56}, 0xFFC080},
      {66, {TabFlow, 3, 147, 0, 66}, 0x80FFFF},
      {16, {TabTimers, 3, 134, 0, 15}, 0xFF00FF},
      {43, {TabDisplay, 3, 3, 253, 45}, 0xFF0000},
      {41, {TabLogger, 3, 138, 0, 42}, 0xFF0000},
      {63, {TabComm, 14, 0, 0, 1}, 0x00FF01},
  };
  for (const Expected& c : cases) {
    EXPECT_EQ(FbCatalogue(c.code), c.entry) << c.code;
    EXPECT_EQ(CatalogueInfo(c.code).colour, c.colour) << c.code;
  }
}

// The palette, tab by tab, row by row.
using Layout = std::vector<std::vector<int>>;

// Rebuilds the grid from the flat placement list and checks its order on the way: rows do not go
// back, columns rise within a row, and each column equals the number of blocks already in that
// row, so a row has no gaps. Whole rows may be skipped. For the default Comm tab the positions are
// (0,0), (0,1), (1,0), (1,1), (3,0), (3,1), which leaves row 2 empty. Row numbers must lie in 0 to
// 4.
Layout PaletteRows(int tab, const AppState& state) {
  Layout rows(5);
  int lastRow = -1;
  int lastColumn = -1;
  for (const PalettePlacement& p : PaletteLayout(tab, state)) {
    EXPECT_TRUE(p.row > lastRow || (p.row == lastRow && p.column > lastColumn)) << p.code;
    lastRow = p.row;
    lastColumn = p.column;
    EXPECT_EQ(p.column, static_cast<int>(rows[static_cast<std::size_t>(p.row)].size())) << p.code;
    rows[static_cast<std::size_t>(p.row)].push_back(p.code);
  }
  return rows;
}

TEST(PaletteTest, EveryTabOfTheDefaultBuild) {
  auto state = MakeBlockState();
  const std::map<int, Layout> expected = {
      {TabComm, {{40, 0}, {65, 1}, {}, {2, 9}, {}}},
      {TabMove, {{7, 46}, {}, {}, {}, {}}},
      {TabBitwise, {{33, 34, 35}, {21, 22, 23}, {24, 36, 37}, {56, 57}, {58, 59}}},
      {TabShift, {{25, 26}, {27, 28}, {}, {}, {}}},
      {TabMath, {{4, 5, 18}, {19, 3, 8}, {29, 30, 32}, {38, 39, 55}, {67, 68}}},
      {TabComp, {{47, 48, 49}, {50, 51, 52}, {53, 54, 20}, {}, {}}},
      {TabFlow, {{11, 13, 14}, {15, 42, 45}, {66}, {}, {}}},
      {TabTimers, {{16}, {}, {}, {}, {}}},
      {TabDisplay, {{43}, {}, {}, {}, {}}},
  };
  for (const auto& [tab, rows] : expected) EXPECT_EQ(PaletteRows(tab, *state), rows) << TabCaption(tab);
  // Asking for a tab that is not created gives an empty layout, not an error.
  EXPECT_TRUE(PaletteLayout(TabLogger, *state).empty());
  EXPECT_TRUE(PaletteLayout(0, *state).empty());
}

// Each condition governs one row and the others keep their places: a coil device fills row 2 with
// 60, 61 and 62, brand C empties row 3, and the factory edition fills row 4. The last case
// combines all three.
TEST(PaletteTest, CommTabFollowsEditionBrandAndDeviceType) {
  struct Case {
    const char* name;
    bool factory;
    bool brandC;
    const char* deviceCode;
    Layout rows;
  };
  const Case cases[] = {
      {"plain", false, false, "9040", {{40, 0}, {65, 1}, {}, {2, 9}, {}}},
      {"coil device", false, false, "92A2", {{40, 0}, {65, 1}, {60, 61, 62}, {2, 9}, {}}},
      {"brand C", false, true, "9040", {{40, 0}, {65, 1}, {}, {}, {}}},
      {"factory", true, false, "9040", {{40, 0}, {65, 1}, {}, {2, 9}, {63, 64}}},
      {"factory brand C coils", true, true, "92A2", {{40, 0}, {65, 1}, {60, 61, 62}, {}, {63, 64}}},
  };
  for (const Case& c : cases) {
    auto state = MakeBlockState();
    state->Build.Switches.EditionFactory = c.factory;
    state->Build.Switches.EditionBrandC = c.brandC;
    test::TestDevice(*state).Code = c.deviceCode;
    EXPECT_EQ(PaletteRows(TabComm, *state), c.rows) << c.name;
  }
}

// Factory edition and coil device are switched on and brand C is left off, which gives the largest
// palette. It places 62 of the 69 codes; a new block without a palette position shows up here as
// an extra code in the set.
TEST(PaletteTest, BlocksThatArePlacedNowhere) {
  auto state = MakeBlockState();
  state->Build.Switches.EditionFactory = true;
  test::TestDevice(*state).Code = "92A2";
  std::set<int> placed;
  for (int tab = 1; tab <= 9; ++tab) {
    for (const PalettePlacement& p : PaletteLayout(tab, *state)) placed.insert(p.code);
  }
  std::set<int> nowhere;
  for (int code = 0; code < kBlockCodes; ++code) {
    if (!placed.count(code)) nowhere.insert(code);
  }
  EXPECT_EQ(nowhere, (std::set<int>{6, 10, 12, 17, 31, 41, 44}));
}

struct FunzCase {
  std::int16_t funzione;
  std::int16_t tipo;
  std::uint8_t sub;
  int code;
};

// Class 3 is looked up by TipoFunz and, for some of its types, by Sottofunzione; class 4 ignores
// both, as 4/7/9 shows. Combinations without a block give 0, which is also the code of a real
// block, so a result of 0 does not tell a match from a miss.
const FunzCase kFunzCases[] = {
    {0, 0, 0, 0},      {1, 0, 0, 1},      {1, 1, 0, 9},      {1, 2, 0, 0},
    {2, 0, 0, 0},      {2, 1, 0, 2},      {2, 5, 0, 0},      {4, 7, 9, 40},
    {6, 1, 0, 60},     {7, 0, 3, 61},     {8, 0, 0, 62},     {9, 1, 0, 65},
    {14, 3, 0, 63},    {15, 0, 0, 64},    {5, 0, 0, 0},      {10, 0, 0, 0},
    {11, 0, 0, 0},     {12, 0, 0, 0},     {13, 0, 0, 0},     {16, 0, 0, 0},
    {-1, 0, 0, 0},     {3, 1, 0, 4},      {3, 1, 1, 5},      {3, 1, 2, 18},
    {3, 1, 3, 19},     {3, 1, 4, 7},      {3, 1, 5, 29},     {3, 1, 6, 39},
    {3, 1, 7, 8},      {3, 1, 8, 30},     {3, 1, 9, 32},     {3, 1, 10, 38},
    {3, 1, 11, 67},    {3, 1, 12, 68},    {3, 1, 13, 0},     {3, 2, 0, 3},
    {3, 2, 5, 3},      {3, 3, 253, 43},   {3, 3, 254, 44},   {3, 3, 0, 0},
    {3, 4, 0, 8},      {3, 6, 0, 46},     {3, 128, 0, 10},   {3, 129, 0, 13},
    {3, 130, 0, 11},   {3, 131, 0, 14},   {3, 132, 0, 15},   {3, 133, 0, 21},
    {3, 133, 7, 28},   {3, 133, 8, 33},   {3, 133, 9, 34},   {3, 133, 10, 35},
    {3, 133, 11, 56},  {3, 133, 12, 57},  {3, 133, 13, 36},  {3, 133, 14, 37},
    {3, 133, 15, 58},  {3, 133, 16, 59},  {3, 133, 17, 0},   {3, 134, 0, 16},
    {3, 137, 0, 20},   {3, 138, 0, 41},   {3, 139, 0, 42},   {3, 140, 0, 45},
    {3, 141, 0, 47},   {3, 141, 7, 54},   {3, 141, 8, 0},    {3, 142, 0, 55},
    {3, 143, 0, 0},    {3, 147, 0, 66},   {3, 147, 1, 0},    {3, 0, 0, 0},
};

TEST(FunzToOptTest, FollowsItsTable) {
  for (const FunzCase& c : kFunzCases) {
    // The cast prints the number; an 8-bit unsigned value would otherwise be written as a
    // character.
    EXPECT_EQ(FunzToOpt(c.funzione, c.tipo, c.sub), c.code)
        << c.funzione << "/" << c.tipo << "/" << int(c.sub);
  }
}

TEST(FunzToOptTest, EveryBlockAStoredRungCanHoldComesBack) {
  for (int code = 0; code < kBlockCodes; ++code) {
    const BlockCatalogueEntry e = FbCatalogue(code);
    const int back = FunzToOpt(e.Funzione, e.TipoFunz, static_cast<std::uint8_t>(e.Sottofunzione));
    // A>B, the blank entry, the old Bit Set and Read/Write share their codes with others.
    const bool shared = code == 6 || code == 12 || code == 17 || code == 31;
    if (shared) EXPECT_EQ(back, 0) << code;
    else EXPECT_EQ(back, code);
  }
}

// The compiled length each block stores, by block: 2 + 4 per parameter slot it uses, 0 for
// the Modbus blocks, and nothing for the blocks whose encoding leaves it alone.
TEST(CatalogueColumnsTest, EncodedLengthOfEveryBlock) {
  // By that rule 2 stands for no slots, 6 for one, 10 for two, 18 for four and 34 for eight. Zero
  // and nullopt differ: zero is written into the rung, while nullopt leaves the length already
  // there.
  const std::map<int, std::optional<std::int16_t>> groups[] = {
      {{0, 0}, {1, 0}, {2, 0}, {9, 0}, {31, 0}, {40, 0}, {60, 0}, {61, 0}, {62, 0}, {63, 0},
       {65, 0}},
      {{15, 2}},
      {{11, 6}, {14, 6}, {45, 6}, {44, 6}},
      {{16, 10}, {41, 10}, {46, 10}},
      {{66, 18}},
      {{3, 34}, {10, 34}, {13, 34}, {20, 34}, {42, 34}, {43, 34}, {55, 34}},
      {{6, std::nullopt}, {12, std::nullopt}, {17, std::nullopt}, {64, std::nullopt}},
  };
  std::set<int> seen;
  for (const auto& group : groups) {
    for (const auto& [code, length] : group) {
      EXPECT_EQ(CatalogueInfo(code).encodedLength, length) << code;
      seen.insert(code);
    }
  }
  // Every arithmetic, bitwise and relation block: 34.
  for (int code = 0; code < kBlockCodes; ++code) {
    if (seen.count(code)) continue;
    const BlockCatalogueEntry e = FbCatalogue(code);
    ASSERT_EQ(e.Funzione, ClassLocal) << code;
    EXPECT_TRUE(e.TipoFunz == OpArith || e.TipoFunz == OpBitwise || e.TipoFunz == OpRelation) << code;
    EXPECT_EQ(CatalogueInfo(code).encodedLength, 34) << code;
  }
}

// The encoder part each block runs; Write (pointer) and the blank entries run none.
TEST(CatalogueColumnsTest, FamilyOfEveryBlock) {
  const std::map<BlockFamily, std::set<int>> families = {
      {BlockFamily::None, {12, 17, 64}},
      {BlockFamily::Modbus, {0, 1, 31, 40, 60, 61, 62, 63, 65}},
      {BlockFamily::IoDevice, {2, 9}},
      {BlockFamily::Arithmetic, {3, 4, 5, 7, 8, 18, 19, 29, 30, 32, 38, 39, 55, 67, 68}},
      {BlockFamily::Compare, {10, 20, 47, 48, 49, 50, 51, 52, 53, 54}},
      {BlockFamily::Bitwise, {21, 22, 23, 24, 25, 26, 27, 28, 33, 34, 35, 36, 37, 56, 57, 58, 59}},
      {BlockFamily::Flow, {11, 13, 14, 15, 42, 45, 66}},
      {BlockFamily::TimerDisplay, {6, 16, 41, 43, 44, 46}},
  };
  int listed = 0;
  for (const auto& [family, codes] : families) {
    for (int code : codes) EXPECT_EQ(CatalogueInfo(code).family, family) << code;
    listed += static_cast<int>(codes.size());
  }
  // A block has one family, so a code listed under two of them would fail one of the checks above.
  // A total equal to kBlockCodes therefore means that no block was left out.
  EXPECT_EQ(listed, kBlockCodes);
  EXPECT_EQ(CatalogueInfo(69).family, BlockFamily::None);
}

TEST(CatalogueRowsTest, BlocksWithoutArgumentRows) {
  std::set<int> none;
  for (int code = 0; code < kBlockCodes; ++code) {
    const BlockInfo& b = CatalogueInfo(code);
    // Bare blocks can show rows without having templates, so an empty template list says nothing
    // about them and they are kept out of the set.
    if (b.rows.empty() && b.style != SetUpStyle::Bare) none.insert(code);
    std::set<int> rows;
    for (const RowTemplate& r : b.rows) {
      EXPECT_TRUE(r.row >= 0 && r.row < kArgumentRows) << code;
      // insert reports false for a row already seen, so two templates aimed at the same row of one
      // block are caught here.
      EXPECT_TRUE(rows.insert(r.row).second) << "row " << int(r.row) << " twice in " << code;
    }
  }
  EXPECT_EQ(none, (std::set<int>{6, 12, 15, 17, 31, 41, 43, 44, 64}));
}

}  // namespace
}  // namespace qvr
