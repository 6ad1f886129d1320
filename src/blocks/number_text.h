#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/number_text.h"

// How the block editor writes numbers into argument texts; it reads them with the explicit
// parse of util/number_text.h.
namespace qvr {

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
