#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/modbus_link.h"
#include "transfer/hex_list.h"

// EEPROM image transfers: a range of 32-byte blocks of device memory to a HexImage and a file,
// and back. Block b covers addresses 32 b .. 32 b + 31; a range is the first block and the
// block after the last. Used by the device memory dialog and by the production test.
namespace qvr {

inline constexpr int kEepromBlockSize = 32;
inline constexpr int kEepromBlockCount = 2048;
// Before every block of a download: the device may still be writing the previous one.
inline constexpr double kEepromBlockPauseSeconds = 0.01;
// A clear keeps the device's own bytes below the first user block and at the top of memory.
inline constexpr int kClearFirstBlock = 16;
inline constexpr int kClearLastAddress = 65525;

struct BlockRange {
  int first = 0;
  int end = 0;  // the block after the last

  int Count() const { return end - first; }
  bool operator==(const BlockRange&) const = default;
};

// Blocks 0..2047 and first <= end.
bool ValidBlockRange(BlockRange range);

// The blocks that hold addresses `from` .. `to` (0..65535, from <= to), for a list and a raw
// file alike.
BlockRange BlocksOfAddresses(int from, int to);

// What a clear of `range` writes: its blocks from block 16 on, block 2047 ending at 65525.
struct ClearPlan {
  BlockRange blocks;
  bool keepsLow = false;   // the range reached into addresses 0..511
  bool keepsHigh = false;  // the range reached into addresses 65526..65535

  bool operator==(const ClearPlan&) const = default;
};
ClearPlan PlanClear(BlockRange range);

// The percentage of a download of blocks up to `endBlock` once `block` is written, rounded
// with halves to even.
int HexDownloadProgress(int block, int endBlock);

// UiTexts of a refused transfer and its lines (another transfer running is the link's
// kTransferRunningText): blocks outside the memory
// ("%1".."%2" the blocks, "%3" the last); a list of the wrong count ("%1" its values, "%2" the
// range's bytes; with "%3" the range's first address and "%4" the bytes from address 0); the
// ends a clear keeps.
inline constexpr int kBlocksRefusedText = 362;
inline constexpr int kValuesNeededText = 363;
inline constexpr int kValuesNeededFromText = 364;
inline constexpr int kLowAddressesKeptText = 367;
inline constexpr int kHighAddressesKeptText = 368;

// Places the values of a list read from `fileName` for a download of `range`: a list of exactly
// the range's bytes goes to its first address; one of at least 32 x range.end values is an
// image from address 0 (its first 32 x range.end values are taken). Any other count is refused
// with false and `error`, in the language of `texts`, and the image is left as it was.
bool PlaceListValues(const HexList& list, BlockRange range, const std::string& fileName, HexImage& image,
                     std::string& error, const LanguageTexts& texts);

// The chosen file of a transfer, asked when the transfer needs it; "" when the user chose none.
using FileChoice = std::function<std::string()>;

enum class HexFileForm { List, Raw };

// What a running transfer reports besides the log: the dialog's bar (0..100, a real value, at
// the start of each block) and, for a download, the percentage done after each block; and
// `stopped`, true once the window that runs it has gone: the transfer then sends nothing more
// and ends with its failure line.
struct EepromProgress {
  std::function<void(double)> bar;
  std::function<void(int)> downloadPercent;
  std::function<bool()> stopped;
};

// File (when `file` is set) to image, then image to device, one write per block after a pause,
// a failed block sent once more. Logs "Downloading ..." and "Download Successful", or
// "Download Failed" when a block fails twice or the transfer was stopped (the blocks before it
// are written). A bad range
// or file is refused with a message and nothing is sent; a download while another transfer
// runs on the link is refused with a log line. True after "Download Successful".
bool DownloadEepromImage(ModbusLink& link, HexImage& image, BlockRange range, const FileChoice& file = {},
                         const EepromProgress& progress = {}, double pauseSeconds = kEepromBlockPauseSeconds);

// Device to image, block by block without pause or retry, then to the file (when `file` is set
// and gives a name) as a list or a raw file. Logs "Uploading ...", then "Upload Successful"
// once the file is written, or "Upload Failed" for a failed block or a stop (no file is
// written) or a failed save, which also shows a message with the reason and keeps the old
// file. True when the blocks were read and any file chosen was written.
bool UploadEepromImage(ModbusLink& link, HexImage& image, BlockRange range, const FileChoice& file,
                       HexFileForm form, const EepromProgress& progress = {});

// Fills image addresses 512..65525 with 0xFF and writes the range's blocks as PlanClear says,
// as a download without a file; a log line names each part of memory kept.
bool ClearEepromRange(ModbusLink& link, HexImage& image, BlockRange range, const EepromProgress& progress = {},
                      double pauseSeconds = kEepromBlockPauseSeconds);

// True while a transfer of this file runs on `link`.
bool EepromTransferRunning(const ModbusLink& link);

}  // namespace qvr
