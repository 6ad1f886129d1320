#include "factory/node_text.h"

#include <charconv>

namespace qvr {

std::optional<std::uint8_t> ParseNodeText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

}  // namespace qvr
