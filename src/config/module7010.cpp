/*
 * Converts between what the user types, the bytes the module stores and the numbers shown, and
 * runs the transfers that carry those bytes over the link. Typed text passes through BoxNumber,
 * then through an encoder that returns nullopt instead of clamping, so a value that does not fit
 * never reaches a write. Reads go the other way: raw bytes come back, are decoded here and are
 * returned as plain values. The functions keep no state between calls; the longer transfers take
 * callbacks that tell them when to end, and they ask these again between exchanges because the
 * caller can change while they wait.
 */
#include "config/module7010.h"

#include <cmath>

#include "link/device_access.h"
#include "link/modbus_frame.h"
#include "util/convert.h"
#include "util/number_text.h"

namespace qvr {

std::span<const InputType7010> InputTypes7010(int subModel) {
  switch (subModel) {
    case 0: return kInputTypes7014;
    case 1: return kInputTypes7015;
    case 2: return kInputTypes7016;
    default: return {};
  }
}

std::uint8_t InputTypeCode7010(int subModel, int item) {
  const auto list = InputTypes7010(subModel);
  // The sign test comes first because the cast would turn -1, a combo box's "nothing selected",
  // into a huge index. An unknown sub-model gives an empty list, so its items end here too.
  if (item < 0 || static_cast<std::size_t>(item) >= list.size()) return 0;
  return list[static_cast<std::size_t>(item)].code;
}

std::optional<double> BoxNumber(std::string_view text, char point, std::string_view group) {
  return ReadTypedNumber(text, point, group, NumberEnd::Whole);
}

std::optional<std::uint8_t> BoxByte(std::string_view text, char point, std::string_view group) {
  const auto value = BoxNumber(text, point, group);
  if (!value) return std::nullopt;
  // Rounding comes before the range test: 255.4 is accepted as 255, while 255.6 becomes 256 and is
  // refused.
  const double rounded = std::nearbyint(*value);
  if (rounded < 0 || rounded > 255) return std::nullopt;
  return static_cast<std::uint8_t>(rounded);
}

std::optional<std::uint8_t> OffsetByte(double value) {
  const double rounded = std::nearbyint(value);
  // The finite test is needed on its own: NaN compares false with both limits and would otherwise
  // reach the cast, which is undefined for it. Example: -56 becomes -56 + 256 = 200, which
  // OffsetValue turns back into -56.
  if (!std::isfinite(rounded) || rounded < -128 || rounded > 255) return std::nullopt;
  return static_cast<std::uint8_t>(rounded < 0 ? rounded + 256 : rounded);
}

int OffsetValue(std::uint8_t byte) { return byte > 127 ? byte - 256 : byte; }

std::optional<std::array<std::uint8_t, 4>> GainKBytes7010(double k) {
  const auto f = FloatToBytes(k);
  if (!f) return std::nullopt;
  // Byte order is reversed and the lowest mantissa byte dropped. For 0.9 the single is 3F 66 66
  // 66, stored as 00 66 66 3F; GainKValue7010 reads that back as 3F 66 66 00, which is
  // 0.899993896484375.
  return std::array<std::uint8_t, 4>{0, (*f)[2], (*f)[1], (*f)[0]};
}

double GainKValue7010(std::span<const std::uint8_t, 4> bytes) {
  return BytesToFloat(bytes[3], bytes[2], bytes[1], bytes[0]);
}

std::string KText(double value, char point) { return SignificantText(value, 15, point); }

std::optional<std::string> CalcK7010(std::string_view ref, std::string_view val, char point, std::string_view group) {
  const auto r = BoxNumber(ref, point, group);
  const auto v = BoxNumber(val, point, group);
  // A zero divisor is refused before the division; the finite test after it catches a quotient too
  // large for a double. Ref 10000 and Val 9950 give 1.005025..., shown as 1.0050.
  if (!r || !v || *v == 0) return std::nullopt;
  const double k = *r / *v;
  if (!std::isfinite(k)) return std::nullopt;
  return FixedText(k, 4, point);
}

std::array<std::uint8_t, 6> RawReadRequest(std::uint8_t node, std::array<std::uint8_t, 4> types) {
  return {node, FnReadInputRegisters, types[0], types[1], types[2], types[3]};
}

std::array<std::int16_t, 4> RawReadValues(std::span<const std::uint8_t> reply) {
  std::array<std::int16_t, 4> values{};
  for (std::size_t n = 0; n < 4; ++n) {
    // Data starts at index 3, so the reply must hold at least 11 bytes; nothing here checks that,
    // and RawRead7010 asks for exactly that length. Going through the unsigned type keeps the bit
    // pattern: FF 38 is 65336, which becomes -200.
    values[n] = static_cast<std::int16_t>(static_cast<std::uint16_t>(reply[3 + 2 * n] << 8 | reply[4 + 2 * n]));
  }
  return values;
}

Calibration7010 ReadCalibration7010(ModbusLink& link, std::uint8_t node,
                                    const std::function<bool()>& stopped) {
  Calibration7010 result;
  std::vector<std::uint8_t> memory;
  // Each good read replaces `memory`, so a block has to be decoded before the next call. After a
  // failure or a stop, `memory` still holds the previous block and must not be used.
  const auto read = [&](int address, int count) {
    if (stopped && stopped()) return false;
    auto bytes = ReadDeviceBytes(link, node, address, count);
    if (bytes) memory = std::move(*bytes);
    return bytes.has_value();
  };
  if (!read(0, 16)) return result;
  std::array<int, 16> offsets{};
  for (int slot = 0; slot < 16; ++slot) offsets[static_cast<std::size_t>(slot)] = OffsetValue(memory[static_cast<std::size_t>(slot)]);
  result.offsets = offsets;
  // Sixteen bytes are read from address 16 but only the first six are CJC offsets. The other ten
  // already belong to the K area, which starts at 22, and are ignored; the loop below reads each K
  // whole by its own address.
  if (!read(16, 16)) return result;
  std::array<int, 6> cjc{};
  for (int j = 0; j < 6; ++j) cjc[static_cast<std::size_t>(j)] = OffsetValue(memory[static_cast<std::size_t>(j)]);
  result.cjc = cjc;
  for (int slot = 0; slot < CalibrationArea7010::kSlots; ++slot) {
    if (!read(CalibrationArea7010::GainKAddress(slot), 4)) return result;
    result.gains.push_back(GainKValue7010(std::span<const std::uint8_t, 4>(memory.data(), 4)));
  }
  // Reached only after all 18 transfers: two blocks and sixteen K.
  result.ok = true;
  return result;
}

bool WriteOffset7010(ModbusLink& link, std::uint8_t node, int slot, std::uint8_t byte) {
  return WriteDeviceBytes(link, node, CalibrationArea7010::OffsetAddress(slot), std::array{byte});
}

bool WriteCjc7010(ModbusLink& link, std::uint8_t node, int j, std::uint8_t byte) {
  return WriteDeviceBytes(link, node, CalibrationArea7010::CjcAddress(j), std::array{byte});
}

bool WriteGainK7010(ModbusLink& link, std::uint8_t node, int slot, const std::array<std::uint8_t, 4>& bytes) {
  return WriteDeviceBytes(link, node, CalibrationArea7010::GainKAddress(slot), bytes);
}

bool ResetColumn7010(ModbusLink& link, std::uint8_t node, Column7010 column,
                     const std::function<bool()>& stopped) {
  const int count = column == Column7010::Cjc ? CalibrationArea7010::kCjcCount : CalibrationArea7010::kSlots;
  const auto isStopped = [&] { return stopped && stopped(); };
  for (int i = 0; i < count; ++i) {
    if (isStopped()) return false;
    bool ok = false;
    switch (column) {
      case Column7010::Offsets: ok = WriteOffset7010(link, node, i, 0); break;
      case Column7010::Cjc: ok = WriteCjc7010(link, node, i, 0); break;
      // The optional is dereferenced unchecked because 1.0 has an exact single, 3F 80 00 00, sent
      // as 00 00 80 3F.
      case Column7010::Gains: ok = WriteGainK7010(link, node, i, *GainKBytes7010(1.0)); break;
    }
    if (!ok) return false;
    // The same test goes to the pause and to the loop head, so a stop seen during the wait
    // prevents the next write. A stop during the pause after the last write still returns true,
    // since the whole column has been written.
    PauseSeconds(link.GetUi(), kResetPauseSeconds7010, isStopped);
  }
  return true;
}

std::optional<std::array<std::int16_t, 4>> RawRead7010(ModbusLink& link, std::uint8_t node,
                                                       std::array<std::uint8_t, 4> types) {
  // The buffers belong to the exchange in flight; the click waits for it.
  if (link.IsBusy()) return std::nullopt;
  const Exchange e = ModbusTransact(link, RawReadRequest(node, types), false, kRawReadDataBytes);
  if (e.result != ComOk) return std::nullopt;
  return RawReadValues(ReplyBytes(e, 3 + kRawReadDataBytes));
}

ExchangeLoopEnd RunRawReadLoop7010(ModbusLink& link, const std::function<std::optional<std::uint8_t>()>& node,
                                   const std::function<std::optional<std::array<std::uint8_t, 4>>()>& types,
                                   const std::function<void(const std::array<std::int16_t, 4>&)>& shown,
                                   const std::function<void()>& between, const std::function<bool()>& closed) {
  const auto gone = [&] { return closed && closed(); };
  const auto readOnce = [&] {
    // A closed link is not tried: the loop ends on it without a failed exchange.
    if (!link.Settings().Connection.Connected) return false;
    const auto n = node();
    const auto t = types();
    if (!n || !t) return false;
    const auto values = RawRead7010(link, *n, *t);
    if (!values) return false;
    // The window can go while the exchange waits for its reply, so this is asked again after the
    // read and before `shown` touches it.
    if (!gone()) shown(*values);
    return true;
  };
  const auto pause = [&] {
    if (!gone() && between) between();
    // Evaluated after `between`, not before: the clicks run there may have pressed Stop, closed
    // the window or dropped the connection, and then no pause is started.
    const auto ends = [&] { return link.StopFlag() || gone() || !link.Settings().Connection.Connected; };
    if (!ends()) PauseSeconds(link.GetUi(), kRawLoopPauseSeconds, ends);
  };
  return RunExchangeLoop(link, readOnce, pause, gone);
}

}  // namespace qvr
