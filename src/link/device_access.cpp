/*
 * Turns register and memory operations on a device into request frames, runs them through
 * SendRequest, and decodes the reply or updates the register table. Register writes keep one
 * order: check and convert the value, send it, and touch the table only after ComOk. Memory
 * transfers check address and count before a frame is built, and the block functions at the end
 * cut longer spans into calls of the byte functions. Values stored in the table carry the link's
 * connect count, which ties them to the session they came from.
 */
#include "link/device_access.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/value_format.h"
#include "util/convert.h"

namespace qvr {
namespace {

// With its ending zero the longest text fills 100 bytes, which is 50 registers.
constexpr std::size_t kMaxRegisterText = 99;

void LogError(Ui& ui) {
  ui.LogStart();
  ui.LogWrite("Error");
}

// Returns false so that a writer can refuse in a single return statement; `text` is an index into
// UiText.
bool Refuse(ModbusLink& link, int text) {
  link.GetUi().ShowMessage(link.Texts().UiText[static_cast<std::size_t>(text)], MessageIcon::Exclamation);
  return false;
}

// Null for a register beyond the table: the device is still written, there is just no row to
// update.
RegisterRecord* TableRow(RegisterTable& registers, std::uint32_t reg) {
  return reg < registers.size() ? &registers[reg] : nullptr;
}

// A memory transfer that cannot be framed fails like an exchange: "Error" logged, false.
bool MemoryFailure(ModbusLink& link) {
  LogError(link.GetUi());
  return false;
}

// The count travels as one byte. ReadMemory narrows it without another check, so a count of 256
// let through here would become 0.
bool FitsFrame(std::size_t count) { return count >= 1 && count <= 255; }

// Both spellings of an upper address give the same result: -1 and 65535 are 0xFFFF, -32768 and
// 32768 are 0x8000.
std::optional<std::uint16_t> Address16(std::int32_t address) {
  if (address < -32768 || address > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(address < 0 ? address + 65536 : address);
}

// Expects address and count already checked by the caller. The data starts at index 3 of the
// reply, behind node, function and byte count.
std::optional<std::vector<std::uint8_t>> ReadMemory(ModbusLink& link, std::uint8_t node, MemoryAccessOp op,
                                                    std::uint32_t address, int count) {
  const auto n = static_cast<std::uint8_t>(count);
  const Exchange e = SendRequest(link, MemoryReadRequest(node, op, address, n));
  if (e.result != ComOk) return std::nullopt;
  // The exchange has checked that the reply carries exactly `count` bytes.
  const auto reply = ReplyBytes(e, 3 + std::size_t{n});
  return std::vector<std::uint8_t>(reply.begin() + 3, reply.end());
}

}  // namespace

// The whole exchange is returned, so a caller has to test `result` before it takes bytes from the
// reply.
Exchange SendRequest(ModbusLink& link, std::span<const std::uint8_t> request, bool logFailure) {
  Exchange e = ModbusTransact(link, request, true);
  if (e.result != ComOk && logFailure) LogError(link.GetUi());
  return e;
}

std::optional<std::uint16_t> ReadInputRegister(ModbusLink& link, std::uint8_t node, std::uint16_t reg) {
  const Exchange e = SendRequest(link, ReadRequest(node, FnReadInputRegisters, reg, 1));
  if (e.result != ComOk) return std::nullopt;
  const auto reply = ReplyBytes(e, 5);
  // The high byte comes first: 0x01, 0x2C gives 300.
  return static_cast<std::uint16_t>(reply[3] << 8 | reply[4]);
}

bool WriteRegister(ModbusLink& link, RegisterTable& registers, std::uint8_t node, std::uint16_t reg, double& value) {
  const double rounded = std::nearbyint(value);
  // Written as a negated range test so that NaN, which fails every comparison, is refused too.
  if (!(rounded >= -32768.0 && rounded <= 65535.0)) return Refuse(link, kValueOutOfRangeText);
  // Changed before the exchange, so the caller sees the value as sent even when the write then
  // fails.
  value = rounded < 0 ? rounded + 65536.0 : rounded;
  const auto word = static_cast<std::uint16_t>(value);
  if (SendRequest(link, WriteSingleRegisterRequest(node, reg, word)).result != ComOk) return false;
  if (node == link.Node()) {
    if (RegisterRecord* row = TableRow(registers, reg)) SetDeviceValue(*row, word, link.ConnectCount());
  }
  return true;
}

bool WriteRegister32(ModbusLink& link, RegisterTable& registers, double& value, bool isSigned, std::uint16_t reg) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 4294967295.0)) {
    return Refuse(link, kValueOutOfRangeText);
  }
  const auto b = LongToBytes(rounded, true);
  if (!b) return Refuse(link, kValueOutOfRangeText);
  value = rounded < 0 ? rounded + 4294967296.0 : rounded;
  // LongToBytes: [0] high word low byte, [1] high word high byte, [2] low word low, [3] low word high.
  const std::uint8_t data[4] = {(*b)[1], (*b)[0], (*b)[3], (*b)[2]};
  if (SendRequest(link, WriteMultipleRegistersRequest(link.Node(), reg, data)).result != ComOk) {
    return false;
  }
  // The table row keeps the low word on top: 65538 is 0x00010002 on the device and 0x00020001, or
  // 131073, in the row.
  const std::int64_t exchanged = BytesToLong((*b)[3], (*b)[2], (*b)[1], (*b)[0], isSigned);
  // Read unsigned, a low word of 0x8000 or more gives at least 2147483648, too large for the row.
  // The device has accepted the write by this point, so false here does not mean that it kept its
  // old value.
  if (exchanged > std::numeric_limits<std::int32_t>::max()) return false;
  if (RegisterRecord* row = TableRow(registers, reg)) {
    SetDeviceValue(*row, static_cast<std::int32_t>(exchanged), link.ConnectCount());
  }
  // The second register holds the low word now: the pair shows as written, both words of the
  // device in force.
  if (RegisterRecord* row = TableRow(registers, std::uint32_t{reg} + 1)) {
    // This row gets 0..65535 whatever `isSigned` says.
    SetDeviceValue(*row, static_cast<std::int32_t>(data[2] << 8 | data[3]), link.ConnectCount());
  }
  return true;
}

