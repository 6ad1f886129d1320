#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/app_state.h"
#include "model/ui.h"
#include "project/project_files.h"
#include "project/project_storage.h"
#include "project/project_text.h"
#include "util/empty_hooks.h"

// The project's lifecycle: new, open, save and close, and the nine files as one set.
namespace qvr {

inline constexpr const char* kNewProjectName = "Project";
inline constexpr const char* kWrongVersionQuestion = "Wrong Version, continue?";
inline constexpr int kSaveChangesText = 172;  // UiText: "Do you want to save your changes?"
// UiText of the report after an open that found problems: the log's heading ("%1" the count),
// the message's first line, and its last when it names fewer than were found ("%1" the rest).
inline constexpr int kOpenProblemsText = 231;
inline constexpr int kOpenDamagedText = 232;
inline constexpr int kOpenMoreProblemsText = 233;
// UiTexts of the open report's lines on a rung read again: its codes name no block ("%1" the
// rung, "%2".."%4" class, opcode, sub-operation); its stored values do not fit the block ("%1"
// the rung, "%2" the block, "%3".."%5" the codes); it cannot be encoded ("%1" the rung, "%2"
// the block, "%3" why: one of the four that follow).
inline constexpr int kRungNamesNoBlockText = 311;
inline constexpr int kRungValuesDoNotFitText = 312;
inline constexpr int kRungKeepsEncodingText = 313;
inline constexpr int kArgumentsNotEncodedText = 314;
inline constexpr int kRegisterArgumentUnreadText = 315;
inline constexpr int kValueOutsideRangeText = 316;
inline constexpr int kChannelsOutsideModuleText = 317;
// UiTexts of a file of the set that could not be read ("%1" why), and that why for a file too
// large to be a project file.
inline constexpr int kFileUnreadableText = 318;
inline constexpr int kFileTooLargeText = 319;
// UiText of the log line after opening a project saved for another device type than the one
// selected ("%1" the saved type, "%2" the selected one).
inline constexpr int kOtherDeviceTypeText = 244;
// UiTexts of a save that could not write the set: the log line ("%1" why) and the message's
// first line, the reason following on the next.
inline constexpr int kProjectNotSavedLogText = 256;
inline constexpr int kProjectNotSavedText = 257;

// Which files an open read, for what must be worked out again from them.
struct OpenedParts {
  bool tables = false;  // the linearisation tables' placement words
  bool pages = false;   // the page programs in slots 1..4
  bool tasks = false;   // the tasks' compiled parameter bytes
};

// ---- What the files hold, applied to the state

// Replaces the current program with the file's rungs, each encoded again from its texts as the
// block editor would; the last rung is the current one. An empty rung (class 0) comes back
// empty; a rung whose codes name no block keeps what the file holds, is not valid and is
// reported, as is one that cannot be encoded: each in its turn among the file's problems.
void ApplyFile(const ProgramFile& file, AppState& state, FileReport& report);
void ApplyFile(const RegisterFile& file, AppState& state);
void ApplyFile(const WatchFile& file, AppState& state);
void ApplyFile(const TableFile& file, AppState& state);
void ApplyFile(const PageFile& file, AppState& state);
void ApplyFile(const TaskFile& file, AppState& state);
void ApplyFile(const VariableFile& file, AppState& state);
void ApplyFile(const StringFile& file, AppState& state);
void ApplyFile(const TextBlockFile& file, AppState& state);

// Reads the program file into the current program (without one, only its version is taken).
// `program` receives what the file said besides its rungs.
void LoadProgramFile(std::string_view bytes, ProgramFileInfo& program, AppState& state, FileReport& report);

// Reads one of the other files with `Read` and applies it; the page, task and text-block files
// in the layout the program file chose.
template <auto Read>
void LoadFile(std::string_view bytes, ProgramFileInfo& program, AppState& state, FileReport& report) {
  if constexpr (std::is_invocable_v<decltype(Read), std::string_view, const FileLayout&, const AppState&,
                                    FileReport&>) {
    ApplyFile(Read(bytes, program.layout, state, report), state);
  } else if constexpr (std::is_invocable_v<decltype(Read), std::string_view, const AppState&, FileReport&>) {
    ApplyFile(Read(bytes, state, report), state);
  } else {
    ApplyFile(Read(bytes, report), state);
  }
}

// One file of the project set.
struct ProjectFileFormat {
  const char* extension;
  std::string (*write)(const AppState& state);
  // Reads the file into the state; the program file's entry fills `program` for those after it.
  void (*read)(std::string_view bytes, ProgramFileInfo& program, AppState& state, FileReport& report);
  int openPlace;             // an open reads place 0 first
  bool followsLayout;        // read in the layout the program file chose
  bool OpenedParts::*opens;  // what must be worked out again once it was read, if anything
};

// The nine files, in the order a save writes them; `openPlace` gives the order an open reads
// them in.
inline constexpr std::array<ProjectFileFormat, 9> kProjectFiles = {{
    {".prj", WriteProgramFile, LoadProgramFile, 1, false, nullptr},
    {".lst", WriteRegisterFile, LoadFile<ReadRegisterFile>, 2, false, nullptr},
    {".wtc", WriteWatchFile, LoadFile<ReadWatchFile>, 8, false, nullptr},
    {".ptb", WriteTableFile, LoadFile<ReadTableFile>, 0, false, &OpenedParts::tables},
    {".dsp", WritePageFile, LoadFile<ReadPageFile>, 3, true, &OpenedParts::pages},
    {".skd", WriteTaskFile, LoadFile<ReadTaskFile>, 4, true, &OpenedParts::tasks},
    {".fmt", WriteVariableFile, LoadFile<ReadVariableFile>, 5, false, nullptr},
    {".str", WriteStringFile, LoadFile<ReadStringFile>, 6, false, nullptr},
    {".blk", WriteTextBlockFile, LoadFile<ReadTextBlockFile>, 7, true, nullptr},
}};

// The nine extensions, in the order a save writes them.
inline constexpr std::array<const char*, kProjectFiles.size()> kProjectExtensions = [] {
  std::array<const char*, kProjectFiles.size()> extensions{};
  for (std::size_t i = 0; i < kProjectFiles.size(); ++i) extensions[i] = kProjectFiles[i].extension;
  return extensions;
}();

// The files in the order an open reads them.
std::array<const ProjectFileFormat*, kProjectFiles.size()> ProjectFilesInOpenOrder();

// The name of the set a chosen file belongs to: the path without its extension, whatever its
// length ("plant.prj", "plant.v2" and "plant" all give "plant").
std::string ProjectBasePath(const std::string& chosen);

// The nine files of the project as they are to be written under `basePath`.
std::vector<FileContent> ProjectFileSet(const AppState& state, const std::string& basePath);

// A fresh project in the shared tables: one empty selected rung, one page without objects,
// every variable of the device type at its defaults and nothing else of an earlier project
// (ClearProjectTables). Windows and toolbar are the caller's.
void MakeNewProject(AppState& state, Ui& ui);

// Empties the current program (rung records and rows, not the copy buffer) and the task list,
// and withdraws the undo of the last delete or paste: its rung belongs to this program.
void ClearCurrentProgram(AppState& state);

// Empties what a project holds besides its program, pages and variables, whatever device type
// it was shown on: every string and text block, the kept counts, the linearisation tables, the
// watch list, and every register's label and format, which are left as the program starts them
// for the type in force. Images and the copy buffer are not the project's and stay.
void ClearProjectTables(AppState& state);

// What the lifecycle asks of the windows. Any member may be left empty (a test); the program
// wires them all.
struct ProjectWindowHooks {
  // The file dialogs: a full path, or nothing when the user cancelled.
  std::function<std::optional<std::string>()> askSaveName;
  std::function<std::optional<std::string>()> askOpenName;
  // The main window's caption follows the project's base path.
  std::function<void(const std::string& basePath)> setCaption;
  // The Program view opens (when closed) and shows the program from its first rung.
  std::function<void()> showProgram;
  // The Program view closes, without its own question. The windows that show the project's
  // tables follow it through the tables' notice instead.
  std::function<void()> closeWindows;
  // The program was emptied and its undo withdrawn: the rung keys follow the editor again.
  std::function<void()> rungKeysChanged;

