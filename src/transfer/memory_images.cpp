#include "transfer/memory_images.h"

#include <algorithm>
#include <string>

#include "link/device_access.h"
#include "model/value_format.h"
#include "util/codepage.h"

namespace qvr {
namespace {

constexpr int kFrameSize = 32;
constexpr int kOutputFormatBytes = 7;
constexpr int kLabelBytes = 16;
constexpr int kLabelOffset = 10;
constexpr int kMaxCsvHeaderText = kCsvHeaderAreaSize - 1;  // room for the NUL

// One step's log entry, hourglass and closing line.
class Step {
 public:
  Step(ModbusLink& link, bool download, const TransferView& view, const char* progressText)
      : ui_(link.GetUi()), mode_(download ? "Download" : "Export"), busy_(ui_) {
    if (download) view.Progress(1);
    ui_.LogStart();
    ui_.LogWrite(mode_ + progressText);
  }

  bool End(bool ok) {
    ui_.LogWrite(mode_ + (ok ? " Successful" : " Failed"));
    return ok;
  }

 private:
  Ui& ui_;
  std::string mode_;
  BusyScope busy_;
};

bool FitsMirror(std::span<const std::uint8_t> memory, long long address, long long length) {
  return address >= 0 && length >= 0 && address + length <= static_cast<long long>(memory.size());
}

// 16-bit field, low byte first; a negative value wraps to its two's complement.
void Put16(std::span<std::uint8_t> memory, std::size_t at, std::int32_t value) {
  const auto word = static_cast<std::uint16_t>(value);
  memory[at] = static_cast<std::uint8_t>(word & 0xFF);
  memory[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

// The first `width` bytes of `bytes`, NUL padded to `width`.
void PutBytes(std::span<std::uint8_t> memory, std::size_t at, const std::string& bytes, std::size_t width) {
  const std::size_t n = std::min(width, bytes.size());
  std::transform(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
                 memory.begin() + static_cast<std::ptrdiff_t>(at), [](char c) { return static_cast<std::uint8_t>(c); });
  std::fill_n(memory.begin() + static_cast<std::ptrdiff_t>(at + n), width - n, std::uint8_t{0});
}

// Characters are stored as their code-page bytes, one each.
void PutText(std::span<std::uint8_t> memory, std::size_t at, const std::string& utf8, std::size_t width) {
  PutBytes(memory, at, Utf8ToCp1252(utf8), width);
}

bool IsPlainFormat(std::uint8_t format) { return format <= FmtSwap || format == FmtDate || format == FmtTime; }
bool IsStringFormat(std::uint8_t format) { return format == FmtStringRam || format == FmtStringEprom; }

// Where a string variable points: the register itself, or the address of the string.
std::int32_t StringLocation(const DeviceType& type, std::uint8_t format, std::int32_t location) {
  return format == FmtStringEprom ? type.StringBase + kStringSize * location : location;
}

// Sends the mirror's bytes at `address` to the same address; a range outside the mirror sends
// nothing and fails like a refused frame.
bool Send(ModbusLink& link, std::span<const std::uint8_t> memory, std::int32_t address, int count) {
  const bool inside = address >= 0 && count >= 0 &&
                      static_cast<std::size_t>(address) + static_cast<std::size_t>(count) <= memory.size();
  const auto data = inside ? memory.subspan(static_cast<std::size_t>(address), static_cast<std::size_t>(count))
                           : std::span<const std::uint8_t>{};
  return WriteDeviceBytes(link, link.Node(), address, data);
}

}  // namespace

void BuildVariableRecord(std::span<std::uint8_t> memory, const DeviceType& type, int index,
                         const VariableRecord& v) {
  const auto at = static_cast<std::size_t>(type.VariableBase + index * type.VariableRecordSize);
  if (IsPlainFormat(v.Format)) {
    Put16(memory, at, v.Location);
    memory[at + 2] = v.Format;
    PutText(memory, at + 3, v.OutputFormat, kOutputFormatBytes);
  } else if (IsStringFormat(v.Format)) {
    Put16(memory, at, StringLocation(type, v.Format, v.Location));
    memory[at + 2] = v.Format;
    Put16(memory, at + 3, StringLocation(type, v.Format, v.AltLocation));
    Put16(memory, at + 5, v.TriggerReg);
    Put16(memory, at + 7, v.Mask);
  }
  PutText(memory, at + kLabelOffset, v.Label, kLabelBytes);
}

void BuildString(std::span<std::uint8_t> memory, const DeviceType& type, int index,
                 const StringEntry& entry) {
  const auto at = static_cast<std::size_t>(type.StringBase + kStringSize * index);
  PutText(memory, at, entry.Text, kStringSize);
}

int BuildCsvHeader(std::span<std::uint8_t> memory, int task, const std::string& header) {
  const std::string bytes = Utf8ToCp1252(header);
  // The compile refuses a longer line; the bound only guards the next task's area.
  const std::size_t n = std::min<std::size_t>(bytes.size(), kMaxCsvHeaderText);
  const auto at = static_cast<std::size_t>(kCsvHeaderBase + kCsvHeaderAreaSize * (task - 1));
  PutBytes(memory, at, bytes.substr(0, n), n + 1);
  return static_cast<int>(n);
}

void BuildTextBlock(std::span<std::uint8_t> memory, const DeviceType& type, int index,
                    const TextBlock& block) {
  const auto at = static_cast<std::size_t>(type.BlockBase + type.BlockSize * index);
  PutText(memory, at, block.Text, static_cast<std::size_t>(type.BlockSize));
}

int SentVariableCount(const ProjectTables& project, const DeviceType& type) {
  return std::clamp<int>(project.VariableCount, 0, std::max<int>(type.MaxVariables, 0));
}

bool DownloadVariables(ModbusLink& link, const ProjectTables& project, const DeviceType& type,
                       std::span<std::uint8_t> memory, bool download, const TransferView& view) {
  Step step(link, download, view, "ing Variables...");
  // A project made for a type with more variables (a new project has as many as its type takes)
  // keeps them all; the device gets the records its table holds, never one past its end.
  const int count = SentVariableCount(project, type);
  // Nothing is built or sent, not even the count: the device keeps its old one.
  if (count == 0) return step.End(true);

  const int base = type.VariableBase;
  const int size = type.VariableRecordSize;
  const int tableEnd = base + count * size;
  const int builtEnd = base + (count - 1) * size + kVariableRecordBytes;
  if (count > static_cast<int>(project.Variables.size()) || size <= 0 ||
      !FitsMirror(memory, base - 1, std::max(tableEnd, builtEnd) - (base - 1))) {
    return step.End(false);
  }

  memory[static_cast<std::size_t>(base - 1)] = static_cast<std::uint8_t>(count - 1);
  if (download && !Send(link, memory, base - 1, 1)) return step.End(false);
  for (int i = 0; i < count; ++i) {
    BuildVariableRecord(memory, type, i, project.Variables[static_cast<std::size_t>(i)]);
    if (!download) continue;
    // A 32-byte frame per record; with 16-byte records the next frame overwrites the upper half,
    // and the last frame stops at the end of the table.
    const int address = base + i * size;
    if (!Send(link, memory, address, std::min(kFrameSize, tableEnd - address))) return step.End(false);
    view.Progress(1 + 100 * (i + 1) / count);
  }
  return step.End(true);
}

bool DownloadVariables(ModbusLink& link, const ProjectTables& project, const DeviceType& type,
                       const LanguageTexts& texts, std::span<std::uint8_t> memory, bool download,
                       const TransferView& view) {
  if (!DownloadVariables(link, project, type, memory, download, view)) return false;
  // The device got what its table holds; the user hears that the project holds more.
  const int sent = SentVariableCount(project, type);
  if (sent < project.VariableCount) {
    link.GetUi().LogWriteWrapped(FillIn(texts.UiText[kTextVariablesLeftOut],
                                        {std::to_string(sent), std::to_string(project.VariableCount)}));
  }
  return true;
}

bool DownloadStrings(ModbusLink& link, const ProjectTables& project, const DeviceType& type,
                     std::span<std::uint8_t> memory, bool download, const TransferView& view) {
  Step step(link, download, view, "ing Strings...");
  // Strings 0..StringCount, both ends included.
  const int count = type.StringCount + 1;
  if (count > static_cast<int>(project.StringTable.size()) ||
      !FitsMirror(memory, type.StringBase, static_cast<long long>(kStringSize) * std::max(count, 0))) {
    return step.End(false);
  }
  for (int i = 0; i < count; ++i) {
    BuildString(memory, type, i, project.StringTable[static_cast<std::size_t>(i)]);
    if (download && !Send(link, memory, type.StringBase + kStringSize * i, kStringSize)) {
      return step.End(false);
    }
  }
  return step.End(true);
}

bool DownloadCsvHeaders(ModbusLink& link, const ProjectTables& project, std::span<std::uint8_t> memory,
                        bool download, const TransferView& view) {
  Step step(link, download, view, "CSV Headers...");
  const int tasks = project.TaskCount;
  if (tasks >= static_cast<int>(project.Tasks.size())) return step.End(false);
  for (int t = 1; t <= std::min(tasks, kCsvHeaderTasks); ++t) {
    const std::string& header = project.Tasks[static_cast<std::size_t>(t)].CsvHeader;
    if (header.empty()) continue;
    const int length = BuildCsvHeader(memory, t, header);
    if (!download) continue;
    const int base = kCsvHeaderBase + kCsvHeaderAreaSize * (t - 1);
    // The frames cover the text and its NUL.
    for (int k = 0; k <= length / kFrameSize; ++k) {
      if (!Send(link, memory, base + kFrameSize * k, kFrameSize)) return step.End(false);
    }
  }
  return step.End(true);
}

bool DownloadTextBlocks(ModbusLink& link, const ProjectTables& project, const DeviceType& type,
                        const BuildSwitches& switches, std::span<std::uint8_t> memory, bool download,
                        const TransferView& view) {
  Step step(link, download, view, "ing Blocks...");
  // The customer's controllers keep blocks 0..15 for themselves.
  const int first = switches.EditionCustomerRQ ? kCustomerFirstTextBlock : 0;
  const int last = type.BlockCount - 1;
  if (first > last) return step.End(true);
  if (last >= static_cast<int>(project.TextBlocks.size()) || type.BlockSize <= 0 ||
      !FitsMirror(memory, type.BlockBase, static_cast<long long>(type.BlockSize) * (last + 1))) {
    return step.End(false);
  }
  for (int i = first; i <= last; ++i) {
    BuildTextBlock(memory, type, i, project.TextBlocks[static_cast<std::size_t>(i)]);
    if (!download) continue;
    const int base = type.BlockBase + type.BlockSize * i;
    for (int k = 0; k < type.BlockSize / kFrameSize; ++k) {
      if (!Send(link, memory, base + kFrameSize * k, kFrameSize)) return step.End(false);
    }
  }
  return step.End(true);
}

}  // namespace qvr
