#include "link/device_access.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/value_format.h"
#include "util/convert.h"

namespace qvr {
namespace {

constexpr std::size_t kMaxRegisterText = 99;

void LogError(Ui& ui) {
  ui.LogStart();
  ui.LogWrite("Error");
}

bool Refuse(Ui& ui, const char* text) {
  ui.ShowMessage(text, MessageIcon::Exclamation);
  return false;
}

RegisterRecord* TableRow(AppState& state, std::uint32_t reg) {
  return reg < state.Device.Registers.size() ? &state.Device.Registers[reg] : nullptr;
}

std::span<const std::uint8_t> ReplyData(const LinkState& l, std::size_t count) {
  return std::span(l.ModbusRxBuffer).subspan(3, count);
}

// A memory transfer that cannot be framed fails like an exchange: "Error" logged, false.
bool MemoryFailure(ModbusLink& link) {
  LogError(link.GetUi());
  return false;
}

bool FitsMemory(const AppState& state, std::size_t index, int count) {
  return count >= 1 && count <= 255 && index <= state.Device.DeviceMemory.size() &&
         static_cast<std::size_t>(count) <= state.Device.DeviceMemory.size() - index;
}

std::optional<std::uint16_t> Address16(std::int32_t address) {
  if (address < -32768 || address > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(address < 0 ? address + 65536 : address);
}

bool ReadMemory(ModbusLink& link, std::uint8_t node, MemoryAccessOp op, std::uint32_t address,
                std::size_t index, int count) {
  AppState& state = link.State();
  const auto n = static_cast<std::uint8_t>(count);
  if (SendRequest(link, MemoryReadRequest(node, op, address, n)) != ComOk) return false;
  // The exchange has checked that the reply carries exactly `count` bytes.
  const auto data = ReplyData(state.Link, n);
  std::copy(data.begin(), data.end(), state.Device.DeviceMemory.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

}  // namespace

ComResult SendRequest(ModbusLink& link, std::span<const std::uint8_t> request, bool logFailure) {
  LinkState& l = link.State().Link;
  if (!link.IsBusy()) {
    // A request too long for the buffer is not copied; the exchange refuses its length.
    if (request.size() <= l.ModbusTxBuffer.size()) std::copy(request.begin(), request.end(), l.ModbusTxBuffer.begin());
    l.ModbusTxLength = static_cast<int>(request.size());
  }
  const ComResult result = ModbusTransact(link, true);
  if (result != ComOk && logFailure) LogError(link.GetUi());
  return result;
}

std::optional<std::uint16_t> ReadInputRegister(ModbusLink& link, std::uint8_t node, std::uint16_t reg) {
  if (SendRequest(link, ReadRequest(node, FnReadInputRegisters, reg, 1)) != ComOk) return std::nullopt;
  const auto& rx = link.State().Link.ModbusRxBuffer;
  return static_cast<std::uint16_t>(rx[3] << 8 | rx[4]);
}

bool WriteRegister(ModbusLink& link, std::uint8_t node, std::uint16_t reg, double& value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0 && rounded <= 65535.0)) return Refuse(link.GetUi(), "Value out of range");
  value = rounded < 0 ? rounded + 65536.0 : rounded;
  const auto word = static_cast<std::uint16_t>(value);
  if (SendRequest(link, WriteSingleRegisterRequest(node, reg, word)) != ComOk) return false;
  AppState& state = link.State();
  if (node == state.Link.Connection.NodeAddress) {
    if (RegisterRecord* row = TableRow(state, reg)) row->Value = word;
  }
  return true;
}

bool WriteRegister32(ModbusLink& link, double& value, bool isSigned, std::uint16_t reg) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 4294967295.0)) {
    return Refuse(link.GetUi(), "Value out of range");
  }
  const auto b = LongToBytes(rounded, true);
  if (!b) return Refuse(link.GetUi(), "Value out of range");
  value = rounded < 0 ? rounded + 4294967296.0 : rounded;
  // LongToBytes: [0] high word low byte, [1] high word high byte, [2] low word low, [3] low word high.
  const std::uint8_t data[4] = {(*b)[1], (*b)[0], (*b)[3], (*b)[2]};
  AppState& state = link.State();
  if (SendRequest(link, WriteMultipleRegistersRequest(state.Link.Connection.NodeAddress, reg, data)) != ComOk) {
    return false;
  }
  const std::int64_t exchanged = BytesToLong((*b)[3], (*b)[2], (*b)[1], (*b)[0], isSigned);
  if (exchanged > std::numeric_limits<std::int32_t>::max()) return false;
  if (RegisterRecord* row = TableRow(state, reg)) row->Value = static_cast<std::int32_t>(exchanged);
  return true;
}

