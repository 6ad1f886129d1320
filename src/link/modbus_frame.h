#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Modbus frames as plain bytes: request building, RTU and TCP framing, and the checks of a
// reply against the request it answers. No I/O here; the exchange and the device simulator
// share it.
namespace qvr {

enum FunctionCode : std::uint8_t {
  FnReadCoils = 1,
  FnReadDiscreteInputs = 2,
  FnReadHoldingRegisters = 3,
  FnReadInputRegisters = 4,
  FnWriteSingleCoil = 5,
  FnWriteSingleRegister = 6,
  FnWriteMultipleCoils = 15,
  FnWriteMultipleRegisters = 16,
  FnMemoryAccess = 20,  // vendor function: byte access to device memory
};

// Sub-function of a MemoryAccess request (request byte 2).
enum MemoryAccessOp : std::uint8_t {
  MemReadProgram = 1,
  MemReadBytes = 2,
  MemWriteBytes = 4,
  MemReadBytes24 = 5,
};

inline constexpr std::uint8_t kExceptionFlag = 0x80;
inline constexpr std::size_t kCrcSize = 2;
inline constexpr std::size_t kTcpHeaderSize = 6;   // transaction id, protocol id, length
inline constexpr std::size_t kTcpMaxRequest = 255;  // the length travels in one byte
inline constexpr int kTcpMinLength = 2;             // unit id and function code
inline constexpr int kTcpMaxLength = 254;
inline constexpr std::size_t kExceptionReplyLength = 3;  // address, function | 0x80, code
inline constexpr std::size_t kMemoryBlockSize = 32;      // bytes per MemoryAccess frame in bulk
inline constexpr std::size_t kMemoryAccessHeader = 7;    // node, 20, op, address x3, count
// A serial reply whose length is unknown ends after this much silence.
inline constexpr std::chrono::milliseconds kRtuSilence{50};

// How the length of a correct reply follows from its request.
enum class ReplyLength : std::uint8_t {
  Bits,          // 3 + quantity / 8 rounded up (quantity at request bytes 4-5)
  Registers,     // 3 + 2 x quantity
  Echo,          // 6: address and value or quantity echoed
  MemoryAccess,  // reads: 3 + count (request byte 6); a write's reply length is not fixed
};

struct ReplyLengthRule {
  std::uint8_t function;
  ReplyLength length;
};

// Every function code the system sends and what its reply length follows from.
inline constexpr std::array<ReplyLengthRule, 9> kReplyLengthTable{{
    {FnReadCoils, ReplyLength::Bits},
    {FnReadDiscreteInputs, ReplyLength::Bits},
    {FnReadHoldingRegisters, ReplyLength::Registers},
    {FnReadInputRegisters, ReplyLength::Registers},
    {FnWriteSingleCoil, ReplyLength::Echo},
    {FnWriteSingleRegister, ReplyLength::Echo},
    {FnWriteMultipleCoils, ReplyLength::Echo},
    {FnWriteMultipleRegisters, ReplyLength::Echo},
    {FnMemoryAccess, ReplyLength::MemoryAccess},
}};

// Length of the reply (address, function, data; no CRC, no TCP header) a correct device sends
// to `request`; nullopt when the request does not fix it: an unknown function code, a memory
// write, or a request too short to carry its count.
// `replyDataBytes`, when given, overrides the request: the reply is node, function, a byte
// count equal to it and that many data bytes. It serves requests that reuse a function code
// with a layout of their own (the 7010 module's raw read, [node, 4, T0, T1, T2, T3]).
std::optional<std::size_t> ExpectedReplyLength(std::span<const std::uint8_t> request,
                                               std::optional<std::size_t> replyDataBytes = std::nullopt);

// The request followed by its CRC-16, low byte first.
std::vector<std::uint8_t> RtuFrame(std::span<const std::uint8_t> request);

// MBAP header (transaction id, protocol 0, length), then the request or reply (unit id first).
// The master sends transaction 0 and keeps a request within kTcpMaxRequest bytes, so the
// length's high byte is 0.
std::vector<std::uint8_t> TcpFrame(std::span<const std::uint8_t> request, std::uint16_t transaction = 0);

// True when the last two bytes are the CRC-16 of the others, low byte first.
bool RtuCrcMatches(std::span<const std::uint8_t> frame);

// True when `received` (echo already removed) is a whole RTU reply to `request`: the expected
// length for its function code (5 bytes for an exception) with a matching CRC. For a reply
// whose length the request does not fix, a matching CRC over 4 bytes or more ends it.
bool RtuReplyComplete(std::span<const std::uint8_t> request,
                      std::span<const std::uint8_t> received,
                      std::optional<std::size_t> replyDataBytes = std::nullopt);

// A TCP reply framed by its header.
struct TcpReply {
  enum Status : std::uint8_t { Incomplete, Invalid, Complete };
  Status status = Incomplete;
  std::size_t length = 0;  // bytes after the header (unit id, function, data) when Complete
};

// Looks at the received bytes: Invalid for a protocol id other than 0 or a length outside
// 2..254, Complete once the header and all the bytes its length names are there.
TcpReply FrameTcpReply(std::span<const std::uint8_t> received);

enum class ReplyFault : std::uint8_t {
  None,
  Address,   // another node answered
  Function,  // another function code, an exception reply included
  Length,    // too short to check, or a byte count or length that disagrees with the request
  Echo,      // a write's reply names another address, value or count: it answers another request
};

// Checks a reply (address, function, data; no CRC, no header) against its request.
// With `replyDataBytes` the reply must carry exactly that byte count and that many bytes.
// A write of coils or registers (5, 6, 15, 16) is answered by bytes 2..5 of its request: the
// address and the value, or the first address and the count.
ReplyFault CheckReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
                      std::optional<std::size_t> replyDataBytes = std::nullopt);

// Request builders (no CRC, no header). Multi-byte numbers go high byte first.
std::vector<std::uint8_t> ReadRequest(std::uint8_t node, std::uint8_t function, std::uint16_t first,
                                      std::uint16_t quantity);
std::vector<std::uint8_t> WriteSingleRegisterRequest(std::uint8_t node, std::uint16_t reg,
                                                     std::uint16_t value);
std::vector<std::uint8_t> WriteSingleCoilRequest(std::uint8_t node, std::uint16_t coil, bool on);
// `data` holds the register values high byte first; its size must be even and at most 246.
std::vector<std::uint8_t> WriteMultipleRegistersRequest(std::uint8_t node, std::uint16_t first,
                                                        std::span<const std::uint8_t> data);
// Coil i is bit i % 8 of data byte i / 8.
std::vector<std::uint8_t> WriteMultipleCoilsRequest(std::uint8_t node, std::uint16_t first,
                                                    std::uint16_t quantity,
                                                    std::span<const std::uint8_t> data);
// A memory read of `count` bytes; the address has 24 bits for MemReadBytes24, else 16.
std::vector<std::uint8_t> MemoryReadRequest(std::uint8_t node, MemoryAccessOp op,
                                            std::uint32_t address, std::uint8_t count);
// A memory write of `data` (1..255 bytes) at a 16-bit address.
std::vector<std::uint8_t> MemoryWriteRequest(std::uint8_t node, std::uint16_t address,
                                             std::span<const std::uint8_t> data);

}  // namespace qvr
