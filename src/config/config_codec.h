#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/number_text.h"

// The controller's configuration values as the dialog shows them: the serial-settings byte of
// a port, the firmware and name texts, the event flags, and the checks of the typed fields.
namespace qvr {

// Baud texts by baud code 0..7, the order of both baud lists.
inline constexpr std::array<const char*, 8> kBaudTexts = {"1200",  "2400",  "4800",  "9600",
                                                          "19200", "38400", "57600", "115200"};
// One item of a port list: its text and the code it adds to the settings byte.
struct CodedItem {
  const char* text;
  int code;
};
inline constexpr std::array<CodedItem, 3> kParityItems = {{{"None", 0}, {"Even", 32}, {"Odd", 64}}};
inline constexpr std::array<CodedItem, 2> kStopItems = {{{"1", 0}, {"2", 8}}};

inline constexpr std::uint8_t kBaudMask = 7;
inline constexpr std::uint8_t kStopMask = 8;
inline constexpr std::uint8_t kParityMask = 0x60;

// One port's settings as the three codes the lists carry.
struct PortCodes {
  int baud = 0;    // 0..7
  int parity = 0;  // 0, 32, 64 (96 is read but offered by no item)
  int stop = 0;    // 0, 8
  bool operator==(const PortCodes&) const = default;
};

// SerialSettingsByte: the sum of the three codes.
std::uint8_t SerialSettingsByte(const PortCodes& codes);
PortCodes DecodeSerialSettingsByte(std::uint8_t settings);

// Port 0's baud list is matched by text: one of kBaudTexts gives its code, any other text 0.
int BaudCodeOfText(std::string_view text);

// The item that a read selects in a list of codes: the last item whose code equals `value`;
// with none, `previous` stays.
std::optional<int> SelectByCode(const std::vector<int>& itemCodes, int value, std::optional<int> previous);

// Firmware bytes of registers 1 and 2: four characters when the last is 'H', else the four
// decimal numbers one after another.
std::string FirmwareText(std::uint16_t reg1, std::uint16_t reg2);
// Module name of registers 3 and 4, each register low byte first (code-page bytes).
std::string ModuleNameBytes(std::uint16_t reg3, std::uint16_t reg4);
// Event flags 0..2 from the high byte of register 10.
std::array<bool, 3> EventFlags(std::uint16_t reg10);
// The mask a toggle writes to register 10's high byte.
std::uint8_t EventMask(const std::array<bool, 3>& flags);

// The address box's text and the desktop's separators it is typed with (a point and no
// grouping mark where none are given).
struct NodeEntry {
  NodeEntry(std::string_view typed, NumberSeparators typedWith) : text(typed), separators(std::move(typedWith)) {}
  NodeEntry(std::string_view typed = {}, char decimalPoint = '.', std::string_view groupMark = {})
      : NodeEntry(typed, NumberSeparators{decimalPoint, std::string(groupMark)}) {}
  NodeEntry(const char* typed) : NodeEntry(std::string_view(typed)) {}
  NodeEntry(const std::string& typed) : NodeEntry(std::string_view(typed)) {}
  std::string text;
  NumberSeparators separators;
};

// The node typed in the address box, read as the desktop reads it (ReadTypedNumber): a number
// from 0 to 255 once rounded (halves to even); nothing for any other text, nor for one that
// could mean two numbers ("1,5" where the separator is a point, "10.000" where it is a comma).
std::optional<std::uint8_t> NodeFromText(const NodeEntry& node);
// A numeric field read as a byte: its leading number (none reads 0), rounded, 0 to 255; nothing
// when the number goes on with a separator and a digit ("2,5" is no 2).
std::optional<std::uint8_t> ByteField(std::string_view text);
// The new node address: its leading number must lie from 1 to 247 before rounding, and end
// as ByteField's does.
std::optional<std::uint8_t> NewAddressField(std::string_view text);

// "yyyy-mm-dd hh:mm:ss" of `seconds` after 1970-01-01 00:00, no time zone.
std::string DateToSTD(std::int64_t seconds);

}  // namespace qvr
