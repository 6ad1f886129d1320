#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/number_text.h"

namespace qvr {

// Said when a factory tool's node address is not a number from 0 to 255; nothing is sent.
inline constexpr const char* kBadNodeText = "Indirizzo non valido: inserire un numero da 0 a 255";

// A node address converted to a byte as the desktop converts a text (ReadWholeNumber with
// `separators`): rounded, halves to even, 0 to 255; nothing for any other text.
std::optional<std::uint8_t> ParseNodeText(std::string_view text, const NumberSeparators& separators);

}  // namespace qvr
