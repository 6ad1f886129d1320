/*
 * Pins down how numbers and text turn into device bytes and back: 16-bit and 32-bit integers,
 * single-precision floats, hex text, bit strings and characters. The byte orders differ between
 * functions, and so does the handling of bad input: some wrap or count it as 0, others return an
 * empty optional. The tests are independent tables of input and expected result.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "util/convert.h"

namespace qvr {
namespace {

using Bytes4 = std::array<std::uint8_t, 4>;

// Negative values become two's complement, so -32768 is 0x8000 and gives 00 80. Halves round to
// the even neighbour: 44.5 gives 44 but 45.5 gives 46.
TEST(WordConversions, BytesLowFirstWithWrapAndRounding) {
  struct Case {
    double value;
    std::uint8_t low, high;
  } cases[] = {
      {0x1234, 0x34, 0x12},  {255, 255, 0},     {-1, 0xFF, 0xFF},  {-32768, 0x00, 0x80},
      {65536, 0, 0},         {70000, 112, 0},   {44.5, 44, 0},     {45.5, 46, 0},
  };
  for (const auto& c : cases) {
    const auto b = WordToBytes(c.value);
    EXPECT_EQ(b[0], c.low) << c.value;
    EXPECT_EQ(b[1], c.high) << c.value;
  }
}

// The high byte comes first here, the reverse of what WordToBytes returns. With the sign flag,
// 0x8000 and above have 65536 taken off: 32768 becomes -32768.
TEST(WordConversions, BytesToWordSign) {
  EXPECT_EQ(BytesToWord(0x80, 0x00, true), -32768);
  EXPECT_EQ(BytesToWord(0x80, 0x00, false), 32768);
  EXPECT_EQ(BytesToWord(0x7F, 0xFF, true), 32767);
  EXPECT_EQ(BytesToWord(0xFF, 0xFF, true), -1);
}

// 65538 is 0x00010002: the high word 0001 is stored as 01 00, then the low word 0002 as 02 00.
// BytesToLong takes plain descending order, so these bytes must be swapped within each word before
// they go back.
TEST(LongConversions, HighWordFirstEachWordLowByteFirst) {
  EXPECT_EQ(LongToBytes(65538, false), (Bytes4{0x01, 0x00, 0x02, 0x00}));
  EXPECT_EQ(LongToBytes(-1, true), (Bytes4{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(LongToBytes(0x12345678, false), (Bytes4{0x34, 0x12, 0x78, 0x56}));
  EXPECT_EQ(LongToBytes(-2147483648.0, true), (Bytes4{0x00, 0x80, 0x00, 0x00}));
}

// Unlike WordToBytes, which wraps, a value outside the chosen 32-bit range gives no bytes at all.
TEST(LongConversions, OutOfRangeFails) {
  EXPECT_FALSE(LongToBytes(-1, false).has_value());
  EXPECT_FALSE(LongToBytes(4294967296.0, false).has_value());
  EXPECT_FALSE(LongToBytes(NAN, true).has_value());
}

TEST(LongConversions, BytesToLongMostSignificantFirst) {
  EXPECT_EQ(BytesToLong(0x80, 0, 0, 0, true), -2147483648LL);
  EXPECT_EQ(BytesToLong(0x80, 0, 0, 0, false), 2147483648LL);
  EXPECT_EQ(BytesToLong(0x7F, 0xFF, 0xFF, 0xFF, true), 2147483647LL);
  EXPECT_EQ(BytesToLong(0x7F, 0xFF, 0xFF, 0xFF, false), 2147483647LL);
  EXPECT_EQ(BytesToLong(0x12, 0x34, 0x56, 0x78, false), 0x12345678LL);
}

TEST(FloatConversions, DecodeMostSignificantFirst) {
  EXPECT_EQ(BytesToFloat(0, 0, 0, 0), 0.0);
  // 3F 80 holds exponent 127 and fraction 0, hence 1.0; C0 20 below holds the sign, exponent 128
  // and fraction 0.25, hence -1.25 * 2.
  EXPECT_EQ(BytesToFloat(0x3F, 0x80, 0, 0), 1.0);
  EXPECT_EQ(BytesToFloat(0xC0, 0x20, 0, 0), -2.5);
  // The decimal literal is rounded and lies about 3.4e30 above the largest float, so an exact
  // comparison would fail.
  EXPECT_NEAR(BytesToFloat(0x7F, 0x7F, 0xFF, 0xFF), 3.4028235e38, 1e31);
  // Exponent field 0 keeps its implicit 1: 2^-127, not a subnormal.
  EXPECT_EQ(BytesToFloat(0x00, 0x00, 0x00, 0x01), std::ldexp(1.0 + 1.0 / 8388608.0, -127));
}

TEST(FloatConversions, EncodeAndRoundTrip) {
  EXPECT_EQ(FloatToBytes(0), (Bytes4{0, 0, 0, 0}));
  EXPECT_EQ(FloatToBytes(1), (Bytes4{0x3F, 0x80, 0, 0}));
  EXPECT_EQ(FloatToBytes(-2.5), (Bytes4{0xC0, 0x20, 0, 0}));
  // The fraction rounds up and carries into the exponent.
  EXPECT_EQ(FloatToBytes(1.99999999), (Bytes4{0x40, 0x00, 0, 0}));
  // 0.1 is 1.6 * 2^-4; its 23-bit fraction 5033164.8 rounds up to 5033165, which makes the last
  // byte CD.
  EXPECT_EQ(FloatToBytes(0.1), (Bytes4{0x3D, 0xCC, 0xCC, 0xCD}));
  for (double v : {3.14159, -1234.5, 1e-30, 6.5e20, 100.0}) {
    const auto b = FloatToBytes(v);
    ASSERT_TRUE(b.has_value()) << v;
    // Rounding to 24 significant bits costs at most about 6e-8 of the value, so the tolerance
    // scales with v.
    EXPECT_NEAR(BytesToFloat((*b)[0], (*b)[1], (*b)[2], (*b)[3]), v, std::fabs(v) * 1e-7) << v;
  }
}

TEST(FloatConversions, OutOfRangeFails) {
  EXPECT_FALSE(FloatToBytes(1e39).has_value());
  EXPECT_FALSE(FloatToBytes(-1e39).has_value());
  // Too small for a normal float: it fails instead of turning into 0, though an exact 0 encodes.
  EXPECT_FALSE(FloatToBytes(1e-40).has_value());
  EXPECT_FALSE(FloatToBytes(INFINITY).has_value());
  EXPECT_FALSE(FloatToBytes(NAN).has_value());
}

TEST(HexConversions, UpperCaseOutput) {
  EXPECT_EQ(WordToHex(255), "00FF");
  EXPECT_EQ(WordToHex(-1), "FFFF");
  EXPECT_EQ(WordToHex(4660), "1234");
  EXPECT_EQ(WordToHex(0xABCD), "ABCD");
  EXPECT_EQ(ByteToHex(0x0A), "0A");
  EXPECT_EQ(ByteToHex(0xFE), "FE");
}

// Only the first two characters count, so "1F9" reads as 1F. For "2 " the blank would count as -16
// and the sum 32 - 16 would fit a byte, yet it must fail.
TEST(HexConversions, HexToByteCases) {
  struct Case {
    const char* text;
    int expected;  // -1: fails
  } cases[] = {
      {"7", 7}, {"1F", 31}, {"FF", 255}, {"45", 0x45}, {"G0", -1}, {"", -1}, {"1F9", 31},
      // A character below "0" has a negative value: it fails even where the sum would fit.
      {"2 ", -1}, {" ", -1}, {"F/", -1},
  };
  for (const auto& c : cases) {
    const auto v = HexToByte(c.text);
    if (c.expected < 0) {
      EXPECT_FALSE(v.has_value()) << c.text;
    } else {
      // Stops the test before an empty optional is dereferenced below.
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(*v, c.expected) << c.text;
    }
  }
}

// Text is read as two pairs, high byte first, and anything after the fourth character is ignored.
// A missing or bad pair becomes 0 without spoiling the other.
TEST(HexConversions, HexToWordPairs) {
  EXPECT_EQ(HexToWord("00FF"), 255);
  EXPECT_EQ(HexToWord("FF"), 65280);  // the lone pair is the high byte
  EXPECT_EQ(HexToWord("12345"), 4660);
  EXPECT_EQ(HexToWord("G012"), 0x12);  // the failing pair counts as 0
  EXPECT_EQ(HexToWord("122 "), 0x1200);  // a trailing blank fails its pair
  EXPECT_EQ(HexToWord(""), 0);
}

// Lower case and single digits are refused here, whereas HexToByte takes "7".
TEST(HexConversions, HexPairIsStrict) {
  EXPECT_EQ(HexPairToByte("FF"), std::optional<std::uint8_t>(255));
  EXPECT_EQ(HexPairToByte("0A"), std::optional<std::uint8_t>(10));
  EXPECT_FALSE(HexPairToByte("ff").has_value());
  EXPECT_FALSE(HexPairToByte("F").has_value());
  EXPECT_FALSE(HexPairToByte("G1").has_value());
}

TEST(TextConversions, BitsAndChars) {
  EXPECT_EQ(WordToBits(0x8001, true), "10000000 00000001");
  EXPECT_EQ(WordToBits(0x8001, false), "1000000000000001");
  // The low byte 0x42 comes out first, as B; a zero low byte, as in the next case, is left out.
  EXPECT_EQ(WordToChars(0x4142), "BA");
  EXPECT_EQ(WordToChars(0x4100), "A");
}

TEST(TextConversions, DecimalCommaAndStringBytes) {
  std::string text = "3,14,5";
  CommaToDot(text);
  EXPECT_EQ(text, "3.14.5");

  std::array<std::uint8_t, 5> bytes{9, 9, 9, 9, 9};
  StringToBytes("AB", bytes);
  // The remaining 9s show that neither a terminator nor padding is written, so a caller that needs
  // a clean tail must clear the array first.
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 5>{'A', 'B', 9, 9, 9}));
  // A text longer than the array fills it and stops there.
  std::array<std::uint8_t, 2> small{};
  StringToBytes("XYZ", small);
  EXPECT_EQ(small, (std::array<std::uint8_t, 2>{'X', 'Y'}));
  // Characters above 127 keep their 8-bit code.
  StringToBytes("\xE8", small);
  EXPECT_EQ(small[0], 0xE8);
}

}  // namespace
}  // namespace qvr
