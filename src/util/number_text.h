#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Number texts with their decimal point given by the caller, never by the C library's locale,
// which Qt sets from the desktop at start: a box the user reads and types takes the user's
// separator, a file, a device or an instrument takes a point.
//
// A typed number is read in one of two ways, and every box names which:
// - the explicit parse (ReadNumber, ReadLeadingNumber): a point whatever the desktop, stopping
//   at the first character that does not fit;
// - the desktop's reading (ReadTypedNumber): the user's decimal separator, a point taken as one
//   too for the numeric keypad, and a text refused where which number was meant cannot be known;
//   ReadWholeNumber is that reading of a box whose number is converted to an integer.
namespace qvr {

// `value` with `decimals` digits after the point, as printf's "%.Nf" in the C locale.
std::string FixedText(double value, int decimals, char point = '.');
// `value` with up to `digits` significant digits and no trailing zeros, as printf's "%.Ng" in
// the C locale.
std::string SignificantText(double value, int digits, char point = '.');
// `text` with the user's decimal separator `point` turned into a point, so that a box reads
// back what it shows, and a point typed in it is a decimal point all the same.
std::string WithDecimalPoint(std::string_view text, char point);
// True when `rest`, what follows the number a box has read, starts with a point, a comma or
// the user's grouping mark `group`, and then a digit: "0,75" read as 0 where the decimal point
// is a point, "1.234,5" read as 1.234 where it is a comma. Which number the user meant cannot
// be known, so the box refuses the text. A separator without a digit after it ends the number.
bool SeparatorAndDigitFollow(std::string_view rest, std::string_view group = {});

// The explicit parse.
// The leading number of a text: blanks before and inside it are skipped, then an optional
// sign, digits, one "." and an optional exponent ("E" or "D" and a signed integer); "&H" and
// "&O" start hexadecimal and octal integers. The first other character ends the number; a
// text without one gives 0. A magnitude past the double range gives an infinity.
double ReadNumber(std::string_view text);
// The same number, or nothing when the text does not start with one (no digit before the
// first other character), where ReadNumber gives 0.
std::optional<double> ReadLeadingNumber(std::string_view text);
// True when the leading number goes on with a point or a comma and a digit ("1.234.5", or
// "10,5" where a comma ends the number): which number the user meant cannot be known, and a
// box that takes the text refuses it.
bool LeadingNumberGoesOn(std::string_view text);


// The desktop's separators a box is typed with: its decimal separator and its grouping mark
// (UTF-8). A point and no grouping mark where none are given.
struct NumberSeparators {
  char point = '.';
  std::string group;
};

// Where a box's number may end: after the whole text (blanks aside), or anywhere, the rest being
// ignored ("12abc" is 12, "10 abc" is 10).
enum class NumberEnd { Whole, Leading };

// The desktop's reading of a number typed in a box: blanks and one plus sign before it, digits,
// one decimal separator (`point`, or a point), an optional exponent. Nothing when no number
// starts the text, when it is not finite, or when which number was meant cannot be known:
// - a point, a comma or the grouping mark `group`, then a digit, follow the number ("0,75" where
//   the separator is a point, "1.234,5" where it is a comma);
// - where the separator is not a point, a point followed by exactly three digits and no further
//   digit ("10.000", "2.500"): the desktop groups thousands so, the keypad types a decimal point;
// - where the number may end anywhere, blanks and then a digit, or a separator and a digit,
//   follow it ("1 000", "12 5"): the digits may be grouped by blanks, or be a second number.
std::optional<double> ReadTypedNumber(std::string_view text, char point, std::string_view group,
                                      NumberEnd end = NumberEnd::Whole);
inline std::optional<double> ReadTypedNumber(std::string_view text, const NumberSeparators& separators,
                                             NumberEnd end = NumberEnd::Whole) {
  return ReadTypedNumber(text, separators.point, separators.group, end);
}

// A whole number typed in a box, as the desktop converts a text to an integer: the desktop's
// reading of the whole text, rounded to the nearest whole number (halves to the even one), and
// nothing when that lies outside `lo`..`hi`. "5." and "+5" are 5, "6.6" is 7, "2e3" is 2000.
std::optional<std::int64_t> ReadWholeNumber(std::string_view text, const NumberSeparators& separators,
                                            std::int64_t lo, std::int64_t hi);

// The same for a box whose number fills a field of type T: nothing outside what T holds.
template <std::integral T>
  requires(sizeof(T) < sizeof(std::int64_t))
std::optional<T> ReadWholeNumberAs(std::string_view text, const NumberSeparators& separators) {
  const auto value = ReadWholeNumber(text, separators, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  if (!value) return std::nullopt;
  return static_cast<T>(*value);
}

}  // namespace qvr
