#include "blocks/family_cases.h"

namespace qvr::test {

// Address, remote register, count and controller register as 16-bit words in slots 0..3;
// the delay split into slot 4 byte 0 and slot 5 byte 0 with slots 4..7 cleared.
const std::vector<SlotCase>& ModbusCases() {
  static const std::vector<SlotCase> cases = {
      {"read_input", 0, {{0, "3"}, {1, "100"}, {2, "10"}, {4, "%R40"}}, {}, "10", NoFeatures,
       2, 0, 0, 0, 10,
       "03 00 00 00 | 64 00 00 00 | 0A 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // The controller takes one byte of the address and of the count, so 255 is their
      // widest; the register and the delay take both bytes of their word.
      {"read_holding_widest_address_and_count", 40,
       {{0, "255"}, {1, "1000"}, {2, "255"}, {4, "%R40"}}, {}, "300", NoFeatures, 4, 0, 0, 0, 300,
       "FF 00 00 00 | E8 03 00 00 | FF 00 00 00 | 28 00 00 00 | 2C 00 00 00 | 01 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // Address 0 (broadcast) and a count of 0 are still bytes.
      {"write_multiple_address_0", 1, {{0, "0"}, {1, "1"}, {2, "0"}, {4, "%R31"}}, {}, "10",
       NoFeatures, 1, 0, 0, 0, 10,
       "00 00 00 00 | 01 00 00 00 | 00 00 00 00 | 1F 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // A plain 40 is the same register as %R40; an empty delay is 0.
      {"read_coils_plain_register_empty_delay", 60, {{0, "1"}, {1, "0"}, {2, "16"}, {4, "40"}},
       {}, "", NoFeatures, 6, 0, 0, 0, 0,
       "01 00 00 00 | 00 00 00 00 | 10 00 00 00 | 28 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"write_multiple", 1, {{0, "7"}, {1, "2000"}, {2, "4"}, {4, "%R31"}}, {}, "5", NoFeatures,
       1, 0, 0, 0, 5,
       "07 00 00 00 | D0 07 00 00 | 04 00 00 00 | 1F 00 00 00 | 05 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // The delay box keeps its comma: it ends the number.
      {"write_coils_delay_comma", 61, {{0, "2"}, {1, "5"}, {2, "12"}, {4, "%R50"}}, {}, "1,5",
       NoFeatures, 7, 0, 0, 0, 1,
       "02 00 00 00 | 05 00 00 00 | 0C 00 00 00 | 32 00 00 00 | 01 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"write_coil_negative_delay", 62, {{0, "2"}, {1, "5"}, {2, "1"}, {4, "%R50"}}, {}, "-5",
       NoFeatures, 8, 0, 0, 0, -5,
       "02 00 00 00 | 05 00 00 00 | 01 00 00 00 | 32 00 00 00 | FB 00 00 00 | FF 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // No Number row: the hidden, empty row 2 gives the count 0.
      {"write_single", 65, {{0, "3"}, {1, "100"}, {4, "%R40"}}, {}, "10", NoFeatures, 9, 0, 0, 0,
       10,
       "03 00 00 00 | 64 00 00 00 | 00 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"write_single_negative_register", 65, {{0, "1"}, {1, "-2"}, {4, "%R40"}}, {}, "10",
       NoFeatures, 9, 0, 0, 0, 10,
       "01 00 00 00 | FE FF 00 00 | 00 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // The pointer read keeps slots 1 and 2.
      {"read_pointer", 63, {{0, "45"}, {4, "%R41"}}, {}, "10", NoFeatures, 14, 0, 0, 0, 10,
       "2D 00 00 00 | .. .. .. .. | .. .. .. .. | 29 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // The pointer write writes nothing but its codes.
      {"write_pointer", 64, {}, {}, "10", NoFeatures, 15, 0, 0, kBefore, kBefore,
       ".. .. .. .. | .. .. .. .. | .. .. .. .. | .. .. .. .. | .. .. .. .. | .. .. .. .. |"
       " .. .. .. .. | .. .. .. .. | .. .. .. .."},
  };
  return cases;
}

namespace {

class ModbusFamilyTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(ModbusFamilyTest, ArgumentTextsGiveTheseSlots) { ExpectEncodes(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Blocks, ModbusFamilyTest, ::testing::ValuesIn(ModbusCases()), CaseName);

}  // namespace
}  // namespace qvr::test
