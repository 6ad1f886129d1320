/*
 * Lays the project out as one file that mirrors a controller's memory. ExportImage asks for a
 * path, BuildExportFile makes the bytes, and an atomic write puts them on disk. The header goes
 * first, since it sets the base that turns device addresses into file offsets; the compiled
 * program follows, then the data regions. The serialisers fill the shared mirror,
 * state.Device.DeviceMemory, so each must run before the region that copies from it. One region
 * table drives the header's list, the copying and the closing report on data left out.
 */
#include "transfer/export_image.h"

#include <algorithm>
#include <cstdio>

#include "compiler/compile.h"
#include "transfer/memory_images.h"
#include "model/write_failure_text.h"
#include "util/atomic_files.h"
#include "util/checksum.h"
#include "util/codepage.h"

namespace qvr {
namespace {

constexpr int kMagicLength = 5;
constexpr int kFirstRegionEntry = 8;
constexpr std::int16_t kZeros = -1;
constexpr int kVariableRegion = 2;

// Both ends are included: row 0 of layout A ends at 0x1DF0 and row 1 starts at 0x1DF1. A row's
// position is its region number, which BuildExportFile uses directly, so rows cannot be reordered
// alone.
struct LayoutRow {
  std::int32_t start;
  std::int32_t end;
  std::int16_t flag;
};

// File consumers read these tables through the header: they stay byte for byte.
constexpr std::array<LayoutRow, 8> kLayoutA = {{
    {0x0200, 0x1DF0, 0},
    {0x1DF1, 0x1DFE, kZeros},
    {0x1DFF, 0x3DFF, 0},
    {0x3E00, 0x8BFF, kZeros},
    {0x8C00, 0x9BFF, kZeros},
    {0x9C00, 0xAFFF, kZeros},
    {0xD000, 0xEFFF, 0},
    {0xF000, 0xFFFF, kZeros},
}};

// The rows meet without gaps and alternate: even ones carry data, odd ones zeros.
constexpr std::array<LayoutRow, 10> kLayoutB = {{
    {0x0200, 0x1803, 0},
    {0x1804, 0x1DFE, kZeros},
    {0x1DFF, 0x25FF, 0},
    {0x2600, 0x8BFF, kZeros},
    {0x8C00, 0x9C1F, 0},
    {0x9C20, 0x9DFF, kZeros},
    {0x9E00, 0xADFF, 0},
    {0xAE00, 0xBFFF, kZeros},
    {0xC000, 0xC7FF, 0},
    {0xC800, 0xFFFF, kZeros},
}};

std::string Hex4(std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

// "0..7, 12, 14..15"
std::string IndexRanges(const std::vector<int>& indices) {
  std::string out;
  for (std::size_t i = 0; i < indices.size();) {
    // j moves to the last index of an unbroken run, so the indices must ascend: 0, 1, 2, 5 gives
    // "0..2, 5".
    std::size_t j = i;
    while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(indices[i]);
    if (j > i) out += ".." + std::to_string(indices[j]);
    i = j + 1;
  }
  return out;
}

// Which device addresses the file carries from the mirror: the data regions after the
// program's.
class Coverage {
 public:
  Coverage(const ExportRegions& regions, int used) : covered_(65536, false) {
    // Entry 0 is skipped because the program comes from the compiled image, not from the mirror.
    for (int i = 1; i < used; ++i) {
      const ExportRegion& r = regions[static_cast<std::size_t>(i)];
      if (r.Flag != 0) continue;
      for (std::int32_t a = std::max(r.Start, 0); a <= std::min(r.End, 65535); ++a) {
        covered_[static_cast<std::size_t>(a)] = true;
      }
    }
  }

  // One address outside the memory or the data regions is enough to fail the range; a length of 0
  // passes at any start.
  bool Covers(std::int32_t start, std::int32_t length) const {
    for (std::int32_t a = start; a < start + length; ++a) {
      if (a < 0 || a > 65535 || !covered_[static_cast<std::size_t>(a)]) return false;
    }
    return true;
  }

 private:
  std::vector<bool> covered_;
};

// Names the serialised data that falls outside the file's regions, rather than letting it
// turn into zeros unnoticed.
void LogLeftOut(AppState& state, Ui& ui, const Coverage& file, ExportLayout layout) {
  const DeviceType& type = state.CurrentDeviceType();
  const ProjectTables& p = state.Project;
  const auto& texts = state.Texts.UiText;
  const auto report = [&ui, &texts](int what, const std::vector<int>& missing) {
    if (!missing.empty()) {
      ui.LogWrite(FillIn(texts[kLeftOutText], {texts[static_cast<std::size_t>(what)], IndexRanges(missing)}));
    }
  };

  // Variables past the type's count are never serialised; the variables step has said so.
  const int sent = SentVariableCount(p, type);
  // The byte just below the first record holds the count less one, so it can fall outside a region
  // that covers the records.
  if (sent > 0 && !file.Covers(type.VariableBase - 1, 1))
    ui.LogWrite(texts[kVariableCountLeftOutText]);
  std::vector<int> variables;
  for (int i = 0; i < sent; ++i) {
    if (!file.Covers(type.VariableBase + i * type.VariableRecordSize, kVariableRecordBytes)) variables.push_back(i);
  }
  report(kLeftOutVariablesText, variables);

  // Layout A runs neither the string nor the CSV header serialiser, so it has nothing of theirs to
  // report.
  if (layout == ExportLayout::B) {
    std::vector<int> strings;
    // StringCount is itself a valid index, hence <=, as in DownloadStrings. Empty strings are
    // passed over: leaving them out loses only zeros.
    for (int i = 0; i <= type.StringCount && i < static_cast<int>(p.StringTable.size()); ++i) {
      if (!p.StringTable[static_cast<std::size_t>(i)].Text.empty() &&
          !file.Covers(type.StringBase + kStringSize * i, kStringSize)) {
        strings.push_back(i);
      }
    }
    report(kLeftOutStringsText, strings);

    std::vector<int> headers;
    for (int t = 1; t <= std::min<int>(p.TaskCount, kCsvHeaderTasks); ++t) {
      const std::string& text = p.Tasks[static_cast<std::size_t>(t)].CsvHeader;
      // The same bound as BuildCsvHeader, counted in code-page bytes, plus one for the NUL: a
      // 10-byte header needs 11 bytes covered.
      const int length = std::min<int>(static_cast<int>(Utf8ToCp1252(text).size()), kCsvHeaderAreaSize - 1) + 1;
      if (!text.empty() && !file.Covers(kCsvHeaderBase + kCsvHeaderAreaSize * (t - 1), length)) headers.push_back(t);
    }
    report(kLeftOutCsvHeadersText, headers);
  }

  std::vector<int> blocks;
  // DownloadTextBlocks starts at the same block, so the lower ones are not serialised and must not
  // be reported as lost.
  const int first = state.Build.Switches.EditionCustomerRQ ? kCustomerFirstTextBlock : 0;
  for (int i = first; i < type.BlockCount && i < static_cast<int>(p.TextBlocks.size()); ++i) {
    const std::string& text = p.TextBlocks[static_cast<std::size_t>(i)].Text;
    if (text.empty()) continue;
    // No byte is added for a NUL here: a text that fills its block has none.
    const int length = std::min<int>(static_cast<int>(Utf8ToCp1252(text).size()), type.BlockSize);
    if (!file.Covers(type.BlockBase + type.BlockSize * i, length)) blocks.push_back(i);
  }
  report(kLeftOutTextBlocksText, blocks);
}

}  // namespace

// The later write to an offset wins. Variables laid over the program area depend on this, and so
// does the data that follows a zero region.
void ExportFile::Put(std::size_t offset, std::uint8_t value) {
  if (offset >= Bytes.size()) Bytes.resize(offset + 1, 0);
  Bytes[offset] = value;
}

ExportFormat ExportFormatFor(const BuildSwitches& switches) {
  ExportFormat format;
  // Layout and magic are decided apart: EditionCustomerRQ gives A with "DEVKQ", EditionBrandB
  // alone gives B with "DEVKQ", and neither gives B with "DEVZR".
  format.Layout = switches.EditionCustomerRQ ? ExportLayout::A : ExportLayout::B;
  format.Magic = switches.EditionBrandB || switches.EditionCustomerRQ ? "DEVKQ" : "DEVZR";
  return format;
}

std::string ExportExtension(const BuildSwitches& switches) { return switches.EditionBrandB ? ".dkq" : ".dzr"; }

void SetExportRegion(ExportRegions& regions, int index, std::int32_t start, std::int32_t end, std::int16_t skip) {
  regions[static_cast<std::size_t>(index)] = ExportRegion{start, end, skip};
}

// Entries past the returned count are left alone. Loops must stop at that count, because a default
// entry has Flag 0 and would pass for a data region at address 0.
int FillExportRegions(ExportRegions& regions, ExportLayout layout) {
  const std::span<const LayoutRow> rows =
      layout == ExportLayout::A ? std::span<const LayoutRow>(kLayoutA) : std::span<const LayoutRow>(kLayoutB);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SetExportRegion(regions, static_cast<int>(i), rows[i].start, rows[i].end, rows[i].flag);
  }
  return static_cast<int>(rows.size());
}

void PutLong32(std::span<std::uint8_t> memory, double value, std::int32_t position) {
  // Going through a signed 64-bit integer cuts the fraction and lets a negative value wrap, where
  // a direct cast to unsigned would be undefined. 0x1803 is stored as 03 18 00 00.
  const auto word = static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
  for (int i = 0; i < 4; ++i) {
    memory[static_cast<std::size_t>(position + i)] = static_cast<std::uint8_t>(word >> (8 * i));
  }
}

void PutImageBytes(ExportFile& file, std::span<const std::uint8_t> memory, std::int32_t position, std::int32_t last) {
  for (std::int32_t i = 0; i < last; ++i) {
    file.Put(static_cast<std::size_t>(position + i), memory[static_cast<std::size_t>(i)]);
  }
}

void WriteExportRegion(ExportFile& file, std::span<const std::uint8_t> memory, const ExportRegions& regions,
                       int index, bool withData) {
  const ExportRegion& region = regions[static_cast<std::size_t>(index)];
  for (std::int32_t a = region.Start; a <= region.End; ++a) {
    if (withData) {
      file.Put(file.OffsetOf(a), memory[static_cast<std::size_t>(a)]);
    } else {
      // The second zero lands on the next address: layout B's region 1 ends at 0x1DFE but also
      // clears 0x1DFF, where region 2 begins. A zero region must therefore be written before the
      // data region above it.
      file.Put(file.OffsetOf(a), 0);
      file.Put(file.OffsetOf(a) + 1, 0);
    }
  }
}

void BuildExportHeader(std::span<std::uint8_t> memory, const ExportFormat& format, const BuildInfo& build,
                       const ExportRegions& regions, int used) {
  std::fill_n(memory.begin(), kExportHeaderSize, std::uint8_t{0});
  for (int i = 0; i < kMagicLength && i < static_cast<int>(format.Magic.size()); ++i) {
    memory[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(format.Magic[static_cast<std::size_t>(i)]);
  }
  // "1.8" gives '1' and '8': the major and minor digits around the point.
  const auto character = [](const std::string& text, std::size_t at) {
    return at < text.size() ? static_cast<std::uint8_t>(text[at]) : std::uint8_t{0};
  };
  memory[5] = character(build.AppVersion, 0);
  memory[6] = character(build.AppVersion, 2);
  memory[7] = character(build.BuildLetter, 0);
  // Each listed region takes 8 bytes from byte 8 on: the five of layout B fill bytes 8..47. At
  // most 14 fit before the CRC at byte 126.
  std::int32_t position = kFirstRegionEntry;
  for (int i = 0; i < used; ++i) {
    const ExportRegion& r = regions[static_cast<std::size_t>(i)];
    if (r.Flag != 0) continue;
    PutLong32(memory, r.Start, position);
    PutLong32(memory, r.End, position + 4);
    position += 8;
  }
  // Must come last, since any later change to bytes 0..125 would make the CRC wrong.
  const Crc16 crc = ComputeCrc16(memory.first(kExportCrcOffset));
  memory[kExportCrcOffset] = crc.lo;
  memory[kExportCrcOffset + 1] = crc.hi;
}

std::optional<std::vector<std::uint8_t>> BuildExportFile(ModbusLink& link, AppState& state, bool header,
                                                         bool regions, const ExportFormat& format) {
  Ui& ui = link.GetUi();
  std::vector<std::uint8_t>& memory = state.Device.DeviceMemory;

  ExportRegions table{};
  const int used = FillExportRegions(table, format.Layout);
  ExportFile file;
  file.Bytes.reserve(65536);
  if (header) {
    BuildExportHeader(memory, format, state.Build, table, used);
    // Byte 255 is not written; the file holds it as zero all the same.
    PutImageBytes(file, memory, 0, kExportHeaderSize - 1);
    // Must be set before the first device address is placed: 0x200 now maps to offset 256, and to
    // 0 without a header.
    file.Base = kExportHeaderSize;
  }

  const std::int32_t size = CompileProject(state, ui);
  state.Compiler.CompiledSize = size;
  // Either sign of failure ends the export before any program byte is placed; CompiledSize has
  // been updated by then.
  if (size == 0 || state.Compiler.CompileErrorCount != 0) return std::nullopt;

  const DeviceType& type = state.CurrentDeviceType();
  // Copies the whole program area, not just the compiled size. Entry 0 of ControllerImage stands
  // for address 0x200, so ProgramBase must not lie below that.
  for (std::int32_t a = type.ProgramBase; a < type.ProgramBase + type.ProgramMaxSize; ++a) {
    file.Put(file.OffsetOf(a), state.Compiler.ControllerImage[static_cast<std::size_t>(a - kExportAddressOrigin)]);
  }
  // A member of a local is not moved implicitly; without std::move the whole buffer would be
  // copied.
  if (!regions) return std::move(file.Bytes);

  // Each serialiser stands left of the &&, so it runs and logs its own outcome even after an
  // earlier one failed. The false they are given as `download` means they fill the mirror and send
  // no frames.
  bool serialised = true;
  const auto data = [&](int index) { WriteExportRegion(file, memory, table, index, true); };
  const auto zeros = [&](int index) { WriteExportRegion(file, memory, table, index, false); };
  if (format.Layout == ExportLayout::A) {
    // Region 2 lies inside the larger program area: the variables replace its top.
    const ExportRegion& variables = table[kVariableRegion];
    const std::int32_t programTop = type.ProgramBase + type.ProgramMaxSize - 1;
    if (programTop >= variables.Start) {
      ui.LogWrite(FillIn(state.Texts.UiText[kVariablesCoverProgramText], {Hex4(variables.Start), Hex4(programTop)}));
    }
    serialised = DownloadVariables(link, state.Project, type, state.Texts, memory, false) && serialised;
    data(2);
    serialised =
        DownloadTextBlocks(link, state.Project, type, state.Build.Switches, memory, false) && serialised;
    // This layout writes no zero regions: Put's growth fills whatever nothing has reached below
    // 0xD000.
    data(6);
  } else {
    // Ascending order matters here, as each zero region spills one byte into the data region
    // written after it.
    zeros(1);
    serialised = DownloadVariables(link, state.Project, type, state.Texts, memory, false) && serialised;
    data(2);
    zeros(3);
    serialised = DownloadStrings(link, state.Project, type, memory, false) && serialised;
    data(4);
    zeros(5);
    serialised = DownloadCsvHeaders(link, state.Project, memory, false) && serialised;
    data(6);
    zeros(7);
    serialised =
        DownloadTextBlocks(link, state.Project, type, state.Build.Switches, memory, false) && serialised;
    data(8);
    // The last word reaches address 0x10000, which makes the file 65281 bytes long with a header
    // and 65025 without.
    zeros(9);
  }
  if (!serialised) return std::nullopt;
  LogLeftOut(state, ui, Coverage(table, used), format.Layout);
  return std::move(file.Bytes);
}

bool ExportImage(ModbusLink& link, AppState& state, bool header, bool regions, const ChooseExportFile& choose) {
  return ExportImage(link, state, header, regions, choose, ExportFormatFor(state.Build.Switches));
}

bool ExportImage(ModbusLink& link, AppState& state, bool header, bool regions, const ChooseExportFile& choose,
                 const ExportFormat& format) {
  Ui& ui = link.GetUi();
  BusyScope busy(ui);
  ui.LogStart();
  ui.LogWrite("Exporting ...");
  // The busy state is lifted while the user chooses, and again before the failure message. A
  // missing `choose` counts as a cancel, which ends without a closing log line.
  busy.Set(false);
  const std::string path = choose ? choose() : std::string();
  busy.Set(true);
  if (path.empty()) return false;

  const auto bytes = BuildExportFile(link, state, header, regions, format);
  if (!bytes) {
    ui.LogWrite("Export Failed");
    return false;
  }
  // Written whole or not at all: the old file stays until the new one is complete.
  const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  WriteFailure failure;
  if (!WriteFileAtomically(path, content, failure)) {
    ui.LogWrite("Export Failed");
    busy.Set(false);
    ui.ShowMessage(FillIn(link.Texts().UiText[kCannotWritePathText], {path, WriteFailureReason(failure, link.Texts())}),
                   MessageIcon::Critical);
    return false;
  }
  ui.LogWrite("Export Successful");
  return true;
}

}  // namespace qvr
