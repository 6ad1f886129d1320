#include "compiler/compile_rung.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "compiler/compile.h"
#include "compiler/compile_texts.h"
#include "scheduler/task_compiler.h"
#include "util/convert.h"

namespace qvr {
namespace {

constexpr int kTaskBlockExtra = 44;  // opcode, 0, and 42 parameter bytes more than the header length
constexpr int kExtensionBytes = 4;   // trigger or enable: two 16-bit words
constexpr std::uint8_t kTriggerFlag = 2;
constexpr std::uint8_t kRefreshMarker = 254;

// Writes into the image below a limit: the program area ends at the maximum program size and
// the bitmaps at its top are not to be overwritten. A block that reaches past the limit still
// counts in the data end, so the size check reports it; its bytes are not written.
class ImageWriter {
 public:
  ImageWriter(std::vector<std::uint8_t>& bytes, std::int32_t limit)
      : bytes_(bytes),
        limit_(std::min<std::int64_t>(limit, static_cast<std::int64_t>(bytes.size()))) {}

  void Put(std::int32_t offset, std::uint8_t value) {
    if (offset >= 0 && offset < limit_) bytes_[static_cast<std::size_t>(offset)] = value;
  }
  void PutWord(std::int32_t offset, std::uint16_t value) {
    Put(offset, static_cast<std::uint8_t>(value & 0xFF));
    Put(offset + 1, static_cast<std::uint8_t>(value >> 8));
  }
  template <std::size_t N>
  void PutBytes(std::int32_t offset, const std::array<std::uint8_t, N>& bytes) {
    for (std::size_t i = 0; i < N; ++i) Put(offset + static_cast<std::int32_t>(i), bytes[i]);
  }
  void PutRecord(int k, const std::array<std::uint8_t, kRecordBytes>& record) {
    PutBytes(RecordOffset(k), record);
  }

