#pragma once

#include <cstdint>

#include "compiler/compile.h"
#include "model/app_state.h"

// The instruction records of the controller image: one 10-byte record per rung or scheduler
// task, and for the local blocks and the tasks a block of data appended to the data area.
namespace qvr {

inline constexpr std::int32_t kImageHeaderBytes = 4;
inline constexpr std::int32_t kRecordBytes = 10;
inline constexpr int kMaxImageRecords = 255;  // the header counts them in one byte
inline constexpr int kBlockBytes = 34;        // opcode, 0 and eight parameter slots
inline constexpr int kMaxBlockLength = 255;   // record byte 7

// Device memory of the CSV header lines that USB types download: one area per task, for its
// line and the closing 0. The compile refuses a longer line.
inline constexpr std::uint16_t kCsvHeaderBase = 0x9E00;
inline constexpr int kCsvHeaderAreaSize = 512;
inline constexpr int kCsvHeaderTasks = 8;  // tasks 1..8 have an area

// Image offset of record k (1-based).
constexpr std::int32_t RecordOffset(int k) { return kImageHeaderBytes + kRecordBytes * (k - 1); }

// Whether a rung of class `funzione` gets an instruction record; the other classes are left
// out of the image and take no record number.
bool ClassYieldsRecord(int funzione);

// Where the display bitmaps begin: they fill the top of the program area, so records and block
// data must stay below this offset. The maximum program size when the device type has no
// display or the project no bitmaps.
std::int32_t BitmapRegionStart(const DeviceType& device, const ProjectTables& project);

// Encodes rung `rung` of program `program` at the end of the image: its record at
// ImageRecordCount + 1 and, for a local block, its data at ImageDataEnd. Label targets, the
// Call Page rewrite and a linearisation block's table addresses are written into the rung
// first. A rung that cannot be encoded (a table not in the project, a block longer than a
// record can say, a page count the program slots cannot hold) is refused: left out of the
// image, with its error. An unresolved label is encoded with the targets found so far and
// the label error. Nothing is written at or above BitmapRegionStart.
RungResult CompileRung(AppState& state, int program, int rung);

// Bytes of the record of `task` as CompileTask lays it out: the block header's length, the
// opcode, 0 and the parameter bytes, and the enable extension where the device type has one.
int TaskRecordLength(const DeviceType& device, const SchedulerTask& task);

// Appends the record and block data of scheduler task `task` (1..36); on USB device types
// also builds a CSV logger's header line. False, with nothing written, when the task cannot be
// placed (a block longer than a record can say): that ends the whole compile.
bool CompileTask(AppState& state, int task);

}  // namespace qvr
