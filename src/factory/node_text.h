#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvr {

// Said when a factory tool's node address is not a number from 0 to 255; nothing is sent.
inline constexpr const char* kBadNodeText = "Indirizzo non valido: inserire un numero da 0 a 255";

// A whole decimal number from 0 to 255, surrounding spaces allowed; nothing for any other text.
std::optional<std::uint8_t> ParseNodeText(std::string_view text);

}  // namespace qvr
