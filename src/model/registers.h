#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qvr {

// Access class of a register: name prefix and colour in the register window.
enum RegisterClass : std::uint8_t {
  RegUser = 0,
  RegSystem = 1,
  RegSetting = 2,
  RegParameter = 3,
};
inline constexpr int kRegisterPrefixCount = 5;  // index 4 is valid but never assigned

struct RegisterRecord {
  std::string Name;   // "%R" and the number
  std::string Label;  // "--Reserved--" for reserved system registers
  std::uint8_t Class = RegUser;
  std::uint8_t Format = 0;  // ValueFormat
  std::int32_t Value = 0;
  bool Changed = false;
  // The link's connect count when a block read gave Value; 0 when none has since the type
  // changed. The watch window shows only a value read under the connect in force.
  std::uint64_t ReadAtConnect = 0;
};

inline constexpr int kRegisterEntries = 2049;  // 0..2048
using RegisterTable = std::array<RegisterRecord, kRegisterEntries>;

inline constexpr const char* kReservedLabel = "--Reserved--";

}  // namespace qvr
