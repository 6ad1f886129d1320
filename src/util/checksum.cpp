/*
 * Computes the CRC bit by bit without a table and compares it with a frame's last two bytes,
 * stopping at the first that differs.
 */
#include "util/checksum.h"

namespace qvr {

Crc16 ComputeCrc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) {
      // A 1 shifted out folds in the polynomial: 0xFFFF becomes 0x7FFF ^ 0xA001 = 0xDFFE.
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return Crc16{static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)};
}

bool CheckRtuCrc(std::span<const std::uint8_t> frame,
                 const std::function<void(std::string_view)>& message) {
  if (frame.size() < 2) return false;
  // With no data before the CRC, only FF FF passes.
  const std::size_t n = frame.size() - 2;
  const Crc16 crc = ComputeCrc16(frame.first(n));
  if (frame[n] != crc.lo) {
    if (message) message("Errore Checksum 1");
    return false;
  }
  if (frame[n + 1] != crc.hi) {
    if (message) message("Errore Checksum 2");
    return false;
  }
  return true;
}

}  // namespace qvr
