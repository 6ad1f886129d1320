/*
 * Checks the rules that turn the 3011 dialog's texts and selections into a 43-byte image, without
 * a link or widgets. Small converters come first (three-byte floats, offset bytes, type codes,
 * typed numbers), then BuildImage3011, which combines them and gives nothing if one entry is bad.
 * Presets fill the same form, so their tests build an image from it and compare bytes. The gain
 * helpers work on the form's texts and leave the old text in place when the input cannot be used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/module3011.h"
#include "util/number_text.h"
#include "support/bytes.h"

namespace qvr::test {
namespace {

// A form every list of which has an item selected and every gain code two digits (the
// opening "0" is one), so that an image builds.
Module3011Form Selected() {
  // A default form would not build, so tests start here and change only the entry they are about.
  Module3011Form form;
  form.typeItem.fill(0);
  form.gainCode.fill("5F");
  return form;
}

// The lowest byte of the single is dropped and the other three are stored in reverse. For example
// 1 is 3F 80 00 00 and becomes 00 80 3F; 0.9 is 3F 66 66 66 and loses its last 66, so it reads
// back slightly smaller.
TEST(Float24, GainConstantsStoreTheirTopThreeBytesLowFirst) {
  struct Case {
    double k;
    const char* stored;
    double readBack;
    const char* shown;
  } cases[] = {
      {1, "00 80 3F", 1, "1"},
      {1.0123, "93 81 3F", 1.012298583984375, "1.01229858398438"},
      {0.9, "66 66 3F", 0.899993896484375, "0.899993896484375"},
      {-2, "00 00 C0", -2, "-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    const auto stored = EncodeFloat24(c.k);
    ASSERT_TRUE(stored);
    EXPECT_EQ(Bytes(stored->begin(), stored->end()), Hex(c.stored));
    const double back = DecodeFloat24(*stored);
    EXPECT_EQ(back, c.readBack);
    // Fifteen significant digits are shown: 1.012298583984375 has sixteen and is rounded, while
    // 0.899993896484375 fits whole.
    EXPECT_EQ(SignificantText(back, 15), c.shown);
  }
  // Zero is stored as zeros; a value the single cannot hold is no constant.
  EXPECT_EQ(DecodeFloat24(std::array<std::uint8_t, 3>{}), 0.0);
  EXPECT_FALSE(EncodeFloat24(1e40));
}

// Entries from -128 to 255 fit the byte, but reading back is always signed: 200 is stored as 200
// and returns as 200 - 256 = -56, and 255 returns as -1. An entry above 127 therefore does not
// survive a round trip.
TEST(OffsetByte, SignedEntriesBelowMinus128AreRefused) {
  struct Case {
    double entry;
    std::optional<std::uint8_t> byte;
    // Not compared in the refused rows, where the 0 only fills the place.
    int readBack;
  } cases[] = {
      {-1, 255, -1}, {200, 200, -56}, {-128, 128, -128}, {127, 127, 127}, {0, 0, 0}, {255, 255, -1},
      {-129, std::nullopt, 0}, {-200, std::nullopt, 0}, {256, std::nullopt, 0}, {-300, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(OffsetToByte(c.entry), c.byte);
    if (c.byte) {
      EXPECT_EQ(OffsetFromByte(*c.byte), c.readBack);
    }
  }
}

TEST(OutputCalibration, ZeroAndSpanGoLowByteFirst) {
  // Zero comes first, then the span: 19000 is 0x4A38 and is stored as 38 4A.
  const auto bytes = OutputCalibrationBytes(0, 19000);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Bytes(bytes->begin(), bytes->end()), Hex("00 00 38 4A"));
  // Signed and unsigned entries share the 16 bits, so -1 and 65535 give the same bytes. One step
  // beyond either end, -32769 or 65536, is refused.
  const auto wrapped = OutputCalibrationBytes(-1, 65535);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(Bytes(wrapped->begin(), wrapped->end()), Hex("FF FF FF FF"));
  EXPECT_FALSE(OutputCalibrationBytes(-32769, 0));
  EXPECT_FALSE(OutputCalibrationBytes(0, 65536));
}

// The form keeps the list position and the image holds the code, so the two must not be mixed up.
// The list is not in code order: code 24 is at position 10 but code 7 at 18. A code that is not in
// the list, such as 9, has no position.
TEST(InputTypeCode, ListPositionsFollowTheCodes) {
  EXPECT_EQ(InputTypeItemOf(0), 0);
  EXPECT_EQ(InputTypeItemOf(8), 2);
  EXPECT_EQ(InputTypeItemOf(18), 5);
  EXPECT_EQ(InputTypeItemOf(24), 10);
  EXPECT_EQ(InputTypeItemOf(7), 18);
  EXPECT_EQ(InputTypeItemOf(23), 19);
  EXPECT_EQ(InputTypeItemOf(9), std::nullopt);
  EXPECT_STREQ(kInputTypeCodes[19].text, "HTG3500");
}

TEST(BoxNumbers, OnlyWholeNumbersParse) {
  EXPECT_EQ(ParseBoxNumber(" 12 ", '.', ","), 12);
  EXPECT_EQ(ParseBoxNumber("-1.5", '.', ","), -1.5);
  EXPECT_EQ(ParseBoxNumber("0,5", ',', "."), 0.5);
  EXPECT_EQ(ParseBoxNumber("+3", '.', ","), 3);
  EXPECT_EQ(ParseBoxNumber("1E3", '.', ","), 1000);
  // The whole text must be one number: a trailing letter refuses it here, while the node address
  // write in the configuration tests takes "12a" as 12.
  for (const char* bad : {"", " ", "abc", "12x", "inf", "nan", "--1", "0x10", "1 2"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseBoxNumber(bad, '.', ","), std::nullopt);
  }
  EXPECT_EQ(ParseNode("247", '.', ","), 247);
  // A node has to fit a byte, so 256 and -1 are refused although both are valid box numbers.
  EXPECT_EQ(ParseNode("256", '.', ","), std::nullopt);
  EXPECT_EQ(ParseNode("-1", '.', ","), std::nullopt);
}

// A comma is no decimal point where the user's is a point, and a point with three digits is
// the thousands of a comma desktop: which number was meant cannot be known, so nothing is read.
// A node is read the same way, then rounded as every byte of the dialog.
TEST(BoxNumbers, ATextWhoseNumberCannotBeKnownIsRefused) {
  struct Case {
    const char* text;
    char point;
    std::optional<double> number;
  } cases[] = {
      {"19,000", '.', std::nullopt}, {"19.000", ',', std::nullopt}, {"1,5", '.', std::nullopt},
      {"19,000", ',', 19},           {"19.000", '.', 19},           {"1.5", ',', 1.5},
      {"12,75", ',', 12.75},
  };
  // The third argument is the other separator, the one that could group thousands on that desktop.
  // "1.5" passes with a decimal comma because a single digit cannot be a thousands group, whereas
  // "19.000" could mean 19 or 19000.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.point);
    EXPECT_EQ(ParseBoxNumber(c.text, c.point, c.point == '.' ? "," : "."), c.number);
  }
  for (const auto& [text, point] : std::vector<std::pair<const char*, char>>{
           {"1,5", '.'}, {"246.000", ','}, {"246,000", '.'}, {"2.500", ','}}) {
    SCOPED_TRACE(std::string(text) + " with " + point);
    EXPECT_EQ(ParseNode(text, point, point == '.' ? "," : "."), std::nullopt);
  }
  EXPECT_EQ(ParseNode("246,0", ',', "."), 246);
  // Both give 2: halves round to the even neighbour, so 1.5 goes up and 2.5 goes down.
  EXPECT_EQ(ParseNode("1,5", ',', "."), 2);
  EXPECT_EQ(ParseNode("2.5", ',', "."), 2);
}

TEST(Image3011, BoxesBecomeTheAreaBytes) {
  Module3011Form form = Selected();
  // Offsets are stored as signed bytes: -1 becomes FF, 200 becomes C8, -128 becomes 80, and the
  // cold junction's -2 becomes FE in byte 8.
  form.offset = {"-1", "200", "-128", "0", "5", "0", "0", "0"};
  form.offsetCjc = "-2";
  form.cellCount = "4";
  form.measureCount = "8";
  // Positions, not codes: items 1, 2, 5 and 19 come out as codes 01, 08, 12 and 17 in hex.
  form.typeItem = {1, 2, 5, 19, 0, 0, 0, 0};
  form.mux = {0x01, 0x03, 0, 0, 0, 0, 0, 0x80};
  // Gain codes are read as hex and only the first two characters count, so "5FA" gives 5F. The
  // enable codes below are decimal: "24" gives 18 in hex.
  form.gainCode = {"5F", "5FA", "00", "FF", "0A", "5F", "5F", "57"};
  form.enableCode = {"24", "25", "0", "255", "1", "2", "3", "4"};
  const auto image = BuildImage3011(form);
  ASSERT_TRUE(image);
  // Eight offsets, the cold junction and two counts make 11 bytes; types, mux masks, gain codes
  // and enable codes add eight each, 43 in all. A change in this order moves every byte behind it.
  EXPECT_EQ(Bytes(image->begin(), image->end()),
            Hex("FF C8 80 00 05 00 00 00 FE 04 08"
                " 01 08 12 17 00 00 00 00"
                " 01 03 00 00 00 00 00 80"
                " 5F 5F 00 FF 0A 5F 5F 57"
                " 18 19 00 FF 01 02 03 04"));
}

TEST(Image3011, AnyBadEntryRefusesTheWholeImage) {
  struct Case {
    const char* what;
    void (*spoil)(Module3011Form&);
  } cases[] = {
      {"offset -129", [](Module3011Form& f) { f.offset[3] = "-129"; }},
      {"offset 256", [](Module3011Form& f) { f.offset[7] = "256"; }},
      {"cold junction not a number", [](Module3011Form& f) { f.offsetCjc = "x"; }},
      {"cell count 256", [](Module3011Form& f) { f.cellCount = "256"; }},
      {"measure count empty", [](Module3011Form& f) { f.measureCount = ""; }},
      {"type list without selection", [](Module3011Form& f) { f.typeItem[6].reset(); }},
      {"lower-case gain code", [](Module3011Form& f) { f.gainCode[0] = "5f"; }},
      {"one-digit gain code", [](Module3011Form& f) { f.gainCode[2] = "5"; }},
      {"enable code -1", [](Module3011Form& f) { f.enableCode[4] = "-1"; }},
  };
  // The unspoiled form has to build, or the refusals below would prove nothing.
  ASSERT_TRUE(BuildImage3011(Selected()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh form for each case, so that a refusal can come only from the one entry spoiled in
    // it.
    Module3011Form form = Selected();
    c.spoil(form);
    EXPECT_FALSE(BuildImage3011(form));
  }
  // As the dialog opens: no type selected.
  EXPECT_FALSE(BuildImage3011(Module3011Form{}));
}

TEST(Presets3011, EveryPresetGivesItsImage) {
  // Bytes 9..42: counts, types, mux masks, gain codes, enable codes.
  struct Case {
    const char* node;
    const char* bytes;
  } cases[] = {
      {"247", "05 08 01 11 16 07 08 10 00 00 02 03 0C 10 20 03 00 00 50 51 52 53 54 55 5F 57 18 19 19 19 19 19 19 19"},
      {"246", "02 03 07 08 00 00 00 00 00 00 01 02 00 00 00 00 00 00 50 51 5F 5F 5F 5F 5F 57 18 19 19 19 19 19 19 19"},
      {"247", "04 08 12 12 08 08 00 00 00 00 03 0C 10 20 00 00 00 00 50 51 52 53 54 55 5F 57 18 19 1A 1B 19 19 19 19"},
      {"246", "02 03 01 01 00 00 00 00 00 00 01 02 00 00 00 00 00 00 50 51 5F 5F 5F 5F 5F 57 18 19 19 19 19 19 19 19"},
      {"247", "04 08 12 12 08 08 00 00 00 00 03 0C 10 20 00 00 00 00 50 51 52 53 54 55 5F 57 18 19 1A 1B 19 19 19 19"},
      {"246", "02 03 01 01 00 00 00 00 00 00 01 02 00 00 00 00 00 00 20 51 5F 5F 5F 5F 5F 57 18 19 19 19 19 19 19 19"},
      {"246", "05 08 01 00 00 00 00 00 00 00 02 03 03 08 10 00 00 00 5F 51 5F 5F 5F 5F 5F 57 18 19 19 19 19 19 19 19"},
      {"247", "06 08 12 12 12 12 18 18 00 00 01 02 04 08 10 20 00 00 50 51 52 53 54 55 5F 57 18 19 1A 1B 1C 1D 1E 1F"},
      {"246", "02 03 18 18 00 00 00 00 00 00 01 02 00 00 00 00 00 00 50 51 5F 5F 5F 5F 5F 57 18 19 19 19 19 19 19 19"},
  };
  for (int index = 0; index < 9; ++index) {
    SCOPED_TRACE(index);
    // Whatever the boxes held before, a read module's values included.
    Module3011Form form;
    // Non-zero offsets and full mux masks show that a preset overwrites them; values it left
    // behind would appear in the image.
    form.offset = {"5", "-3", "1", "1", "1", "1", "1", "1"};
    form.offsetCjc = "7";
    form.mux.fill(0xFF);
    form.k[2] = "1.5";
    form.measured[0] = "9950";
    form.out0Span = "123";
    ApplyPreset3011(form, index);
    EXPECT_EQ(form.addSlave, cases[index].node);
    const auto image = BuildImage3011(form);
    ASSERT_TRUE(image);
    // The first nine bytes, eight offsets and the cold junction, must be back at 0; the table
    // supplies the other 34.
    Bytes expected(9, 0);
    const Bytes own = Hex(cases[index].bytes);
    expected.insert(expected.end(), own.begin(), own.end());
    EXPECT_EQ(Bytes(image->begin(), image->end()), expected);
    // Readings, constants and output boxes are not the preset's.
    EXPECT_EQ(form.k[2], "1.5");
    EXPECT_EQ(form.measured[0], "9950");
    EXPECT_EQ(form.out0Span, "123");
  }
}

TEST(Presets3011, ListsAndTextsFollowThePreset) {
  Module3011Form form;
  ApplyPreset3011(form, 7);  // "Set 0" of "ZLV 3011-TCRTD"
  // Preset 7 has code 12 hex = 18 on the first four channels and 18 hex = 24 on the next two. The
  // text box shows the code in decimal, hence "24" for channel 4.
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(kInputTypeCodes[*form.typeItem[i]].text, "Pt100");
  EXPECT_STREQ(kInputTypeCodes[*form.typeItem[4]].text, "Tc J");
  EXPECT_STREQ(kInputTypeCodes[*form.typeItem[5]].text, "Tc J");
  EXPECT_EQ(form.typeText[4], "24");
  EXPECT_EQ(form.gainCode[6], "5F");
  EXPECT_EQ(form.enableCode[7], "31");

  // An index past the table applies only the common values and the selection.
  Module3011Form other;
  // A node no preset uses, so that finding it unchanged shows the index past the end set none.
  other.addSlave = "10";
  ApplyPreset3011(other, 9);
  EXPECT_EQ(other.addSlave, "10");
  EXPECT_EQ(other.cellCount, "4");
  // The common enable code is 25 on channel 0 too; the nine presets in the table each replace it
  // there with 24.
  EXPECT_EQ(other.enableCode[0], "25");
  EXPECT_EQ(other.gainCode[7], "57");
  for (const auto& item : other.typeItem) EXPECT_EQ(item, 0);
}

// The nominal value depends on node and channel: 10000 / 9950 for channel 0 of node 247, and on
// channel 1 3000 / 2990 for node 247 but 20000 / 2990 for node 246. Without a nominal value, as
// for node 10 or channels 5 and 7, or with a reading that is zero or no number, K keeps its text.
TEST(GainFromReading, KIsNominalOverTheReading) {
  struct Case {
    const char* node;
    int channel;
    const char* reading;
    const char* k;  // "1" when unchanged
  } cases[] = {
      {"247", 0, "9950", "1.00502512562814"},
      {"247", 1, "2990", "1.00334448160535"},
      {"246", 1, "2990", "6.68896321070234"},
      {"10", 1, "2990", "1"},
      {"247", 5, "2", "1"},
      {"247", 7, "2", "1"},
      {"247", 0, "0", "1"},
      {"247", 0, "", "1"},
      {"247", 0, "abc", "1"},
      {"247", 4, "10000", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " ch" + std::to_string(c.channel) + " " + c.reading);
    Module3011Form form;
    form.addSlave = c.node;
    form.measured[c.channel] = c.reading;
    UpdateGainFromReading(form, c.channel);
    EXPECT_EQ(form.k[c.channel], c.k);
  }
  // The opening readings equal the nominal values: K stays 1.
  Module3011Form form;
  // Channels 0 to 4 only; the table above shows channels 5 and 7 without a nominal value.
  for (int ch = 0; ch < 5; ++ch) UpdateGainFromReading(form, ch);
  EXPECT_EQ(form.k, Module3011Form{}.k);
}

TEST(CalcGain, FourDecimalsOrRefused) {
  Module3011Form form;
  form.calcNumerator = "10000";
  form.calcDenominator = "3";
  EXPECT_TRUE(CalcGain(form));
  EXPECT_EQ(form.calcResult, "3333.3333");
  // A zero divisor, a text that is no number, an empty box and a quotient too large for a double
  // are all refused. The last pair parses well, so the result has to be checked and not just the
  // entries.
  for (const auto& [numerator, denominator] :
       std::vector<std::pair<const char*, const char*>>{{"1", "0"}, {"x", "1"}, {"1", ""}, {"1E300", "1E-300"}}) {
    SCOPED_TRACE(std::string(numerator) + "/" + denominator);
    form.calcNumerator = numerator;
    form.calcDenominator = denominator;
    EXPECT_FALSE(CalcGain(form));
    // A refused calculation leaves the earlier result showing, here the one from 10000 / 3.
    EXPECT_EQ(form.calcResult, "3333.3333");
  }
  // Shown, and read, with the user's decimal comma.
  form.decimalPoint = ',';
  form.calcNumerator = "2,5";
  form.calcDenominator = "2";
  EXPECT_TRUE(CalcGain(form));
  EXPECT_EQ(form.calcResult, "1,2500");
}

}  // namespace
}  // namespace qvr::test
