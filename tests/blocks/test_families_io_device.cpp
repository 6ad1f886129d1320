/*
 * Checks the blocks that read from and write to I/O modules, both the bytes they encode and the
 * channel input they must refuse. Accepted cases go through IoDeviceCases and ExpectEncodes.
 * Refused ones use a table of their own and a longer test, which first encodes a valid block,
 * copies the rung and its program row, then tries the bad form and compares both with the copies.
 * The valid block has to come first, so that there is earlier content a refused attempt could
 * damage.
 */
#include "blocks/family_cases.h"

namespace qvr::test {

// Rows: 0 module, 1 address, 4 resource, 5 From, 6 To, 7 controller register. Read Device
// asks for To + 1 - From registers from From + the resource's base; Write Device's analog
// outputs start at From + 14, its digital outputs are one register at 9.
const std::vector<SlotCase>& IoDeviceCases() {
  // Slot 0 is the address, slot 1 the first register, slot 2 the count, slot 3 the controller
  // register and slot 4 the number from the text after the types. For Analog In from 2 to 5 the
  // base is 14, so slot 1 is 16 (10) and slot 2 is 5 + 1 - 2 = 4. Other bases follow from the
  // bytes: Sync Inputs from 1 start at 23 (17), so 22; digital inputs start at 8 on ZLV3130 but at
  // 10 (0A) on ZLV3148. The last number repeats slot 4: 10 for the reads, 20 for the writes.
  static const std::vector<SlotCase> cases = {
      {"read_analog_in_all_channels", 2,
       {{0, "ZLV3014"}, {1, "5"}, {4, "Analog In"}, {5, "0"}, {6, "7"}, {7, "%R40"}}, {}, "10",
       NoFeatures, 2, 1, 0, 0, 10,
       "05 00 00 00 | 0E 00 00 00 | 08 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"read_analog_in_2_to_5", 2,
       {{0, "ZLV3014"}, {1, "5"}, {4, "Analog In"}, {5, "2"}, {6, "5"}, {7, "%R40"}}, {}, "10",
       NoFeatures, 2, 1, 0, 0, 10,
       "05 00 00 00 | 10 00 00 00 | 04 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"read_sync_inputs", 2,
       {{0, "ZLV3015"}, {1, "1"}, {4, "Sync Inputs"}, {5, "1"}, {6, "3"}, {7, "%R40"}}, {}, "10",
       NoFeatures, 2, 1, 0, 0, 10,
       "01 00 00 00 | 17 00 00 00 | 03 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"read_cjc_value", 2,
       {{0, "ZLV3016"}, {1, "1"}, {4, "CJC Value"}, {5, "0"}, {6, "0"}, {7, "%R40"}}, {}, "10",
       NoFeatures, 2, 1, 0, 0, 10,
       "01 00 00 00 | 0D 00 00 00 | 01 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // One channel, From = To, is a count of 1; 255 is the widest module address.
      {"read_from_equals_to_widest_address", 2,
       {{0, "ZLV3014"}, {1, "255"}, {4, "Analog In"}, {5, "3"}, {6, "3"}, {7, "%R40"}}, {}, "10",
       NoFeatures, 2, 1, 0, 0, 10,
       "FF 00 00 00 | 11 00 00 00 | 01 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"write_analog_from_equals_to_widest_address", 9,
       {{0, "ZLV3022"}, {1, "255"}, {4, "Analog Out"}, {5, "7"}, {6, "7"}, {7, "%R60"}}, {}, "20",
       NoFeatures, 1, 1, 0, 0, 20,
       "FF 00 00 00 | 15 00 00 00 | 01 00 00 00 | 3C 00 00 00 | 14 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // Channels are read without the register reading: "%R3" is channel 0.
      {"read_channel_text_with_percent", 2,
       {{0, "ZLV3014"}, {1, "1"}, {4, "Analog In"}, {5, "%R3"}, {6, "2"}, {7, "%R40"}}, {}, "10",
       NoFeatures, 2, 1, 0, 0, 10,
       "01 00 00 00 | 0E 00 00 00 | 03 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // Digital inputs: From and To are hidden and read "0".
      {"read_digital_in", 2, {{0, "ZLV3130"}, {1, "2"}, {4, "Digital In"}, {7, "%R40"}}, {}, "10",
       NoFeatures, 2, 1, 0, 0, 10,
       "02 00 00 00 | 08 00 00 00 | 01 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"read_sixteen_digital_in", 2, {{0, "ZLV3148"}, {1, "2"}, {4, "Digital In"}, {7, "%R40"}}, {},
       "10", NoFeatures, 2, 1, 0, 0, 10,
       "02 00 00 00 | 0A 00 00 00 | 01 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"read_sixteen_digital_in_whole_span", 2,
       {{0, "ZLV3148"}, {1, "2"}, {4, "Digital In"}, {5, "0"}, {6, "15"}, {7, "%R40"}}, {}, "10",
       NoFeatures, 2, 1, 0, 0, 10,
       "02 00 00 00 | 0A 00 00 00 | 10 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"read_analog_out", 2,
       {{0, "ZLV3022"}, {1, "6"}, {4, "Analog Out"}, {5, "1"}, {6, "3"}, {7, "%R40"}}, {}, "10",
       NoFeatures, 2, 1, 0, 0, 10,
       "06 00 00 00 | 0F 00 00 00 | 03 00 00 00 | 28 00 00 00 | 0A 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"write_analog_out", 9,
       {{0, "ZLV3022"}, {1, "4"}, {4, "Analog Out"}, {5, "1"}, {6, "3"}, {7, "%R60"}}, {}, "20",
       NoFeatures, 1, 1, 0, 0, 20,
       "04 00 00 00 | 0F 00 00 00 | 03 00 00 00 | 3C 00 00 00 | 14 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"write_analog_out_last_module", 9,
       {{0, "ZLV3028"}, {1, "4"}, {4, "Analog Out"}, {5, "0"}, {6, "7"}, {7, "%R60"}}, {}, "20",
       NoFeatures, 1, 1, 0, 0, 20,
       "04 00 00 00 | 0E 00 00 00 | 08 00 00 00 | 3C 00 00 00 | 14 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      // Digital outputs are one register at 9 whatever the channels.
      {"write_digital_out", 9,
       {{0, "ZLV3130"}, {1, "4"}, {4, "Digital Out"}, {5, "2"}, {6, "6"}, {7, "%R60"}}, {}, "20",
       NoFeatures, 1, 1, 0, 0, 20,
       "04 00 00 00 | 09 00 00 00 | 01 00 00 00 | 3C 00 00 00 | 14 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
      {"write_digital_out_last_module", 9,
       {{0, "ZLV3188"}, {1, "4"}, {4, "Digital Out"}, {5, "0"}, {6, "0"}, {7, "%R61"}}, {}, "20",
       NoFeatures, 1, 1, 0, 0, 20,
       "04 00 00 00 | 09 00 00 00 | 01 00 00 00 | 3D 00 00 00 | 14 00 00 00 | 00 00 00 00 |"
       " 00 00 00 00 | 00 00 00 00 | .. .. .. .."},
  };
  // The same static table is returned on each call, so its entries must stay unchanged between
  // uses.
  return cases;
}

namespace {

// Covers accepted input only; refusals need a different parameter type and so a suite of their
// own.
class IoDeviceFamilyTest : public ::testing::TestWithParam<SlotCase> {};

// Expects a successful encoding, so a range that must be refused belongs in kChannelRefusals
// instead.
TEST_P(IoDeviceFamilyTest, ArgumentTextsGiveTheseSlots) { ExpectEncodes(GetParam()); }

// Reuses CaseName because the parameter is a SlotCase, as in the other family tables.
INSTANTIATE_TEST_SUITE_P(Blocks, IoDeviceFamilyTest, ::testing::ValuesIn(IoDeviceCases()),
                         CaseName);

// Channel ranges outside the module's limits, and a module or resource that names no entry
// of its list: "Error: Check Values", and the rung and its row stay exactly as they were.
struct ChannelCase {
  // Becomes the last part of the gtest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // 2 is the read block and 9 the write block, the same codes as in IoDeviceCases.
  int code;
  // Row index and text. The address and controller register rows are left out, since the refusal
  // must not depend on them.
  std::vector<std::pair<int, std::string>> texts;
  std::optional<ChannelLimits> limits;  // in place of the module's, to reach the span check
};

// An empty last brace means no limits override, not limits of zero. In read_span_past_limit both
// channels lie within 0 to 7, so only the span limit of 3 can refuse 0 to 4. "7,5" and "2,5" must
// be compared before any truncation, which would turn them into the valid 7 and 2. 1E400 exceeds
// the range of a double, so it has to be refused before a conversion to integer. ZLV3148 is
// accepted for reading above but is not in the write list.
const ChannelCase kChannelRefusals[] = {
    {"read_from_below_0", 2, {{0, "ZLV3014"}, {4, "Analog In"}, {5, "-1"}, {6, "3"}}, {}},
    {"read_to_past_7", 2, {{0, "ZLV3014"}, {4, "Analog In"}, {5, "0"}, {6, "8"}}, {}},
    {"read_to_fraction_past_7", 2, {{0, "ZLV3014"}, {4, "Analog In"}, {5, "0"}, {6, "7,5"}}, {}},
    {"read_to_past_15", 2, {{0, "ZLV3148"}, {4, "Digital In"}, {5, "0"}, {6, "16"}}, {}},
    {"read_to_huge", 2, {{0, "ZLV3014"}, {4, "Analog In"}, {5, "0"}, {6, "1E400"}}, {}},
    {"read_from_huge_negative", 2, {{0, "ZLV3014"}, {4, "Analog In"}, {5, "-1E400"}, {6, "0"}},
     {}},
    {"read_span_past_limit", 2, {{0, "ZLV3014"}, {4, "Analog In"}, {5, "0"}, {6, "4"}},
     ChannelLimits{0, 7, 3}},
    {"write_analog_from_below_0", 9, {{0, "ZLV3022"}, {4, "Analog Out"}, {5, "-1"}, {6, "3"}}, {}},
    {"write_analog_to_past_7", 9, {{0, "ZLV3024"}, {4, "Analog Out"}, {5, "0"}, {6, "8"}}, {}},
    {"write_digital_to_past_7", 9, {{0, "ZLV3140"}, {4, "Digital Out"}, {5, "0"}, {6, "8"}}, {}},
    {"read_module_not_in_list", 2, {{0, "ZLV9999"}, {5, "0"}, {6, "3"}}, {}},
    {"write_module_not_in_list", 9, {{0, "ZLV3148"}, {5, "0"}, {6, "3"}}, {}},
    {"read_resource_not_in_list", 2, {{0, "ZLV3014"}, {4, "Analog Out"}, {5, "0"}, {6, "3"}}, {}},
    {"write_analog_resource_not_in_list", 9,
     {{0, "ZLV3022"}, {4, "Digital Out"}, {5, "0"}, {6, "3"}}, {}},
    // A range that runs backwards has no count: To + 1 - From would be 0 or wrap to 65534.
    {"read_from_5_to_2", 2, {{0, "ZLV3014"}, {4, "Analog In"}, {5, "5"}, {6, "2"}}, {}},
    {"read_from_3_to_2", 2, {{0, "ZLV3014"}, {4, "Analog In"}, {5, "3"}, {6, "2"}}, {}},
    {"read_from_fraction_past_to", 2, {{0, "ZLV3014"}, {4, "Analog In"}, {5, "2,5"}, {6, "2"}}, {}},
    {"write_analog_from_5_to_2", 9, {{0, "ZLV3022"}, {4, "Analog Out"}, {5, "5"}, {6, "2"}}, {}},
};

// Holds no state; each test builds its own, so one refusal cannot affect the next.
class IoChannelRefusalTest : public ::testing::TestWithParam<ChannelCase> {};

// Proves a refusal by its status and by what it leaves alone: the rung and the row are compared
// with copies taken just before the attempt.
TEST_P(IoChannelRefusalTest, IsRefusedAndChangesNothing) {
  const ChannelCase& c = GetParam();
  auto state = MakeFamilyState();
  BlockForm earlier;
  // Code 0 is a block of another kind, so a refused read or write that got as far as changing the
  // rung would show up against it.
  FillForm(earlier, *state, 0, {{0, "3"}, {1, "100"}, {2, "10"}, {4, "%R40"}}, {}, "10",
           NoFeatures);
  // ASSERT rather than EXPECT: without this first encoding the copies below would hold nothing
  // worth comparing, so the test stops here.
  ASSERT_EQ(CompilaComando(earlier, *state, EditorRung(*state)), EncodeStatus::Encoded);
  // Must follow the encoding, which would otherwise overwrite some of these bytes, and precede the
  // copy, which has to include them.
  FillWithEarlierBytes(CurrentRung(*state));
  // Copied by value; a reference would compare the rung with itself and pass whatever the encoder
  // did.
  const Rung rungBefore = CurrentRung(*state);
  const ProgramViewRow rowBefore = CurrentRow(*state);

  // A new form, so no text from the earlier block can stand in for a row the case leaves out.
  BlockForm form;
  FillForm(form, *state, c.code, c.texts, {}, "10", NoFeatures);
  // Comes after FillForm so that this is the last value written to Limits before the encoder reads
  // it.
  if (c.limits) form.Limits = *c.limits;
  // EXPECT lets the comparisons below run even when the status is wrong, so a failure also shows
  // whether anything was changed.
  EXPECT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::ChannelCheckFailed);
  EXPECT_EQ(CurrentRung(*state), rungBefore);
  EXPECT_EQ(CurrentRow(*state), rowBefore);
  // Compares the characters, not the pointers, and pins the exact wording of the message.
  EXPECT_STREQ(kCheckValuesMessage, "Error: Check Values");
}

// A lambda supplies the names because the parameter here is a ChannelCase, not the SlotCase of the
// other suites.
INSTANTIATE_TEST_SUITE_P(Ranges, IoChannelRefusalTest, ::testing::ValuesIn(kChannelRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qvr::test
