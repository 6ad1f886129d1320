#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/exchange_loop.h"
#include "link/modbus_link.h"

// The 7010 analog-input module's calibration area, its codecs and the transfers of the
// calibration dialog (ConfZLV7010). Plain C++ over the link; the dialog only shows results.
namespace qvr {

// Byte map of the module's calibration area, from module memory address 0.
struct CalibrationArea7010 {
  static constexpr int kSlots = 16;  // slot = 4 x channel + kind (mV, Res, V, mA)
  static constexpr int kCjcCount = 6;
  static constexpr int kChannels = 4;
  static constexpr std::size_t kSize = 86;
  static constexpr std::uint16_t OffsetAddress(int slot) { return static_cast<std::uint16_t>(slot); }
  static constexpr std::uint16_t CjcAddress(int j) { return static_cast<std::uint16_t>(16 + j); }
  static constexpr std::uint16_t GainKAddress(int slot) { return static_cast<std::uint16_t>(22 + 4 * slot); }
};

inline constexpr std::array<const char*, 16> kSlotLabels7010{
    "# 0 - mV", "# 0 - Res", "# 0 - Volt", "# 0 - mA", "# 1 - mV", "# 1 - Res", "# 1 - V", "# 1 - mA",
    "# 2 - mV", "# 2 - Res", "# 2 - V",    "# 2 - mA", "# 3 - mV", "# 3 - Res", "# 3 - V", "# 3 - mA"};

struct InputType7010 {
  const char* text;
  std::uint8_t code;
};
inline constexpr std::array<const char*, 3> kSubModels7010{"ZLV7014", "ZLV7015", "ZLV7016"};
inline constexpr std::array<InputType7010, 7> kInputTypes7014{{{"Tipo 16 - Res 2K", 16},
                                                               {"Tipo 17 - Res 500", 17},
                                                               {"Tipo 18 - Pt100", 18},
                                                               {"Tipo 19 - Pt1000", 19},
                                                               {"Tipo 20 - Ni100", 20},
                                                               {"Tipo 21 - Ni1000", 21},
                                                               {"Tipo 22 - Pot", 22}}};
inline constexpr std::array<InputType7010, 2> kInputTypes7015{{{"Tipo 7 - 10 Volt", 7}, {"Tipo 8 - 20 mA", 8}}};
inline constexpr std::array<InputType7010, 9> kInputTypes7016{{{"Tipo 1 - mV", 1},
                                                               {"Tipo 24 - TC J", 24},
                                                               {"Tipo 25 - TC K", 25},
                                                               {"Tipo 26 - TC T", 26},
                                                               {"Tipo 27 - TC E", 27},
                                                               {"Tipo 28 - TC R", 28},
                                                               {"Tipo 29 - TC S", 29},
                                                               {"Tipo 30 - TC B", 30},
                                                               {"Tipo 31 - TC N", 31}}};
// The input types of sub-model position 0..2; empty for any other.
std::span<const InputType7010> InputTypes7010(int subModel);
// The code of item `item` of that list; 0 when there is no such pair.
std::uint8_t InputTypeCode7010(int subModel, int item);

inline constexpr const char* kError7010 = "Errore";
inline constexpr const char* kRefused7010 = "Errore!";
inline constexpr double kResetPauseSeconds7010 = 0.5;

// A number typed in a box, read as the desktop reads it (ReadTypedNumber, the whole text): its
// decimal point the user's separator `point` or a point, `group` the user's grouping mark;
// nullopt for anything else, and for a text whose number cannot be known ("10.000" where the
// separator is a comma).
std::optional<double> BoxNumber(std::string_view text, char point, std::string_view group);
// A byte typed in a box (node address, type code): a whole number 0..255 after rounding, read
// as BoxNumber reads it.
std::optional<std::uint8_t> BoxByte(std::string_view text, char point, std::string_view group);

// Offset byte: -128..-1 become 128..255, 0..255 stay (200 is a byte the module holds as -56).
// Below -128 or above 255 is refused: -200 would alias 56.
std::optional<std::uint8_t> OffsetByte(double value);
// As the module means it: signed 8-bit.
int OffsetValue(std::uint8_t byte);

// K as stored: 00, F2, F1, F0 from the single's bytes F0 (sign, exponent) .. F3; the least
// significant mantissa byte is always written 0. Refused where the single has no encoding.
std::optional<std::array<std::uint8_t, 4>> GainKBytes7010(double k);
// The stored bytes, least significant first.
double GainKValue7010(std::span<const std::uint8_t, 4> bytes);
// Up to 15 significant digits, no trailing zeros, with the user's separator `point`:
// 0.899993896484375, 1.
std::string KText(double value, char point);
// "CALC k": Ref / Val as "0.0000", the boxes read (BoxNumber) and the result shown with the
// user's separator `point`; nullopt for a non-number or a divisor of 0.
std::optional<std::string> CalcK7010(std::string_view ref, std::string_view val, char point, std::string_view group);

// The raw read: [node, 4, T0, T1, T2, T3], answered by four signed values (8 data bytes).
inline constexpr std::size_t kRawReadDataBytes = 8;
std::array<std::uint8_t, 6> RawReadRequest(std::uint8_t node, std::array<std::uint8_t, 4> types);
// Values from a checked reply (node, 4, 8, then four values high byte first).
std::array<std::int16_t, 4> RawReadValues(std::span<const std::uint8_t> reply);

// Read: offsets, CJC offsets, then the sixteen K, each stage only after the previous one; the
// first failed transfer ends it. What was read before the failure is kept for the boxes. Once
// `stopped` says so (the window went) it sends nothing more and ends, not ok.
struct Calibration7010 {
  std::optional<std::array<int, 16>> offsets;
  std::optional<std::array<int, 6>> cjc;
  std::vector<double> gains;  // slots 0.. in order, as far as read
  bool ok = false;
};
Calibration7010 ReadCalibration7010(ModbusLink& link, std::uint8_t node,
                                    const std::function<bool()>& stopped = {});

bool WriteOffset7010(ModbusLink& link, std::uint8_t node, int slot, std::uint8_t byte);
bool WriteCjc7010(ModbusLink& link, std::uint8_t node, int j, std::uint8_t byte);
bool WriteGainK7010(ModbusLink& link, std::uint8_t node, int slot, const std::array<std::uint8_t, 4>& bytes);

// Column resets: every field in index order, half a second after each write; the first failed
// write ends the column (false), and so does `stopped` before the next write.
enum class Column7010 { Offsets, Cjc, Gains };
bool ResetColumn7010(ModbusLink& link, std::uint8_t node, Column7010 column,
                     const std::function<bool()>& stopped = {});

// One raw read; the values only on a good reply. Nothing is sent while another exchange holds
// the link (nullopt).
std::optional<std::array<std::int16_t, 4>> RawRead7010(ModbusLink& link, std::uint8_t node,
                                                       std::array<std::uint8_t, 4> types);

// "Start": the tool windows' exchange loop over one raw read, with a short pause after each
// read and after `between` (the window's waiting clicks). `node` and `types` are taken anew for
// every read (nullopt ends the loop as Failed); `shown` gets every good reply. Once `closed`
// says the window went, nothing of the caller is touched. StopFlag is 1 when it returns.
ExchangeLoopEnd RunRawReadLoop7010(ModbusLink& link, const std::function<std::optional<std::uint8_t>()>& node,
                                   const std::function<std::optional<std::array<std::uint8_t, 4>>()>& types,
                                   const std::function<void(const std::array<std::int16_t, 4>&)>& shown,
                                   const std::function<void()>& between, const std::function<bool()>& closed);
inline constexpr double kRawLoopPauseSeconds = 0.05;

}  // namespace qvr
