#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace qvr {

// CRC-16/MODBUS (initial FFFF, reflected polynomial A001, no final xor), as two bytes;
// an RTU frame carries the low byte first.
struct Crc16 {
  std::uint8_t lo = 0;
  std::uint8_t hi = 0;
  std::uint16_t value() const { return static_cast<std::uint16_t>(hi << 8 | lo); }
};

Crc16 ComputeCrc16(std::span<const std::uint8_t> bytes);

// Checks a received RTU frame (data followed by CRC low, CRC high). A mismatch of the low
// byte says "Errore Checksum 1", of the high byte "Errore Checksum 2", through `message`.
// A frame shorter than the two CRC bytes fails without a message.
bool CheckRtuCrc(std::span<const std::uint8_t> frame,
                 const std::function<void(std::string_view)>& message);

}  // namespace qvr
