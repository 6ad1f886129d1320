/*
 * Answers Modbus-style requests from register, coil and byte tables held in memory. Handle picks a
 * method by function code; that method checks length and range first, then reads or writes the
 * tables and builds the reply, or returns an exception reply. Register writes from requests go
 * through WriteHolding, which also runs a command when register 0 is the target, while SetHolding
 * only stores. The node kind decides which tables exist and which functions are answered.
 */
#include "sim/sim_device.h"

namespace qvr::test {
namespace {

// Joins two bytes, high byte first. There is no bounds check, so callers test the request length
// before they use it.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void PutWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// The request's unit id and function code, the start of every normal reply.
std::vector<std::uint8_t> Head(std::span<const std::uint8_t> request) {
  return {request[0], request[1]};
}

std::optional<std::uint8_t> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

}  // namespace

// Gives nullopt unless the code is exactly four hex digits, in either case. "9000" becomes 0x0900
// and 0x0000.
std::optional<std::array<std::uint16_t, 2>> TypeCodeRegisters(std::string_view code) {
  if (code.size() != 4) return std::nullopt;
  std::array<std::uint8_t, 4> d{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto v = HexDigit(code[i]);
    if (!v) return std::nullopt;
    d[i] = *v;
  }
  return std::array<std::uint16_t, 2>{static_cast<std::uint16_t>(d[0] << 8 | d[1]),
                                      static_cast<std::uint16_t>(d[2] << 8 | d[3])};
}

// Leaves `separateInputs_` false and `inputs_` empty, so Input and SetInput must fall through to
// the holding registers for ordinary numbers.
DeviceSlave::DeviceSlave(std::array<std::uint16_t, 2> typeRegisters) : type_(typeRegisters) {
  memory_[kSimDebugByteAddress] = kSimDebugOn;
}

// The members start out as a controller's, and the switch cuts them down for the other kinds.
// `inputs_` gets its full size here because these nodes index it directly.
DeviceSlave::DeviceSlave(SimNodeKind kind, std::array<std::uint16_t, 2> typeRegisters)
    : type_(typeRegisters),
      kind_(kind),
      separateInputs_(true),
      inputs_(kSimRegisterCount, 0) {
  switch (kind) {
    case SimNodeKind::Controller: memory_[kSimDebugByteAddress] = kSimDebugOn; break;
    case SimNodeKind::Io3011:
      // Replaces the 64 KB by the small area. MemoryAccess takes its limit from the vector's size,
      // so addresses from 300 up are refused.
      memory_.assign(kSim3011AreaSize, 0);
      memory_[kSim3011FirmwareAddress] = kSim3011DefaultFirmware;
      memory_[kSim3011ModelAddress] = kSim3011DefaultModel;
      break;
    case SimNodeKind::Io7010: memory_.assign(kSim7010AreaSize, 0); break;
    case SimNodeKind::Meter:
      // A meter has no byte memory, and its holding registers live in `sparseHolding_`, so the
      // flat table is emptied. Code that indexes `holding_` must rule out a meter first.
      memory_.clear();
      holding_.clear();
      break;
  }
}

// Outside a meter `reg` must be 0..2048; it is not checked here but by the callers that take
// numbers from a request or a command.
std::uint16_t DeviceSlave::Holding(int reg) const {
  if (kind_ != SimNodeKind::Meter) return holding_[static_cast<std::size_t>(reg)];
  const auto it = sparseHolding_.find(static_cast<std::uint16_t>(reg));
  return it == sparseHolding_.end() ? 0 : it->second;
}

void DeviceSlave::SetHolding(int reg, std::uint16_t value) {
  if (kind_ == SimNodeKind::Meter)
    sparseHolding_[static_cast<std::uint16_t>(reg)] = value;
  else
    holding_[static_cast<std::size_t>(reg)] = value;
}

// Only a controller maps 0, 1, 2 and 13 to its own state. On the other kinds these numbers are
// plain entries of the input table.
std::uint16_t DeviceSlave::Input(int reg) const {
  if (kind_ != SimNodeKind::Controller) return inputs_[static_cast<std::size_t>(reg)];
  switch (reg) {
    case kSimInputRunState: return runState_;
    case kSimInputTypeHigh: return type_[0];
    case kSimInputTypeLow: return type_[1];
    case kSimInputRung: return rung_;
    default: return separateInputs_ ? inputs_[static_cast<std::size_t>(reg)] : Holding(reg);
  }
}

// Follows the same mapping as Input, so a value set here is the one read back. Without separate
// inputs an ordinary number changes the holding register too.
void DeviceSlave::SetInput(int reg, std::uint16_t value) {
  if (kind_ != SimNodeKind::Controller) {
    inputs_[static_cast<std::size_t>(reg)] = value;
    return;
  }
  switch (reg) {
    case kSimInputRunState: runState_ = value; break;
    case kSimInputTypeHigh: type_[0] = value; break;
    case kSimInputTypeLow: type_[1] = value; break;
    case kSimInputRung: rung_ = value; break;
    default:
      if (separateInputs_)
        inputs_[static_cast<std::size_t>(reg)] = value;
      else
        SetHolding(reg, value);
      break;
  }
}

std::vector<std::uint8_t> DeviceSlave::ExceptionReply(std::span<const std::uint8_t> request,
                                                      std::uint8_t code) {
  // Function 3 comes back as 0x83. The request must hold at least the unit id and function code.
  return {request[0], static_cast<std::uint8_t>(request[1] | 0x80), code};
}

std::vector<std::uint8_t> DeviceSlave::Handle(std::span<const std::uint8_t> request) {
  // Without a function code there is nothing to build an exception from, so the reply is empty.
  if (request.size() < 2) return {};
  if (kind_ == SimNodeKind::Meter)
    return request[1] == 3 ? ReadRegisters(request, false) : ExceptionReply(request, kExIllegalFunction);
  switch (request[1]) {
    case 3: return ReadRegisters(request, false);
    // On a 7010 the four data bytes of function 4 are not an address and a count, so it must not
    // reach the range checks of ReadRegisters.
    case 4: return kind_ == SimNodeKind::Io7010 ? RawInputRead(request) : ReadRegisters(request, true);
    case 5: return WriteSingleCoil(request);
    case 6: return WriteSingleRegister(request);
    case 15: return WriteMultipleCoils(request);
    case 16: return WriteMultipleRegisters(request);
    case 20: return MemoryAccess(request);
    default: return ExceptionReply(request, kExIllegalFunction);
  }
}

std::vector<std::uint8_t> DeviceSlave::ReadRegisters(std::span<const std::uint8_t> request, bool input) {
  if (request.size() != 6) return ExceptionReply(request, kExIllegalValue);
  const int first = Word(request, 2);
  const int count = Word(request, 4);
  // At 125 registers the data is 250 bytes, which still fits the one-byte length in the reply.
  if (count < 1 || count > 125) return ExceptionReply(request, kExIllegalValue);
  // Computed as int, so 65535 + 125 doesn't wrap round to a low address. A meter gets the limit
  // 65536 here, the other kinds 2049.
  if (first + count > HoldingCount()) return ExceptionReply(request, kExIllegalAddress);
  auto reply = Head(request);
  reply.push_back(static_cast<std::uint8_t>(2 * count));
  for (int r = first; r < first + count; ++r) PutWord(reply, input ? Input(r) : Holding(r));
  return reply;
}

std::vector<std::uint8_t> DeviceSlave::WriteSingleRegister(std::span<const std::uint8_t> request) {
  if (request.size() != 6) return ExceptionReply(request, kExIllegalValue);
  const int reg = Word(request, 2);
  if (reg >= kSimRegisterCount) return ExceptionReply(request, kExIllegalAddress);
  WriteHolding(reg, Word(request, 4));
  // The reply to a single write is the request itself, echoed.
  return {request.begin(), request.end()};
}

std::vector<std::uint8_t> DeviceSlave::WriteMultipleRegisters(std::span<const std::uint8_t> request) {
  if (request.size() < 7) return ExceptionReply(request, kExIllegalValue);
  const int first = Word(request, 2);
  const int count = Word(request, 4);
  // The count, the byte count and the real length must agree: 3 registers need a byte count of 6
  // and 13 bytes in total.
  if (count < 1 || count > 123 || request[6] != 2 * count ||
      request.size() != 7 + static_cast<std::size_t>(2 * count)) {
    return ExceptionReply(request, kExIllegalValue);
  }
  // The range is checked before the first write, so a refused request changes no register.
  if (first + count > kSimRegisterCount) return ExceptionReply(request, kExIllegalAddress);
  for (int i = 0; i < count; ++i) {
    // Goes through WriteHolding, so a block that starts at register 0 runs its first value as a
    // command.
    WriteHolding(first + i, Word(request, 7 + 2 * static_cast<std::size_t>(i)));
  }
  return {request.begin(), request.begin() + 6};
}

std::vector<std::uint8_t> DeviceSlave::WriteSingleCoil(std::span<const std::uint8_t> request) {
  if (request.size() != 6) return ExceptionReply(request, kExIllegalValue);
  const int coil = Word(request, 2);
  const std::uint16_t value = Word(request, 4);
  // Only these two values mean on and off; others are refused rather than taken as on.
  if (value != 0xFF00 && value != 0x0000) return ExceptionReply(request, kExIllegalValue);
  if (coil >= kSimCoilCount) return ExceptionReply(request, kExIllegalAddress);
  SetCoil(coil, value == 0xFF00);
  return {request.begin(), request.end()};
}

std::vector<std::uint8_t> DeviceSlave::WriteMultipleCoils(std::span<const std::uint8_t> request) {
  if (request.size() < 7) return ExceptionReply(request, kExIllegalValue);
  const int first = Word(request, 2);
  const int count = Word(request, 4);
  // Rounds up to whole bytes: 10 coils need (10 + 7) / 8 = 2.
  const int bytes = (count + 7) / 8;
  if (count < 1 || count > 1968 || request[6] != bytes ||
      request.size() != 7 + static_cast<std::size_t>(bytes)) {
    return ExceptionReply(request, kExIllegalValue);
  }
  if (first + count > kSimCoilCount) return ExceptionReply(request, kExIllegalAddress);
  for (int i = 0; i < count; ++i) {
    // Coils are packed from the lowest bit up. The tenth coil, i = 9, is bit 1 of the second data
    // byte.
    SetCoil(first + i, (request[7 + static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1);
  }
  return {request.begin(), request.begin() + 6};
}

// The sub-function in byte 2 selects the access: 2 reads bytes, 4 writes them, 1 reads from the
// program base and 5 reads with a 24-bit address. Bytes 4 and 5 hold the address and byte 6 the
// count, so one request moves at most 255 bytes.
std::vector<std::uint8_t> DeviceSlave::MemoryAccess(std::span<const std::uint8_t> request) {
  if (request.size() < 7) return ExceptionReply(request, kExIllegalValue);
  const std::uint8_t sub = request[2];
  const std::size_t count = request[6];
  const std::size_t address16 = Word(request, 4);
  // The I/O modules know only the plain byte read and write.
  const bool controller = kind_ == SimNodeKind::Controller;
  if (sub != 2 && sub != 4 && (!controller || (sub != 1 && sub != 5))) {
    return ExceptionReply(request, kExIllegalFunction);
  }
  const std::size_t size = memory_.size();
  if (count == 0) return ExceptionReply(request, kExIllegalValue);

  if (sub == 4) {
    if (request.size() != 7 + count) return ExceptionReply(request, kExIllegalValue);
    if (address16 + count > size) return ExceptionReply(request, kExIllegalAddress);
    for (std::size_t i = 0; i < count; ++i) memory_[address16 + i] = request[7 + i];
    // A write is confirmed with the first seven bytes of the request, without the data.
    return {request.begin(), request.begin() + 7};
  }

  if (request.size() != 7) return ExceptionReply(request, kExIllegalValue);
  auto reply = Head(request);
  reply.push_back(static_cast<std::uint8_t>(count));
  if (sub == 5) {
    // Beyond the byte memory the 24-bit space reads as erased flash.
    const std::size_t address24 = static_cast<std::size_t>(request[3]) << 16 | address16;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t a = address24 + i;
      // Only a controller gets here, and its memory is exactly `kSimMemorySize` bytes, so the
      // index stays in range.
      reply.push_back(a < kSimMemorySize ? memory_[a] : 0xFF);
    }
    return reply;
  }
  // Program memory offsets count from the program base.
  const std::size_t start = sub == 1 ? kSimProgramBase + address16 : address16;
  if (start + count > size) return ExceptionReply(request, kExIllegalAddress);
  reply.insert(reply.end(), memory_.begin() + static_cast<std::ptrdiff_t>(start),
               memory_.begin() + static_cast<std::ptrdiff_t>(start + count));
  return reply;
}

// The 7010's raw read: the request carries four input-type codes in place of a register range
// and the reply four signed values, high byte first. The values are input registers 0..3.
std::vector<std::uint8_t> DeviceSlave::RawInputRead(std::span<const std::uint8_t> request) {
  if (request.size() != 6) return ExceptionReply(request, kExIllegalValue);
  auto reply = Head(request);
  reply.push_back(8);
  for (int channel = 0; channel < 4; ++channel) PutWord(reply, Input(channel));
  return reply;
}

// Values written to register 0 are logged before they run, including those RunCommand does not
// know. At 1000 entries the oldest is dropped to make room.
void DeviceSlave::WriteHolding(int reg, std::uint16_t value) {
  SetHolding(reg, value);
  if (reg != 0) return;
  if (commands_.size() == kCommandsKept) commands_.erase(commands_.begin());
  commands_.push_back(value);
  RunCommand(value);
}

void DeviceSlave::RunCommand(std::uint16_t command) {
  switch (command) {
    case kSimCmdRun:
    case kSimCmdRunToBreak: runState_ = command; break;
    case kSimCmdHalt:
      // The first halt only stops the run and keeps the rung; a further halt while halted is a
      // single step. With 3 rungs, a step from rung 2 gives 3 and wraps to 0.
      if (runState_ == kSimCmdHalt) {
        rung_ = static_cast<std::uint16_t>(rung_ + 1);
        if (rungCount_ > 0 && rung_ >= rungCount_) rung_ = 0;
      }
      runState_ = kSimCmdHalt;
      break;
    case kSimCmdStop:
      runState_ = kSimCmdStop;
      // A stop goes back to the first rung, unlike a halt.
      rung_ = 0;
      break;
    default: break;
  }
}

}  // namespace qvr::test
