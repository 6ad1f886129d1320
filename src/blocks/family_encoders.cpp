#include "blocks/family_encoders.h"

#include <cmath>
#include <optional>

#include "blocks/number_text.h"
#include "util/convert.h"

namespace qvr {

FamilyEncoder EncoderFor(BlockFamily family) {
  switch (family) {
    case BlockFamily::None: return nullptr;
    case BlockFamily::Modbus: return EncodeModbusBlock;
    case BlockFamily::IoDevice: return EncodeIoDeviceBlock;
    case BlockFamily::Arithmetic: return EncodeArithmeticBlock;
    case BlockFamily::Compare: return EncodeCompareBlock;
    case BlockFamily::Bitwise: return EncodeBitwiseBlock;
    case BlockFamily::Flow: return EncodeFlowBlock;
    case BlockFamily::TimerDisplay: return EncodeTimerDisplayBlock;
  }
  return nullptr;
}

namespace {

// A 16-bit word holds -32768..65535 (read as Int or as uInt). A value outside would be
// stored cut to its low bits (70000 as 112), so the block is refused instead. Rounding
// first also keeps a fraction such as 255.6 from losing its carry into the high byte.
std::optional<double> WordValue(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::nearbyint(value);
  if (rounded < -32768.0 || rounded > 65535.0) return std::nullopt;
  return rounded;
}

bool IsWordFormat(std::uint8_t format) { return format == FmtUInt || format == FmtInt; }

// The value a slot writer gets: a 16-bit one rounded, or nothing when no word holds it.
std::optional<double> SlotValue(double value, std::uint8_t format) {
  return IsWordFormat(format) ? WordValue(value) : value;
}

}  // namespace

bool EncodeContext::PutSlot(int slot, double value, std::uint8_t format, bool swapped) {
  auto v = SlotValue(value, format);
  if (!v) {
    refused = true;
  } else {
    const SlotWrite written = swapped ? TrasfSwap(*v, format, rung, slot) : Trasf(*v, format, rung, slot);
    if (written == SlotWrite::Refused) refused = true;
  }
  return !refused;
}

double EncodeContext::Value(int row) const {
  if (row < 0 || row >= kArgumentRows) return 0.0;
  return form.FbArguments[static_cast<std::size_t>(row)].Value;
}

double EncodeContext::TextNumber(int row) const {
  if (row < 0 || row >= kArgumentRows) return 0.0;
  return ReadNumber(form.Rows[static_cast<std::size_t>(row)].Text);
}

std::optional<std::uint8_t> EncodeContext::Type(int row) const {
  if (row < 0 || row >= kArgumentRows) return std::nullopt;
  return form.Rows[static_cast<std::size_t>(row)].TypeCode();
}

void EncodeContext::SetByte(int slot, int byte, std::uint8_t value) {
  if (slot < 0 || slot >= kParamSlots || byte < 0 || byte > 3) return;
  rung.Params[static_cast<std::size_t>(slot)][static_cast<std::size_t>(byte)] = value;
}

void EncodeContext::ZeroSlots(int first, int last) {
  for (int slot = first; slot <= last; ++slot) {
    if (slot >= 0 && slot < kParamSlots) rung.Params[static_cast<std::size_t>(slot)] = {0, 0, 0, 0};
  }
}

void EncodeContext::PutWord(int slot, int byte, double value) {
  const auto word = WordValue(value);
  if (!word) {
    refused = true;
    return;
  }
  const auto bytes = WordToBytes(*word);
  SetByte(slot, byte, bytes[0]);
  SetByte(slot, byte + 1, bytes[1]);
}

std::uint8_t EncodeContext::ByteOf(double value) {
  if (!std::isfinite(value)) {
    refused = true;
    return 0;
  }
  const double r = std::nearbyint(value);
  if (r < 0.0 || r > 255.0) {
    refused = true;
    return 0;
  }
  return static_cast<std::uint8_t>(r);
}

void EncodeContext::PutDelay() {
  ZeroSlots(4, 7);
  if (!std::isfinite(delay)) {
    refused = true;
    return;
  }
  const auto bytes = WordToBytes(delay);
  SetByte(4, 0, bytes[0]);
  SetByte(5, 0, bytes[1]);
}

}  // namespace qvr
