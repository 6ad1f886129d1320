#include "blocks/family_encoders.h"

namespace qvr {
namespace {

constexpr double kAllBits = 65535;
constexpr std::uint8_t kConstantPair = 0x66;  // both operands "K_Long"

// A row without a chosen type counts as "uInt".
std::uint8_t TypeOr0(const EncodeContext& ctx, int row) { return ctx.Type(row).value_or(FmtUInt); }

// "K_Long" operands are 32-bit constants, every other type a 16-bit register number.
void PutOperand(EncodeContext& ctx, int slot, int row) {
  ctx.Put(slot, ctx.Value(row), TypeOr0(ctx, row) == FmtKLong ? FmtKLong : FmtUInt);
}

// The second operand (or the edge blocks' latch) only when its row offers a type.
void PutSecondOperand(EncodeContext& ctx) {
  if (ctx.Type(2)) PutOperand(ctx, 4, 2);
}

// The mask slots 2, 5 and 6 from rows `a`, `b` and `c`.
void PutMasks(EncodeContext& ctx, bool swapped, int a, int b, int c) {
  ctx.PutSlot(2, ctx.Value(a), FmtKLong, swapped);
  ctx.PutSlot(5, ctx.Value(b), FmtKLong, swapped);
  ctx.PutSlot(6, ctx.Value(c), FmtKLong, swapped);
}

}  // namespace

// Parameter slots of the bitwise, shift and edge blocks. Word and edge masks are written
// word-swapped, bit masks little-endian; Bit Set and Bit Reset are stored as OR(bit) and
// AND(bit) of constants.
EncodeStatus EncodeBitwiseBlock(EncodeContext& ctx) {
  const std::uint8_t s = ctx.rung.Sottofunzione;
  std::uint8_t device = s;
  if (s == BitSet) device = BitOrBit;
  if (s == BitReset) device = BitAndBit;
  ctx.SetByte(0, 0, device);

  std::uint8_t types = TypeOr0(ctx, 0);
  if (s == BitSet || s == BitReset) {
    types = kConstantPair;
  } else if (s != BitNot && ctx.Type(2)) {
    types = static_cast<std::uint8_t>(types + 16 * *ctx.Type(2));
  }
  ctx.rung.Params[1] = {types, TypeOr0(ctx, 4), 0, 0};
  if (s != BitSet && s != BitReset) PutOperand(ctx, 3, 0);

  switch (s) {
    case BitAndWord:
    case BitOrWord:
    case BitXorWord:
    case BitNot:
      PutSecondOperand(ctx);
      PutMasks(ctx, true, 5, 1, 3);
      break;
    case BitAndBit:
    case BitOrBit:
    case BitXorBit:
      PutSecondOperand(ctx);
      PutMasks(ctx, false, 5, 1, 3);
      break;
    case BitSet:
    case BitReset: {
      const double operand = s == BitSet ? kAllBits : 0;
      ctx.Put(3, operand, FmtKLong);
      ctx.Put(4, operand, FmtKLong);
      ctx.Put(2, ctx.Value(5), FmtKLong);
      ctx.Put(5, kAllBits, FmtKLong);
      ctx.Put(6, kAllBits, FmtKLong);
      break;
    }
    case BitShiftRight:
    case BitShiftLeft:
    case BitRotateRight:
    case BitRotateLeft:
      ctx.Put(2, ctx.Value(2), FmtUInt);  // the count
      ctx.Put(5, 0, FmtUInt);
      ctx.Put(6, 0, FmtUInt);
      break;
    case BitPos:
    case BitNeg:
    case BitToggleUp:
    case BitToggleDown:
      PutSecondOperand(ctx);
      PutMasks(ctx, true, 1, 1, 1);
      break;
    default:
      break;
  }
  ctx.Put(7, ctx.Value(4), FmtUInt);
  return EncodeStatus::Encoded;
}

}  // namespace qvr
