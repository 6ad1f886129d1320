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
  // The link's connect count when the device gave Value (a read) or took it (a write); 0 when
  // none has since the type changed. The windows show only a value of the connect in force.
  std::uint64_t ReadAtConnect = 0;
};

// Value as the device under the link's connect `connect` gave or took it.
inline void SetDeviceValue(RegisterRecord& r, std::int32_t value, std::uint64_t connect) {
  r.Value = value;
  r.ReadAtConnect = connect;
}

// The word the device holds in the register. A 32-bit write keeps the pair's value, words
// exchanged, in its first register: the low half of that value is the register's own word.
inline std::uint16_t DeviceWord(const RegisterRecord& r) { return static_cast<std::uint16_t>(r.Value); }

inline constexpr int kRegisterEntries = 2049;  // 0..2048
using RegisterTable = std::array<RegisterRecord, kRegisterEntries>;

inline constexpr const char* kReservedLabel = "--Reserved--";

}  // namespace qvr
