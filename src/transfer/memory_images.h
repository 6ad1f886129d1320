#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "compiler/compile_rung.h"
#include "link/modbus_link.h"
#include "model/build_switches.h"
#include "model/device_type.h"
#include "model/language_texts.h"
#include "model/project.h"

// The controller's tables besides the program: variables, strings, the CSV header lines of the
// logger tasks and the text blocks. Each is built in the device-memory mirror at its device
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

// Builders: the bytes of record `index` in `memory` only, where `type` places it. The caller
// checks the index.
void BuildVariableRecord(std::span<std::uint8_t> memory, const DeviceType& type, int index,
                         const VariableRecord& variable);
void BuildString(std::span<std::uint8_t> memory, const DeviceType& type, int index, const StringEntry& entry);
// The header of task `task` (1..8) with its NUL; returns the number of text bytes stored.
// A header is cut to 511 characters so that its NUL stays inside the task's area.
int BuildCsvHeader(std::span<std::uint8_t> memory, int task, const std::string& header);
void BuildTextBlock(std::span<std::uint8_t> memory, const DeviceType& type, int index,
                    const TextBlock& block);

// The Log line when the project holds more variables than `type` takes ("%1" the type's count,
// "%2" the project's): only the type's count is downloaded or exported.
inline constexpr int kTextVariablesLeftOut = 234;

// How many of the project's variables go to a device of `type`: no more than its table holds.
int SentVariableCount(const ProjectTables& project, const DeviceType& type);

// The four steps of the download dialog: the tables of `project` laid out in `memory` (the
// device-memory mirror) as `type` places them. `download` false builds the mirror only (the
// export), and every log line then starts with "Export" instead of "Download". True when the
// step ended with its " Successful" line. A failed frame ends the step at once with " Failed".
// The variables step takes the first SentVariableCount of the project's variables.
bool DownloadVariables(ModbusLink& link, const ProjectTables& project, const DeviceType& type,
                       std::span<std::uint8_t> memory, bool download, const TransferView& view = {});
// The same step, and after it, when it went well and the project holds more variables than
// `type` takes, one line in the user's language (`texts`) that says how many the device takes.
bool DownloadVariables(ModbusLink& link, const ProjectTables& project, const DeviceType& type,
                       const LanguageTexts& texts, std::span<std::uint8_t> memory, bool download,
                       const TransferView& view = {});
bool DownloadStrings(ModbusLink& link, const ProjectTables& project, const DeviceType& type,
                     std::span<std::uint8_t> memory, bool download, const TransferView& view = {});
bool DownloadCsvHeaders(ModbusLink& link, const ProjectTables& project, std::span<std::uint8_t> memory,
                        bool download, const TransferView& view = {});
// The customer edition (`switches`) leaves the first blocks to the device.
bool DownloadTextBlocks(ModbusLink& link, const ProjectTables& project, const DeviceType& type,
                        const BuildSwitches& switches, std::span<std::uint8_t> memory, bool download,
                        const TransferView& view = {});

}  // namespace qvr
