#pragma once

#include <cstdint>
#include <optional>

#include "blocks/block_form.h"
#include "blocks/encoder.h"
#include "blocks/slot_encoding.h"
#include "model/app_state.h"

// The block-specific part of the encoder, one function per block family. The frame
// (CompilaComando) has already parsed the argument texts into form.FbArguments[i].Value and
// written the texts, label, trigger, class, opcode and sub-operation into `rung`, a copy of the
// rung being encoded; a family writes the parameter slots of that copy. The frame then writes Delay,
// EncodedLength and the row's captions and summary from the catalogue, and commits the copy
// only when the family returns Encoded.
namespace qvr {

struct EncodeContext {
  const BlockForm& form;
  const ProjectTables& project;  // the linearisation tables
  Rung& rung;          // the copy being encoded
  double delay = 0.0;  // the delay box read as a number (Modbus and device blocks)

  // The slot writers on the copy (Trasf, or TrasfSwap when `swapped`); a value the slot
  // cannot hold refuses the block.
  bool PutSlot(int slot, double value, std::uint8_t format, bool swapped);
  bool Put(int slot, double value, std::uint8_t format) { return PutSlot(slot, value, format, false); }
  bool PutSwapped(int slot, double value, std::uint8_t format) {
    return PutSlot(slot, value, format, true);
  }
  bool refused = false;

  // Row `row`'s value as the frame parsed it ("%R12" gives 12).
  double Value(int row) const;
  // The number row `row`'s text begins with, without the register reading ("%R12" gives 0).
  double TextNumber(int row) const;
  // Type code of the entry chosen in row `row`'s type list; nothing when none is chosen.
  std::optional<std::uint8_t> Type(int row) const;

  void SetByte(int slot, int byte, std::uint8_t value);
  void ZeroSlots(int first, int last);
  // Two bytes of a 16-bit word, low first, into bytes `byte` and `byte` + 1 of `slot`.
  void PutWord(int slot, int byte, double value);
  // A value that must fit one byte (rounded, a half to the even neighbour); refuses the block
  // otherwise.
  std::uint8_t ByteOf(double value);
  // The delay split into slot 4 byte 0 (low) and slot 5 byte 0 (high), slots 4..7 cleared
  // first: what every Modbus and device block ends with.
  void PutDelay();
};

// "K_Flt" operands are IEEE singles, every other type a 16-bit register number.
inline constexpr std::uint8_t OperandFormat(std::uint8_t type) {
  return type == FmtKFlt ? FmtKFlt : FmtUInt;
}

using FamilyEncoder = EncodeStatus (*)(EncodeContext&);

// The encoder of a family; nothing for BlockFamily::None.
FamilyEncoder EncoderFor(BlockFamily family);

EncodeStatus EncodeModbusBlock(EncodeContext& ctx);
EncodeStatus EncodeIoDeviceBlock(EncodeContext& ctx);
EncodeStatus EncodeArithmeticBlock(EncodeContext& ctx);
EncodeStatus EncodeCompareBlock(EncodeContext& ctx);
EncodeStatus EncodeBitwiseBlock(EncodeContext& ctx);
EncodeStatus EncodeFlowBlock(EncodeContext& ctx);
EncodeStatus EncodeTimerDisplayBlock(EncodeContext& ctx);

}  // namespace qvr
