#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "link/modbus_frame.h"
#include "link/modbus_link.h"

// Reads and writes of one device's registers and memory. Each runs one exchange (two for a
// float) with messages allowed; a failed exchange adds the log lines "-- date --" and "Error",
// and leaves the register table and the device-memory image as they were. A value that does
// not fit where it is written is refused with a message before anything is sent.
namespace qvr {

// UiTexts of a refused write: a value its place cannot hold, a text longer than 99 characters.
inline constexpr int kValueOutOfRangeText = 327;
inline constexpr int kTextTooLongText = 328;

// Runs `request` (node, function, data) as one exchange with messages allowed; on a failure
// logs "Error" after the exchange's own lines when `logFailure`. While another exchange is in
// flight the nested exchange fails at once.
Exchange SendRequest(ModbusLink& link, std::span<const std::uint8_t> request, bool logFailure = true);

// The value of one input register; nullopt after a failure.
std::optional<std::uint16_t> ReadInputRegister(ModbusLink& link, std::uint8_t node, std::uint16_t reg);

// Writes one register (function 6). The value is rounded to the nearest integer, ties to even,
// and a negative one sent as its 16-bit two's complement; `value` then holds what was sent
// (-1 becomes 65535). Values outside -32768..65535 are refused. The register table follows
// only for the current node.
bool WriteRegister(ModbusLink& link, RegisterTable& registers, std::uint8_t node, std::uint16_t reg, double& value);

// Writes a 32-bit value to `reg` (high word) and `reg` + 1 (low word) of the current node.
// A negative value is sent as its two's complement, which `value` then holds; values outside
// -2^31..2^32-1 are refused. On success the table row `reg` holds the two words exchanged
// (low word above), read signed when `isSigned`, and row `reg` + 1 the low word, both of the
// connect in force; false, and the table unchanged, when the exchanged value does not fit a row.
bool WriteRegister32(ModbusLink& link, RegisterTable& registers, double& value, bool isSigned, std::uint16_t reg);

// Writes a text of at most 99 characters (8-bit code page) from `reg`, two characters per
// register, first in the high byte, ended by one or two zero bytes. On success the registers
// written get the format "String (Ram)".
bool WriteRegisterText(ModbusLink& link, RegisterTable& registers, std::string_view text, std::uint16_t reg);

// Writes a single-precision number: its low half to `reg`, its high half to `reg` + 1, one
// exchange each (the second runs whatever the first gave). True when both succeed.
bool WriteRegisterFloat(ModbusLink& link, RegisterTable& registers, double value, std::uint16_t reg);

// Device memory through the vendor function: `data` or `count` is 1..255 bytes. A 16-bit
// address may be given negative (65536 is added); a 24-bit one is 0..0xFFFFFF. A read gives
// the bytes read, nullopt after a failure.
bool WriteDeviceBytes(ModbusLink& link, std::uint8_t node, std::int32_t address, std::span<const std::uint8_t> data);
std::optional<std::vector<std::uint8_t>> ReadDeviceBytes(ModbusLink& link, std::uint8_t node, std::int32_t address,
                                                         int count);
std::optional<std::vector<std::uint8_t>> ReadDeviceBytes24(ModbusLink& link, std::uint8_t node, std::int32_t address,
                                                           int count);

// `into.size()` or `data.size()` bytes in frames of kMemoryBlockSize, in address order; stops
// at the first failure (what was read by then stays in `into`).
bool ReadDeviceMemory(ModbusLink& link, std::uint8_t node, std::uint16_t address, std::span<std::uint8_t> into);
bool WriteDeviceMemory(ModbusLink& link, std::uint8_t node, std::uint16_t address, std::span<const std::uint8_t> data);

}  // namespace qvr
