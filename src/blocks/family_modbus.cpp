#include "blocks/family_encoders.h"

namespace qvr {

// Parameter slots of the Modbus reads and writes and their pointer forms. Every slot value is
// a 16-bit word; the controller takes one byte of the address and of the count, so a value
// past 0..255 refuses the block rather than reach the controller cut to its low byte.
EncodeStatus EncodeModbusBlock(EncodeContext& ctx) {
  switch (ctx.rung.Funzione) {
    case ClassReadInput:
    case ClassReadHolding:
    case ClassReadCoils:
    case ClassWriteMultiple:
    case ClassWriteCoils:
    case ClassWriteCoil:
    case ClassWriteSingle:
      // Address, remote register, count (Write Single's hidden row: 0), controller register.
      ctx.Put(0, ctx.ByteOf(ctx.Value(0)), FmtUInt);
      ctx.Put(1, ctx.Value(1), FmtUInt);
      ctx.Put(2, ctx.ByteOf(ctx.Value(2)), FmtUInt);
      ctx.Put(3, ctx.Value(4), FmtUInt);
      break;
    case ClassReadPointer:
      // The register holding the block, then the destination; slots 1 and 2 stay.
      ctx.Put(0, ctx.Value(0), FmtUInt);
      ctx.Put(3, ctx.Value(4), FmtUInt);
      break;
    default:
      // Classes no catalogue entry carries: nothing of their own.
      return EncodeStatus::Encoded;
  }
  ctx.PutDelay();
  return EncodeStatus::Encoded;
}

}  // namespace qvr
