#include "blocks/family_encoders.h"

#include <cmath>

namespace qvr {
namespace {

// Timer: number, period in ms and output register; the period and register whole numbers.
EncodeStatus EncodeTimer(EncodeContext& ctx) {
  ctx.Put(0, ctx.Value(0), FmtUInt);
  ctx.Put(1, std::floor(ctx.Value(1)), FmtUInt);
  ctx.PutWord(1, 2, std::floor(ctx.Value(2)));
  ctx.ZeroSlots(2, 7);
  return EncodeStatus::Encoded;
}

// Block Move: source and destination registers in slot 0, then the count, the source type
// and the destination's word order in slot 1.
EncodeStatus EncodeBlockMove(EncodeContext& ctx) {
  const auto source = ctx.Type(0);
  const auto dest = ctx.Type(4);
  // Only the offered types have a meaning for the controller.
  if (source != FmtUInt && source != FmtULong) return EncodeStatus::OutOfRange;
  if (dest != FmtDirect && dest != FmtSwap) return EncodeStatus::OutOfRange;
  ctx.PutWord(0, 0, ctx.Value(0));
  ctx.PutWord(0, 2, ctx.Value(4));
  ctx.SetByte(1, 0, ctx.ByteOf(ctx.Value(1)));
  ctx.SetByte(1, 1, *source);
  ctx.SetByte(1, 2, dest == FmtSwap ? 1 : 0);
  return EncodeStatus::Encoded;
}

// Log Write: a fixed parameter list.
EncodeStatus EncodeLogWrite(EncodeContext& ctx) {
  ctx.rung.Params[0] = {0x00, 0x01, 0x02, 0x03};
  ctx.SetByte(1, 0, 0x04);
  ctx.SetByte(1, 1, 0x7F);
  ctx.SetByte(1, 2, 0x00);
  return EncodeStatus::Encoded;
}

// Call Page and Display Refresh: the sub-operation only; the compiler adds the pages.
EncodeStatus EncodeDisplay(EncodeContext& ctx) {
  ctx.SetByte(0, 0, ctx.rung.Sottofunzione);
  ctx.ZeroSlots(1, 7);
  return EncodeStatus::Encoded;
}

}  // namespace

// Parameter slots of the Timer, Block Move, Log Write and display blocks.
EncodeStatus EncodeTimerDisplayBlock(EncodeContext& ctx) {
  switch (ctx.rung.TipoFunz) {
    case OpTimer: return EncodeTimer(ctx);
    case OpBlockMove: return EncodeBlockMove(ctx);
    case OpLogWrite: return EncodeLogWrite(ctx);
    case OpDisplay: return EncodeDisplay(ctx);
    default: return EncodeStatus::Encoded;
  }
}

}  // namespace qvr
