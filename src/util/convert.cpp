/*
 * Splits numbers into bytes and joins them again, and turns them into hex, bits or characters, by
 * arithmetic that keeps no state. The word texts are built on WordToBytes and so share its
 * wrapping and its zero for a byte that does not fit; HexToWord is built on HexToByte in the same
 * way. Helpers that return an optional report failure, and the others yield a value for whatever
 * they are given.
 */
#include "util/convert.h"

#include <algorithm>
#include <cmath>

namespace qvr {
namespace {

// Nearest integer, ties to even (the rounding every byte computation uses).
double RoundEven(double v) { return std::nearbyint(v); }

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::array<std::uint8_t, 2> WordToBytes(double value) {
  // Wraps once only: -1 becomes 65535, but a value below -65536 stays negative and its high byte
  // ends as 0.
  if (value < 0) value += 65536.0;
  const double high = std::floor(value / 256.0);
  const double low = RoundEven(value - 256.0 * high);
  auto toByte = [](double b) -> std::uint8_t {
    // The range test must precede the cast, because converting a double that does not fit is
    // undefined. NaN fails both comparisons and gives 0.
    return (b >= 0.0 && b <= 255.0) ? static_cast<std::uint8_t>(b) : std::uint8_t{0};
  };
  return {toByte(low), toByte(high)};
}

std::int32_t BytesToWord(std::uint8_t high, std::uint8_t low, bool isSigned) {
  std::int32_t v = high * 256 + low;
  if (isSigned && v >= 32768) v -= 65536;
  return v;
}

std::optional<std::array<std::uint8_t, 4>> LongToBytes(double value, bool isSigned) {
  // NaN and infinity must stop here: they lead to NaN parts, which the range test below would let
  // through to the cast.
  if (!std::isfinite(value)) return std::nullopt;
  if (isSigned && value < 0) value += 4294967296.0;
  const double highWord = std::floor(value / 65536.0);
  const double lowWord = RoundEven(value - 65536.0 * highWord);
  // Low byte before high byte within each word, but the high word first: 0x01020304 gives 02 01 04
  // 03.
  const double parts[4] = {
      highWord - 256.0 * std::floor(highWord / 256.0),
      std::floor(highWord / 256.0),
      lowWord - 256.0 * std::floor(lowWord / 256.0),
      std::floor(lowWord / 256.0),
  };
  std::array<std::uint8_t, 4> out{};
  for (int i = 0; i < 4; ++i) {
    if (parts[i] < 0.0 || parts[i] > 255.0) return std::nullopt;
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(parts[i]);
  }
  return out;
}

std::int64_t BytesToLong(std::uint8_t b3, std::uint8_t b2, std::uint8_t b1, std::uint8_t b0,
                         bool isSigned) {
  // Widened to 64 bits before shifting, so the top byte cannot run into a sign bit. With isSigned,
  // FF FF FF FE gives 4294967294 - 2^32 = -2.
  std::int64_t v = (std::int64_t{b3} << 24) | (std::int64_t{b2} << 16) | (std::int64_t{b1} << 8) | b0;
  if (isSigned && v >= (std::int64_t{1} << 31)) v -= (std::int64_t{1} << 32);
  return v;
}

double BytesToFloat(std::uint8_t e, std::uint8_t m1, std::uint8_t m2, std::uint8_t m3) {
  if (e == 0 && m1 == 0 && m2 == 0 && m3 == 0) return 0.0;
  const int sign = e >> 7;
  // The exponent straddles two bytes: seven bits in e, the lowest on top of m1. For 41 20 00 00 it
  // is 130 and the fraction 0.25, so the result is 1.25 x 2^3 = 10.
  const int exponent = 2 * (e & 0x7F) + (m1 >> 7);
  const double fraction = (m1 & 0x7F) * 65536.0 + m2 * 256.0 + m3;
  const double magnitude = std::ldexp(1.0 + fraction / 8388608.0, exponent - 127);
  return sign ? -magnitude : magnitude;
}

std::optional<std::array<std::uint8_t, 4>> FloatToBytes(double value) {
  // Zero has no leading 1 to normalise, so it is handled apart; -0.0 compares equal and also gives
  // four zero bytes.
  if (value == 0.0) return std::array<std::uint8_t, 4>{0, 0, 0, 0};
  if (!std::isfinite(value)) return std::nullopt;
  const int sign = value < 0 ? 1 : 0;
  double magnitude = std::fabs(value);
  int exponent = 0;
  // frexp gives magnitude = m * 2^e with m in [0.5, 1): the same normalisation as halving and
  // doubling by hand, without the long loops for extreme values.
  int e2 = 0;
  const double m = std::frexp(magnitude, &e2);
  // Moves m into [1, 2), hence the exponent one lower: 10 is 0.625 x 2^4, then 1.25 x 2^3.
  magnitude = m * 2.0;
  exponent = e2 - 1;
  exponent += 127;
  double fraction = RoundEven((magnitude - 1.0) * 8388608.0);
  // A magnitude just under 2 can round up to a full 2^23, which does not fit the 23 bits, so it
  // carries into the exponent. The range check comes after this because the carry can push 254 to
  // 255.
  if (fraction >= 8388608.0) {
    fraction = 0.0;
    exponent += 1;
  }
  // Exponent field 0 is used with an implicit 1 (as the decoder reads it); 255 and up would
  // not be a finite single on the device.
  if (exponent < 0 || exponent > 254) return std::nullopt;
  // An odd exponent leaves its lowest bit on top of the second byte: 1.0 has exponent 127, giving
  // 63 and 0x800000, so 3F 80 00 00.
  const auto f = static_cast<std::uint32_t>(fraction) + (exponent % 2 == 1 ? 0x800000u : 0u);
  return std::array<std::uint8_t, 4>{
      static_cast<std::uint8_t>(exponent / 2 + (sign ? 128 : 0)),
      static_cast<std::uint8_t>((f >> 16) & 0xFF),
      static_cast<std::uint8_t>((f >> 8) & 0xFF),
      static_cast<std::uint8_t>(f & 0xFF),
  };
}

std::string ByteToHex(std::uint8_t value) {
  return {kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

std::string WordToHex(double value) {
  const auto bytes = WordToBytes(value);
  return ByteToHex(bytes[1]) + ByteToHex(bytes[0]);
}

std::optional<std::uint8_t> HexToByte(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto digit = [](char c) -> int {
    const int code = static_cast<unsigned char>(c);
    // Lower case is not folded: 'a' counts 42, not 10.
    return (c >= '0' && c <= '9') ? code - 48 : code - 55;
  };
  const int first = digit(text[0]);
  if (text.size() < 2) {
    if (first < 0 || first > 255) return std::nullopt;
    return static_cast<std::uint8_t>(first);
  }
  // With two characters the first must be worth 0..15: "G" alone gives 16, but "G0" would start at
  // 256 and fails.
  const int high = first * 16;
  if (high < 0 || high > 255) return std::nullopt;
  // The second character must be a value of its own too: "2 " is not 32 - 23.
  const int second = digit(text[1]);
  if (second < 0 || second > 255) return std::nullopt;
  const int sum = high + second;
  if (sum < 0 || sum > 255) return std::nullopt;
  return static_cast<std::uint8_t>(sum);
}

std::uint16_t HexToWord(std::string_view text) {
  auto pair = [&](std::size_t pos) -> int {
    // Keeps substr from throwing on a start past the end. An odd length leaves a one-character
    // pair: "123" gives 0x12 and 3, so 0x1203.
    if (pos >= text.size()) return 0;
    return HexToByte(text.substr(pos, 2)).value_or(0);
  };
  return static_cast<std::uint16_t>(pair(0) * 256 + pair(2));
}

std::optional<std::uint8_t> HexPairToByte(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Marks a character that is no digit, where HexToByte would still give it a value.
    return -1;
  };
  const int high = digit(text[0]);
  const int low = digit(text[1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<std::uint8_t>(high * 16 + low);
}

std::string WordToBits(double value, bool spaced) {
  const auto bytes = WordToBytes(value);
  std::string out;
  auto append = [&out](std::uint8_t b) {
    for (int bit = 7; bit >= 0; --bit) out += ((b >> bit) & 1) ? '1' : '0';
  };
  append(bytes[1]);
  if (spaced) out += ' ';
  append(bytes[0]);
  return out;
}

std::string WordToChars(double value) {
  const auto bytes = WordToBytes(value);
  std::string out;
  // Only a zero low byte is left out; a zero high byte is still appended, so 0x0041 gives "A" and
  // a NUL character.
  if (bytes[0] != 0) out += static_cast<char>(bytes[0]);
  out += static_cast<char>(bytes[1]);
  return out;
}

void CommaToDot(std::string& text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
}

void StringToBytes(std::string_view text, std::span<std::uint8_t> bytes) {
  // The shorter of the two sets the count, so a longer text is cut off, and no terminator is
  // written.
  const std::size_t n = std::min(text.size(), bytes.size());
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace qvr
