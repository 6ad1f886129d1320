#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qvr
