#include "blocks/family_cases.h"

namespace qvr::test {

// The device's first user register is 30 (1E); relation operands start at register 26 (1A).
// Slot 1: byte 0 = 16 x MIN (or Input A) + MAX (or Input B), byte 1 = 16 x Input + Dest code.
const std::vector<SlotCase>& CompareCases() {
  static const std::vector<SlotCase> cases = {
      // Compare: plain numbers; operands low byte first, masks high byte first.
      {"compare", 10, {{0, "300"}, {4, "255"}}, {}, "", NoFeatures, 3, 128, 0, 34, 0,
       "2C 01 00 00 | 00 00 00 00 | 00 00 00 00 | 00 FF 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"compare_register_text_negative_and_fraction", 10,
       {{0, "1"}, {1, "%R5"}, {2, "-1"}, {3, "258"}, {4, "0"}, {5, "258"}, {6, "1,5"},
        {7, "65535"}},
       {}, "", NoFeatures, 3, 128, 0, 34, 0,
       "01 00 00 00 | 00 00 00 00 | 02 01 00 00 | 00 00 00 00 | 01 02 00 00 | 00 02 00 00 |"
       " FF FF 00 00 | FF FF 00 00 | .. .. .. .."},
      {"trip_defaults", 20, {}, {}, "", NoFeatures, 3, 137, 0, 34, 0,
       "00 .. .. .. | 11 10 00 00 | 01 00 00 00 | 01 00 00 00 | 01 00 00 00 | 01 00 00 00 |"
       " E8 03 E8 03 | 1E 00 00 00 | .. .. .. .."},
      // 100.5 = 42C90000; Timer OFF 1000 = 03E8.
      {"trip_typed", 20,
       {{0, "%R40"}, {1, "100,5"}, {2, "%R41"}, {3, "%R42"}, {4, "240"}, {5, "3"}, {6, "500"},
        {7, "1000"}},
       {{0, "Long"}, {1, "K_Flt"}, {2, "uInt"}, {3, "uLong"}}, "", NoFeatures, 3, 137, 0, 34, 0,
       "00 .. .. .. | 05 32 03 00 | F0 00 00 00 | 00 00 C9 42 | 29 00 00 00 | 28 00 00 00 |"
       " F4 01 E8 03 | 2A 00 00 00 | .. .. .. .."},
      // The comparisons' hidden MIN row is empty: slot 4 becomes 0.
      {"a_equal_b_defaults", 47, {}, {}, "", NoFeatures, 3, 141, 0, 34, 0,
       "00 .. .. .. | 11 10 00 00 | 01 00 00 00 | 1A 00 00 00 | 00 00 00 00 | 1A 00 00 00 |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      // 1.5 = 3FC00000.
      {"a_not_equal_b_constant_and_ulong_dest", 48,
       {{0, "1.5"}, {1, "%R300"}, {3, "%R31"}, {4, "65535"}},
       {{0, "K_Flt"}, {1, "uInt"}, {3, "uLong"}}, "", NoFeatures, 3, 141, 1, 34, 0,
       "01 .. .. .. | 50 52 00 00 | FF FF 00 00 | 2C 01 00 00 | 00 00 00 00 | 00 00 C0 3F |"
       " .. .. .. .. | 1F 00 00 00 | .. .. .. .."},
      {"a_greater_b_defaults", 49, {}, {}, "", NoFeatures, 3, 141, 2, 34, 0,
       "02 .. .. .. | 11 10 00 00 | 01 00 00 00 | 1A 00 00 00 | 00 00 00 00 | 1A 00 00 00 |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      // An untyped Input B adds nothing to the type byte and is a register.
      {"a_less_b_second_untyped", 50, {{1, "%R27"}}, {{1, ""}}, "", NoFeatures, 3, 141, 3, 34, 0,
       "03 .. .. .. | 10 10 00 00 | 01 00 00 00 | 1B 00 00 00 | 00 00 00 00 | 1A 00 00 00 |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"a_greater_equal_b", 51, {{0, "%R40"}, {1, "%R41"}}, {{0, "uLong"}, {1, "Float"}}, "",
       NoFeatures, 3, 141, 4, 34, 0,
       "04 .. .. .. | 24 20 00 00 | 01 00 00 00 | 29 00 00 00 | 00 00 00 00 | 28 00 00 00 |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"a_less_equal_b", 52, {{4, "4294967295"}}, {}, "", NoFeatures, 3, 141, 5, 34, 0,
       "05 .. .. .. | 11 10 00 00 | FF FF FF FF | 1A 00 00 00 | 00 00 00 00 | 1A 00 00 00 |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      // The limit blocks start from the rung's slot 1 even when it is not valid: a fresh
      // rung gives "uInt" throughout.
      {"limit_inside_defaults", 53, {}, {}, "", NoFeatures, 3, 141, 6, 34, 0,
       "06 .. .. .. | 00 00 00 00 | 01 00 00 00 | 1A 00 00 00 | 1A 00 00 00 | 1A 00 00 00 |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      // 10 = 41200000, -10 = C1200000.
      {"limit_outside_constant_limits", 54, {{0, "%R40"}, {1, "10"}, {2, "-10"}},
       {{0, "Int"}, {1, "K_Flt"}, {2, "K_Flt"}}, "", NoFeatures, 3, 141, 7, 34, 0,
       "07 .. .. .. | 55 10 00 00 | 01 00 00 00 | 00 00 20 41 | 00 00 20 C1 | 28 00 00 00 |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
  };
  return cases;
}

namespace {

class CompareFamilyTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(CompareFamilyTest, ArgumentTextsGiveTheseSlots) { ExpectEncodes(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Blocks, CompareFamilyTest, ::testing::ValuesIn(CompareCases()),
                         CaseName);

}  // namespace
}  // namespace qvr::test
