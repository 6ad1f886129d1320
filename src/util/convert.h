#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Conversions between numbers and the byte, hexadecimal, bit and character forms in which
// register values, device memory and frames are handled. Byte orders differ per helper and
// callers rely on them exactly. Texts are in the 8-bit code page (one char per byte).
namespace qvr {

// Index 0 the low byte, index 1 the high byte. Negative values wrap by 65536; a byte that does
// not fit in 0..255 becomes 0. Fractions round to nearest, ties to even. Never fails.
std::array<std::uint8_t, 2> WordToBytes(double value);

// high x 256 + low; with `isSigned`, 32768 and up become negative.
std::int32_t BytesToWord(std::uint8_t high, std::uint8_t low, bool isSigned);

// Index 0 low byte of the high word, 1 high byte of the high word, 2 low byte of the low word,
// 3 high byte of the low word. Fails (nullopt) when a byte falls outside 0..255: a value of
// 2^32 or more, or a negative value without `isSigned`.
std::optional<std::array<std::uint8_t, 4>> LongToBytes(double value, bool isSigned);

// Arguments most significant first; with `isSigned`, 2^31 and up become negative.
std::int64_t BytesToLong(std::uint8_t b3, std::uint8_t b2, std::uint8_t b1, std::uint8_t b0,
                         bool isSigned);

// Single-precision float, most significant byte first. Four zero bytes are 0; every exponent
// field (0 and 255 too) is decoded as a normal number with an implicit leading 1.
double BytesToFloat(std::uint8_t e, std::uint8_t m1, std::uint8_t m2, std::uint8_t m3);

// The four bytes of the single nearest to `value`, most significant first, encoded as
// BytesToFloat reads them. Fails for magnitudes below 2^-127 (except 0), 2^128 and up, and
// non-finite values.
std::optional<std::array<std::uint8_t, 4>> FloatToBytes(double value);

// Two upper-case hex digits, "0" prefixed below 16.
std::string ByteToHex(std::uint8_t value);

// Four upper-case hex digits: high byte, then low byte (255 gives "00FF", -1 gives "FFFF").
std::string WordToHex(double value);

// Reads the first one or two characters; digits "0".."9" count code - 48, every other
// character code - 55 ("A".."F" give 10..15). Fails on an empty text or a result outside 0..255.
std::optional<std::uint8_t> HexToByte(std::string_view text);

// HexToByte of characters 1-2 times 256 plus HexToByte of characters 3-4; a pair that fails,
// or is missing, counts as 0.
std::uint16_t HexToWord(std::string_view text);

// Exactly two upper-case hex digits; anything else (lower case, missing character) fails.
std::optional<std::uint8_t> HexPairToByte(std::string_view text);

// Sixteen "0"/"1" characters, high byte first; a space between the bytes when `spaced`.
std::string WordToBits(double value, bool spaced);

// The character of the low byte followed by that of the high byte; only the high byte's
// character when the low byte is 0.
std::string WordToChars(double value);

// Every "," becomes "." before a decimal text is parsed.
void CommaToDot(std::string& text);

// Element i of `bytes` := the code of character i of `text`; elements past the text stay.
void StringToBytes(std::string_view text, std::span<std::uint8_t> bytes);

}  // namespace qvr
