#pragma once

#include <cstdint>
#include <functional>

#include "compiler/compile_rung.h"
#include "link/modbus_link.h"
#include "model/app_state.h"

// The controller's tables besides the program: variables, strings, the CSV header lines of the
// logger tasks and the text blocks. Each is built in state.Device.DeviceMemory at its device
// address; in download mode it is also written to the current node in MemoryAccess frames of at
// most 32 bytes, back to back.
namespace qvr {

// What a running transfer shows besides the log and the busy pointer: the download dialog's
// progress bar (1..101). It may be left empty.
struct TransferView {
  std::function<void(int)> setProgress;

  void Progress(int value) const {
    if (setProgress) setProgress(value);
  }
};

inline constexpr int kStringSize = 32;
inline constexpr int kVariableRecordBytes = 26;  // built; the rest of a 32-byte slot is left alone
inline constexpr int kCustomerFirstTextBlock = 16;

// Builders: the bytes of one record in the mirror only. The caller checks the index.
void BuildVariableRecord(AppState& state, int index);
void BuildString(AppState& state, int index);
// The header of task `task` (1..8) with its NUL; returns the number of text bytes stored.
// A header is cut to 511 characters so that its NUL stays inside the task's area.
int BuildCsvHeader(AppState& state, int task);
void BuildTextBlock(AppState& state, int index);

// The four steps of the download dialog. `download` false builds the mirror only (the export),
// and every log line then starts with "Export" instead of "Download". True when the step ended
// with its " Successful" line. A failed frame ends the step at once with " Failed".
bool DownloadVariables(ModbusLink& link, AppState& state, bool download, const TransferView& view = {});
bool DownloadStrings(ModbusLink& link, AppState& state, bool download, const TransferView& view = {});
bool DownloadCsvHeaders(ModbusLink& link, AppState& state, bool download, const TransferView& view = {});
bool DownloadTextBlocks(ModbusLink& link, AppState& state, bool download, const TransferView& view = {});

}  // namespace qvr
