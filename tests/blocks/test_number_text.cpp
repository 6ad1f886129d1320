/*
 * Pins down how typed text becomes a number and how numbers become text again. Reading is lenient:
 * it takes the leading number, gives 0 where there is none, and leaves it to LeadingNumberGoesOn
 * to report a second separator. Writing and rounding to 16 bits are checked separately, with the
 * edges of the range worked out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "blocks/number_text.h"

namespace qvr {
namespace {

struct ReadCase {
  const char* text;
  double value;
};

// Blanks are skipped even between digits, D works as an exponent letter like E, and an exponent
// without digits is dropped, so "1e" is 1. &H reads hexadecimal and &O octal, where 8 is no digit
// and gives 0. A comma ends the number, and "%R12" gives 0 because it does not start with one.
const ReadCase kReadCases[] = {
    {"12", 12},       {"12abc", 12},     {"abc", 0},      {"", 0},          {"1.5", 1.5},
    {" 1 2 ", 12},    {"12 34", 1234},   {"-3", -3},      {"+4", 4},        {"- 5", -5},
    {"1.2.3", 1.2},   {".5", 0.5},       {".", 0},        {"1e3", 1000},    {"1E+2", 100},
    {"2D-1", 0.2},    {"1e", 1},         {"1E+", 1},      {"&H1F", 31},     {"&hff", 255},
    {"&O17", 15},     {"&O8", 0},        {"&Z", 0},       {"3,5", 3},       {"%R12", 0},
    {"1e-400", 0},    {"\t7", 7},
};

class ReadNumberTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTest, ReadsTheLeadingNumber) {
  // The comparison allows a few units in the last place, since a value such as 0.2 from "2D-1"
  // need not match the literal bit for bit.
  EXPECT_DOUBLE_EQ(ReadNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadNumberTest, ::testing::ValuesIn(kReadCases));

// A plain TEST, which does not use the fixture class of the same name.
TEST(ReadNumberTest, MagnitudePastTheDoubleRangeIsInfinite) {
  EXPECT_EQ(ReadNumber("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ReadNumber("-1e400"), -std::numeric_limits<double>::infinity());
}

// The number read goes on with a point or a comma and a digit: a second number the reader
// cannot tell from the first. Blanks inside a number are skipped as the reader skips them.
TEST(ReadNumberTest, ANumberGoingOnWithAnotherSeparator) {
  // A blank before the separator is skipped, so "12 ,5" goes on, but the digit must follow the
  // separator directly, so "12, 5" does not. With no number in front, as in ",5", there is nothing
  // to go on from.
  struct Case {
    const char* text;
    bool goesOn;
  } cases[] = {
      {"1.2.3", true},  {"3,5", true},    {"1.234.5", true}, {"12 ,5", true},  {"1e3,5", true},
      {"2D-1.5", true}, {"&H1F,5", true}, {"&O17.1", true},  {"1 2,3", true},  {"12", false},
      {"12abc", false}, {"12,", false},   {"12.5.", false},  {"12, 5", false}, {",5", false},
      {"abc,5", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingNumberGoesOn(c.text), c.goesOn);
  }
}

// Negative zero loses its sign, a third is cut to fifteen digits, and 1e20 switches to exponent
// form.
TEST(NumberTextTest, PlainDecimalWithTheUsersSeparator) {
  EXPECT_EQ(NumberText(0.5), "0.5");
  EXPECT_EQ(NumberText(0.5, ','), "0,5");
  EXPECT_EQ(NumberText(100), "100");
  EXPECT_EQ(NumberText(-2), "-2");
  EXPECT_EQ(NumberText(-0.0), "0");
  EXPECT_EQ(NumberText(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(NumberText(1e20), "1E+20");
}

TEST(RoundToInt16Test, NearestWithHalvesToEvenInsideTheRange) {
  EXPECT_EQ(RoundToInt16(2.5), 2);
  EXPECT_EQ(RoundToInt16(3.5), 4);
  EXPECT_EQ(RoundToInt16(-32768), -32768);
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  EXPECT_EQ(RoundToInt16(32767.5), std::nullopt);
  EXPECT_EQ(RoundToInt16(-32769), std::nullopt);
  EXPECT_EQ(RoundToInt16(std::numeric_limits<double>::infinity()), std::nullopt);
}

}  // namespace
}  // namespace qvr
