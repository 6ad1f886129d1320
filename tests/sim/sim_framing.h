#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Cutting a received byte stream into requests: Modbus RTU (a frame ends at its expected length
// or at a silence on the line) and Modbus TCP (MBAP header).
namespace qvr::test {

// Length, CRC included, of the RTU request at the start of `bytes`; nullopt while it cannot be
// told yet (too few bytes) or never can (a function code of unknown layout: the silence ends it).
std::optional<std::size_t> RtuRequestLength(std::span<const std::uint8_t> bytes);

class RtuReceiver {
 public:
  // Appends received bytes and returns the frames they complete, in order.
  std::vector<std::vector<std::uint8_t>> Feed(std::span<const std::uint8_t> bytes);
  // The line went silent: whatever is buffered is taken as one frame (empty when nothing is).
  std::vector<std::uint8_t> Flush();
  bool Pending() const { return !buffer_.empty(); }

 private:
  std::vector<std::uint8_t> buffer_;
};

struct TcpRequest {
  std::uint16_t transaction = 0;
  std::vector<std::uint8_t> pdu;  // unit id, function code, data
};

class TcpReceiver {
 public:
  // Appends received bytes and adds the requests they complete to `out`. False when the stream
  // is not Modbus TCP (protocol id not 0, length outside 2..256); the connection is then closed.
  bool Feed(std::span<const std::uint8_t> bytes, std::vector<TcpRequest>& out);

 private:
  std::vector<std::uint8_t> buffer_;
};

// 0..15 for a hex digit of either case, -1 for any other character.
int HexValue(char c);

// A number of a control command: decimal, or hexadecimal after "0x"; nothing else.
std::optional<long> CommandNumber(std::string_view text);

// Bytes on the control channel (memory contents, the last request): two upper-case hex digits
// each, no separators. The simulator writes them and its harness reads them back.
std::string HexText(std::span<const std::uint8_t> bytes);
// Upper or lower case; nullopt for an empty or odd-length text or a character that is no digit.
std::optional<std::vector<std::uint8_t>> HexTextBytes(std::string_view text);

}  // namespace qvr::test
