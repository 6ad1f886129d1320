#pragma once

#include <cstdint>

#include "model/project.h"
#include "model/value_format.h"

// The slot writers every block encoder uses: one number into one 4-byte parameter slot of a
// rung, in the encoding its value format chooses.
namespace qvr {

inline constexpr int kParamSlots = 9;

// A rung of a program: the program slot and the rung number in it.
struct RungAt {
  int program = 0;
  int rung = 0;
};

enum class SlotWrite : std::uint8_t {
  Written,     // the four bytes now hold the value
  NoEncoding,  // the format has no slot encoding ("Float", "Hex", "Table", ...): slot unchanged
  Refused,     // the value cannot be held (or the slot does not exist): slot unchanged
};

// By `Formato`: 0 and 1 a 16-bit word (low byte first), 2 and 6 a 32-bit unsigned value and
// 3 a 32-bit signed one (little-endian), 5 an IEEE single (little-endian). A negative value
// wraps (by 65536 for 16 bits, by 2^32 for code 3) and the wrapped value is written back into
// `valore`. The 16-bit form never refuses a finite value: a byte outside 0..255 is stored as 0.
// The 32-bit forms refuse values outside 0..2^32 (code 3: -2^32..2^32) and the single form
// magnitudes outside the single range.
SlotWrite Trasf(double& valore, std::uint8_t Formato, Rung& rung, int N_Par);

// Same encodings with each 16-bit word most significant byte first (the low word still
// first); the single is stored as Trasf stores it.
SlotWrite TrasfSwap(double& valore, std::uint8_t Formato, Rung& rung, int N_Par);

// On rung `N_Rung` of program slot `program` of the project.
SlotWrite Trasf(ProjectTables& project, int program, double& valore, std::uint8_t Formato, int N_Rung,
                int N_Par);
SlotWrite TrasfSwap(ProjectTables& project, int program, double& valore, std::uint8_t Formato,
                    int N_Rung, int N_Par);

}  // namespace qvr
