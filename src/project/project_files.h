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
// UiTexts of what the readers report, in the report's language. What is counted: rungs, the
// lines of a rung record, watched registers, pages, objects, variables, tasks, tables, points.
inline constexpr int kRungsText = 281;
inline constexpr int kRecordLinesText = 282;
inline constexpr int kWatchedRegistersText = 291;
inline constexpr int kPagesText = 301;
inline constexpr int kObjectsText = 302;
inline constexpr int kVariablesText = 304;
inline constexpr int kTasksText = 308;
inline constexpr int kTablesText = 309;
inline constexpr int kPointsText = 310;
// The program file: rungs past 256, a rung that ends early or is not closed ("%1" the rung), a
// record shorter than its fields ("%1" its lines, "%2" the fields), no device-type line.
inline constexpr int kTooManyRungsText = 283;
inline constexpr int kRungEndsEarlyText = 284;
inline constexpr int kRungNotClosedText = 285;
inline constexpr int kRungRecordShortText = 286;
inline constexpr int kNoDeviceTypeLineText = 287;
// The text-block file: a block not closed ("%1" the block), a close without an open, blocks
// past the table (a note: "%1" the blocks, "%2" the table's).
inline constexpr int kTextBlockNotClosedText = 288;
inline constexpr int kTextCloseWithoutOpenText = 289;
inline constexpr int kTextBlocksBeyondText = 290;
// The watch file: a register the device type lacks ("%1").
inline constexpr int kNoSuchRegisterText = 292;
// The page file: a page not closed ("%1"), pages past 4, a close without an open, an object
// outside a page, objects past 32 ("%1" the page), an object that ends early, one not closed,
// an object's close without an open.
inline constexpr int kPageNotClosedText = 293;
inline constexpr int kTooManyPagesText = 294;
inline constexpr int kPageCloseWithoutOpenText = 295;
inline constexpr int kObjectOutsidePageText = 296;
inline constexpr int kTooManyObjectsText = 297;
inline constexpr int kObjectEndsEarlyText = 298;
inline constexpr int kObjectNotClosedText = 299;
inline constexpr int kObjectCloseWithoutOpenText = 300;
// The variable file: an alternate location part that is no number ("%1" the location, "%2"
// the part).
inline constexpr int kAltLocationText = 303;
// The task file: tasks past 36, a task not closed or ending early ("%1" the task).
inline constexpr int kTooManyTasksText = 305;
inline constexpr int kTaskNotClosedText = 306;
inline constexpr int kTaskEndsEarlyText = 307;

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