 private:
  std::vector<std::uint8_t>& bytes_;
  std::int64_t limit_;
};

ImageWriter WriterFor(AppState& state) {
  return ImageWriter(state.Compiler.ControllerImage,
                     BitmapRegionStart(state.CurrentDeviceType(), state.Project));
}

std::uint8_t Byte(const Rung& r, int slot, int byte) {
  return r.Params[static_cast<std::size_t>(slot)][static_cast<std::size_t>(byte)];
}

// The record of a block: its number, the data offset (an image offset, least significant byte
// first), the block length and the flags byte.
std::array<std::uint8_t, kRecordBytes> BlockRecord(std::uint8_t block, std::int32_t offset,
                                                   int length, std::uint8_t flags) {
  std::array<std::uint8_t, kRecordBytes> record{};
  record[0] = ClassLocal;
  record[1] = block;
  for (int i = 0; i < 4; ++i) {
    record[static_cast<std::size_t>(3 + i)] = static_cast<std::uint8_t>(offset >> (8 * i));
  }
  record[7] = static_cast<std::uint8_t>(length);
  record[9] = flags;
  return record;
}

// A rung the image cannot take: it gets an error of its own unless it already has one, naming
// its fault (`text` filled in with `values`) where it has one.
RungResult Refuse(const AppState& state, RungResult result = {}, int text = kTextError,
                  std::initializer_list<std::string> values = {}) {
  result.refused = true;
  if (result.error.empty()) result.error = FillIn(state.Texts.UiText[static_cast<std::size_t>(text)], values);
  return result;
}

RungResult NoRecordLeft(const AppState& state, RungResult result = {}) {
  return Refuse(state, std::move(result), kTextRungNoRecordLeft, {std::to_string(kMaxImageRecords)});
}

// A linearisation table as the rung names it: its name as chosen in the block, else its number.
std::string TableNamed(const Rung& r, int table) {
  const std::string& name = r.ArgTexts[1];
  return name.empty() ? std::to_string(table) : "\"" + name + "\"";
}

// A point value in the shortest text that reads back the same, with a point whatever the locale.
std::string PointText(double value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

// A point as the controller reads it: IEEE single, least significant byte first.
std::optional<std::array<std::uint8_t, 4>> PointBytes(double value) {
  const auto msbFirst = FloatToBytes(value);
  if (!msbFirst) return std::nullopt;
  return std::array<std::uint8_t, 4>{(*msbFirst)[3], (*msbFirst)[2], (*msbFirst)[1],
                                     (*msbFirst)[0]};
}

RungResult CompileModbusRecord(AppState& state, const Rung& r, bool alternate) {
  CompilerState& c = state.Compiler;
  if (c.ImageRecordCount >= kMaxImageRecords) return NoRecordLeft(state);
  const int k = ++c.ImageRecordCount;
  const auto cls = static_cast<std::uint8_t>(r.Funzione);
  const std::uint8_t brk = r.Breakpoint ? 1 : 0;
  // 16-bit operands go high byte first; the others give their low byte only. The alternate
  // form carries slot 0 as a word.
  std::array<std::uint8_t, kRecordBytes> record{
      cls,           Byte(r, 0, 0), Byte(r, 1, 1), Byte(r, 1, 0), Byte(r, 2, 0),
      Byte(r, 3, 1), Byte(r, 3, 0), Byte(r, 4, 0), Byte(r, 5, 0), brk};
  if (alternate) {
    record[1] = 0;
    record[2] = Byte(r, 0, 1);
    record[3] = Byte(r, 0, 0);
    record[4] = 0;
  }
  WriterFor(state).PutRecord(k, record);
  return {};
}

RungResult CompileLocalBlock(AppState& state, int program, int rung, Rung& r) {
  const RungResult labels = ResolveRungLabels(state.Project, state.Texts, program, rung);
  if (labels.refused) return labels;

  CompilerState& c = state.Compiler;
  const DeviceType& device = state.CurrentDeviceType();
  const bool trigger = device.HasEnableFlag && r.TriggerEnabled;
  const int length = r.EncodedLength;
  const bool linearise = r.TipoFunz == OpArith && r.Sottofunzione == ArithLinearize;

  // Everything is checked before anything is written, so a refused rung leaves no half record.
  const LinTable* table = nullptr;
  int points = 0;
  if (linearise) {
    const int t = Byte(r, 2, 0);
    if (t >= state.Project.LinTableCount || t >= kLinTableSlots) {
      return Refuse(state, labels, kTextRungTableMissing, {TableNamed(r, t)});
    }
    table = &state.Project.LinTables[static_cast<std::size_t>(t)];
    points = table->Npunti;
  }
  const int recordLength = length + (trigger ? kExtensionBytes : 0) + 8 * points;
  if (length < 0 || recordLength > kMaxBlockLength) {
    return Refuse(state, labels, kTextRungBlockTooLong,
                  {std::to_string(recordLength), std::to_string(kMaxBlockLength)});
  }
  if (c.ImageRecordCount >= kMaxImageRecords) return NoRecordLeft(state, labels);
  std::array<std::array<std::uint8_t, 4>, 2 * kLinTablePointSlots> pointBytes{};
  for (int i = 0; i < points; ++i) {
    const double input = table->Ingresso[static_cast<std::size_t>(i)];
    const double output = table->Uscita[static_cast<std::size_t>(i)];
    const auto in = PointBytes(input);
    const auto out = PointBytes(output);
    if (!in || !out) {
      return Refuse(state, labels, kTextRungPointNotSingle,
                    {TableNamed(r, Byte(r, 2, 0)), std::to_string(i + 1), PointText(in ? output : input)});
    }
    pointBytes[static_cast<std::size_t>(i)] = *in;
    pointBytes[static_cast<std::size_t>(points + i)] = *out;
  }

  const int k = ++c.ImageRecordCount;
  const std::uint8_t block = ++c.ImageBlockCount;
  const std::int32_t e = c.ImageDataEnd;
  ImageWriter out = WriterFor(state);

  if (linearise) {
    // Device addresses of the input and output columns that follow the block.
    const auto inputs = static_cast<std::uint16_t>(e + length + device.ProgramBase);
    const auto outputs = static_cast<std::uint16_t>(inputs + 4 * points);
    r.Params[4][0] = static_cast<std::uint8_t>(inputs & 0xFF);
    r.Params[4][1] = static_cast<std::uint8_t>(inputs >> 8);
    r.Params[5][0] = static_cast<std::uint8_t>(points);
    r.Params[5][1] = 1;
    r.Params[6][0] = static_cast<std::uint8_t>(outputs & 0xFF);
    r.Params[6][1] = static_cast<std::uint8_t>(outputs >> 8);
  }

  std::uint8_t flags = r.Breakpoint ? 1 : 0;
  if (trigger) flags |= kTriggerFlag;
  out.PutRecord(k, BlockRecord(block, e, recordLength, flags));

  // Only the block's own bytes: past them the next block follows, and past the last one the
  // image stays clear.
  const bool refresh = r.TipoFunz == OpDisplay && r.Sottofunzione == DisplayRefresh;
  const int written = std::min(length, kBlockBytes);
  for (int i = 0; i < written; ++i) {
    std::uint8_t value = 0;
    if (i == 0) {
      value = static_cast<std::uint8_t>(r.TipoFunz & 0xFF);
    } else if (i >= 2) {
      const int slot = (i - 2) / 4;
      const int byte = (i - 2) % 4;
      value = refresh && byte == 0 ? kRefreshMarker : Byte(r, slot, byte);
    }
    out.Put(e + i, value);
  }
  c.ImageDataEnd = e + length;

  for (int i = 0; i < 2 * points; ++i) {
    out.PutBytes(c.ImageDataEnd, pointBytes[static_cast<std::size_t>(i)]);
    c.ImageDataEnd += 4;
  }
  if (trigger) {
    out.PutWord(c.ImageDataEnd, static_cast<std::uint16_t>(r.TriggerValue1));
    out.PutWord(c.ImageDataEnd + 2, static_cast<std::uint16_t>(r.TriggerValue2));
    c.ImageDataEnd += kExtensionBytes;
  }
  return labels;
}

// Which classes take which record: the encoder and the label numbering read this one list.
enum class RecordForm { None, Common, Alternate, Block };

RecordForm FormOf(int funzione) {
  switch (funzione) {
    case ClassWriteMultiple:
    case ClassReadInput:
    case ClassReadHolding:
    case ClassReadCoils:
    case ClassWriteCoils:
    case ClassWriteCoil:
    case ClassWriteSingle:
      return RecordForm::Common;
    case 11:
    case 12:
    case ClassReadPointer:
      return RecordForm::Alternate;
    case ClassLocal:
      return RecordForm::Block;
    default:
      return RecordForm::None;
  }
}

}  // namespace

bool ClassYieldsRecord(int funzione) { return FormOf(funzione) != RecordForm::None; }

std::int32_t BitmapRegionStart(const DeviceType& device, const ProjectTables& project) {
  std::int32_t start = device.ProgramMaxSize;
  if (!device.HasDisplay) return start;
  const int count = std::min<int>(project.ImageCount, kImageSlots);
  for (int i = 0; i < count; ++i) {
    start -= std::clamp<std::int32_t>(project.Images[static_cast<std::size_t>(i)].ByteCount, 0,
                                      kImageDataBytes);
  }
  return start;
}

RungResult CompileRung(AppState& state, int program, int rung) {
  if (program < 0 || program >= kProgramSlots || rung < 1 || rung > kMaxRungs) {
    return Refuse(state);
  }
  Rung& r = state.Project.Programs[static_cast<std::size_t>(program)]
                .Rungs[static_cast<std::size_t>(rung)];
  switch (FormOf(r.Funzione)) {
    case RecordForm::Common:
      return CompileModbusRecord(state, r, false);
    case RecordForm::Alternate:
      return CompileModbusRecord(state, r, true);
    case RecordForm::Block:
      return CompileLocalBlock(state, program, rung, r);
    case RecordForm::None:
      break;
  }
  return {};
}

int TaskRecordLength(const DeviceType& device, const SchedulerTask& task) {
  const bool enable = device.HasEnableFlag && task.EnableByBit;
  return task.BlockHeader.EncodedLength + kTaskBlockExtra + (enable ? kExtensionBytes : 0);
}

bool CompileTask(AppState& state, int task) {
  if (task < 1 || task > kMaxTaskCount) return false;
  CompilerState& c = state.Compiler;
  const DeviceType& device = state.CurrentDeviceType();
  SchedulerTask& t = state.Project.Tasks[static_cast<std::size_t>(task)];
  const int length = t.BlockHeader.EncodedLength;
  const bool enable = device.HasEnableFlag && t.EnableByBit;
  const int recordLength = TaskRecordLength(device, t);
  if (length < 0 || recordLength > kMaxBlockLength || c.ImageRecordCount >= kMaxImageRecords) {
    return false;
  }

  const int k = ++c.ImageRecordCount;
  const std::uint8_t block = ++c.ImageBlockCount;
  const std::int32_t e = c.ImageDataEnd;
  ImageWriter out = WriterFor(state);

  out.PutRecord(k, BlockRecord(block, e, recordLength, enable ? kTriggerFlag : 0));

  out.Put(e, static_cast<std::uint8_t>(t.BlockHeader.TipoFunz & 0xFF));
  out.Put(e + 1, 0);
  for (int i = 0; i < length + kTaskBlockExtra - 2; ++i) {
    out.Put(e + 2 + i, t.Params[static_cast<std::size_t>(i)]);
  }
  c.ImageDataEnd = e + length + kTaskBlockExtra;
  if (enable) {
    out.PutWord(c.ImageDataEnd, static_cast<std::uint16_t>(t.EnableReg));
    out.PutWord(c.ImageDataEnd + 2, static_cast<std::uint16_t>(t.EnableBit));
    c.ImageDataEnd += kExtensionBytes;
  }

  // The header line the USB download writes for a CSV logger: each column's header and ";".
  if (device.HasUsb && t.BlockHeader.TipoFunz == OpLogWrite) {
    t.CsvHeader.clear();
    const int items = CompiledItemCount(t, device);
    for (int i = 0; i < items; ++i) {
      const std::uint8_t v = t.Items[static_cast<std::size_t>(i)];
      t.CsvHeader += state.Project.Variables[v].CsvHeader;
      t.CsvHeader += ';';
    }
  }
  return true;
}

}  // namespace qvr
