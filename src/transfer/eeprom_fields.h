#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/modbus_link.h"
#include "transfer/eeprom_transfer.h"
#include "util/number_text.h"

// The device memory dialog's logic: its fields read and converted, and the single value read
// and written. Values are little-endian: byte 0 is the least significant. Every field's number
// is read as the desktop converts a text to an integer (ReadWholeNumber), with the separators
// the caller gives.
namespace qvr {

// The "Formato" choices, in their order in the dialog. Float is shown but never chosen.
enum class MemoryFormat { Byte = 0, Int = 1, Float = 2, Long = 3 };

using FieldBytes = std::array<std::uint8_t, 4>;

// Names of the fields as the messages give them.
inline constexpr const char* kRegisterField = "Registro";
inline constexpr const char* kDecimalField = "Valore decimale";
inline constexpr const char* kFromField = "da";
inline constexpr const char* kToField = "a";
inline constexpr std::array<const char*, 4> kByteFields = {"L", "H", "Exp", "Byte 3"};

// UiTexts of a refusal the dialog words itself: Float chosen, "a" below "da" ("%1" the field,
// "%2" its value), and a read that failed (its status line).
inline constexpr int kFloatNotWrittenText = 369;
inline constexpr int kBelowFieldText = 370;
inline constexpr int kReadFailedText = 371;

// Bytes a value of the format occupies (Float none).
int FormatByteCount(MemoryFormat format);

// The byte fields for a decimal text: Byte takes it modulo 256; Int its two bytes for
// -65536..65535 (a negative one counted from 65536) and for a larger one only byte 0 modulo 256;
// Long its four bytes for 0..4294967295. Anything else, and bytes the format does not use, 0.
FieldBytes BytesOfDecimal(MemoryFormat format, std::string_view text, const NumberSeparators& separators);

// A byte field's value: a text that is not a number 0..255 counts as 0.
std::uint8_t ByteFieldValue(std::string_view text, const NumberSeparators& separators);

// The decimal text the bytes make in the format, unsigned.
std::string DecimalOfBytes(MemoryFormat format, const FieldBytes& bytes);

// What "Scrivi" writes: the byte fields the format uses, after the decimal value is checked
// against what the format carries (Byte -128..255, Int -32768..65535, Long 0..4294967295)
// and each used byte field against 0..255. False with `error` naming the field, in the
// language of `texts`.
bool CheckWriteFields(MemoryFormat format, std::string_view decimal,
                      const std::array<std::string, 4>& byteTexts, const NumberSeparators& separators,
                      FieldBytes& bytes, std::string& error, const LanguageTexts& texts);

// The "Registro" address: 0..65535, or 0..16777215 with Flash.
bool ParseMemoryAddress(std::string_view text, bool flash, const NumberSeparators& separators,
                        std::uint32_t& address, std::string& error);

// The blocks of the file half's "da" and "a": both 0..65535, "a" not below "da".
bool ParseAddressRange(std::string_view from, std::string_view to, const NumberSeparators& separators,
                       BlockRange& blocks, std::string& error, const LanguageTexts& texts);

// "Leggi": four bytes at `address` of the current node (24-bit access with Flash); nullopt when
// the read failed.
std::optional<FieldBytes> ReadMemoryValue(ModbusLink& link, std::uint32_t address, bool flash);

// "Scrivi": the first `count` of `bytes` at a 16-bit address of the current node.
bool WriteMemoryValue(ModbusLink& link, std::uint16_t address, const FieldBytes& bytes, int count);

}  // namespace qvr
