#include "blocks/family_encoders.h"

#include <algorithm>

namespace qvr {
namespace {

// Type nibbles of two rows in one byte, the first row low; nothing when a row has no type.
std::optional<std::uint8_t> TypePair(const EncodeContext& ctx, int low, int high) {
  const auto a = ctx.Type(low);
  const auto b = ctx.Type(high);
  if (!a || !b) return std::nullopt;
  return static_cast<std::uint8_t>(*a + 16 * *b);
}

// Row `row` into `slot`: a "K_Flt" constant as a single, anything else as a register number.
void PutOperand(EncodeContext& ctx, int slot, int row, std::uint8_t type) {
  ctx.Put(slot, ctx.Value(row), OperandFormat(type));
}

enum class ArithGroup : std::uint8_t { TwoOperand, Count, Linearize, Move, Single };

ArithGroup GroupOf(std::uint8_t sub) {
  switch (sub) {
    case ArithAdd: case ArithSub: case ArithMult: case ArithDiv: case ArithPower:
      return ArithGroup::TwoOperand;
    case ArithAverage: case ArithMin: case ArithMax:
      return ArithGroup::Count;
    case ArithLinearize:
      return ArithGroup::Linearize;
    case ArithMove:
      return ArithGroup::Move;
    default:
      return ArithGroup::Single;
  }
}

EncodeStatus EncodeArith(EncodeContext& ctx) {
  const std::uint8_t sub = ctx.rung.Sottofunzione;
  const ArithGroup group = GroupOf(sub);
  const auto source = ctx.Type(0);
  const auto dest = ctx.Type(4);
  if (!source || !dest) return EncodeStatus::OutOfRange;

  // Row 1's nibble: the second operand's type, 5 for the table, 0 where there is no row 1.
  std::uint8_t second = 0;
  switch (group) {
    case ArithGroup::TwoOperand: {
      const auto b = ctx.Type(1);
      if (!b) return EncodeStatus::OutOfRange;
      second = *b;
      break;
    }
    case ArithGroup::Count:
      second = ctx.Type(1).value_or(0);
      break;
    case ArithGroup::Linearize:
      second = FmtKFlt;
      break;
    case ArithGroup::Move:
    case ArithGroup::Single:
      break;
  }

  ctx.SetByte(0, 0, sub);
  ctx.rung.Params[1] = {static_cast<std::uint8_t>(*source + 16 * second), *dest, 0, 0};
  PutOperand(ctx, 3, 0, *source);
  ctx.SetByte(5, 0, 1);

  switch (group) {
    case ArithGroup::TwoOperand:
      PutOperand(ctx, 4, 1, second);
      ctx.SetByte(5, 0, ctx.ByteOf(ctx.Value(3)));
      break;
    case ArithGroup::Count:
      ctx.Put(4, ctx.Value(1), FmtKFlt);
      ctx.SetByte(5, 0, ctx.ByteOf(ctx.Value(1)));
      break;
    case ArithGroup::Linearize: {
      // The table is the position of the chosen name among the project's tables.
      const ArgumentRow& row = ctx.form.Rows[1];
      const int tables = std::min<int>(ctx.project.LinTableCount, kLinTableSlots);
      const int t = row.ValueIndex;
      if (t < 0 || t >= tables || t >= static_cast<int>(row.Values.size())) {
        return EncodeStatus::OutOfRange;
      }
      ctx.SetByte(5, 0, ctx.project.LinTables[static_cast<std::size_t>(t)].Npunti);
      ctx.Put(2, t, FmtUInt);
      break;
    }
    case ArithGroup::Move:
    case ArithGroup::Single:
      break;
  }

  ctx.Put(7, ctx.Value(4), FmtUInt);
  // A count of 0 means one register.
  const std::uint8_t count = ctx.ByteOf(ctx.Value(5));
  ctx.SetByte(5, 1, count == 0 ? 1 : count);
  return EncodeStatus::Encoded;
}

// Scale and PID share one layout: source in slot 2, the four values in slots 3..6 (PID has
// three), destination in slot 7.
EncodeStatus EncodeScaleOrPid(EncodeContext& ctx, bool pid) {
  const auto sourceDest = TypePair(ctx, 0, 4);
  const auto values12 = TypePair(ctx, 1, 2);
  const auto t5 = ctx.Type(5);
  const auto t6 = pid ? std::optional<std::uint8_t>{0} : ctx.Type(6);
  if (!sourceDest || !values12 || !t5 || !t6) return EncodeStatus::OutOfRange;

  ctx.SetByte(0, 0, pid ? 0 : ctx.rung.Sottofunzione);
  ctx.rung.Params[1] = {*sourceDest, *values12, static_cast<std::uint8_t>(*t5 + 16 * *t6), 0};
  ctx.Put(2, ctx.Value(0), FmtUInt);
  PutOperand(ctx, 3, 1, *ctx.Type(1));
  PutOperand(ctx, 4, 2, *ctx.Type(2));
  PutOperand(ctx, 5, 5, *t5);
  if (!pid) PutOperand(ctx, 6, 6, *t6);
  ctx.Put(7, ctx.Value(4), FmtUInt);
  return EncodeStatus::Encoded;
}

}  // namespace

// Parameter slots of the arithmetic, Scale and PID blocks. Operand types live as nibbles of
// slot 1; a row left without a type, a count that is not a byte or a table that is not in
// the project refuses the block.
EncodeStatus EncodeArithmeticBlock(EncodeContext& ctx) {
  switch (ctx.rung.TipoFunz) {
    case OpArith: return EncodeArith(ctx);
    case OpScale: return EncodeScaleOrPid(ctx, false);
    case OpPid: return EncodeScaleOrPid(ctx, true);
    default: return EncodeStatus::Encoded;
  }
}

}  // namespace qvr
