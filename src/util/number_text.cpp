/*
 * Turns doubles into text and back without the C locale, on std::to_chars and std::from_chars,
 * which know only a point; another separator is put in after formatting and taken out before
 * parsing. Two readers work side by side: ReadLeading gathers a cleaned copy of the number for the
 * explicit parse, while ReadTypedNumber parses the text nearly as typed and then refuses it for
 * what follows or for its shape. Both sides use SeparatorAndDigitFollow to tell whether a number
 * seems to go on.
 */
#include "util/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qvr {
namespace {

std::string Shown(std::string text, char point) {
  if (point != '.') std::replace(text.begin(), text.end(), '.', point);
  return text;
}

template <typename... Format>
std::string Converted(double value, char point, Format... format) {
  // Room for the largest double in fixed notation with its decimals.
  char buffer[400];
  // The longest text is a sign, 309 digits, a point and the 60 decimals FixedText allows, 371
  // characters, so a finite value fits the buffer.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  if (ec != std::errc{}) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  return Shown(std::string(buffer, end), point);
}

}  // namespace

std::string FixedText(double value, int decimals, char point) {
  // The upper bound keeps the text within Converted's buffer; a negative count is taken as 0,
  // which gives no point either.
  return Converted(value, point, std::chars_format::fixed, std::clamp(decimals, 0, 60));
}

std::string SignificantText(double value, int digits, char point) {
  // 17 significant digits are enough to tell any two doubles apart, so more would add nothing.
  return Converted(value, point, std::chars_format::general, std::clamp(digits, 1, 17));
}

std::string WithDecimalPoint(std::string_view text, char point) {
  std::string s(text);
  // One character replaces one character, so the length stays the same; ReadTypedNumber relies on
  // this to use positions in the copy as positions in the text.
  if (point != '.') std::replace(s.begin(), s.end(), point, '.');
  return s;
}

bool SeparatorAndDigitFollow(std::string_view rest, std::string_view group) {
  // Length of the separator found, 0 for none. A grouping mark may take several bytes in UTF-8, so
  // the digit is looked for after the whole mark.
  std::size_t mark = 0;
  if (!rest.empty() && (rest.front() == '.' || rest.front() == ',')) {
    mark = 1;
  } else if (!group.empty() && rest.starts_with(group)) {
    mark = group.size();
  }
  return mark > 0 && rest.size() > mark && rest[mark] >= '0' && rest[mark] <= '9';
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A leading number and where it ends in its text.
struct Leading {
  std::optional<double> value;
  // Index of the first character that does not belong to the number, past any blanks after its
  // digits: 2, the comma, for "1 ,5".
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
    // A digit too large for the radix ends the number like any other character: "&O18" gives 1 and
    // ends at the 8.
    if (digit < 0 || digit >= radix) break;
    // Summed as a double, so a long number cannot overflow an integer and no top bit turns into a
    // sign: "&HFFFF" is 65535.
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
    // The sign is kept out of `clean` and applied to the result at the end, since from_chars takes
    // no plus.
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
  // An exponent counts only if it has a digit: "5E+" is 5 and ends at the E. A "D" is rewritten as
  // "e" for from_chars, so "1 D 2" becomes "1e+2", 100.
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
  // `clean` holds nothing but digits, at most one point and a complete exponent, so from_chars
  // uses all of it and the end it returns is not needed.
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
  // No grouping mark is passed, so only a point or a comma counts. "10,5" ends at the comma and
  // gives true; in "7." the point belongs to the number and nothing follows, so false.
  return leading.value && SeparatorAndDigitFollow(text.substr(leading.end));
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A digit, a point, exactly three digits and no further digit, in the mantissa `number`.
bool PointShapedAsGrouping(std::string_view number) {
  const std::size_t dot = number.find('.');
  // ".500" is not taken as grouping, since no thousands stand before its point.
  if (dot == std::string_view::npos || dot == 0 || !IsDigit(number[dot - 1])) return false;
  std::size_t digits = 0;
  while (dot + 1 + digits < number.size() && IsDigit(number[dot + 1 + digits])) ++digits;
  return digits == 3;
}

}  // namespace

std::optional<double> ReadTypedNumber(std::string_view text, char point, std::string_view group, NumberEnd end) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // from_chars takes a minus sign but no plus.
  if (i < text.size() && text[i] == '+' && (i + 1 >= text.size() || text[i + 1] != '-')) ++i;
  // `number` is only for from_chars. What follows is cut from `text`, where the separator still
  // stands as the user typed it.
  const std::string number = WithDecimalPoint(text.substr(i), point);
  double value = 0;
  const auto [stop, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars also accepts "inf" and "nan" as numbers; the finite test refuses them.
  if (ec != std::errc{} || stop == number.data() || !std::isfinite(value)) return std::nullopt;
  const std::size_t used = static_cast<std::size_t>(stop - number.data());
  const std::string_view rest = text.substr(i + used);
  if (SeparatorAndDigitFollow(rest, group)) return std::nullopt;
  if (point != '.') {
    // Taken from the text as typed: where the separator is a comma, "2,500" is already "2.500" in
    // `number` and would be refused as grouped thousands instead of read as 2.5.
    const std::string_view typed = text.substr(i, used);
    if (PointShapedAsGrouping(typed.substr(0, typed.find_first_of("eE")))) return std::nullopt;
  }
  const std::size_t after = rest.find_first_not_of(" \t");
  if (end == NumberEnd::Whole && after != std::string_view::npos) return std::nullopt;
  // Only NumberEnd::Leading gets here with text left over. With blanks before it, "12 5" is
  // refused and "10 abc" gives 10.
  if (after != std::string_view::npos && after > 0) {
    const std::string_view next = rest.substr(after);
    if (IsDigit(next.front()) || SeparatorAndDigitFollow(next, group)) return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> ReadWholeNumber(std::string_view text, const NumberSeparators& separators,
                                            std::int64_t lo, std::int64_t hi) {
  const std::optional<double> value = ReadTypedNumber(text, separators, NumberEnd::Whole);
  if (!value) return std::nullopt;
  // The default rounding mode: to the nearest, halves to the even neighbour.
  const double rounded = std::nearbyint(*value);
  // The range is tested after rounding: with `hi` 10, "10.4" passes as 10 and "10.6" is refused as
  // 11.
  if (!(rounded >= static_cast<double>(lo) && rounded <= static_cast<double>(hi))) return std::nullopt;
  // The largest int64 becomes 2^63 as a double, one more than the type holds, so the range test
  // alone could let 2^63 through to a cast that is undefined.
  if (std::fabs(rounded) >= 9.2e18) return std::nullopt;  // past what the integer holds
  return static_cast<std::int64_t>(rounded);
}

}  // namespace qvr
