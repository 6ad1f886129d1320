/*
 * Checks the slot bytes of the blocks that steer the program: jumps, calls, return, bit tests, the
 * while loop and the watchdog reset. The path is that of the other family tables: FlowCases
 * supplies texts, types and expected bytes, and the test body gives them to ExpectEncodes. Label
 * texts such as "LOOP" are part of the input but leave no trace in the expected bytes.
 */
#include "blocks/family_cases.h"

namespace qvr::test {

// Targets stay label texts for the compiler: the slots that will take them are cleared
// (Call's slot 0 keeps its bytes). A bit's mask goes into slot 7 high byte first.
const std::vector<SlotCase>& FlowCases() {
  // The mask is 1 shifted by the bit number: bit 7 is 0080, written 00 80, and bit 8 is 0100,
  // written 01 00, so bits 0, 7, 8 and 15 cover both ends of both bytes. While gives each type a
  // whole byte instead of a nibble: 01 05 is an Int source and a K_Flt limit. Its limit is a
  // number even when its type is not K_Flt, so "65535" gives FF FF. The fourth number varies by
  // block: 2 for return, 6 for goto, 18 for while, 34 for the bit tests.
  static const std::vector<SlotCase> cases = {
      {"goto", 11, {{4, "LOOP"}}, {}, "", NoFeatures, 3, 130, 0, 6, 0,
       "00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"call", 14, {{4, "SUB1"}}, {}, "", NoFeatures, 3, 131, 0, 6, 0,
       ".. .. .. .. | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"return", 15, {}, {}, "", NoFeatures, 3, 132, 0, 2, 0,
       "00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"if_bit_goto_bit_0", 13, {{0, "%R30"}, {1, "0"}, {4, "A"}, {5, "B"}}, {}, "", NoFeatures,
       3, 129, 0, 34, 0,
       "1E 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 01 00 00 | .. .. .. .."},
      {"if_bit_goto_bit_7", 13, {{0, "%R26"}, {1, "7"}, {4, "A"}, {5, "B"}}, {}, "", NoFeatures,
       3, 129, 0, 34, 0,
       "1A 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 80 00 00 | .. .. .. .."},
      {"if_bit_call_bit_8", 42, {{0, "%R26"}, {1, "8"}, {4, "SUB1"}}, {}, "", NoFeatures, 3, 139,
       0, 34, 0,
       "1A 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 01 00 00 00 | .. .. .. .."},
      {"if_bit_call_bit_15", 42, {{0, "%R26"}, {1, "15"}, {4, "SUB1"}}, {}, "", NoFeatures, 3,
       139, 0, 34, 0,
       "1A 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 80 00 00 00 | .. .. .. .."},
      // The bit number is read from its text: "%R3" is bit 0.
      {"if_bit_call_bit_text_with_percent", 42, {{0, "%R26"}, {1, "%R3"}, {4, "SUB1"}}, {}, "",
       NoFeatures, 3, 139, 0, 34, 0,
       "1A 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 01 00 00 | .. .. .. .."},
      // 100 = 42C80000 as a single.
      {"while_int_below_constant", 66, {{0, "%R30"}, {1, "100"}, {4, "LOOP"}},
       {{0, "Int"}, {1, "K_Flt"}}, "", NoFeatures, 3, 147, 0, 18, 0,
       "01 05 00 00 | 1E 00 00 00 | 00 00 C8 42 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | .. .. .. .. | .. .. .. .."},
      // A "uLong" limit is still a 16-bit word: 65535 is the largest it holds.
      {"while_ulong_limit", 66, {{0, "%R30"}, {1, "65535"}, {4, "LOOP"}},
       {{0, "Int"}, {1, "uLong"}}, "", NoFeatures, 3, 147, 0, 18, 0,
       "01 02 00 00 | 1E 00 00 00 | FF FF 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | .. .. .. .. | .. .. .. .."},
      // A fraction rounds before the split: 255.6 is 256, not a lost carry.
      {"while_fraction_carries_into_the_high_byte", 66, {{0, "%R30"}, {1, "255,6"}, {4, "LOOP"}},
       {{0, "Int"}, {1, "uInt"}}, "", NoFeatures, 3, 147, 0, 18, 0,
       "01 00 00 00 | 1E 00 00 00 | 00 01 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | .. .. .. .. | .. .. .. .."},
      // 2.5 = 40200000, -1 = BF800000.
      {"while_constant_source", 66, {{0, "2,5"}, {1, "-1"}, {4, "LOOP"}},
       {{0, "K_Flt"}, {1, "K_Flt"}}, "", NoFeatures, 3, 147, 0, 18, 0,
       "05 05 00 00 | 00 00 20 40 | 00 00 80 BF | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | .. .. .. .. | .. .. .. .."},
      {"clear_watchdog_one_second", 45, {{4, "20"}}, {}, "", NoFeatures, 3, 140, 0, 6, 0,
       "14 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
  };
  // Hands out a reference to the one static table; callers must not expect a fresh copy.
  return cases;
}

namespace {

// Needs no SetUp, as an entry carries all the input its test takes from this file.
class FlowFamilyTest : public ::testing::TestWithParam<SlotCase> {};

// An entry that fails does not stop the others, since each runs as its own test.
TEST_P(FlowFamilyTest, ArgumentTextsGiveTheseSlots) { ExpectEncodes(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Blocks, FlowFamilyTest, ::testing::ValuesIn(FlowCases()), CaseName);

}  // namespace
}  // namespace qvr::test
