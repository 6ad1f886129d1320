/*
 * Builds Modbus requests as byte vectors, wraps them for a serial line or a socket, and judges the
 * bytes that come back. A table lookup on the function code derives the reply length from the
 * request, and both the serial end-of-reply test and the final check rely on it. On TCP the length
 * in the header ends the reply instead. Nothing is kept between calls, so what a reply is checked
 * against is always the request passed in.
 */
#include "link/modbus_frame.h"

#include <algorithm>

#include "util/checksum.h"

namespace qvr {
namespace {

std::uint8_t High(std::uint32_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }
std::uint8_t Low(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Nullopt marks a function code without a row in the table; CheckReply then accepts a reply on
// address and function alone.
std::optional<ReplyLength> RuleFor(std::uint8_t function) {
  const auto* it = std::find_if(kReplyLengthTable.begin(), kReplyLengthTable.end(),
                                [function](const ReplyLengthRule& r) { return r.function == function; });
  if (it == kReplyLengthTable.end()) return std::nullopt;
  return it->length;
}

// A memory write carries a count at the same place, but it counts the bytes sent, so only these
// operations let it give the reply length.
bool IsMemoryRead(std::uint8_t op) {
  return op == MemReadProgram || op == MemReadBytes || op == MemReadBytes24;
}

}  // namespace

std::optional<std::size_t> ExpectedReplyLength(std::span<const std::uint8_t> request,
                                               std::optional<std::size_t> replyDataBytes) {
  if (request.size() < 2) return std::nullopt;
  // This comes before the table lookup because the request may use its bytes differently: for
  // [node, 4, T0, T1, T2, T3] the last two would otherwise be taken as a register quantity. With 4
  // data bytes the result is 7.
  if (replyDataBytes) return 3 + *replyDataBytes;
  const auto rule = RuleFor(request[1]);
  if (!rule) return std::nullopt;
  switch (*rule) {
    case ReplyLength::Bits:
    case ReplyLength::Registers: {
      if (request.size() < 6) return std::nullopt;
      const std::size_t quantity = static_cast<std::size_t>(request[4] << 8 | request[5]);
      // Ten coils need (10 + 7) / 8 = 2 bytes, a reply of 5; ten registers need 20 bytes, a reply
      // of 23. The largest quantities that pass the test below are 2040 bits and 127 registers.
      const std::size_t bytes = *rule == ReplyLength::Bits ? (quantity + 7) / 8 : 2 * quantity;
      // A count the byte-count field cannot hold has no correct reply but an exception.
      if (bytes == 0 || bytes > 255) return std::nullopt;
      return 3 + bytes;
    }
    case ReplyLength::Echo:
      return 6;
    case ReplyLength::MemoryAccess:
      if (request.size() < kMemoryAccessHeader || !IsMemoryRead(request[2])) return std::nullopt;
      return 3 + std::size_t{request[6]};
  }
  return std::nullopt;
}

std::vector<std::uint8_t> RtuFrame(std::span<const std::uint8_t> request) {
  std::vector<std::uint8_t> frame(request.begin(), request.end());
  const Crc16 crc = ComputeCrc16(request);
  frame.push_back(crc.lo);
  frame.push_back(crc.hi);
  return frame;
}

std::vector<std::uint8_t> TcpFrame(std::span<const std::uint8_t> request, std::uint16_t transaction) {
  // The length counts from the unit id on, not the header itself: a 6-byte request gets 0, 6 here
  // and makes a 12-byte frame.
  std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(transaction >> 8),
                                  static_cast<std::uint8_t>(transaction & 0xFF),
                                  0,
                                  0,
                                  static_cast<std::uint8_t>(request.size() >> 8),
                                  static_cast<std::uint8_t>(request.size() & 0xFF)};
  frame.insert(frame.end(), request.begin(), request.end());
  return frame;
}

bool RtuCrcMatches(std::span<const std::uint8_t> frame) {
  // Without this test the unsigned subtraction below would wrap round for fewer than two bytes.
  if (frame.size() < kCrcSize) return false;
  const std::size_t n = frame.size() - kCrcSize;
  const Crc16 crc = ComputeCrc16(frame.first(n));
  return frame[n] == crc.lo && frame[n + 1] == crc.hi;
}

bool RtuReplyComplete(std::span<const std::uint8_t> request,
                      std::span<const std::uint8_t> received,
                      std::optional<std::size_t> replyDataBytes) {
  if (request.size() < 2 || received.size() < 2 + kCrcSize) return false;
  std::optional<std::size_t> needed;
  // A refused function 3 comes back as 0x83 and is whole at 3 + 2 = 5 bytes, whatever length the
  // normal reply would have had.
  if (received[1] == (request[1] | kExceptionFlag)) {
    needed = kExceptionReplyLength + kCrcSize;
  } else if (received[1] == request[1]) {
    // Any other function code leaves needed empty, so the CRC alone ends the reply and CheckReply
    // can then report the wrong function.
    if (const auto length = ExpectedReplyLength(request, replyDataBytes)) needed = *length + kCrcSize;
  }
  // The length is tested before the CRC so that a partial reply whose CRC happens to match does
  // not end the wait. Surplus bytes also count as not complete; the receiver then stops on silence
  // or time-out.
  if (needed && received.size() != *needed) return false;
  return RtuCrcMatches(received);
}

TcpReply FrameTcpReply(std::span<const std::uint8_t> received) {
  if (received.size() < kTcpHeaderSize) return {};
  const int protocol = received[2] << 8 | received[3];
  const int length = received[4] << 8 | received[5];
  // Tested as soon as the six header bytes are there, so a bad header is reported without waiting
  // for a body that may never come.
  if (protocol != 0 || length < kTcpMinLength || length > kTcpMaxLength) {
    return {TcpReply::Invalid, 0};
  }
  const auto n = static_cast<std::size_t>(length);
  // A length of 6 needs 12 bytes in all. Bytes beyond that are left out of the reported length and
  // do not make the reply invalid.
  if (received.size() < kTcpHeaderSize + n) return {};
  return {TcpReply::Complete, n};
}

ReplyFault CheckReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
                      std::optional<std::size_t> replyDataBytes) {
  // The order decides which fault is reported: address before function, function before length. An
  // exception reply therefore shows as Function, although it is also shorter than expected.
  if (request.size() < 2 || reply.size() < 2) return ReplyFault::Length;
  if (reply[0] != request[0]) return ReplyFault::Address;
  if (reply[1] != request[1]) return ReplyFault::Function;
  if (replyDataBytes) {
    const bool fits = reply.size() == 3 + *replyDataBytes && reply[2] == *replyDataBytes;
    return fits ? ReplyFault::None : ReplyFault::Length;
  }
  const auto rule = RuleFor(request[1]);
  if (!rule) return ReplyFault::None;  // a raw request: nothing known beyond address and function
  const auto expected = ExpectedReplyLength(request);
  switch (*rule) {
    case ReplyLength::Bits:
    case ReplyLength::Registers:
      if (reply.size() < 3) return ReplyFault::Length;
      // Three lengths must agree: the bytes received, the reply's own byte count and the one the
      // request fixes. For two registers that is 7 bytes with a count of 4. A request that fixes
      // no length fails here, before expected is dereferenced.
      if (reply.size() != 3 + std::size_t{reply[2]} || !expected || reply.size() != *expected) {
        return ReplyFault::Length;
      }
      return ReplyFault::None;
    case ReplyLength::Echo:
      if (reply.size() != 6) return ReplyFault::Length;
      // The reply to an earlier write, come late, has the same length and function code.
      if (request.size() < 6 || !std::equal(reply.begin() + 2, reply.end(), request.begin() + 2)) {
        return ReplyFault::Echo;
      }
      return ReplyFault::None;
    case ReplyLength::MemoryAccess:
      // A write's reply is not relied on; a read must carry exactly the bytes asked for.
      if (expected && reply.size() != *expected) return ReplyFault::Length;
      return ReplyFault::None;
  }
  return ReplyFault::None;
}