bool WriteRegisterText(ModbusLink& link, RegisterTable& registers, std::string_view text, std::uint16_t reg) {
  if (text.size() > kMaxRegisterText) return Refuse(link, kTextTooLongText);
  // The smallest even count above the text's length: at least one zero byte ends it.
  const std::size_t n = (text.size() / 2 + 1) * 2;
  // "AB" takes four bytes with two zeros at the end, "ABC" four bytes with one.
  std::vector<std::uint8_t> data(n, 0);
  std::transform(text.begin(), text.end(), data.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
  if (SendRequest(link, WriteMultipleRegistersRequest(link.Node(), reg, data)).result != ComOk) {
    return false;
  }
  // Only the format changes here, the stored values stay. The 32-bit counter keeps a range that
  // passes register 65535 from wrapping round to row 0.
  for (std::uint32_t r = reg; r < std::uint32_t{reg} + n / 2; ++r) {
    if (RegisterRecord* row = TableRow(registers, r)) row->Format = FmtStringRam;
  }
  return true;
}

bool WriteRegisterFloat(ModbusLink& link, RegisterTable& registers, double value, std::uint16_t reg) {
  const auto b = FloatToBytes(value);
  // Register 65535 is refused because the second half would wrap to register 0.
  if (!b || reg == std::numeric_limits<std::uint16_t>::max()) return Refuse(link, kValueOutOfRangeText);
  // Read once, so both halves go to the same node.
  const std::uint8_t node = link.Node();
  bool ok = true;
  // Low half to the lower register: the opposite word order of the 32-bit integer write.
  const struct {
    std::uint16_t reg;
    std::uint8_t high, low;
  } halves[2] = {{reg, (*b)[2], (*b)[3]}, {static_cast<std::uint16_t>(reg + 1), (*b)[0], (*b)[1]}};
  // For 1.0, which is 0x3F800000, `reg` gets 0x0000 and `reg` + 1 gets 0x3F80. Each half updates
  // its own row, so after a single failure the table still matches the half that was written.
  for (const auto& h : halves) {
    const auto word = static_cast<std::uint16_t>(h.high << 8 | h.low);
    if (SendRequest(link, WriteSingleRegisterRequest(node, h.reg, word)).result != ComOk) {
      ok = false;
      continue;
    }
    if (RegisterRecord* row = TableRow(registers, h.reg)) {
      SetDeviceValue(*row, BytesToWord(h.high, h.low, true), link.ConnectCount());
    }
  }
  return ok;
}

bool WriteDeviceBytes(ModbusLink& link, std::uint8_t node, std::int32_t address, std::span<const std::uint8_t> data) {
  const auto a = Address16(address);
  if (!a || !FitsFrame(data.size())) return MemoryFailure(link);
  return SendRequest(link, MemoryWriteRequest(node, *a, data)).result == ComOk;
}

std::optional<std::vector<std::uint8_t>> ReadDeviceBytes(ModbusLink& link, std::uint8_t node, std::int32_t address,
                                                         int count) {
  const auto a = Address16(address);
  if (!a || count < 1 || !FitsFrame(static_cast<std::size_t>(count))) {
    MemoryFailure(link);
    return std::nullopt;
  }
  return ReadMemory(link, node, MemReadBytes, *a, count);
}

std::optional<std::vector<std::uint8_t>> ReadDeviceBytes24(ModbusLink& link, std::uint8_t node, std::int32_t address,
                                                           int count) {
  // Unlike the 16-bit form, a negative address has no meaning here and is refused.
  if (address < 0 || address > 0xFFFFFF || count < 1 || !FitsFrame(static_cast<std::size_t>(count))) {
    MemoryFailure(link);
    return std::nullopt;
  }
  return ReadMemory(link, node, MemReadBytes24, static_cast<std::uint32_t>(address), count);
}

namespace {

// Calls `transfer` with the device address, the offset into the caller's buffer and the block's
// size. A length of zero succeeds without an exchange.
template <typename Transfer>
bool InBlocks(ModbusLink& link, std::uint16_t address, std::size_t length, Transfer transfer) {
  // The end may touch 65536 but not pass it: from 0xFFF0, 16 bytes fit and 17 are refused before
  // the first block goes out.
  if (std::size_t{address} + length > 65536) return MemoryFailure(link);
  for (std::size_t done = 0; done < length; done += kMemoryBlockSize) {
    const std::size_t count = std::min(kMemoryBlockSize, length - done);
    if (!transfer(static_cast<std::int32_t>(address + done), done, count)) return false;
  }
  return true;
}

}  // namespace

bool ReadDeviceMemory(ModbusLink& link, std::uint8_t node, std::uint16_t address, std::span<std::uint8_t> into) {
  return InBlocks(link, address, into.size(), [&](std::int32_t a, std::size_t at, std::size_t n) {
    const auto bytes = ReadDeviceBytes(link, node, a, static_cast<int>(n));
    if (!bytes) return false;
    std::copy(bytes->begin(), bytes->end(), into.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  });
}

// A failure part way leaves the earlier blocks written on the device.
bool WriteDeviceMemory(ModbusLink& link, std::uint8_t node, std::uint16_t address, std::span<const std::uint8_t> data) {
  return InBlocks(link, address, data.size(), [&](std::int32_t a, std::size_t at, std::size_t n) {
    return WriteDeviceBytes(link, node, a, data.subspan(at, n));
  });
}

}  // namespace qvr
