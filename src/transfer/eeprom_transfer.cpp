/*
 * Moves device memory in blocks between a Modbus link and a HexImage. A download can load the
 * image from a file before sending it, an upload fills the image and can then save it, and a clear
 * fills part of the image with 0xFF and sends that. Each operation first refuses a link that is
 * already busy or a bad range, then holds a TransferGuard until it returns. Download and clear
 * share WriteBlocks. The stop callback is polled before every request, and a stopped transfer
 * returns false through the failure path.
 */
#include "transfer/eeprom_transfer.h"

#include <algorithm>
#include <set>
#include <span>

#include "link/device_access.h"
#include "link/modbus_frame.h"
#include "transfer/download.h"
#include "transfer/export_image.h"
#include "model/write_failure_text.h"
#include "util/atomic_files.h"

namespace qvr {
namespace {

constexpr int kLastBlock = kEepromBlockCount - 1;

// Links with a block transfer in progress. The download's pauses run window events, so a
// click or the production test could start a second transfer whose frames and image reloads
// would interleave with the first.
std::set<const ModbusLink*>& RunningLinks() {
  static std::set<const ModbusLink*> links;
  return links;
}

// Marks the link as busy for the lifetime of the object, so every return path releases it. Create
// it only after RefusedWhileRunning has returned false: a second guard on the same link would
// erase the first one's entry when it ends.
class TransferGuard {
 public:
  explicit TransferGuard(ModbusLink& link) : link_(link) { RunningLinks().insert(&link_); }
  ~TransferGuard() { RunningLinks().erase(&link_); }
  TransferGuard(const TransferGuard&) = delete;
  TransferGuard& operator=(const TransferGuard&) = delete;

