/*
 * Lists worked byte patterns for the timer, block move, log, page call and display refresh blocks,
 * and runs each one through ExpectEncodes. The table sits outside the unnamed namespace so that
 * other test sources can use the same cases.
 */
#include "blocks/family_cases.h"

namespace qvr::test {

// The table is built on the first call, so it can also be used while another source file is still
// setting up its static data. In the slot texts ".." marks a byte that keeps its earlier value,
// and the number just before them is the expected delay. Example: period 1000 is 03E8 and register
// 40 is 28 in hex, so slot 1 of the first case reads E8 03 28 00. In the swapped block move, 08 02
// 01 is count 8, type uLong and the swap mark, with the fourth byte left alone.
const std::vector<SlotCase>& TimerDisplayCases() {
  static const std::vector<SlotCase> cases = {
      // Slot 1: the period, then the output register, each low byte first.
      {"timer", 16, {{0, "3"}, {1, "1000"}, {2, "%R40"}}, {}, "", NoFeatures, 3, 134, 0, 10, 0,
       "03 00 00 00 | E8 03 28 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // Period and register keep their whole part: 1500.7 is 1500 (05DC).
      {"timer_fractions_round_down", 16, {{0, "300"}, {1, "1500,7"}, {2, "%R40.9"}}, {}, "",
       NoFeatures, 3, 134, 0, 10, 0,
       "2C 01 00 00 | DC 05 28 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // Slot 0: source and destination; slot 1: count, source type, 1 for swapped words.
      {"block_move_ulong_swapped", 46, {{0, "%R100"}, {1, "8"}, {4, "%R200"}},
       {{0, "uLong"}, {4, "Swap"}}, "", NoFeatures, 3, 6, 0, 10, 0,
       "64 00 C8 00 | 08 02 01 .. | .. .. .. .. | .. .. .. .. | .. .. .. .. | .. .. .. .. |"
       " .. .. .. .. | .. .. .. .. | .. .. .. .."},
      {"block_move_uint_direct", 46, {{0, "%R300"}, {1, "255"}, {4, "%R31"}},
       {{0, "uInt"}, {4, "Direct"}}, "", NoFeatures, 3, 6, 0, 10, 0,
       "2C 01 1F 00 | FF 00 00 .. | .. .. .. .. | .. .. .. .. | .. .. .. .. | .. .. .. .. |"
       " .. .. .. .. | .. .. .. .. | .. .. .. .."},
      // A fixed list; the delay stays as it was.
      {"log_write", 41, {}, {}, "", NoFeatures, 3, 138, 0, 10, kBefore,
       "00 01 02 03 | 04 7F 00 .. | .. .. .. .. | .. .. .. .. | .. .. .. .. | .. .. .. .. |"
       " .. .. .. .. | .. .. .. .. | .. .. .. .."},
      {"call_page", 43, {}, {}, "", NoFeatures, 3, 3, 253, 34, 0,
       "FD .. .. .. | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"display_refresh", 44, {}, {}, "", NoFeatures, 3, 3, 254, 6, 0,
       "FE .. .. .. | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
  };
  return cases;
}

namespace {

class TimerDisplayFamilyTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(TimerDisplayFamilyTest, ArgumentTextsGiveTheseSlots) { ExpectEncodes(GetParam()); }

// ValuesIn copies the cases when the suite is registered, and CaseName has to give each copy a
// distinct name.
INSTANTIATE_TEST_SUITE_P(Blocks, TimerDisplayFamilyTest, ::testing::ValuesIn(TimerDisplayCases()),
                         CaseName);

}  // namespace
}  // namespace qvr::test
