#include "util/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  if (ec != std::errc{}) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  return Shown(std::string(buffer, end), point);
}

}  // namespace

std::string FixedText(double value, int decimals, char point) {
  return Converted(value, point, std::chars_format::fixed, std::clamp(decimals, 0, 60));
}

std::string SignificantText(double value, int digits, char point) {
  return Converted(value, point, std::chars_format::general, std::clamp(digits, 1, 17));
}

std::string WithDecimalPoint(std::string_view text, char point) {
  std::string s(text);
  if (point != '.') std::replace(s.begin(), s.end(), point, '.');
  return s;
}

bool SeparatorAndDigitFollow(std::string_view rest, std::string_view group) {
  std::size_t mark = 0;
  if (!rest.empty() && (rest.front() == '.' || rest.front() == ',')) {
    mark = 1;
  } else if (!group.empty() && rest.starts_with(group)) {
    mark = group.size();
  }
  return mark > 0 && rest.size() > mark && rest[mark] >= '0' && rest[mark] <= '9';
}

}  // namespace qvr
