#include "blocks/family_encoders.h"

namespace qvr {
namespace {

// The "Dest" row offers "uInt" and "uLong": list position 1 stores 2, anything else 0.
std::uint8_t DestCode(const EncodeContext& ctx, int row) {
  return ctx.form.Rows[static_cast<std::size_t>(row)].TypeIndex == 1 ? FmtULong : FmtUInt;
}

// The older Compare: eight plain numbers, registers typed as "%R" reading 0. Operands and
// destination low byte first, the result masks and the mask high byte first.
EncodeStatus EncodeCompare(EncodeContext& ctx) {
  constexpr int kLowFirst[][2] = {{0, 0}, {1, 1}, {2, 3}};                        // slot, row
  constexpr int kHighFirst[][2] = {{3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 2}};      // slot, row
  for (const auto& [slot, row] : kLowFirst) ctx.Put(slot, ctx.TextNumber(row), FmtUInt);
  for (const auto& [slot, row] : kHighFirst) ctx.PutSwapped(slot, ctx.TextNumber(row), FmtUInt);
  return EncodeStatus::Encoded;
}

// Trip and the relation blocks share a layout: Input in slot 5, MAX (or Input B) in slot 3,
// MIN in slot 4, the mask in slot 2 and the destination in slot 7.
void PutOperands(EncodeContext& ctx, std::uint8_t input, std::uint8_t max, std::uint8_t min) {
  ctx.Put(5, ctx.Value(0), OperandFormat(input));
  ctx.Put(3, ctx.Value(1), OperandFormat(max));
  ctx.Put(4, ctx.Value(2), OperandFormat(min));
  ctx.Put(7, ctx.Value(3), FmtUInt);
  ctx.Put(2, ctx.Value(4), FmtKLong);
}

EncodeStatus EncodeTrip(EncodeContext& ctx) {
  const auto input = ctx.Type(0);
  const auto max = ctx.Type(1);
  const auto min = ctx.Type(2);
  if (!input || !max || !min) return EncodeStatus::OutOfRange;
  const std::uint8_t timer = ctx.ByteOf(ctx.TextNumber(5));

  ctx.SetByte(0, 0, 0);
  ctx.rung.Params[1] = {static_cast<std::uint8_t>(16 * *min + *max),
                        static_cast<std::uint8_t>(16 * *input + DestCode(ctx, 3)), timer, 0};
  PutOperands(ctx, *input, *max, *min);
  ctx.PutWord(6, 0, ctx.TextNumber(6));  // Timer ON
  ctx.PutWord(6, 2, ctx.TextNumber(7));  // Timer OFF
  return EncodeStatus::Encoded;
}

EncodeStatus EncodeRelation(EncodeContext& ctx) {
  const std::uint8_t sub = ctx.rung.Sottofunzione;
  const bool limit = sub == RelLimitInside || sub == RelLimitOutside;
  const auto input = ctx.Type(0);
  if (!input) return EncodeStatus::OutOfRange;
  // The comparisons' second operand may stay untyped: it then counts as a register.
  const std::optional<std::uint8_t> second = ctx.Type(1);
  const std::optional<std::uint8_t> min = limit ? ctx.Type(2) : std::optional<std::uint8_t>{0};
  if (limit && (!second || !min)) return EncodeStatus::OutOfRange;

  const std::uint8_t byte0 = limit ? static_cast<std::uint8_t>(16 * *min + *second)
                                   : static_cast<std::uint8_t>(16 * *input + second.value_or(0));
  ctx.SetByte(0, 0, sub);
  ctx.rung.Params[1] = {byte0, static_cast<std::uint8_t>(16 * *input + DestCode(ctx, 3)), 0, 0};
  // The comparisons' hidden MIN row is empty, so slot 4 becomes zero.
  PutOperands(ctx, *input, second.value_or(FmtUInt), *min);
  return EncodeStatus::Encoded;
}

}  // namespace

// Parameter slots of the Compare, Trip and relation blocks. An operand row left without a
// type, or a Trip timer number that is not a byte, refuses the block.
EncodeStatus EncodeCompareBlock(EncodeContext& ctx) {
  switch (ctx.rung.TipoFunz) {
    case OpCompare: return EncodeCompare(ctx);
    case OpTrip: return EncodeTrip(ctx);
    case OpRelation: return EncodeRelation(ctx);
    default: return EncodeStatus::Encoded;
  }
}

}  // namespace qvr
