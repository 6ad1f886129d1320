#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the block editor reads numbers out of argument texts and writes numbers back into them.
namespace qvr {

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

// The plain decimal text of a number (up to 15 significant digits, no trailing zeros), with
// `decimalSeparator` in place of the point.
std::string NumberText(double value, char decimalSeparator = '.');
// The same text when its fifteen digits read back as `value` itself, otherwise the fewest
// digits (at most seventeen) that do.
std::string ExactNumberText(double value, char decimalSeparator = '.');

// To the nearest integer, a half to the even neighbour; nothing when the result does not fit
// a signed 16-bit integer (or the value is not finite).
std::optional<std::int16_t> RoundToInt16(double value);

}  // namespace qvr
