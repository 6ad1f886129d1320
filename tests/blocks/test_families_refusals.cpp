/*
 * Gives the encoder argument texts and types it must turn down, and checks that a refusal leaves
 * no trace. Each table entry describes one bad form. The test first encodes a valid timer block
 * into the current rung, covers its slots with filler bytes and copies the rung and its row. It
 * then encodes the bad form over them, expecting OutOfRange and both copies still equal, so a
 * half-written rung fails just as a wrong status does.
 */
#include "blocks/family_cases.h"

namespace qvr::test {
namespace {

// Arguments a rung cannot hold: a table, count, timer, bit number or Modbus address outside its
// range, a constant or register number past its encoding, or an operand whose type is not chosen.
// OK shows "Error: Check Values" and the rung and its row stay exactly as they were.
struct Refusal {
  const char* name;
  int code;
  // Row number and text, so {1, "16"} puts 16 into row 1. An entry lists just the rows it has to
  // set and leaves the others to FillForm.
  std::vector<std::pair<int, std::string>> texts;
  // Row number and type name; an empty name leaves the row with no type chosen, which is what the
  // untyped entries rely on.
  std::vector<std::pair<int, std::string>> types;
  unsigned device;
  // Goes into LinTableCount before the form is filled, because the linearisation entries depend on
  // it: "J" is refused with 3 tables in the project, and the block's own default text is refused
  // with 0.
  std::uint8_t tables;  // linearisation tables in the project
};

// Many entries sit one step past a limit: 256 for a byte, 16 for a bit number, 4294967296 (2 to
// the 32) for a mask. 1E39 is finite as a double but exceeds the largest single, about 3.4E38,
// while 1E400 already reads as infinite. "255,5" counts as 255.5 and rounds to 256, so the range
// has to be checked on the rounded value.
const Refusal kRefusals[] = {
    {"linearization_table_not_in_project", 30, {{1, "J"}}, {}, NoFeatures, 3},
    {"linearization_without_tables", 30, {}, {}, NoFeatures, 0},
    {"add_block_past_a_byte", 4, {{3, "256"}}, {}, BlockOperands, 3},
    {"add_block_negative", 4, {{3, "-1"}}, {}, BlockOperands, 3},
    {"move_number_past_a_byte", 7, {{5, "300"}}, {}, BlockOperands, 3},
    {"average_count_past_a_byte", 29, {{1, "256"}}, {}, NoFeatures, 3},
    {"add_source_untyped", 4, {}, {{0, ""}}, NoFeatures, 3},
    {"sub_second_operand_untyped", 5, {}, {{1, ""}}, NoFeatures, 3},
    {"sqrt_dest_untyped", 8, {}, {{4, ""}}, NoFeatures, 3},
    {"scale_zero_out_untyped", 3, {}, {{6, ""}}, NoFeatures, 3},
    {"pid_ki_untyped", 55, {}, {{5, ""}}, NoFeatures, 3},
    {"constant_past_single_range", 18, {{1, "1E39"}}, {{1, "K_Flt"}}, NoFeatures, 3},
    {"trip_timer_past_a_byte", 20, {{5, "256"}}, {}, NoFeatures, 3},
    {"trip_timer_negative", 20, {{5, "-1"}}, {}, NoFeatures, 3},
    {"trip_min_untyped", 20, {}, {{2, ""}}, NoFeatures, 3},
    {"trip_mask_negative", 20, {{4, "-1"}}, {}, NoFeatures, 3},
    {"relation_input_untyped", 47, {}, {{0, ""}}, NoFeatures, 3},
    {"limit_max_untyped", 53, {}, {{1, ""}}, NoFeatures, 3},
    {"relation_mask_past_32_bits", 49, {{4, "4294967296"}}, {}, NoFeatures, 3},
    {"bitwise_long_constant_negative", 21, {{0, "-1"}}, {{0, "K_Long"}}, NoFeatures, 3},
    {"bitwise_mask_past_32_bits", 33, {{5, "4294967296"}}, {}, NoFeatures, 3},
    {"if_bit_16", 13, {{1, "16"}}, {}, NoFeatures, 3},
    {"if_bit_negative", 42, {{1, "-1"}}, {}, NoFeatures, 3},
    {"if_bit_fraction", 42, {{1, "1,5"}}, {}, NoFeatures, 3},
    {"while_source_untyped", 66, {}, {{0, ""}}, NoFeatures, 3},
    {"while_limit_untyped", 66, {}, {{1, ""}}, NoFeatures, 3},
    {"block_move_count_past_a_byte", 46, {{1, "256"}}, {}, NoFeatures, 3},
    {"block_move_count_negative", 46, {{1, "-1"}}, {}, NoFeatures, 3},
    {"block_move_source_untyped", 46, {}, {{0, ""}}, NoFeatures, 3},
    {"block_move_order_untyped", 46, {}, {{4, ""}}, NoFeatures, 3},
    {"watchdog_delay_infinite", 45, {{4, "1E400"}}, {}, NoFeatures, 3},
    // A 16-bit word holds -32768..65535; 70000 would be stored as 112.
    {"while_limit_past_a_word", 66, {{1, "70000"}}, {{1, "uLong"}}, NoFeatures, 3},
    {"while_limit_below_a_word", 66, {{1, "-40000"}}, {{1, "Int"}}, NoFeatures, 3},
    {"trip_timer_off_past_a_word", 20, {{7, "70000"}}, {}, NoFeatures, 3},
    {"add_register_past_a_word", 4, {{0, "%R70000"}}, {}, NoFeatures, 3},
    // The controller takes one byte of a Modbus address and count: 256 would reach it as 0,
    // 300 as 44.
    {"read_input_address_256", 0, {{0, "256"}}, {}, NoFeatures, 3},
    {"read_holding_number_300", 40, {{2, "300"}}, {}, NoFeatures, 3},
    {"write_multiple_address_300", 1, {{0, "300"}}, {}, NoFeatures, 3},
    {"write_coils_number_256", 61, {{2, "256"}}, {}, NoFeatures, 3},
    {"write_coil_address_negative", 62, {{0, "-1"}}, {}, NoFeatures, 3},
    {"write_single_address_rounds_to_256", 65, {{0, "255,5"}}, {}, NoFeatures, 3},
    {"read_device_address_256", 2,
     {{0, "ZLV3014"}, {1, "256"}, {4, "Analog In"}, {5, "0"}, {6, "3"}}, {}, NoFeatures, 3},
    {"write_device_address_300", 9,
     {{0, "ZLV3130"}, {1, "300"}, {4, "Digital Out"}, {5, "0"}, {6, "0"}}, {}, NoFeatures, 3},
};

class FamilyRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(FamilyRefusalTest, IsRefusedAndChangesNothing) {
  const Refusal& c = GetParam();
  auto state = MakeFamilyState();
  state->Project.LinTableCount = c.tables;
  BlockForm earlier;
  // A block that encodes properly gives the rung and its row real contents, so the later
  // comparison is not made against an empty rung.
  FillForm(earlier, *state, 16, {{0, "3"}, {1, "1000"}, {2, "%R40"}}, {}, "", NoFeatures);
  earlier.Label = "OLD";
  ASSERT_EQ(CompilaComando(earlier, *state, EditorRung(*state)), EncodeStatus::Encoded);
  // Has to follow the encoding, which would write over the filler. With filler in the slots, a
  // refusal that had already cleared or written some of them shows up as a difference.
  FillWithEarlierBytes(CurrentRung(*state));
  const Rung rungBefore = CurrentRung(*state);
  const ProgramViewRow rowBefore = CurrentRow(*state);

  BlockForm form;
  FillForm(form, *state, c.code, c.texts, c.types, "", c.device);
  // Differs from "OLD", so a label copied across before the arguments are checked would be caught
  // as well.
  form.Label = "NEW";
  EXPECT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::OutOfRange);
  EXPECT_EQ(CurrentRung(*state), rungBefore);
  EXPECT_EQ(CurrentRow(*state), rowBefore);
}

// gtest builds the test names from these strings, so each has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, FamilyRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qvr::test
