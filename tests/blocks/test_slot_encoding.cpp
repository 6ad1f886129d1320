/*
 * Checks how Trasf and TrasfSwap turn one double into the four bytes of a rung slot. One table
 * holds values that are written, with the bytes and the caller's variable expected afterwards; a
 * second holds values and formats that must leave both as they were. Single tests cover the slot
 * limits, the clearing of the upper bytes, and the overload that finds the rung through project,
 * program and rung number.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "blocks/slot_encoding.h"
#include "model/app_state.h"

namespace qvr {
namespace {

using Bytes = std::array<std::uint8_t, 4>;
// Four different nonzero bytes, so that a cleared, reordered or partly written slot cannot pass
// for an untouched one.
constexpr Bytes kEarlier{0xAA, 0xBB, 0xCC, 0xDD};

// Swapping exchanges the two bytes inside each 16-bit word and keeps the word order: 0x12345678
// gives 78 56 34 12 plain and 56 78 12 34 swapped, while K_Flt bytes are the same both ways. In
// the 16-bit forms a byte that comes out above 255 or below 0 is stored as 0: 70000 is 273 * 256 +
// 112, so 112 stays and 273 becomes 0. A negative value has 65536 added once, or 2 to the 32 for
// FmtLong, and the caller sees the sum: -2 becomes 65534 and -70000 becomes -4464.
struct SlotCase {
  const char* name;
  bool swapped;
  std::uint8_t format;
  double value;
  Bytes expected;
  double valueAfter;  // what the caller's variable holds afterwards
};

// Bytes worked out by hand from the encodings, least significant first unless swapped.
const SlotCase kCases[] = {
    {"int_minus_two", false, FmtInt, -2, {0xFE, 0xFF, 0, 0}, 65534},
    {"int_minus_two_swapped", true, FmtInt, -2, {0xFF, 0xFE, 0, 0}, 65534},
    {"uint_258", false, FmtUInt, 258, {2, 1, 0, 0}, 258},
    {"uint_258_swapped", true, FmtUInt, 258, {1, 2, 0, 0}, 258},
    {"int_258", false, FmtInt, 258, {2, 1, 0, 0}, 258},
    {"uint_high_byte_too_big", false, FmtUInt, 70000, {112, 0, 0, 0}, 70000},
    {"uint_far_below_range", false, FmtInt, -70000, {144, 0, 0, 0}, -4464},
    {"uint_half_up_to_even", false, FmtUInt, 3.5, {4, 0, 0, 0}, 3.5},
    {"uint_half_down_to_even", false, FmtUInt, 2.5, {2, 0, 0, 0}, 2.5},
    {"uint_low_rounds_past_255", false, FmtUInt, 65535.6, {0, 255, 0, 0}, 65535.6},
    {"ulong", false, FmtULong, 0x12345678, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
    {"ulong_swapped", true, FmtULong, 0x12345678, {0x56, 0x78, 0x12, 0x34}, 0x12345678},
    {"klong", false, FmtKLong, 0x12345678, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
    {"klong_swapped", true, FmtKLong, 0x12345678, {0x56, 0x78, 0x12, 0x34}, 0x12345678},
    {"klong_mask_240", false, FmtKLong, 240, {0xF0, 0, 0, 0}, 240},
    {"klong_mask_240_swapped", true, FmtKLong, 240, {0, 0xF0, 0, 0}, 240},
    {"klong_largest", false, FmtKLong, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
    {"long_minus_two", false, FmtLong, -2, {0xFE, 0xFF, 0xFF, 0xFF}, 4294967294.0},
    {"long_minus_two_swapped", true, FmtLong, -2, {0xFF, 0xFE, 0xFF, 0xFF}, 4294967294.0},
    {"long_100000", false, FmtLong, 100000, {0xA0, 0x86, 0x01, 0x00}, 100000},
    {"long_100000_swapped", true, FmtLong, 100000, {0x86, 0xA0, 0x00, 0x01}, 100000},
    {"kflt_one", false, FmtKFlt, 1.0, {0x00, 0x00, 0x80, 0x3F}, 1.0},
    {"kflt_one_swapped", true, FmtKFlt, 1.0, {0x00, 0x00, 0x80, 0x3F}, 1.0},
    {"kflt_zero", false, FmtKFlt, 0.0, {0, 0, 0, 0}, 0.0},
    {"kflt_one_and_a_half", false, FmtKFlt, 1.5, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
    {"kflt_minus_two", false, FmtKFlt, -2.0, {0x00, 0x00, 0x00, 0xC0}, -2.0},
    {"kflt_hundred", false, FmtKFlt, 100.0, {0x00, 0x00, 0xC8, 0x42}, 100.0},
};

class SlotEncodingTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotEncodingTest, WritesTheFourBytesAndWrapsTheCallersValue) {
  const SlotCase& c = GetParam();
  Rung rung;
  rung.Params[3] = kEarlier;
  // The next slot gets the same filler, so a write running past slot 3 is noticed.
  rung.Params[4] = kEarlier;
  // A copy, because both functions take the value by reference and may wrap it.
  double value = c.value;
  const SlotWrite result = c.swapped ? TrasfSwap(value, c.format, rung, 3) : Trasf(value, c.format, rung, 3);
  EXPECT_EQ(result, SlotWrite::Written);
  EXPECT_EQ(rung.Params[3], c.expected);
  EXPECT_DOUBLE_EQ(value, c.valueAfter);
  EXPECT_EQ(rung.Params[4], kEarlier) << "a neighbouring slot was touched";
}

INSTANTIATE_TEST_SUITE_P(Encodings, SlotEncodingTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The result tells two failures apart: NoEncoding when the format has no slot form whatever the
// value, Refused when the format has one but the value does not fit it.
struct KeptCase {
  const char* name;
  std::uint8_t format;
  double value;
  SlotWrite result;
};

// FmtLong accepts negatives by adding 2 to the 32 once; -4294967297 is still -1 after that and is
// refused. FmtULong does not wrap, so -1 is refused at once. 65535.6 fits 32 bits, but its low
// word rounds to 65536, which no longer fits a word.
const KeptCase kKeptCases[] = {
    {"float_has_no_slot_form", FmtFloat, 1.0, SlotWrite::NoEncoding},
    {"hex_has_no_slot_form", FmtHex, 1.0, SlotWrite::NoEncoding},
    {"table_has_no_slot_form", FmtTable, 1.0, SlotWrite::NoEncoding},
    {"direct_has_no_slot_form", FmtDirect, 1.0, SlotWrite::NoEncoding},
    {"ulong_negative", FmtULong, -1.0, SlotWrite::Refused},
    {"klong_two_to_the_32", FmtKLong, 4294967296.0, SlotWrite::Refused},
    {"ulong_low_word_rounds_to_65536", FmtULong, 65535.6, SlotWrite::Refused},
    {"long_below_minus_two_to_the_32", FmtLong, -4294967297.0, SlotWrite::Refused},
    {"long_two_to_the_32", FmtLong, 4294967296.0, SlotWrite::Refused},
    {"kflt_beyond_single_range", FmtKFlt, 1e39, SlotWrite::Refused},
    {"kflt_infinite", FmtKFlt, std::numeric_limits<double>::infinity(), SlotWrite::Refused},
    {"uint_infinite", FmtUInt, std::numeric_limits<double>::infinity(), SlotWrite::Refused},
    {"uint_not_a_number", FmtUInt, std::nan(""), SlotWrite::Refused},
};

class SlotKeptTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(SlotKeptTest, LeavesTheSlotAndTheValueAsTheyWere) {
  const KeptCase& c = GetParam();
  // The byte order must make no difference to whether a value is refused.
  for (bool swapped : {false, true}) {
    Rung rung;
    rung.Params[2] = kEarlier;
    double value = c.value;
    const SlotWrite result = swapped ? TrasfSwap(value, c.format, rung, 2) : Trasf(value, c.format, rung, 2);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rung.Params[2], kEarlier);
    // NaN never compares equal, even to itself, so this check would fail on an unchanged value.
    if (!std::isnan(c.value)) {
      EXPECT_EQ(value, c.value);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, SlotKeptTest, ::testing::ValuesIn(kKeptCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Slots run from 0 to 8, so 9 and -1 are the nearest indexes outside on either side. Comparing the
// whole rung also shows that nothing next to the slots was hit.
TEST(SlotEncodingTest, SlotOutsideTheNineIsRefusedWithoutWriting) {
  Rung rung;
  const Rung before = rung;
  double v = 1;
  EXPECT_EQ(Trasf(v, FmtUInt, rung, 9), SlotWrite::Refused);
  EXPECT_EQ(TrasfSwap(v, FmtUInt, rung, -1), SlotWrite::Refused);
  EXPECT_EQ(rung, before);
}

// Uses slot 8, the last valid one. The two bytes a 16-bit value does not need become 0 instead of
// keeping CC DD.
TEST(SlotEncodingTest, SixteenBitFormClearsTheUpperBytes) {
  Rung rung;
  rung.Params[8] = kEarlier;
  double v = 1;
  ASSERT_EQ(Trasf(v, FmtUInt, rung, 8), SlotWrite::Written);
  EXPECT_EQ(rung.Params[8], (Bytes{1, 0, 0, 0}));
}

// Program 2 receives the bytes and program 0 stays zero, which shows that the program index is
// honoured. Rung 256 is accepted and 257 refused, as is program index 5, so bad indexes come back
// as a status.
TEST(SlotEncodingTest, StateFormWritesTheRungOfTheCurrentProgram) {
  auto state = std::make_unique<AppState>();
  state->Editor.CurrentProgram = 2;
  // 258, whose two bytes differ, so the expected 2, 1 also proves the byte order.
  double v = 0x0102;
  ASSERT_EQ(Trasf(state->Project, state->Editor.CurrentProgram, v, FmtUInt, 256, 0), SlotWrite::Written);
  EXPECT_EQ(state->Project.Programs[2].Rungs[256].Params[0], (Bytes{2, 1, 0, 0}));
  EXPECT_EQ(state->Project.Programs[0].Rungs[256].Params[0], (Bytes{0, 0, 0, 0}));

  EXPECT_EQ(TrasfSwap(state->Project, state->Editor.CurrentProgram, v, FmtUInt, 257, 0), SlotWrite::Refused);
  state->Editor.CurrentProgram = 5;
  EXPECT_EQ(Trasf(state->Project, state->Editor.CurrentProgram, v, FmtUInt, 1, 0), SlotWrite::Refused);
}

}  // namespace
}  // namespace qvr