 private:
  ModbusLink& link_;
};

// Has to run before the caller's own TransferGuard exists, otherwise the caller would be refused
// because of its own entry.
bool RefusedWhileRunning(ModbusLink& link) {
  if (!EepromTransferRunning(link)) return false;
  Ui& ui = link.GetUi();
  ui.LogStart();
  ui.LogWrite(link.Texts().UiText[kTransferRunningText]);
  return true;
}

// The end of a range is exclusive, so the message shows end - 1 as the last block.
bool RefusedRange(ModbusLink& link, BlockRange range) {
  if (ValidBlockRange(range)) return false;
  link.GetUi().ShowMessage(FillIn(link.Texts().UiText[kBlocksRefusedText],
                                  {std::to_string(range.first), std::to_string(range.end - 1),
                                   std::to_string(kLastBlock)}),
                           MessageIcon::Exclamation);
  return true;
}

// Shows the share of blocks before this one: in range 2..6, block 3 gives 100 * 1 / 4 = 25. The
// last block gives 75, so filling the bar is left to the caller. The count test avoids a division
// by zero.
void ShowBar(const EepromProgress& progress, int block, BlockRange range) {
  if (progress.bar && range.Count() > 0) progress.bar(100.0 * (block - range.first) / range.Count());
}

// Without a callback a transfer cannot be stopped.
bool Stopped(const EepromProgress& progress) { return progress.stopped && progress.stopped(); }

// Writes `blocks` from the image, no byte past `lastAddress`.
bool WriteBlocks(ModbusLink& link, const HexImage& image, BlockRange blocks, int lastAddress,
                 const EepromProgress& progress, double pauseSeconds) {
  Ui& ui = link.GetUi();
  FramePauseCoversGap gap(link, pauseSeconds);
  for (int b = blocks.first; b < blocks.end; ++b) {
    // The pause comes before the send, so a stop raised by a window event during it is seen before
    // the block goes out.
    PauseSeconds(ui, pauseSeconds);
    const int address = b * kEepromBlockSize;
    // A block that contains lastAddress is cut off after it. The count stays positive only while
    // the block starts at or below lastAddress, which the caller's range has to ensure.
    const int count = std::min(kEepromBlockSize, lastAddress + 1 - address);
    const auto request = MemoryWriteRequest(
        link.Node(), static_cast<std::uint16_t>(address),
        std::span(image.bytes).subspan(static_cast<std::size_t>(address), static_cast<std::size_t>(count)));
    // The exchange logs its own lines; a block that fails once is sent once more. A stopped
    // transfer sends nothing more: the block in flight was the last.
    const auto send = [&] { return !Stopped(progress) && SendRequest(link, request, false).result == ComOk; };
    // The second call runs only when the first has failed. After a stop both return false without
    // sending, so the transfer ends here.
    if (!send() && !send()) {
      ui.LogWrite("Download Failed");
      return false;
    }
    // This percentage counts from block 0, unlike the bar: for range 10..20 the first block
    // already reports 100 * 11 / 20 = 55.
    if (progress.downloadPercent) progress.downloadPercent(HexDownloadProgress(b, blocks.end));
    ShowBar(progress, b, blocks);
  }
  ui.LogWrite("Download Successful");
  return true;
}

}  // namespace

// An empty range, first equal to end, is valid: the transfer loops then send nothing and end as
// successful.
bool ValidBlockRange(BlockRange range) {
  return range.first >= 0 && range.first <= range.end && range.end <= kEepromBlockCount;
}

// Widens the addresses to whole blocks, with an exclusive end: 40 to 100 gives first = 1 and end =
// 4, which covers 32..127.
BlockRange BlocksOfAddresses(int from, int to) { return {from / kEepromBlockSize, to / kEepromBlockSize + 1}; }

// Only the start of the range is moved here; at the upper end the plan just sets keepsHigh, and
// WriteBlocks applies the address limit.
ClearPlan PlanClear(BlockRange range) {
  ClearPlan plan;
  plan.blocks = range;
  if (range.Count() <= 0) return plan;
  plan.keepsLow = range.first < kClearFirstBlock;
  plan.keepsHigh = range.end > kClearLastAddress / kEepromBlockSize;
  // The start is raised to the first clearable block but never past the end, so a range wholly
  // below it becomes empty instead of getting a negative count.
  plan.blocks.first = std::min(std::max(range.first, kClearFirstBlock), range.end);
  return plan;
}

int HexDownloadProgress(int block, int endBlock) {
  if (endBlock <= 0) return 0;
  const int n = 100 * (block + 1);
  int q = n / endBlock;
  const int twiceRest = 2 * (n % endBlock);
  if (twiceRest > endBlock || (twiceRest == endBlock && q % 2 == 1)) ++q;
  return q;
}

// The number of values decides where they go. For range 2..4, exactly 64 values land at 64..127,
// while 128 or more are taken as starting at address 0 and fill 0..127. Anything else, such as
// 100, is refused with the image unchanged. The range must already be valid, since it bounds the
// writes into the image.
bool PlaceListValues(const HexList& list, BlockRange range, const std::string& fileName, HexImage& image,
                     std::string& error, const LanguageTexts& texts) {
  const std::size_t count = list.values.size();
  const auto rangeBytes = static_cast<std::size_t>(range.Count() * kEepromBlockSize);
  const auto wholeBytes = static_cast<std::size_t>(range.end * kEepromBlockSize);
  std::size_t start = 0;
  std::size_t take = 0;
  if (count == rangeBytes) {
    // What an upload of the same range saved.
    start = static_cast<std::size_t>(range.first * kEepromBlockSize);
    take = rangeBytes;
  } else if (count >= wholeBytes) {
    take = wholeBytes;
  } else {
    const std::string what =
        range.first == 0 ? FillIn(texts.UiText[kValuesNeededText], {std::to_string(count), std::to_string(rangeBytes)})
                         : FillIn(texts.UiText[kValuesNeededFromText],
                                  {std::to_string(count), std::to_string(rangeBytes),
                                   std::to_string(range.first * kEepromBlockSize), std::to_string(wholeBytes)});
    error = AtLineText(texts, fileName, list.lastLine, what);
    return false;
  }
  for (std::size_t i = 0; i < take; ++i) image.bytes[start + i] = list.values[i].value;
  return true;
}

bool DownloadEepromImage(ModbusLink& link, HexImage& image, BlockRange range, const FileChoice& file,
                         const EepromProgress& progress, double pauseSeconds) {
  Ui& ui = link.GetUi();
  if (RefusedWhileRunning(link) || RefusedRange(link, range)) return false;
  TransferGuard guard(link);
  if (file) {
    // The guard is already held while the file is being chosen, so a transfer started meanwhile on
    // this link is refused. Without a file callback the image is sent as it stands.
    const std::string path = file();
    if (path.empty() || Stopped(progress)) return false;
    HexList list;
    std::string error;
    if (!ReadHexByteListFile(path, list, error, link.Texts()) ||
        !PlaceListValues(list, range, path, image, error, link.Texts())) {
      ui.ShowMessage(error, MessageIcon::Exclamation);
      return false;
    }
  }
  BusyScope busy(ui);
  ui.LogStart();
  ui.LogWrite("Downloading ...");
  return WriteBlocks(link, image, range, static_cast<int>(HexImage::kSize) - 1, progress, pauseSeconds);
}

// The image is updated block by block, so after a failure it holds new data up to the failed block
// and old data after it.
bool UploadEepromImage(ModbusLink& link, HexImage& image, BlockRange range, const FileChoice& file,
                       HexFileForm form, const EepromProgress& progress) {
  Ui& ui = link.GetUi();
  if (RefusedWhileRunning(link) || RefusedRange(link, range)) return false;
  TransferGuard guard(link);
  BusyScope busy(ui);
  ui.LogStart();
  ui.LogWrite("Uploading ...");
  for (int b = range.first; b < range.end; ++b) {
    const int address = b * kEepromBlockSize;
    const auto request = MemoryReadRequest(link.Node(), MemReadBytes, static_cast<std::uint32_t>(address),
                                           kEepromBlockSize);
    // After a stop nothing is sent; this relies on a default Exchange not having the result ComOk.
    const Exchange e = Stopped(progress) ? Exchange{} : SendRequest(link, request, false);
    if (e.result != ComOk) {
      ui.LogWrite("Upload Failed");
      return false;
    }
    // The exchange has checked that the reply carries exactly the 32 bytes asked for.
    const auto reply = ReplyBytes(e, 3 + kEepromBlockSize);
    // The data follows three leading reply bytes, hence the 3 both in the length asked for and
    // here.
    const auto data = std::span(reply).subspan(3);
    std::copy(data.begin(), data.end(), image.bytes.begin() + address);
    ShowBar(progress, b, range);
  }
  // Success is said once the file, when one is chosen, is written.
  const auto succeeded = [&ui] {
    ui.LogWrite("Upload Successful");
    return true;
  };
  // The window that would own the save dialog has gone: as if the dialog was cancelled.
  if (!file || Stopped(progress)) return succeeded();
  busy.Set(false);  // the save dialog is answered with the normal pointer
  const std::string path = file();
  // A cancelled save still counts as success, because the image has been filled.
  if (path.empty()) return succeeded();
  busy.Set(true);
  const auto bytes = std::span(image.bytes).subspan(static_cast<std::size_t>(range.first * kEepromBlockSize),
                                                    static_cast<std::size_t>(range.Count() * kEepromBlockSize));
  WriteFailure failure;
  // Written whole or not at all: where no temporary file can be made beside it, the upload
  // fails with the reason rather than write in place, where a kill would leave a torn file.
  if (!WriteFileAtomically(path, form == HexFileForm::Raw ? RawFileText(bytes) : HexByteListText(bytes), failure)) {
    ui.LogWrite("Upload Failed");
    // The normal pointer has to be back before the message waits for an answer.
    busy.Set(false);
    ui.ShowMessage(FillIn(link.Texts().UiText[kCannotWritePathText], {path, WriteFailureReason(failure, link.Texts())}),
                   MessageIcon::Critical);
    return false;
  }
  return succeeded();
}

bool ClearEepromRange(ModbusLink& link, HexImage& image, BlockRange range, const EepromProgress& progress,
                      double pauseSeconds) {
  Ui& ui = link.GetUi();
  if (RefusedWhileRunning(link) || RefusedRange(link, range)) return false;
  TransferGuard guard(link);
  // Fills the whole clearable span of the image, whatever the range, and before anything is sent,
  // so the image stays changed even if the transfer fails. The + 1 makes the last address part of
  // the fill.
  std::fill(image.bytes.begin() + kClearFirstBlock * kEepromBlockSize, image.bytes.begin() + kClearLastAddress + 1,
            0xFF);
  const ClearPlan plan = PlanClear(range);
  BusyScope busy(ui);
  ui.LogStart();
  ui.LogWrite("Downloading ...");
  if (plan.keepsLow) ui.LogWrite(link.Texts().UiText[kLowAddressesKeptText]);
  if (plan.keepsHigh) ui.LogWrite(link.Texts().UiText[kHighAddressesKeptText]);
  // The address limit shortens the block that holds kClearLastAddress, so the bytes after it are
  // not written.
  return WriteBlocks(link, image, plan.blocks, kClearLastAddress, progress, pauseSeconds);
}

// Links are told apart by address, so transfers on different links do not block each other.
bool EepromTransferRunning(const ModbusLink& link) { return RunningLinks().count(&link) != 0; }

}  // namespace qvr
