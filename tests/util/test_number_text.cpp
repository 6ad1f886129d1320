#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/number_text.h"

namespace qvr {
namespace {

// The texts are those of printf in the C locale, with the point the caller names, whatever
// locale the desktop gave the C library.
TEST(NumberText, FixedAndSignificantTextsTakeTheirPointFromTheCaller) {
  struct Fixed {
    double value;
    int decimals;
    char point;
    const char* text;
  } fixed[] = {
      {1.5, 5, '.', "1.50000"},
      {-2.5, 5, ',', "-2,50000"},
      {98.5, 2, ',', "98,50"},
      {1.0152284263959392, 4, '.', "1.0152"},
      {0.0, 3, ',', "0,000"},
      {-0.01, 3, '.', "-0.010"},
      {23.0, 0, ',', "23"},
      {2.5, 0, '.', "2"},  // half to even, as printf
      {3.4028234663852886e38, 1, '.', "340282346638528859811704183484516925440.0"},
  };
  for (const Fixed& c : fixed) EXPECT_EQ(FixedText(c.value, c.decimals, c.point), c.text) << c.text;

  struct Significant {
    double value;
    int digits;
    char point;
    const char* text;
  } significant[] = {
      {1.012298583984375, 15, '.', "1.01229858398438"},
      {0.899993896484375, 15, ',', "0,899993896484375"},
      {1.0, 15, ',', "1"},
      {12.5, 9, ',', "12,5"},
      {0.5, 15, '.', "0.5"},
      {1e-5, 15, '.', "1e-05"},
      {1.5e20, 15, ',', "1,5e+20"},
      {16777216, 9, ',', "16777216"},
  };
  for (const Significant& c : significant) EXPECT_EQ(SignificantText(c.value, c.digits, c.point), c.text) << c.text;
}

TEST(NumberText, TheUsersSeparatorReadsAsAPoint) {
  EXPECT_EQ(WithDecimalPoint("1,5", ','), "1.5");
  EXPECT_EQ(WithDecimalPoint("1.5", ','), "1.5");
  EXPECT_EQ(WithDecimalPoint("1,5", '.'), "1,5");  // no decimal comma where the user has a point
  EXPECT_EQ(WithDecimalPoint("", ','), "");
}

// What follows a number read from a box: a point, a comma or the user's grouping mark, then a
// digit, is a second number the box cannot tell from the first.
TEST(NumberText, ASeparatorAndADigitAfterTheNumberAreAnotherNumber) {
  struct Case {
    const char* rest;
    const char* group;
    bool follows;
  } cases[] = {
      {",75", "", true},
      {".5", "", true},
      {",5e3", ",", true},
      {",", "", false},
      {".", "", false},
      {".e", "", false},
      {"", "", false},
      {"abc", "", false},
      {", 5", "", false},
      {"'234", "'", true},
      {"'234", "", false},
      {"\u2019234.5", "\u2019", true},  // the Swiss mark
      {"\u202F234,5", "\u202F", true},  // the French narrow blank
      {"\u202Fx", "\u202F", false},
      {"\u202F", "\u202F", false},
      {" 234", " ", true},
      {" V", " ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.rest + "\" group \"" + c.group + "\"");
    EXPECT_EQ(SeparatorAndDigitFollow(c.rest, c.group), c.follows);
  }
}

// A box's number by the desktop's convention. Where the separator is a comma, the keypad still
// types a point, so "2.5" is two and a half; but "10.000" is how that desktop writes ten
// thousand, and which the user meant cannot be known.
TEST(NumberText, ATypedNumberIsReadByTheDesktopOrRefused) {
  const std::optional<double> refused;
  struct Case {
    const char* text;
    char point;
    const char* group;
    NumberEnd end;
    std::optional<double> value;
  } cases[] = {
      // A point desktop.
      {"0.75", '.', ",", NumberEnd::Whole, 0.75},
      {" +12.5 ", '.', ",", NumberEnd::Whole, 12.5},
      {"-3", '.', ",", NumberEnd::Whole, -3.0},
      {"1e3", '.', ",", NumberEnd::Whole, 1000.0},
      {"10.000", '.', ",", NumberEnd::Whole, 10.0},  // a point is the decimal point there
      {"1.234", '.', ",", NumberEnd::Whole, 1.234},
      {"0,75", '.', ",", NumberEnd::Whole, refused},
      {"19,000", '.', ",", NumberEnd::Whole, refused},
      {"1,5", '.', ",", NumberEnd::Whole, refused},
      {"1,5e3", '.', ",", NumberEnd::Leading, refused},
      {"12abc", '.', ",", NumberEnd::Leading, 12.0},
      {"12abc", '.', ",", NumberEnd::Whole, refused},
      {"12.", '.', ",", NumberEnd::Leading, 12.0},
      {"12,", '.', ",", NumberEnd::Leading, 12.0},
      {"", '.', ",", NumberEnd::Leading, refused},
      {"abc", '.', ",", NumberEnd::Leading, refused},
      {"inf", '.', ",", NumberEnd::Leading, refused},
      {"nan", '.', ",", NumberEnd::Whole, refused},
      {"1e999", '.', ",", NumberEnd::Whole, refused},
      {"+-5", '.', ",", NumberEnd::Leading, refused},
      {"ï¼ï¼", '.', ",", NumberEnd::Leading, refused},  // full-width digits
      // A comma desktop with a point as its grouping mark.
      {"12,5", ',', ".", NumberEnd::Whole, 12.5},
      {"12.5", ',', ".", NumberEnd::Whole, 12.5},
      {"12.75", ',', ".", NumberEnd::Whole, 12.75},
      {"1.2345", ',', ".", NumberEnd::Whole, 1.2345},
      {"0.5", ',', ".", NumberEnd::Whole, 0.5},
      {".500", ',', ".", NumberEnd::Whole, 0.5},  // no digit before it: no grouping
      {"10.000", ',', ".", NumberEnd::Whole, refused},
      {"2.500", ',', ".", NumberEnd::Whole, refused},
      {"1.234", ',', ".", NumberEnd::Leading, refused},
      {"-1.234", ',', ".", NumberEnd::Leading, refused},
      {"1.234e2", ',', ".", NumberEnd::Leading, refused},
      {"10.000abc", ',', ".", NumberEnd::Leading, refused},
      {"1.234,5", ',', ".", NumberEnd::Leading, refused},
      {"10.000.000", ',', ".", NumberEnd::Leading, refused},
      {"12,5abc", ',', ".", NumberEnd::Leading, 12.5},
      {"12,5.", ',', ".", NumberEnd::Leading, 12.5},
      {"1,250", ',', ".", NumberEnd::Whole, 1.25},  // the desktop's own separator
      {"1e3", ',', ".", NumberEnd::Whole, 1000.0},
      {"2 500", ',', ".", NumberEnd::Leading, refused},
      {"12,5 .5", ',', ".", NumberEnd::Leading, refused},
      {"12,5 abc", ',', ".", NumberEnd::Leading, 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" point " + c.point);
    EXPECT_EQ(ReadTypedNumber(c.text, c.point, c.group, c.end), c.value);
  }
}

// A box whose number becomes an integer reads the whole text as the desktop does and rounds it
// to the nearest whole number, halves to the even one; a number outside the box's range, or a
// text the desktop's reading refuses, gives nothing.
TEST(NumberText, AWholeNumberIsTheDesktopsNumberRounded) {
  const NumberSeparators point{'.', ","};
  const NumberSeparators comma{',', "."};
  const std::optional<std::int64_t> refused;
  struct Case {
    const char* text;
    const NumberSeparators* separators;
    std::int64_t lo, hi;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"5", &point, 0, 255, 5},
      {" +5 ", &point, 0, 255, 5},
      {"5.", &point, 0, 255, 5},
      {"6.6", &point, 0, 255, 7},
      {"8e0", &point, 0, 255, 8},
      {"2e3", &point, 1, 32767, 2000},
      {"2000.0", &point, 1, 32767, 2000},
      {"2.5", &point, 0, 255, 2},    // halves to the even neighbour
      {"3.5", &point, 0, 255, 4},
      {"-0.4", &point, 0, 255, 0},
      {"255.4", &point, 0, 255, 255},
      {"255.5", &point, 0, 255, refused},  // 256 once rounded
      {"-1", &point, 0, 255, refused},
      {"-1", &point, -32768, 32767, -1},
      {"4294967295", &point, 0, 4294967295, 4294967295},
      {"1e30", &point, 0, 4294967295, refused},
      {"", &point, 0, 255, refused},
      {"abc", &point, 0, 255, refused},
      {"5x", &point, 0, 255, refused},
      {"1 000", &point, 0, 65535, refused},
      {"5,", &point, 0, 255, refused},
      {"6,6", &point, 0, 255, refused},
      {"2,000", &point, 0, 65535, refused},  // two thousand, or two
      {"5,", &comma, 0, 255, 5},
      {"6,6", &comma, 0, 255, 7},
      {"5.", &comma, 0, 255, 5},  // the keypad's point
      {"2000,0", &comma, 1, 32767, 2000},
      {"2.000", &comma, 0, 65535, refused},  // two thousand, or two
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" point " + c.separators->point);
    EXPECT_EQ(ReadWholeNumber(c.text, *c.separators, c.lo, c.hi), c.value);
  }
}

}  // namespace
}  // namespace qvr