bool WriteRegisterText(ModbusLink& link, std::string_view text, std::uint16_t reg) {
  if (text.size() > kMaxRegisterText) return Refuse(link.GetUi(), "Text too long");
  // The smallest even count above the text's length: at least one zero byte ends it.
  const std::size_t n = (text.size() / 2 + 1) * 2;
  std::vector<std::uint8_t> data(n, 0);
  std::transform(text.begin(), text.end(), data.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
  AppState& state = link.State();
  if (SendRequest(link, WriteMultipleRegistersRequest(state.Link.Connection.NodeAddress, reg, data)) != ComOk) {
    return false;
  }
  for (std::uint32_t r = reg; r < std::uint32_t{reg} + n / 2; ++r) {
    if (RegisterRecord* row = TableRow(state, r)) row->Format = FmtStringRam;
  }
  return true;
}

bool WriteRegisterFloat(ModbusLink& link, double value, std::uint16_t reg) {
  const auto b = FloatToBytes(value);
  if (!b || reg == std::numeric_limits<std::uint16_t>::max()) return Refuse(link.GetUi(), "Value out of range");
  AppState& state = link.State();
  const std::uint8_t node = state.Link.Connection.NodeAddress;
  bool ok = true;
  // Low half to the lower register: the opposite word order of the 32-bit integer write.
  const struct {
    std::uint16_t reg;
    std::uint8_t high, low;
  } halves[2] = {{reg, (*b)[2], (*b)[3]}, {static_cast<std::uint16_t>(reg + 1), (*b)[0], (*b)[1]}};
  for (const auto& h : halves) {
    const auto word = static_cast<std::uint16_t>(h.high << 8 | h.low);
    if (SendRequest(link, WriteSingleRegisterRequest(node, h.reg, word)) != ComOk) {
      ok = false;
      continue;
    }
    if (RegisterRecord* row = TableRow(state, h.reg)) row->Value = BytesToWord(h.high, h.low, true);
  }
  return ok;
}

bool WriteDeviceBytes(ModbusLink& link, std::uint8_t node, std::int32_t address, std::size_t index, int count) {
  const auto a = Address16(address);
  if (!a || !FitsMemory(link.State(), index, count)) return MemoryFailure(link);
  const auto& memory = link.State().Device.DeviceMemory;
  const auto data = std::span(memory).subspan(index, static_cast<std::size_t>(count));
  return SendRequest(link, MemoryWriteRequest(node, *a, data)) == ComOk;
}

bool ReadDeviceBytes(ModbusLink& link, std::uint8_t node, std::int32_t address, std::size_t index, int count) {
  const auto a = Address16(address);
  if (!a || !FitsMemory(link.State(), index, count)) return MemoryFailure(link);
  return ReadMemory(link, node, MemReadBytes, *a, index, count);
}

bool ReadDeviceBytes24(ModbusLink& link, std::uint8_t node, std::int32_t address, std::size_t index, int count) {
  if (address < 0 || address > 0xFFFFFF || !FitsMemory(link.State(), index, count)) return MemoryFailure(link);
  return ReadMemory(link, node, MemReadBytes24, static_cast<std::uint32_t>(address), index, count);
}

namespace {

template <typename Transfer>
bool InBlocks(ModbusLink& link, std::uint16_t address, std::size_t index, std::size_t length, Transfer transfer) {
  const std::size_t memory = link.State().Device.DeviceMemory.size();
  if (std::size_t{address} + length > 65536 || index > memory || length > memory - index) {
    return MemoryFailure(link);
  }
  for (std::size_t done = 0; done < length; done += kMemoryBlockSize) {
    const int count = static_cast<int>(std::min(kMemoryBlockSize, length - done));
    if (!transfer(static_cast<std::int32_t>(address + done), index + done, count)) return false;
  }
  return true;
}

}  // namespace

bool ReadDeviceMemory(ModbusLink& link, std::uint8_t node, std::uint16_t address, std::size_t index,
                      std::size_t length) {
  return InBlocks(link, address, index, length, [&](std::int32_t a, std::size_t i, int n) {
    return ReadDeviceBytes(link, node, a, i, n);
  });
}

bool WriteDeviceMemory(ModbusLink& link, std::uint8_t node, std::uint16_t address, std::size_t index,
                       std::size_t length) {
  return InBlocks(link, address, index, length, [&](std::int32_t a, std::size_t i, int n) {
    return WriteDeviceBytes(link, node, a, i, n);
  });
}

}  // namespace qvr
