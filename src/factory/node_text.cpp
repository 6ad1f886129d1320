#include "factory/node_text.h"

namespace qvr {

std::optional<std::uint8_t> ParseNodeText(std::string_view text, const NumberSeparators& separators) {
  const auto value = ReadWholeNumber(text, separators, 0, 255);
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

}  // namespace qvr
