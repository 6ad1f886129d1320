#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/language_texts.h"

// The ".hex" byte list (one decimal byte value per line, not Intel HEX) and the raw file of the
// EEPROM transfers: their texts and their reader. Both are saved whole (util/atomic_files.h).
namespace qvr {

// A device's byte-addressed memory: entry i stands for address i. One buffer belongs to
// whoever runs transfers with it and is handed to each transfer; nothing clears it.
struct HexImage {
  static constexpr std::size_t kSize = 65536;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kSize, 0);
};

// Each byte as one blank, its decimal digits and CR LF.
std::string HexByteListText(std::span<const std::uint8_t> bytes);
// The bytes themselves, then CR LF.
std::string RawFileText(std::span<const std::uint8_t> bytes);

// One value of a byte list and the line (from 1) it stands on.
struct HexValue {
  std::uint8_t value = 0;
  int line = 0;

  bool operator==(const HexValue&) const = default;
};

struct HexList {
  std::vector<HexValue> values;
  int lastLine = 0;  // the line of the last value; 0 for a list without values
};

// UiTexts of a bad list: a value that is no byte ("%1" the value), a file that cannot be read
// ("%1" the file, "%2" why).
inline constexpr int kNotAByteText = 365;
inline constexpr int kListUnreadableText = 366;

// Reads the numbers of `text`, separated by line ends, commas or blanks. A value that is not a
// whole number 0..255 ends the reading with false and `error` naming `fileName` and its line,
// in the language of `texts`.
bool ReadHexByteList(std::string_view text, std::string_view fileName, HexList& list, std::string& error,
                     const LanguageTexts& texts);

// Reads the file at `path` (UTF-8) as a byte list; false with `error` naming the file when it
// cannot be read or holds a bad value.
bool ReadHexByteListFile(const std::string& path, HexList& list, std::string& error, const LanguageTexts& texts);

}  // namespace qvr
