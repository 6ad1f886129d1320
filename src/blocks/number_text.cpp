#include "blocks/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "util/number_text.h"

namespace qvr {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A leading number and where it ends in its text.
struct Leading {
  std::optional<double> value;
  std::size_t end = 0;
};

// Digits of a "&H" or "&O" number; blanks between them are skipped like the decimal reader's.
Leading ReadRadix(std::string_view text, std::size_t i, int radix) {
  double value = 0.0;
  bool digits = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsBlank(c)) continue;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0 || digit >= radix) break;
    value = value * radix + digit;
    digits = true;
  }
  if (!digits) return {std::nullopt, i};
  return {value, i};
}

Leading ReadLeading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i + 1 < text.size() && text[i] == '&') {
    const char kind = text[i + 1];
    if (kind == 'H' || kind == 'h') return ReadRadix(text, i + 2, 16);
    if (kind == 'O' || kind == 'o') return ReadRadix(text, i + 2, 8);
    return {std::nullopt, i};
  }

  // Gather the number without its blanks, then convert it in one go.
  std::string clean;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool point = false;
  bool digits = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsBlank(c)) continue;
    if (c >= '0' && c <= '9') {
      clean += c;
      digits = true;
    } else if (c == '.' && !point) {
      clean += c;
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return {std::nullopt, i};

  bool expNegative = false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    while (j < text.size() && IsBlank(text[j])) ++j;
    std::string exponent;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    for (; j < text.size(); ++j) {
      if (IsBlank(text[j])) continue;
      if (text[j] < '0' || text[j] > '9') break;
      exponent += text[j];
    }
    if (!exponent.empty()) {
      clean += (expNegative ? "e-" : "e+") + exponent;
      i = j;
    }
  }

  double value = 0.0;
  const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    value = expNegative ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return {negative ? -value : value, i};
}

}  // namespace

double ReadNumber(std::string_view text) { return ReadLeadingNumber(text).value_or(0.0); }

std::optional<double> ReadLeadingNumber(std::string_view text) { return ReadLeading(text).value; }

bool LeadingNumberGoesOn(std::string_view text) {
  const Leading leading = ReadLeading(text);
  return leading.value && SeparatorAndDigitFollow(text.substr(leading.end));
}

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
