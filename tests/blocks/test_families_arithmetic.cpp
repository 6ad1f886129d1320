/*
 * Checks how the argument texts and types of the arithmetic blocks, from addition to scaling and
 * PID, turn into the byte slots of a rung. A table entry pairs the form's row texts and types with
 * the numbers and slot bytes they must give. ArithmeticCases builds the table once, the
 * instantiation copies it into gtest, and one test body hands an entry at a time to ExpectEncodes.
 * The entries do not depend on each other's order, so a new case is just a new entry.
 */
#include "blocks/family_cases.h"

namespace qvr::test {

// The device's first user register is 30 (1E). Slot 1 holds the rows' type codes as
// nibbles; a "K_Flt" operand is a little-endian single, any other a 16-bit register number.
// The tables are PT100 (5 points), NTC (8) and K (12).
const std::vector<SlotCase>& ArithmeticCases() {
  // The expected text is nine slots of four bytes, where ".." stands for a byte that keeps its old
  // value. In sub_typed_registers, uLong 2, Long 3 and Float 4 give 32 04: row 0 takes the low
  // nibble of byte 0, row 1 the high one, row 4 the low nibble of byte 1. Scale packs differently:
  // 40 55 35 is Float destination over uInt input, two constants, then Long Zero Out over a
  // constant span, and its input moves to slot 2. The third number repeats in slot 0 byte 0, such
  // as 11 as 0B.
  static const std::vector<SlotCase> cases = {
      // Hidden "Block" row: slot 5 byte 0 = 0; hidden "Number": slot 5 byte 1 = 1.
      {"add_defaults", 4, {}, {}, "10", NoFeatures, 3, 1, 0, 34, 0,
       "00 .. .. .. | 11 01 00 00 | .. .. .. .. | 1E 00 00 00 | 1E 00 00 00 | 00 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"sub_typed_registers", 5, {{0, "%R40"}, {1, "%R41"}, {4, "%R42"}},
       {{0, "uLong"}, {1, "Long"}, {4, "Float"}}, "", NoFeatures, 3, 1, 1, 34, 0,
       "01 .. .. .. | 32 04 00 00 | .. .. .. .. | 28 00 00 00 | 29 00 00 00 | 00 01 .. .. |"
       " .. .. .. .. | 2A 00 00 00 | .. .. .. .."},
      // 2.5 = 40200000 and -1 = BF800000 as singles.
      {"mult_constants", 18, {{0, "2,5"}, {1, "-1"}, {4, "%R50"}}, {{0, "K_Flt"}, {1, "K_Flt"}},
       "", NoFeatures, 3, 1, 2, 34, 0,
       "02 .. .. .. | 55 01 00 00 | .. .. .. .. | 00 00 20 40 | 00 00 80 BF | 00 01 .. .. |"
       " .. .. .. .. | 32 00 00 00 | .. .. .. .."},
      {"div_with_block_operand", 19, {{3, "4"}}, {}, "", BlockOperands, 3, 1, 3, 34, 0,
       "03 .. .. .. | 11 01 00 00 | .. .. .. .. | 1E 00 00 00 | 1E 00 00 00 | 04 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      // Pointer entries are 8 + format.
      {"power_with_pointers", 39, {{0, "%R60"}, {1, "%R61"}, {4, "%R62"}},
       {{0, "Punt->uInt"}, {1, "Int"}, {4, "Punt->Int"}}, "", PointerArgs, 3, 1, 6, 34, 0,
       "06 .. .. .. | 18 09 00 00 | .. .. .. .. | 3C 00 00 00 | 3D 00 00 00 | 00 01 .. .. |"
       " .. .. .. .. | 3E 00 00 00 | .. .. .. .."},
      // The count as a single in slot 4 and as a byte in slot 5.
      {"average_of_2", 29, {{1, "2"}}, {}, "", NoFeatures, 3, 1, 5, 34, 0,
       "05 .. .. .. | 51 01 00 00 | .. .. .. .. | 1E 00 00 00 | 00 00 00 40 | 02 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"min_of_3", 67, {{0, "%R40"}, {1, "3"}}, {{0, "uInt"}}, "", NoFeatures, 3, 1, 11, 34, 0,
       "0B .. .. .. | 50 01 00 00 | .. .. .. .. | 28 00 00 00 | 00 00 40 40 | 03 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"max_defaults", 68, {}, {}, "", NoFeatures, 3, 1, 12, 34, 0,
       "0C .. .. .. | 51 01 00 00 | .. .. .. .. | 1E 00 00 00 | 00 00 00 40 | 02 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      // Table K is position 2 with 12 points; slots 4 and 6 wait for the compiler.
      {"linearization_third_table", 30, {{1, "K"}}, {}, "", NoFeatures, 3, 1, 8, 34, 0,
       "08 .. .. .. | 51 01 00 00 | 02 00 00 00 | 1E 00 00 00 | .. .. .. .. | 0C 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"linearization_first_table", 30, {{0, "%R40"}, {4, "%R41"}}, {{4, "uInt"}}, "",
       NoFeatures, 3, 1, 8, 34, 0,
       "08 .. .. .. | 51 00 00 00 | 00 00 00 00 | 28 00 00 00 | .. .. .. .. | 05 01 .. .. |"
       " .. .. .. .. | 29 00 00 00 | .. .. .. .."},
      {"move_defaults", 7, {}, {}, "", NoFeatures, 3, 1, 4, 34, 0,
       "04 .. .. .. | 01 01 00 00 | .. .. .. .. | 1E 00 00 00 | .. .. .. .. | 01 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"move_block_of_5", 7, {{5, "5"}}, {}, "", BlockOperands, 3, 1, 4, 34, 0,
       "04 .. .. .. | 01 01 00 00 | .. .. .. .. | 1E 00 00 00 | .. .. .. .. | 01 05 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      // A count of 0 moves one register.
      {"move_block_of_0", 7, {{5, "0"}}, {}, "", BlockOperands, 3, 1, 4, 34, 0,
       "04 .. .. .. | 01 01 00 00 | .. .. .. .. | 1E 00 00 00 | .. .. .. .. | 01 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"sqrt_long_into_ulong", 8, {{0, "%R40"}, {4, "%R41"}}, {{0, "Long"}, {4, "uLong"}}, "",
       NoFeatures, 3, 1, 7, 34, 0,
       "07 .. .. .. | 03 02 00 00 | .. .. .. .. | 28 00 00 00 | .. .. .. .. | 01 01 .. .. |"
       " .. .. .. .. | 29 00 00 00 | .. .. .. .."},
      {"abs_defaults", 32, {}, {}, "", NoFeatures, 3, 1, 9, 34, 0,
       "09 .. .. .. | 01 01 00 00 | .. .. .. .. | 1E 00 00 00 | .. .. .. .. | 01 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"exp_of_constant", 38, {{0, "1"}}, {{0, "K_Flt"}}, "", NoFeatures, 3, 1, 10, 34, 0,
       "0A .. .. .. | 05 01 00 00 | .. .. .. .. | 00 00 80 3F | .. .. .. .. | 01 01 .. .. |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      // Spans 1 (3F800000) and zeros 0 as singles.
      {"scale_defaults", 3, {}, {}, "", NoFeatures, 3, 2, 0, 34, 0,
       "00 .. .. .. | 11 55 55 00 | 1E 00 00 00 | 00 00 80 3F | 00 00 00 00 | 00 00 80 3F |"
       " 00 00 00 00 | 1E 00 00 00 | .. .. .. .."},
      // 10 = 41200000, 0.5 = 3F000000, 100 = 42C80000; Zero Out a "Long" register 70.
      {"scale_spans_and_register_zero", 3,
       {{0, "%R40"}, {1, "10"}, {2, "0,5"}, {4, "%R41"}, {5, "100"}, {6, "%R70"}},
       {{0, "uInt"}, {4, "Float"}, {6, "Long"}}, "", NoFeatures, 3, 2, 0, 34, 0,
       "00 .. .. .. | 40 55 35 00 | 28 00 00 00 | 00 00 20 41 | 00 00 00 3F | 00 00 C8 42 |"
       " 46 00 00 00 | 29 00 00 00 | .. .. .. .."},
      {"pid_defaults", 55, {}, {}, "", NoFeatures, 3, 142, 0, 34, 0,
       "00 .. .. .. | 11 55 05 00 | 1E 00 00 00 | 00 00 80 3F | 00 00 00 00 | 00 00 80 3F |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
      {"pid_register_gain", 55, {{1, "%R80"}, {5, "0,25"}}, {{1, "uInt"}}, "", NoFeatures, 3,
       142, 0, 34, 0,
       "00 .. .. .. | 11 50 05 00 | 1E 00 00 00 | 50 00 00 00 | 00 00 00 00 | 00 00 80 3E |"
       " .. .. .. .. | 1E 00 00 00 | .. .. .. .."},
  };
  // The vector is a function-local static, so the reference outlives the call and the table is
  // built on first use, whatever order the globals of different source files are initialised in.
  return cases;
}

namespace {

// Adds nothing to the gtest base; it gives this table a suite name and a parameter type. The
// unnamed namespace keeps the class local to this file, while ArithmeticCases stays outside it and
// has external linkage.
class ArithmeticFamilyTest : public ::testing::TestWithParam<SlotCase> {};

// Runs once per table entry. All checking is left to ExpectEncodes, which the other family tables
// use too, so a change to it affects them as well.
TEST_P(ArithmeticFamilyTest, ArgumentTextsGiveTheseSlots) { ExpectEncodes(GetParam()); }

// ValuesIn copies the entries, and CaseName makes the last part of each test name. gtest accepts
// only unique names of letters, digits and underscores there, so a duplicate or a hyphen stops the
// run at registration.
INSTANTIATE_TEST_SUITE_P(Blocks, ArithmeticFamilyTest, ::testing::ValuesIn(ArithmeticCases()),
                         CaseName);

}  // namespace
}  // namespace qvr::test