  // The members the running program needs that are still empty.
  std::vector<std::string> Missing() const {
    return EmptyHooks({{"askSaveName", static_cast<bool>(askSaveName)},
                       {"askOpenName", static_cast<bool>(askOpenName)},
                       {"setCaption", static_cast<bool>(setCaption)},
                       {"showProgram", static_cast<bool>(showProgram)},
                       {"closeWindows", static_cast<bool>(closeWindows)},
                       {"rungKeysChanged", static_cast<bool>(rungKeysChanged)}});
  }
};

// Recompilation after an open: the page compiler, the task compiler and the table placement
// hang here once they exist; it runs once, after every file of the set was read.
using RecompileAfterOpen = std::function<void(AppState& state, Ui& ui, const OpenedParts& read)>;

class ProjectLifecycle {
 public:
  ProjectLifecycle(AppState& state, Ui& ui, ProjectStorage& storage, ProjectWindowHooks hooks = {});

  ProjectWindowHooks& Hooks() { return hooks_; }
  void SetRecompileAfterOpen(RecompileAfterOpen hook) { recompile_ = std::move(hook); }

  // Project > New, "proj_new": closes the current project, then makes a new one. False when the
  // close was cancelled (then nothing changed).
  bool NewProject();
  // Project > Open, "proj_open": the open dialog, then the set of the chosen file. False when
  // nothing was opened: dialog or close cancelled, or the version question refused.
  bool OpenProject();
  // Project > Save as, "proj_save", and the save asked for by a close: always asks for the name.
  // True only when every file was written.
  bool SaveProject();
  // Project > Close: asks to save a modified project (Yes saves, No drops the changes, Cancel
  // keeps it); a save that is cancelled or fails keeps the project open. `viewClosing`: the
  // Program view is closing itself and is left alone. New and Open tell the windows of the
  // project they bring, Close of the one it ends.
  bool CloseProject(bool viewClosing = false);

  // Without the dialogs.
  bool SaveProjectAs(const std::string& chosen);
  bool OpenProjectFrom(const std::string& chosen);

  const std::string& BasePath() const { return basePath_; }
  // What the last open found wrong, file by file (empty files mean nothing was wrong).
  const std::vector<FileReport>& LastOpenReports() const { return reports_; }

 private:
  void SetBasePath(std::string basePath);
  // CloseProject without telling the windows.
  bool Close(bool viewClosing);
  void LogOtherDeviceType(const ProgramFileInfo& program);
  void FinishOpen(const OpenedParts& read);
  void ReportOpen();

  AppState& state_;
  Ui& ui_;
  ProjectStorage& storage_;
  ProjectWindowHooks hooks_;
  RecompileAfterOpen recompile_;
  std::string basePath_ = kNewProjectName;
  std::vector<FileReport> reports_;
};

}  // namespace qvr