std::vector<std::uint8_t> ReadRequest(std::uint8_t node, std::uint8_t function, std::uint16_t first,
                                      std::uint16_t quantity) {
  return {node, function, High(first), Low(first), High(quantity), Low(quantity)};
}

std::vector<std::uint8_t> WriteSingleRegisterRequest(std::uint8_t node, std::uint16_t reg,
                                                     std::uint16_t value) {
  return {node, FnWriteSingleRegister, High(reg), Low(reg), High(value), Low(value)};
}

std::vector<std::uint8_t> WriteSingleCoilRequest(std::uint8_t node, std::uint16_t coil, bool on) {
  // The coil state travels as a 16-bit value, 0xFF00 for on and 0 for off.
  return {node, FnWriteSingleCoil, High(coil), Low(coil), static_cast<std::uint8_t>(on ? 0xFF : 0), 0};
}

std::vector<std::uint8_t> WriteMultipleRegistersRequest(std::uint8_t node, std::uint16_t first,
                                                        std::span<const std::uint8_t> data) {
  // Three registers arrive as 6 data bytes, and the request carries both numbers: the quantity 3
  // in two bytes, then the byte count 6 in one.
  const auto registers = static_cast<std::uint16_t>(data.size() / 2);
  std::vector<std::uint8_t> r{node,          FnWriteMultipleRegisters, High(first), Low(first),
                              High(registers), Low(registers),          Low(static_cast<std::uint32_t>(data.size()))};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<std::uint8_t> WriteMultipleCoilsRequest(std::uint8_t node, std::uint16_t first,
                                                    std::uint16_t quantity,
                                                    std::span<const std::uint8_t> data) {
  // The quantity and the data are not compared here, so the caller keeps them in step: 10 coils go
  // with 2 data bytes.
  std::vector<std::uint8_t> r{node,           FnWriteMultipleCoils, High(first), Low(first),
                              High(quantity), Low(quantity),        Low(static_cast<std::uint32_t>(data.size()))};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<std::uint8_t> MemoryReadRequest(std::uint8_t node, MemoryAccessOp op,
                                            std::uint32_t address, std::uint8_t count) {
  // Address 0x012345 goes out as 01, 23, 45 for the 24-bit read. For the other operations the top
  // byte is 0 and address bits above the lower 16 are dropped.
  const std::uint8_t top = op == MemReadBytes24 ? static_cast<std::uint8_t>((address >> 16) & 0xFF) : 0;
  return {node, FnMemoryAccess, op, top, High(address), Low(address), count};
}

std::vector<std::uint8_t> MemoryWriteRequest(std::uint8_t node, std::uint16_t address,
                                             std::span<const std::uint8_t> data) {
  // The header has the layout of a memory read, with the count now giving the data bytes that
  // follow: 3 bytes of data make a 10-byte request.
  std::vector<std::uint8_t> r{node,          FnMemoryAccess, MemWriteBytes, 0,
                              High(address), Low(address),   Low(static_cast<std::uint32_t>(data.size()))};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

}  // namespace qvr
