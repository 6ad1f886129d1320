#include "blocks/family_encoders.h"

namespace qvr {
namespace {

constexpr int kModuleRow = 0;
constexpr int kAddressRow = 1;
constexpr int kResourceRow = 4;
constexpr int kFromRow = 5;
constexpr int kToRow = 6;
constexpr int kRegisterRow = 7;

// Write Device's list holds the analog-output modules first, then the digital ones.
constexpr int kAnalogOutputModules = 3;
constexpr double kAnalogOutBase = 14;
constexpr double kDigitalOutRegister = 9;

bool InList(const ArgumentRow& row, int position) {
  return position >= 0 && position < static_cast<int>(row.Values.size());
}

// The resource entry the resource box names: the last entry equal to its text, else the one
// chosen in the list; -1 when neither names an entry.
int ResourcePosition(const ArgumentRow& row) {
  int found = -1;
  for (int k = 0; k < static_cast<int>(row.Values.size()); ++k) {
    if (row.Values[static_cast<std::size_t>(k)].text == row.Text) found = k;
  }
  if (found >= 0) return found;
  return InList(row, row.ValueIndex) ? row.ValueIndex : -1;
}

// Slot 2: the register count of channels From..To. A range that runs backwards has none (its
// count would be 0 or wrap to 65534), and the controller takes one byte of the count.
EncodeStatus PutChannelCount(EncodeContext& ctx, double from, double to) {
  if (!(from <= to)) return EncodeStatus::ChannelCheckFailed;
  ctx.Put(2, ctx.ByteOf(to + 1 - from), FmtUInt);
  return EncodeStatus::Encoded;
}

}  // namespace

// Read Device and Write Device: the channel range becomes the remote register and count of
// an ordinary exchange. A range outside the module's limits or running backwards, a module
// address past a byte, or a module or resource that names no entry of its list, refuses the
// block.
EncodeStatus EncodeIoDeviceBlock(EncodeContext& ctx) {
  const BlockForm& form = ctx.form;
  // Channels are read as typed: no register reading, no rounding.
  const double from = ctx.TextNumber(kFromRow);
  const double to = ctx.TextNumber(kToRow);
  if (!(from >= form.Limits.from)) return EncodeStatus::ChannelCheckFailed;
  if (!(to <= form.Limits.to)) return EncodeStatus::ChannelCheckFailed;
  if (!(to - from <= form.Limits.span)) return EncodeStatus::ChannelCheckFailed;

  const ArgumentRow& module = form.Rows[kModuleRow];
  const ArgumentRow& resource = form.Rows[kResourceRow];
  // Without a module (or its resource) the register range is unknown; storing the block would
  // leave the previous block's register and count in the rung.
  if (!InList(module, module.ValueIndex)) return EncodeStatus::ChannelCheckFailed;

  ctx.Put(0, ctx.ByteOf(ctx.Value(kAddressRow)), FmtUInt);
  const std::int16_t cls = ctx.rung.Funzione;
  const bool write = cls == ClassWriteMultiple || cls == ClassWriteCoils || cls == ClassWriteCoil ||
                     cls == ClassWriteSingle;
  if (write) {
    if (module.ValueIndex < kAnalogOutputModules) {
      if (!InList(resource, resource.ValueIndex)) return EncodeStatus::ChannelCheckFailed;
      const double base = resource.ValueIndex == 0 ? kAnalogOutBase : 0;
      ctx.Put(1, from + base, FmtUInt);
      if (const EncodeStatus s = PutChannelCount(ctx, from, to); s != EncodeStatus::Encoded) return s;
    } else {
      ctx.Put(1, kDigitalOutRegister, FmtUInt);
      ctx.Put(2, 1, FmtUInt);
    }
  } else {
    const int position = ResourcePosition(resource);
    if (position < 0) return EncodeStatus::ChannelCheckFailed;
    ctx.Put(1, from + resource.Values[static_cast<std::size_t>(position)].data, FmtUInt);
    if (const EncodeStatus s = PutChannelCount(ctx, from, to); s != EncodeStatus::Encoded) return s;
  }
  ctx.Put(3, ctx.Value(kRegisterRow), FmtUInt);
  ctx.PutDelay();
  return EncodeStatus::Encoded;
}

}  // namespace qvr
