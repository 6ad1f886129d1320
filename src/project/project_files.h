#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/app_state.h"
#include "project/project_text.h"

// The nine files of a project: one writer and one reader per file kind, over the file's bytes,
// each kind in a source file of its own. Writers read the shared state; readers parse into
// plain records, report what they could not take (file and line) and never store past a table.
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
// ".lst": label and format of registers 0..RegisterCount of the device type in force, or of as
// many as the project holds.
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
// ".str": the strings of the device type in force, or as many as the project holds.
std::string WriteStringFile(const AppState& state);
// ".blk": the text blocks of the device type in force, or as many as the project holds.
std::string WriteTextBlockFile(const AppState& state);

// The first value of a program file ("" when it has none).
std::string ProgramFileVersion(std::string_view bytes);

// ---- Readers
// Each reader parses a file into a plain record and reports into `report` what it could not
// take. Readers that take a state start their record from that state's tables: a value the
// file lacks, or one out of range, keeps what the state held. None of them changes the state;
// the lifecycle applies the records.

// One rung of a program file as stored, before it is encoded again.
struct StoredRung {
  Rung rung;
  int line = 0;        // where its record starts
  int reportMark = 0;  // problems reported before what its encoding finds belongs in the report
};

struct ProgramFile {
  ProgramFileInfo info;
  std::vector<StoredRung> rungs;  // at most 256
};

struct RegisterLine {
  std::string label;
  std::uint8_t format = 0;
};
// Registers from 0: the device type's records, or as many as the file held (at most the
// table's); the system registers' lines as the state held them. `held`: how many records the
// file held.
struct RegisterFile {
  std::vector<RegisterLine> registers;
  int held = 0;
};

struct WatchFile {
  WatchListTable list{};
};

struct TableFile {
  std::uint8_t count = 0;
  std::array<LinTable, kLinTableSlots> tables{};
};

struct PageFile {
  std::uint8_t count = 0;
  std::array<DisplayPage, kDisplayPageSlots> pages{};
};

struct TaskFile {
  std::uint8_t count = 0;
  std::array<SchedulerTask, kTaskSlots> tasks{};
};

struct VariableFile {
  std::uint8_t count = 0;
  std::array<VariableRecord, kVariableRecords> variables{};
};

// The strings from 0: the device type's count, or as many as the file held (at most the
// table's); `held` how many the file held.
struct StringFile {
  std::vector<std::string> texts;
  int held = 0;
};

// `held`: how many blocks the file held, at most the table's.
struct TextBlockFile {
  std::array<TextBlock, kTextBlocks> blocks{};
  int held = 0;
};

// The rungs of a program file (at most 256) and what it said besides. The device-type code is
// returned, never applied. Rungs are taken as the file holds them; encoding them again is the
// caller's.
ProgramFile ReadProgramFile(std::string_view bytes, FileReport& report);
// Labels and formats of the user registers, and of every register the file holds beyond the
// device type's; the system registers' lines are passed over.
RegisterFile ReadRegisterFile(std::string_view bytes, const AppState& state, FileReport& report);
WatchFile ReadWatchFile(std::string_view bytes, FileReport& report);
TableFile ReadTableFile(std::string_view bytes, const AppState& state, FileReport& report);
PageFile ReadPageFile(std::string_view bytes, const FileLayout& layout, const AppState& state,
                      FileReport& report);
TaskFile ReadTaskFile(std::string_view bytes, const FileLayout& layout, const AppState& state,
                      FileReport& report);
VariableFile ReadVariableFile(std::string_view bytes, const AppState& state, FileReport& report);
StringFile ReadStringFile(std::string_view bytes, const AppState& state, FileReport& report);
TextBlockFile ReadTextBlockFile(std::string_view bytes, const FileLayout& layout, const AppState& state,
                                FileReport& report);

// The highest value-format number a file may hold.
inline constexpr std::int64_t kMaxValueFormat = kValueFormatNameCount - 1;

// How many records of each table the device type in force and the tables allow.
int RegisterRecordCount(const AppState& state);  // registers 0..RegisterCount
int StringRecordCount(const AppState& state);
int TextBlockRecordCount(const AppState& state);
// How many the save writes: the device type's count, or what the project holds beyond it.
int SavedStringCount(const AppState& state);
int SavedTextBlockCount(const AppState& state);
int SavedRegisterRecordCount(const AppState& state);

}  // namespace qvr
