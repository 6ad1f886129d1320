#pragma once

#include <string>
#include <string_view>

// Texts live in memory as UTF-8; files and devices carry the Windows-1252 code page,
// one byte per character.
namespace qvr {

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters that the code page cannot hold become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace qvr
