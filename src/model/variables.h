#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qvr {

inline constexpr const char* kDefaultOutputFormat = "%+5.0f";

// One project variable. Which fields count depends on Format (a ValueFormat code):
// numeric types read Location; "String (Ram)" and "String (Eprom)" also carry an
// alternate location chosen in the controller by TriggerReg and Mask.
struct VariableRecord {
  std::int32_t Location = 0;     // register, location register or string id, by type
  std::uint8_t Format = 0;       // ValueFormat
  std::string OutputFormat = kDefaultOutputFormat;  // string types keep their alternate-location text here
  std::string Label;
  std::int32_t AltLocation = 0;
  std::int32_t TriggerReg = 0;
  std::int16_t Mask = 0;         // 0: no alternate location
  std::int16_t Swap = 0;         // the "Swap" box: 1 ticked, 0 not
  std::string CsvHeader;         // column header in a logger's CSV header line

  bool operator==(const VariableRecord&) const = default;
};

// A short project text, downloaded to a fixed area of device memory.
struct StringEntry {
  std::string Text;

  bool operator==(const StringEntry&) const = default;
};

// A longer project text (several lines) with a description.
struct TextBlock {
  std::string Text;
  std::string Description;

  bool operator==(const TextBlock&) const = default;
};

inline constexpr int kVariableRecords = 257;  // 0..256; the byte count keeps 255 and 256 unused
inline constexpr int kMaxVariableCount = 255;
inline constexpr int kStringEntries = 129;    // 0..128
inline constexpr int kTextBlocks = 33;        // 0..32

// Watch list: element 0 is the count, 1..count the watched register numbers.
inline constexpr int kWatchListSize = 101;  // 0..100
inline constexpr int kMaxWatched = 100;
using WatchListTable = std::array<std::int16_t, kWatchListSize>;

}  // namespace qvr
