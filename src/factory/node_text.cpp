/*
 * Reads a node address from text as one whole number that fits a byte.
 */
#include "factory/node_text.h"

namespace qvr {

std::optional<std::uint8_t> ParseNodeText(std::string_view text, const NumberSeparators& separators) {
  return ReadWholeNumberAs<std::uint8_t>(text, separators);
}

}  // namespace qvr
