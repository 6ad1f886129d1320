#pragma once

#include <cstdint>

namespace qvr {

// One code space for registers, variables, block arguments and display objects.
enum ValueFormat : std::uint8_t {
  FmtUInt = 0,
  FmtInt = 1,
  FmtULong = 2,
  FmtLong = 3,
  FmtFloat = 4,
  FmtKFlt = 5,
  FmtKLong = 6,
  FmtHex = 7,
  FmtAscii = 8,
  FmtBin = 9,
  FmtTable = 10,
  FmtDirect = 11,
  FmtSwap = 12,
  FmtStringRam = 13,
  FmtStringEprom = 14,
  FmtStringFlash = 15,
  FmtDate = 16,
  FmtTime = 17,
  FmtFirmware = 18,
};

inline constexpr int kValueFormatNameCount = 33;  // names 0..32; 19..32 stay empty
inline constexpr int kNamedValueFormats = 19;

}  // namespace qvr
