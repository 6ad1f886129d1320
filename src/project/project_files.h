#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/app_state.h"
#include "model/ui.h"
#include "project/project_text.h"

// The nine files of a project: one writer and one reader per file kind, over the file's bytes.
// Writers read the shared state; readers fill it, report what they could not take (file and
// line) and never store past a table.
namespace qvr {

inline constexpr const char* kTaggedLayoutVersion = "1.8";

// Which layouts the program file chose for the page, task and text-block files.
struct FileLayout {
  bool tagged = false;
  // The older program file's record length L; none without a program file.
  std::optional<std::int64_t> recordLength;
};

// What the program file said besides its rungs.
struct ProgramFileInfo {
  std::string version;
  std::string deviceCode;
  FileLayout layout;
};

// ".prj": version, device-type code, the rungs of the current program.
std::string WriteProgramFile(const AppState& state);
// ".lst": label and format of registers 0..RegisterCount of the device type in force.
std::string WriteRegisterFile(const AppState& state);
// ".wtc": the watch list.
std::string WriteWatchFile(const AppState& state);
// ".ptb": the linearisation tables.
std::string WriteTableFile(const AppState& state);
// ".dsp": the display pages and their objects.
std::string WritePageFile(const AppState& state);
// ".skd": the scheduler tasks.
std::string WriteTaskFile(const AppState& state);
// ".fmt": the variables.
std::string WriteVariableFile(const AppState& state);
// ".str": the strings of the device type in force.
std::string WriteStringFile(const AppState& state);
// ".blk": the text blocks of the device type in force.
std::string WriteTextBlockFile(const AppState& state);

// The first value of a program file ("" when it has none).
std::string ProgramFileVersion(std::string_view bytes);

// Replaces the current program with the file's rungs (at most 256), each encoded again from
// its texts as the block editor would. The device-type code is returned, never applied. An
// empty rung (class 0) comes back empty; a rung whose codes name no block keeps what the file
// holds, is not valid and is reported.
ProgramFileInfo ReadProgramFile(std::string_view bytes, AppState& state, Ui& ui, FileReport& report);
// Labels and formats of the user registers; the system registers' lines are passed over.
void ReadRegisterFile(std::string_view bytes, AppState& state, FileReport& report);
void ReadWatchFile(std::string_view bytes, AppState& state, FileReport& report);
void ReadTableFile(std::string_view bytes, AppState& state, FileReport& report);
void ReadPageFile(std::string_view bytes, const FileLayout& layout, AppState& state, FileReport& report);
void ReadTaskFile(std::string_view bytes, const FileLayout& layout, AppState& state, FileReport& report);
void ReadVariableFile(std::string_view bytes, AppState& state, FileReport& report);
void ReadStringFile(std::string_view bytes, AppState& state, FileReport& report);
void ReadTextBlockFile(std::string_view bytes, const FileLayout& layout, AppState& state, FileReport& report);

// How many records of each table the device type in force and the tables allow.
int RegisterRecordCount(const AppState& state);  // registers 0..RegisterCount
int StringRecordCount(const AppState& state);
int TextBlockRecordCount(const AppState& state);

}  // namespace qvr
