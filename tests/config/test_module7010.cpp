// The 7010 module's codecs and request layout, without I/O. Expected bytes are worked by hand
// from the single-precision layout and the area's byte map.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/module7010.h"
#include "link/modbus_frame.h"

namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Module7010Codec, GainKStoredLeastSignificantFirstWithLowMantissaByteZero) {
  struct Case {
    double k;
    std::array<std::uint8_t, 4> stored;
    double readBack;
    const char* shown;
  } cases[] = {
      {1.0, {0x00, 0x00, 0x80, 0x3F}, 1.0, "1"},
      {0.9, {0x00, 0x66, 0x66, 0x3F}, 0.899993896484375, "0.899993896484375"},  // 3F666666
      {1.0123, {0x00, 0x93, 0x81, 0x3F}, 1.012298583984375, "1.01229858398438"},  // 3F81930B
      {-2.0, {0x00, 0x00, 0x00, 0xC0}, -2.0, "-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    const auto bytes = GainKBytes7010(c.k);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, c.stored);
    EXPECT_EQ(GainKValue7010(std::span<const std::uint8_t, 4>(c.stored)), c.readBack);
    EXPECT_EQ(KText(c.readBack, '.'), c.shown);
  }
  EXPECT_FALSE(GainKBytes7010(1e40));  // beyond a single
}

TEST(Module7010Codec, OffsetsAreSignedBytes) {
  struct Case {
    double typed;
    std::optional<std::uint8_t> stored;
  } cases[] = {
      {-1, 255}, {200, 200}, {-128, 128}, {0, 0}, {255, 255}, {127, 127},
      {-129, std::nullopt},  // would alias a positive byte
      {-200, std::nullopt}, {256, std::nullopt}, {-1.4, 255}, {2.6, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(OffsetByte(c.typed), c.stored) << c.typed;
  EXPECT_EQ(OffsetValue(255), -1);
  EXPECT_EQ(OffsetValue(200), -56);
  EXPECT_EQ(OffsetValue(128), -128);
  EXPECT_EQ(OffsetValue(127), 127);
}

TEST(Module7010Codec, AreaAddresses) {
  EXPECT_EQ(CalibrationArea7010::OffsetAddress(15), 15);
  EXPECT_EQ(CalibrationArea7010::CjcAddress(0), 16);
  EXPECT_EQ(CalibrationArea7010::CjcAddress(5), 21);
  EXPECT_EQ(CalibrationArea7010::GainKAddress(0), 22);
  EXPECT_EQ(CalibrationArea7010::GainKAddress(15), 82);
  EXPECT_EQ(CalibrationArea7010::GainKAddress(15) + 4u, CalibrationArea7010::kSize);
  EXPECT_STREQ(kSlotLabels7010[2], "# 0 - Volt");
  EXPECT_STREQ(kSlotLabels7010[6], "# 1 - V");
}

TEST(Module7010Codec, InputTypesPerSubModel) {
  struct Case {
    int model, item;
    std::uint8_t code;
  } cases[] = {{0, 0, 16}, {0, 6, 22}, {1, 0, 7}, {1, 1, 8}, {2, 0, 1}, {2, 1, 24}, {2, 8, 31},
               {1, 2, 0}, {3, 0, 0}, {-1, 0, 0}, {0, -1, 0}};
  for (const Case& c : cases) EXPECT_EQ(InputTypeCode7010(c.model, c.item), c.code) << c.model << "/" << c.item;
  EXPECT_STREQ(InputTypes7010(1)[0].text, "Tipo 7 - 10 Volt");
  EXPECT_STREQ(InputTypes7010(2)[8].text, "Tipo 31 - TC N");
}

TEST(Module7010Codec, RawReadFrameAndValues) {
  const auto request = RawReadRequest(247, {7, 7, 7, 7});
  EXPECT_EQ(RtuFrame(request), (Bytes{0xF7, 0x04, 0x07, 0x07, 0x07, 0x07, 0x17, 0xDB}));
  const Bytes reply{0xF7, 0x04, 0x08, 0xFF, 0xFF, 0x00, 0x64, 0x80, 0x00, 0x7F, 0xFF};
  EXPECT_EQ(CheckReply(request, reply, kRawReadDataBytes), ReplyFault::None);
  EXPECT_EQ(RawReadValues(reply), (std::array<std::int16_t, 4>{-1, 100, -32768, 32767}));
}

TEST(Module7010Codec, CalcKAndBoxes) {
  EXPECT_EQ(CalcK7010("1000", "995", '.', ","), "1.0050");
  EXPECT_EQ(CalcK7010("10000", "10000", '.', ","), "1.0000");
  EXPECT_EQ(CalcK7010("1", "0", '.', ","), std::nullopt);
  EXPECT_EQ(CalcK7010("abc", "1", '.', ","), std::nullopt);
  EXPECT_EQ(CalcK7010("1", "", '.', ","), std::nullopt);
  EXPECT_EQ(BoxByte("247", '.', ","), 247);
  EXPECT_EQ(BoxByte(" 7 ", '.', ","), 7);
  for (const char* bad : {"256", "-1", "x", "", "1,5"}) EXPECT_EQ(BoxByte(bad, '.', ","), std::nullopt) << bad;
}

// With a decimal comma in the user's settings the boxes show numbers with it and take them
// back, with a point read as a decimal point too.
TEST(Module7010Codec, BoxesReadBackWhatTheyShowWithADecimalComma) {
  EXPECT_EQ(KText(0.899993896484375, ','), "0,899993896484375");
  EXPECT_EQ(KText(1, ','), "1");
  EXPECT_EQ(CalcK7010("1000", "995", ',', "."), "1,0050");
  EXPECT_EQ(CalcK7010("10", "8", ',', "."), "1,2500");
  EXPECT_EQ(CalcK7010("2,5", "2", ',', "."), "1,2500");
  EXPECT_EQ(BoxNumber("1,2500", ',', "."), 1.25);
  EXPECT_EQ(BoxNumber("0,899993896484375", ',', "."), 0.899993896484375);
  EXPECT_EQ(BoxNumber("1.5", ',', "."), 1.5);
  EXPECT_EQ(BoxNumber("-1", ',', "."), -1);
  // Where the user's separator is a point a comma stays no number, as before.
  EXPECT_EQ(BoxNumber("1,5", '.', ","), std::nullopt);
  EXPECT_EQ(BoxNumber("1,2,5", ',', "."), std::nullopt);
}

// A point before exactly three digits is a comma desktop's thousands: "10.000" is not 10 there,
// nor "2.500" 2.5. A node or a type code is read the same way, then rounded.
TEST(Module7010Codec, BoxesRefuseWhatTheDesktopWouldReadOtherwise) {
  struct Case {
    const char* text;
    char point;
    std::optional<double> number;
  } cases[] = {
      {"10.000", ',', std::nullopt}, {"2.500", ',', std::nullopt}, {"10,000", '.', std::nullopt},
      {"10.000", '.', 10},           {"10,000", ',', 10},          {"12.75", ',', 12.75},
      {"1.2345", ',', 1.2345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.point);
    EXPECT_EQ(BoxNumber(c.text, c.point, c.point == '.' ? "," : "."), c.number);
  }
  for (const char* bad : {"247.000", "2.500"}) EXPECT_EQ(BoxByte(bad, ',', "."), std::nullopt) << bad;
  EXPECT_EQ(BoxByte("1.5", ',', "."), 2);
  EXPECT_EQ(BoxByte("246.6", ',', "."), 247);
  EXPECT_EQ(BoxByte("247,0", ',', "."), 247);
}

}  // namespace
}  // namespace qvr::test
