/*
 * Turns the text of the memory fields into device bytes and back, and moves a single value over
 * the link. The conversions used while editing are lenient: BytesOfDecimal and ByteFieldValue give
 * zeros for text they cannot read. CheckWriteFields and the two Parse functions are strict: they
 * pass each number through InRange, which words the refusal. ReadMemoryValue and WriteMemoryValue
 * take an address that has already been range-checked. Nothing is kept between calls.
 */
#include "transfer/eeprom_fields.h"

#include <algorithm>

#include "link/device_access.h"

namespace qvr {
namespace {

constexpr std::int64_t kLongMax = 4294967295;
constexpr std::uint32_t kAddress16Max = 65535;
constexpr std::uint32_t kAddress24Max = 16777215;
// The decimal field's number before the format takes its bytes: every whole number a double
// holds exactly.
constexpr std::int64_t kDecimalLimit = std::int64_t{1} << 53;

// The result is a view into the caller's text, so it lives no longer than that text. A blank text
// gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// C++ gives a remainder the sign of the dividend, so m is added before the second remainder: -1
// modulo 256 is -1, then 255, then 255.
std::int64_t FloorMod(std::int64_t v, std::int64_t m) { return ((v % m) + m) % m; }

// Always returns false, so a caller can set the message and fail in one return statement.
bool Refuse(std::string& error, const char* field, std::string_view text, const std::string& why) {
  error = std::string(field) + ": " + std::string(Trimmed(text)) + " (" + why + ")";
  return false;
}

// On failure value keeps what it held and error names the permitted span, as in "Registro: 70000
// (0..65535)".
bool InRange(std::string_view text, const NumberSeparators& separators, const char* field, std::int64_t low,
             std::int64_t high, std::int64_t& value, std::string& error) {
  const auto v = ReadWholeNumber(text, separators, low, high);
  const std::string span = std::to_string(low) + ".." + std::to_string(high);
  if (!v) return Refuse(error, field, text, span);
  value = *v;
  return true;
}

}  // namespace

int FormatByteCount(MemoryFormat format) {
  switch (format) {
    case MemoryFormat::Byte: return 1;
    case MemoryFormat::Int: return 2;
    case MemoryFormat::Long: return 4;
    case MemoryFormat::Float: return 0;
  }
  // Reached only by a value outside the enumeration; it then counts as having no bytes, like
  // Float.
  return 0;
}

FieldBytes BytesOfDecimal(MemoryFormat format, std::string_view text, const NumberSeparators& separators) {
  FieldBytes bytes{};
  const auto v = ReadWholeNumber(text, separators, -kDecimalLimit, kDecimalLimit);
  if (!v) return bytes;
  switch (format) {
    case MemoryFormat::Byte: bytes[0] = static_cast<std::uint8_t>(FloorMod(*v, 256)); break;
    case MemoryFormat::Int:
      if (*v > 65535) {
        // Above 65535 the high byte stays 0: 65537 gives byte 0 = 1 and byte 1 = 0.
        bytes[0] = static_cast<std::uint8_t>(*v % 256);
      } else {
        // A negative number becomes its two's complement word: -2 gives 65534, so byte 0 is 0xFE
        // and byte 1 is 0xFF.
        const std::int64_t word = FloorMod(*v, 65536);
        bytes[0] = static_cast<std::uint8_t>(word & 0xFF);
        bytes[1] = static_cast<std::uint8_t>(word >> 8);
      }
      break;
    case MemoryFormat::Long:
      // Long does not wrap: a negative or larger number leaves all four bytes 0.
      if (*v >= 0 && *v <= kLongMax) {
        for (int k = 0; k < 4; ++k) bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(*v >> (8 * k));
      }
      break;
    case MemoryFormat::Float: break;
  }
  return bytes;
}

std::uint8_t ByteFieldValue(std::string_view text, const NumberSeparators& separators) {
  return ReadWholeNumberAs<std::uint8_t>(text, separators).value_or(0);
}

// Starts from the highest byte in use and shifts each one up. For Int, bytes 0x34, 0x12 give 18 *
// 256 + 52 = "4660". Float uses no bytes, so the loop does not run and the text is "0".
std::string DecimalOfBytes(MemoryFormat format, const FieldBytes& bytes) {
  std::uint64_t value = 0;
  for (int k = FormatByteCount(format) - 1; k >= 0; --k) value = value << 8 | bytes[static_cast<std::size_t>(k)];
  return std::to_string(value);
}

// The decimal number is only checked here; what goes to the device is taken from the byte texts.
// Use bytes only after true, because a refusal at a later byte field leaves the earlier ones
// already filled in.
bool CheckWriteFields(MemoryFormat format, std::string_view decimal,
                      const std::array<std::string, 4>& byteTexts, const NumberSeparators& separators,
                      FieldBytes& bytes, std::string& error, const LanguageTexts& texts) {
  std::int64_t value = 0;
  switch (format) {
    case MemoryFormat::Byte:
      if (!InRange(decimal, separators, kDecimalField, -128, 255, value, error)) return false;
      break;
    case MemoryFormat::Int:
      if (!InRange(decimal, separators, kDecimalField, -32768, 65535, value, error)) return false;
      break;
    case MemoryFormat::Long:
      if (!InRange(decimal, separators, kDecimalField, 0, kLongMax, value, error)) return false;
      break;
    case MemoryFormat::Float: error = texts.UiText[kFloatNotWrittenText]; return false;
  }
  bytes = {};
  for (int k = 0; k < FormatByteCount(format); ++k) {
    const auto i = static_cast<std::size_t>(k);
    std::int64_t b = 0;
    if (!InRange(byteTexts[i], separators, kByteFields[i], 0, 255, b, error)) return false;
    bytes[i] = static_cast<std::uint8_t>(b);
  }
  return true;
}

bool ParseMemoryAddress(std::string_view text, bool flash, const NumberSeparators& separators,
                        std::uint32_t& address, std::string& error) {
  std::int64_t v = 0;
  const std::int64_t last = flash ? kAddress24Max : kAddress16Max;
  if (!InRange(text, separators, kRegisterField, 0, last, v, error)) return false;
  // InRange has limited v to 24 bits at most, so the narrowing loses nothing.
  address = static_cast<std::uint32_t>(v);
  return true;
}

bool ParseAddressRange(std::string_view from, std::string_view to, const NumberSeparators& separators,
                       BlockRange& blocks, std::string& error, const LanguageTexts& texts) {
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!InRange(from, separators, kFromField, 0, kAddress16Max, first, error)) return false;
  if (!InRange(to, separators, kToField, 0, kAddress16Max, last, error)) return false;
  // Equal addresses are accepted and select the one block that holds them.
  if (last < first) {
    return Refuse(error, kToField, to, FillIn(texts.UiText[kBelowFieldText], {kFromField, std::to_string(first)}));
  }
  blocks = BlocksOfAddresses(static_cast<int>(first), static_cast<int>(last));
  return true;
}

// Reads four bytes whatever the format, so the caller picks how many of them count. The cast to a
// signed address is lossless for the 24-bit range that ParseMemoryAddress accepts.
std::optional<FieldBytes> ReadMemoryValue(ModbusLink& link, std::uint32_t address, bool flash) {
  const std::uint8_t node = link.Node();
  const auto a = static_cast<std::int32_t>(address);
  const auto read = flash ? ReadDeviceBytes24(link, node, a, 4) : ReadDeviceBytes(link, node, a, 4);
  if (!read) return std::nullopt;
  FieldBytes bytes{};
  std::copy_n(read->begin(), 4, bytes.begin());
  return bytes;
}

bool WriteMemoryValue(ModbusLink& link, std::uint16_t address, const FieldBytes& bytes, int count) {
  // first(n) is undefined for more elements than the span has, so count is held to 0..4.
  const auto n = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(bytes.size())));
  return WriteDeviceBytes(link, link.Node(), address, std::span(bytes).first(n));
}

}  // namespace qvr
