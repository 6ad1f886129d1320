#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/build_switches.h"

// The export image file: what a download would put in a controller's memory, written to one
// file behind a 256-byte header that names the file's family, the program version and the
// regions of device memory it carries. Byte a of device memory lies at file offset
// a - 512 + H, H being 256 with the header and 0 without.
namespace qvr {

inline constexpr int kExportHeaderSize = 256;
inline constexpr int kExportCrcOffset = 126;   // the CRC covers bytes 0..125
inline constexpr int kExportRegionEntries = 65;  // 0..64; the layouts use 0..9
inline constexpr std::int32_t kExportAddressOrigin = 0x200;  // device address at offset H

// Layout A is the customer edition's (program, variables, text blocks 16 and up), layout B
// every other build's.
enum class ExportLayout { A, B };

struct ExportFormat {
  ExportLayout Layout = ExportLayout::B;
  std::string Magic = "DEVZR";  // five ASCII letters
};

// Layout and magic as the build switches choose them.
ExportFormat ExportFormatFor(const BuildSwitches& switches);
// The save dialog's extension, with its dot.
std::string ExportExtension(const BuildSwitches& switches);

struct ExportRegion {
  std::int32_t Start = 0;  // first device address
  std::int32_t End = 0;    // last device address, included
  std::int16_t Flag = 0;   // 0: carries data and is listed in the header; -1: zeros only
};

using ExportRegions = std::array<ExportRegion, kExportRegionEntries>;

// The file as it is built: bytes at their offsets, grown with zeros as writes reach further.
struct ExportFile {
  std::int32_t Base = 0;  // H
  std::vector<std::uint8_t> Bytes;

  void Put(std::size_t offset, std::uint8_t value);
  std::size_t OffsetOf(std::int32_t address) const {
    return static_cast<std::size_t>(address - kExportAddressOrigin + Base);
  }
};

void SetExportRegion(ExportRegions& regions, int index, std::int32_t start, std::int32_t end,
                     std::int16_t skip);
// Fills the layout's entries (0..7 for A, 0..9 for B) and returns how many it used.
int FillExportRegions(ExportRegions& regions, ExportLayout layout);
// `value` as four bytes, least significant first, at memory[position..position+3].
void PutLong32(std::span<std::uint8_t> memory, double value, std::int32_t position);
// memory[0 .. last-1] at file offsets position .. position+last-1.
void PutImageBytes(ExportFile& file, std::span<const std::uint8_t> memory, std::int32_t position,
                   std::int32_t last);
// Region `index`: with data, memory's byte a at a's offset; a zero region, a 16-bit zero per
// address, so its last word reaches one byte past its end.
void WriteExportRegion(ExportFile& file, std::span<const std::uint8_t> memory,
                       const ExportRegions& regions, int index, bool withData);

// The header in memory[0..255]: cleared, magic, version characters, the listed regions of the
// first `used` entries, CRC.
void BuildExportHeader(std::span<std::uint8_t> memory, const ExportFormat& format,
                       const BuildInfo& build, const ExportRegions& regions, int used);

// Compiles the project, runs the serialisers in export mode and lays everything out in the
// file. Nothing when the compile or a serialiser failed: an image with holes must not pass for
// a controller's memory. Logs what the layout leaves out of the file.
std::optional<std::vector<std::uint8_t>> BuildExportFile(ModbusLink& link, AppState& state, bool header,
                                                         bool regions, const ExportFormat& format);

// UiTexts of the export's lines on what its file leaves out ("%1" what, one of the four after
// the variable count's own line, "%2" which), and on the variables over the program's top
// ("%1".."%2" the addresses).
inline constexpr int kLeftOutText = 372;
inline constexpr int kVariableCountLeftOutText = 373;
inline constexpr int kLeftOutVariablesText = 304;
inline constexpr int kLeftOutStringsText = 374;
inline constexpr int kLeftOutCsvHeadersText = 375;
inline constexpr int kLeftOutTextBlocksText = 376;
inline constexpr int kVariablesCoverProgramText = 377;

// UiText of the message of a file the export or an EEPROM upload could not write ("%1" its
// path, "%2" why).
inline constexpr int kCannotWritePathText = 258;

// The file name the user chose; empty when the dialog was cancelled.
using ChooseExportFile = std::function<std::string()>;

// The "Export" menu command: asks for the file, builds it, and replaces the file whole.
// True after "Export Successful"; false when cancelled, or after "Export Failed" (a compile or
// serialiser failure, or a file that could not be written, which keeps its old content).
bool ExportImage(ModbusLink& link, AppState& state, bool header, bool regions, const ChooseExportFile& choose);
bool ExportImage(ModbusLink& link, AppState& state, bool header, bool regions, const ChooseExportFile& choose,
                 const ExportFormat& format);

}  // namespace qvr
