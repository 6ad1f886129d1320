/*
 * Cuts received bytes into requests and converts the text of the control channel. Both receivers
 * append to a buffer of their own, take whole requests off its front and keep the rest for the
 * next call, so one receiver serves one stream. The RTU side leaves the CRC unchecked and needs
 * Flush for what RtuRequestLength cannot measure; the TCP side takes the length from the header.
 */
#include "sim/sim_framing.h"

namespace qvr::test {

std::optional<std::size_t> RtuRequestLength(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return std::nullopt;
  switch (bytes[1]) {
    case 3:
    case 4:
    case 5:
    case 6: return 8;
    case 15:
    case 16:
      // Byte 6 counts the data bytes; address, function, start, quantity, that count and the CRC
      // make the other 9. A count of 4 gives 13.
      if (bytes.size() < 7) return std::nullopt;
      return 9 + static_cast<std::size_t>(bytes[6]);
    case 20:
      if (bytes.size() < 7) return std::nullopt;
      // Only sub-function 4 carries data after its count. Otherwise byte 6 is the number of bytes
      // wanted, so the request stays at 9.
      return bytes[2] == 4 ? 9 + static_cast<std::size_t>(bytes[6]) : 9;
    default: return std::nullopt;
  }
}

std::vector<std::vector<std::uint8_t>> RtuReceiver::Feed(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  std::vector<std::vector<std::uint8_t>> frames;
  for (;;) {
    // An unknown function code at the front also stops here, and whatever follows it stays
    // buffered until Flush.
    const auto length = RtuRequestLength(buffer_);
    if (!length || buffer_.size() < *length) break;
    const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(*length);
    frames.emplace_back(buffer_.begin(), end);
    buffer_.erase(buffer_.begin(), end);
  }
  return frames;
}

std::vector<std::uint8_t> RtuReceiver::Flush() {
  std::vector<std::uint8_t> frame;
  frame.swap(buffer_);
  return frame;
}

bool TcpReceiver::Feed(std::span<const std::uint8_t> bytes, std::vector<TcpRequest>& out) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  while (buffer_.size() >= 6) {
    const std::size_t protocol = static_cast<std::size_t>(buffer_[2] << 8 | buffer_[3]);
    const std::size_t length = static_cast<std::size_t>(buffer_[4] << 8 | buffer_[5]);
    // Requests cut before a bad header remain in `out`, and the bad header stays buffered.
    if (protocol != 0 || length < 2 || length > 256) return false;
    if (buffer_.size() < 6 + length) break;
    TcpRequest request;
    request.transaction = static_cast<std::uint16_t>(buffer_[0] << 8 | buffer_[1]);
    request.pdu.assign(buffer_.begin() + 6, buffer_.begin() + 6 + static_cast<std::ptrdiff_t>(length));
    out.push_back(std::move(request));
    buffer_.erase(buffer_.begin(), buffer_.begin() + 6 + static_cast<std::ptrdiff_t>(length));
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> HexTextBytes(std::string_view text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexValue(text[i]);
    const int lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

std::optional<long> CommandNumber(std::string_view text) {
  int base = 10;
  // A bare "0x" is too short for the prefix, stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 8) return std::nullopt;
  long value = 0;
  for (char c : text) {
    const int d = HexValue(c);
    if (d < 0 || d >= base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

}  // namespace qvr::test
