#include "blocks/family_encoders.h"

#include <cmath>

namespace qvr {
namespace {

constexpr int kLastBit = 15;

// "If(bit)": the register, and the bit's mask high byte first in slot 7.
EncodeStatus EncodeIfBit(EncodeContext& ctx) {
  // The bit number is read from the text itself; only the bits of one word have a mask.
  const double bit = ctx.TextNumber(1);
  if (!(bit >= 0 && bit <= kLastBit) || bit != std::floor(bit)) return EncodeStatus::OutOfRange;
  const double mask = std::ldexp(1.0, static_cast<int>(bit));

  ctx.ZeroSlots(1, 7);
  ctx.Put(0, ctx.Value(0), FmtUInt);
  ctx.PutSwapped(7, mask, FmtUInt);
  return EncodeStatus::Encoded;
}

// "While < N": the two operands with their type codes in slot 0.
EncodeStatus EncodeWhile(EncodeContext& ctx) {
  const auto source = ctx.Type(0);
  const auto limit = ctx.Type(1);
  if (!source || !limit) return EncodeStatus::OutOfRange;
  ctx.Put(1, ctx.Value(0), OperandFormat(*source));
  ctx.Put(2, ctx.Value(1), OperandFormat(*limit));
  ctx.rung.Params[0] = {*source, *limit, 0, 0};
  ctx.ZeroSlots(3, 6);
  return EncodeStatus::Encoded;
}

}  // namespace

// Parameter slots of the flow blocks. Targets stay label texts in the rung; the compiler
// writes their positions into the slots cleared here.
EncodeStatus EncodeFlowBlock(EncodeContext& ctx) {
  switch (ctx.rung.TipoFunz) {
    case OpGoto:
    case OpReturn:
      ctx.ZeroSlots(0, 7);
      return EncodeStatus::Encoded;
    case OpCall:
      ctx.ZeroSlots(1, 7);  // slot 0 keeps its bytes until the compiler fills the target
      return EncodeStatus::Encoded;
    case OpIfBitGoto:
    case OpIfBitCall:
      return EncodeIfBit(ctx);
    case OpWhile:
      return EncodeWhile(ctx);
    case OpClearWatchdog:
      ctx.ZeroSlots(1, 7);
      ctx.Put(0, ctx.Value(4), FmtUInt);  // units of 50 ms
      return EncodeStatus::Encoded;
    default:
      return EncodeStatus::Encoded;
  }
}

}  // namespace qvr
