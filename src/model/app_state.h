#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/build_switches.h"
#include "model/connection.h"
#include "model/device_type.h"
#include "model/language_texts.h"
#include "model/project.h"
#include "model/registers.h"

namespace qvr {

// Build options and version texts, fixed at start.
struct BuildInfo {
  BuildSwitches Switches;
  int BrandOffset = 0;
  std::string AppVersion;   // project-format version
  std::string BuildLetter;  // shown after the version
};

// The settings the link connects and exchanges with. The request and reply buffers belong to
// the link itself.
struct LinkState {
  ConnectionRecord Connection;
  std::uint8_t Protocol = ProtoTcp;
  std::int32_t SerialTimeoutSec = 0;
  bool ExpectReply = false;
};

// The selected device model: type table, registers and the device-memory mirror.
struct DeviceModel {
  DeviceTypeTable DeviceTypes{};
  RegisterTable Registers{};
  std::vector<std::uint8_t> DeviceMemory = std::vector<std::uint8_t>(65536, 0);

  // The type of a connection's DeviceIndex. An index past the table (only a damaged input can
  // bring one) reads the fallback row.
  const DeviceType& TypeAt(int index) const {
    return DeviceTypes[index < kDeviceTypeRows ? index : kFallbackDeviceIndex];
  }
};

// Where the editor stands and the workspace preferences.
struct EditorState {
  bool ProjectModified = false;
  bool RuntimeRegisterUpdate = false;
  std::int32_t AnimatePeriodMs = 0;
  std::int16_t CurrentProgram = 0;
  std::int16_t CurrentRung = 0;
  // One-step undo of the last delete or paste, with the row it showed.
  RungSnapshot UndoBuffer;
  ProgramViewRow UndoRow;
  bool UndoAvailable = false;   // "rung_redo" is offered
  bool UndoReinserts = false;   // the snapshot is of a deleted rung (else of a pasted-over one)
  bool PasteAvailable = false;  // the copy buffer holds a copied rung
};

struct CompileError {
  std::int16_t Rung = 0;  // rung within its program, or the task number
  std::string Message;
  bool Task = false;  // Rung is a task number: the log names the task
};

// The controller image and the state of the last compile.
struct CompilerState {
  std::vector<std::uint8_t> ControllerImage = std::vector<std::uint8_t>(65536, 0);
  std::uint8_t ImageRecordCount = 0;
  std::uint8_t ImageBlockCount = 0;
  std::int32_t ImageDataStart = 0;
  std::int32_t ImageDataEnd = 0;
  std::array<CompileError, 21> CompileErrors{};
  std::int16_t CompileErrorCount = 0;
  std::int32_t CompiledSize = 0;
};

// Everything the application shares between windows and domain code. The program
// owns one; every test builds its own.
struct AppState {
  BuildInfo Build;
  std::uint8_t Language = LangEnglish;
  LanguageTexts Texts;
  // 1 ends every polling and repeat loop; 0 while a loop runs.
  bool StopFlag = true;
  LinkState Link;
  DeviceModel Device;
  EditorState Editor;
  ProjectTables Project;
  CompilerState Compiler;

  const DeviceType& CurrentDeviceType() const { return Device.TypeAt(Link.Connection.DeviceIndex()); }
};

// How many entries of the project's tables a device type shows: its strings and text blocks,
// and the register file's records, registers 0..RegisterCount (one more than its count).
inline int StringRecordsOf(const DeviceType& type) {
  return std::clamp<int>(type.StringCount, 0, kStringEntries);
}
inline int TextBlockRecordsOf(const DeviceType& type) {
  return std::clamp<int>(type.BlockCount, 0, kTextBlocks);
}
inline int RegisterRecordsOf(const DeviceType& type) {
  return type.RegisterCount < 0 ? 0 : std::min<int>(type.RegisterCount, kRegisterEntries - 1) + 1;
}

// The device type a fresh state starts with, before a project holds anything: the default and
// the settings file's at start-up. Every later change goes through ChangeDeviceType.
inline void SetStartUpDeviceType(AppState& state, int row) {
  if (row >= 0 && row < kDeviceTypeRows) state.Link.Connection.deviceIndex_ = static_cast<std::uint8_t>(row);
}

}  // namespace qvr
