/*
 * Converts raw register words into the values and texts of the configuration dialog, and typed
 * text into bytes fit for a register. The functions hold no state and send nothing, so they can be
 * called in any order. The typed fields all end in RoundedByte, which gives an empty result for a
 * number outside a byte instead of clamping it.
 */
#include "config/config_codec.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "blocks/number_text.h"
#include "util/number_text.h"

namespace qvr {
namespace {

constexpr std::uint8_t kFirmwareLetter = 0x48;  // 'H'

std::uint8_t High(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
std::uint8_t Low(std::uint16_t w) { return static_cast<std::uint8_t>(w & 0xFF); }

std::optional<std::uint8_t> RoundedByte(double value) {
  const double r = std::nearbyint(value);
  // Tested after rounding: 255.4 passes as 255, 255.5 becomes 256 and is rejected. The negated
  // form also rejects NaN, whose conversion to an integer would be undefined.
  if (!(r >= 0.0 && r <= 255.0)) return std::nullopt;
  return static_cast<std::uint8_t>(r);
}

}  // namespace

std::uint8_t SerialSettingsByte(const PortCodes& codes) {
  // The codes occupy separate bits, so the sum equals an OR: 9600 (3), Even (32) and two stop bits
  // (8) give 43.
  return static_cast<std::uint8_t>(codes.baud + codes.parity + codes.stop);
}

PortCodes DecodeSerialSettingsByte(std::uint8_t settings) {
  return {settings & kBaudMask, settings & kParityMask, settings & kStopMask};
}

int BaudCodeOfText(std::string_view text) {
  for (std::size_t i = 0; i < kBaudTexts.size(); ++i) {
    if (text == kBaudTexts[i]) return static_cast<int>(i);
  }
  return 0;
}

std::optional<int> SelectByCode(const std::vector<int>& itemCodes, int value, std::optional<int> previous) {
  for (std::size_t i = 0; i < itemCodes.size(); ++i) {
    // No break here: a later item with the same code replaces the earlier match.
    if (itemCodes[i] == value) previous = static_cast<int>(i);
  }
  return previous;
}

std::string FirmwareText(std::uint16_t reg1, std::uint16_t reg2) {
  const std::array<std::uint8_t, 4> b = {High(reg1), Low(reg1), High(reg2), Low(reg2)};
  std::string text;
  if (b[3] == kFirmwareLetter) {
    for (std::uint8_t c : b) text += static_cast<char>(c);
    return text;
  }
  // Numbers are joined without padding or separator: bytes 1, 10, 2, 3 read "11023".
  for (std::uint8_t c : b) text += std::to_string(c);
  return text;
}

std::string ModuleNameBytes(std::uint16_t reg3, std::uint16_t reg4) {
  // Register 3 holding 0x4241 gives "AB".
  return {static_cast<char>(Low(reg3)), static_cast<char>(High(reg3)), static_cast<char>(Low(reg4)),
          static_cast<char>(High(reg4))};
}

std::array<bool, 3> EventFlags(std::uint16_t reg10) {
  const std::uint8_t h = High(reg10);
  return {(h & 1) != 0, (h & 2) != 0, (h & 4) != 0};
}

std::uint8_t EventMask(const std::array<bool, 3>& flags) {
  return static_cast<std::uint8_t>((flags[0] ? 1 : 0) | (flags[1] ? 2 : 0) | (flags[2] ? 4 : 0));
}

std::optional<std::uint8_t> NodeFromText(const NodeEntry& node) {
  const std::optional<double> value = ReadTypedNumber(node.text, node.separators);
  if (!value) return std::nullopt;
  return RoundedByte(*value);
}

std::optional<std::uint8_t> ByteField(std::string_view text) {
  if (LeadingNumberGoesOn(text)) return std::nullopt;
  return RoundedByte(ReadNumber(text));
}

std::optional<std::uint8_t> NewAddressField(std::string_view text) {
  if (LeadingNumberGoesOn(text)) return std::nullopt;
  const double value = ReadNumber(text);
  // Tested before rounding, so 0.6 and 247.4 are refused although they would round into the range.
  if (!(value >= 1.0 && value <= 247.0)) return std::nullopt;
  return RoundedByte(value);
}

std::string DateToSTD(std::int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds t{std::chrono::seconds{seconds}};
  // Rounding down, not towards zero, keeps the time of day positive before 1970: -1 gives
  // 1969-12-31 23:59:59.
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss time{t - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

}  // namespace qvr
