/*
 * Turns one number into the four bytes of a rung's parameter slot, laid out as its format code
 * selects. All the public forms end in Write, which checks the slot and format, lets Encode build
 * the bytes and stores them only when that succeeds. The number travels by reference, so wrapping
 * a negative integer also changes the caller's variable.
 */
#include "blocks/slot_encoding.h"

#include <array>
#include <cmath>
#include <optional>

#include "util/convert.h"

namespace qvr {
namespace {

using Bytes = std::array<std::uint8_t, 4>;

// The slot bytes of a value, in Trasf order (swapped = TrasfSwap order); nothing when the
// value has no sound encoding; NoEncoding is told apart by the caller.
std::optional<Bytes> Encode(double& valore, std::uint8_t formato, bool swapped) {
  if (!std::isfinite(valore)) return std::nullopt;
  switch (formato) {
    case FmtUInt:
    case FmtInt: {
      const auto b = WordToBytes(valore);  // [low, high]
      // A single wrap, made after the bytes are taken: -1 comes back as 65535, but -70000 as
      // -4464.
      if (valore < 0) valore += 65536.0;
      return swapped ? Bytes{b[1], b[0], 0, 0} : Bytes{b[0], b[1], 0, 0};
    }
    case FmtULong:
    case FmtKLong:
    case FmtLong: {
      const bool isSigned = formato == FmtLong;
      // [high word low, high word high, low word low, low word high]
      const auto b = LongToBytes(valore, isSigned);
      if (!b) return std::nullopt;
      if (isSigned && valore < 0) valore += 4294967296.0;
      const Bytes& w = *b;
      // For 0x12345678, w is 34 12 78 56 in hex; Trasf order gives 78 56 34 12, swapped order 56
      // 78 12 34.
      return swapped ? Bytes{w[3], w[2], w[1], w[0]} : Bytes{w[2], w[3], w[0], w[1]};
    }
    case FmtKFlt: {
      const auto f = FloatToBytes(valore);  // most significant first
      if (!f) return std::nullopt;
      const Bytes& m = *f;
      return Bytes{m[3], m[2], m[1], m[0]};
    }
    default:
      return std::nullopt;
  }
}

bool HasEncoding(std::uint8_t formato) {
  return formato == FmtUInt || formato == FmtInt || formato == FmtULong || formato == FmtKLong ||
         formato == FmtLong || formato == FmtKFlt;
}

SlotWrite Write(double& valore, std::uint8_t formato, Rung& rung, int slot, bool swapped) {
  if (slot < 0 || slot >= kParamSlots) return SlotWrite::Refused;
  // Tested before encoding because Encode returns nothing both for an unknown format and for a
  // value that does not fit. A bad slot number takes precedence over either.
  if (!HasEncoding(formato)) return SlotWrite::NoEncoding;
  const auto bytes = Encode(valore, formato, swapped);
  if (!bytes) return SlotWrite::Refused;
  rung.Params[static_cast<std::size_t>(slot)] = *bytes;
  return SlotWrite::Written;
}

Rung* ProgramRung(ProjectTables& project, int program, int rung) {
  // Rung 0 and rung kMaxRungs both pass, so Rungs must hold kMaxRungs + 1 entries.
  if (program < 0 || program >= kProgramSlots || rung < 0 || rung > kMaxRungs) return nullptr;
  return &project.Programs[static_cast<std::size_t>(program)]
              .Rungs[static_cast<std::size_t>(rung)];
}

}  // namespace

SlotWrite Trasf(double& valore, std::uint8_t Formato, Rung& rung, int N_Par) {
  return Write(valore, Formato, rung, N_Par, false);
}

SlotWrite TrasfSwap(double& valore, std::uint8_t Formato, Rung& rung, int N_Par) {
  return Write(valore, Formato, rung, N_Par, true);
}

SlotWrite Trasf(ProjectTables& project, int program, double& valore, std::uint8_t Formato, int N_Rung,
                int N_Par) {
  Rung* rung = ProgramRung(project, program, N_Rung);
  return rung ? Trasf(valore, Formato, *rung, N_Par) : SlotWrite::Refused;
}

SlotWrite TrasfSwap(ProjectTables& project, int program, double& valore, std::uint8_t Formato,
                    int N_Rung, int N_Par) {
  Rung* rung = ProgramRung(project, program, N_Rung);
  return rung ? TrasfSwap(valore, Formato, *rung, N_Par) : SlotWrite::Refused;
}

}  // namespace qvr
