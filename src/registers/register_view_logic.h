#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/modbus_link.h"
#include "model/app_state.h"

// What the register window and the watch window show of a register, and the block reads that
// keep the register table's values live. Plain C++ over the state; the windows only paint it.
namespace qvr {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kRowEvenBackground{224, 224, 224};
inline constexpr Rgb kRowOddBackground{240, 240, 240};
inline constexpr Rgb kUserClassColour{0, 0, 0};
inline constexpr Rgb kSystemClassColour{255, 0, 0};  // system and setting registers
inline constexpr Rgb kParameterClassColour{0, 0, 255};
inline constexpr Rgb kChangedValueColour{192, 0, 0};
inline constexpr Rgb kSteadyValueColour{0, 192, 0};

// Registers per function-4 read of both windows.
inline constexpr int kRegisterBlockSize = 32;
// What the value column shows for the second register of a 32-bit pair and for a value not
// of the device in force (and the watch window for every value while not connected).
inline constexpr const char* kNoValueText = "---";

// Colour of name and label by access class; none for a class outside 0..3 (the view's own).
std::optional<Rgb> ClassColour(std::uint8_t registerClass);
// Colour of the value text: changed at the last block read or not.
Rgb ValueColour(bool changed);
// Stripes: even registers 224, odd 240.
Rgb RowBackground(int reg);

// uLong, Long, Float and K_Long take two registers.
bool IsPairFormat(std::uint8_t format);

// Registers in the register window: the device type's count, within the table.
int ShownRegisterCount(const DeviceType& type);
int ShownRegisterCount(const AppState& state);

// The word of register `reg` as 0..65535, as the device holds it (DeviceWord: a negative stored
// value wraps, a pair's 32-bit value gives its first register's word); 0 outside the table.
std::uint16_t RegisterWord(const AppState& state, int reg);
// The 32-bit number of registers `reg` and `reg` + 1, signed unless `isSigned` is false
// ("uLong": 0 .. 4294967295); `highFirst` takes the high word from `reg` (the customer
// edition's order), else from `reg` + 1.
std::int64_t PairLong(const AppState& state, int reg, bool highFirst, bool isSigned = true);
// The single of registers `reg` (low half) and `reg` + 1 (high half).
double PairFloat(const AppState& state, int reg);
// "#0": a whole number, at least one digit.
std::string WholeText(std::int64_t value);
// "#0.00000": five decimals with `decimalPoint`.
std::string FiveDecimalsText(double value, char decimalPoint);
// The two characters of a word as text (low byte first, a zero byte left out).
std::string WordCharsText(std::uint16_t word);

// One row of the register window.
struct RegisterRowTexts {
  std::string name;
  std::string label;
  std::string value;
  std::string type;
};
// Without `showValue` the value is "---".
RegisterRowTexts RegisterRow(const AppState& state, int reg, char decimalPoint = '.', bool showValue = true);

// True when the value of `reg` (with the next register's for a 32-bit pair) came from the
// device under `connectCount`, the link's ConnectCount now, and since the type in force took
// over: read or written under the connect in force, whichever window did it.
bool ValueOfConnect(const AppState& state, int reg, std::uint64_t connectCount);
// Whether the register window shows the value of `reg`: while not connected the last value read
// or written, whichever device gave it; while connected only a value of the device in force.
bool RegisterValueShown(const AppState& state, int reg, std::uint64_t connectCount);

// The block of 32 that serves the rows from `firstRow` on: it starts at `firstRow` but never
// reaches past the last register of the device type (it slides back instead).
struct RegisterBlock {
  int start = 0;
  int count = 0;
  bool operator==(const RegisterBlock&) const = default;
};
RegisterBlock BlockFrom(int firstRow, int registerCount);

enum class BlockRead {
  Done,
  Failed,  // the exchange failed or the reply did not carry the registers asked for
  Busy,    // another exchange is in flight: nothing sent
};

// One function-4 read of `count` input registers from `start` into the register table:
// each register gets Changed when the value differs, then the value and the link's connect
// count as the request went out. A failed read, or a reply whose byte count is not twice
// `count`, changes nothing.
BlockRead ReadRegisterBlock(ModbusLink& link, RegisterTable& registers, int start, int count);

// The function-16 request to `node` that zeroes the 16 registers from the device type's first
// user register (fewer when the device type ends sooner; none past its last register).
std::vector<std::uint8_t> ClearUserRegistersRequest(std::uint8_t node, const DeviceType& type);
// Sends it to the current node; the result is the exchange's. Nothing sent (ComError) while
// another exchange is in flight or when there is nothing to clear.
ComResult ClearUserRegisters(ModbusLink& link, const DeviceType& type);

}  // namespace qvr
