#pragma once

#include <QLocale>
#include <optional>
#include <vector>

namespace qvr::test {

// A text typed in a box that reads the desktop's separators, and the number it must give, or
// nothing where the box must refuse it.
struct TypedNumberCase {
  const char* text;
  std::optional<double> value;
};

// Cases for the desktop the test runs on. A comma desktop writes ten thousand "10.000", so a
// point before exactly three digits is refused there, any other point is the keypad's decimal
// point; a point desktop refuses a comma before digits, whatever their count.
inline std::vector<TypedNumberCase> DesktopNumberCases() {
  if (QLocale().decimalPoint() == QLatin1String(",")) {
    return {{"10.000", std::nullopt}, {"2.500", std::nullopt}, {"1.234", std::nullopt},
            {"2.5", 2.5},             {"12.75", 12.75},        {"1.2345", 1.2345},
            {"12,5", 12.5}};
  }
  return {{"0,75", std::nullopt}, {"19,000", std::nullopt}, {"0.75", 0.75}, {"10.000", 10.0}};
}

// Texts that could mean two numbers on the desktop the test runs on: a box that reads the
// desktop's numbers refuses each of them.
inline std::vector<const char*> TwoNumberTexts() {
  if (QLocale().decimalPoint() == QLatin1String(",")) return {"10.000", "2.500", "1.234,5", "1,234.5"};
  return {"1,5", "0,75", "19,000", "1.234,5"};
}

}  // namespace qvr::test
