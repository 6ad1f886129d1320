#pragma once

#include <string>
#include <string_view>

// Number texts with their decimal point given by the caller, never by the C library's locale,
// which Qt sets from the desktop at start: a box the user reads and types takes the user's
// separator, a file, a device or an instrument takes a point.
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

}  // namespace qvr
