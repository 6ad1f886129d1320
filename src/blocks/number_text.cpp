#include "blocks/number_text.h"

#include <algorithm>
#include <charconv>

#include "util/number_text.h"

namespace qvr {

namespace {

// The exponent letter as the block editor writes it.
std::string CapitalExponent(std::string text) {
  std::replace(text.begin(), text.end(), 'e', 'E');
  return text;
}

}  // namespace

std::string NumberText(double value, char decimalSeparator) {
  if (value == 0.0) return "0";  // also for -0
  return CapitalExponent(SignificantText(value, 15, decimalSeparator));
}

std::string ExactNumberText(double value, char decimalSeparator) {
  if (value == 0.0) return "0";
  // Fifteen significant digits, or the fewest beyond that which read back as the value itself.
  for (int digits = 15; digits < 17; ++digits) {
    const std::string text = SignificantText(value, digits);
    double back = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    if (back == value) return CapitalExponent(SignificantText(value, digits, decimalSeparator));
  }
  return CapitalExponent(SignificantText(value, 17, decimalSeparator));
}

std::optional<std::int16_t> RoundToInt16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double r = std::nearbyint(value);
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(r);
}

}  // namespace qvr
