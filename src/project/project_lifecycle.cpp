#include "project/project_lifecycle.h"

#include <algorithm>

#include "model/device_table.h"
#include "project/program_rows.h"
#include "project/project_files.h"
#include "registers/register_map.h"

namespace qvr {
namespace {

constexpr std::int32_t kNewVariableLocation = 100;
constexpr std::size_t kShownProblems = 10;
constexpr std::size_t kLoggedProblems = 200;

std::string Leaf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Where(const FileProblem& p) {
  return p.line > 0 ? p.file + ", line " + std::to_string(p.line) + ": " + p.what : p.file + ": " + p.what;
}

// The rung and compile buttons are there only while a project is open.
void EnableProjectButtons(Ui& ui, bool on) {
  ui.AbilitaPulsanti("Puls_FunctionBlock", on);
  ui.AbilitaPulsanti("Puls_Compila", on);
}

// The windows show the project just made or opened.
void ShowProject(const ProjectWindowHooks& hooks) {
  if (hooks.showProgram) hooks.showProgram();
  if (hooks.registersChanged) hooks.registersChanged();
}

}  // namespace

std::string ProjectBasePath(const std::string& chosen) {
  const std::size_t slash = chosen.find_last_of('/');
  const std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = chosen.rfind('.');
  // A leaf that only starts with a period (".plant") has no extension.
  if (dot == std::string::npos || dot <= leaf) return chosen;
  return chosen.substr(0, dot);
}

std::vector<FileContent> ProjectFileSet(const AppState& state, const std::string& basePath) {
  std::vector<FileContent> files;
  files.reserve(kProjectExtensions.size());
  auto add = [&](const char* extension, std::string bytes) {
    files.push_back({basePath + extension, std::move(bytes)});
  };
  add(".prj", WriteProgramFile(state));
  add(".lst", WriteRegisterFile(state));
  add(".wtc", WriteWatchFile(state));
  add(".ptb", WriteTableFile(state));
  add(".dsp", WritePageFile(state));
  add(".skd", WriteTaskFile(state));
  add(".fmt", WriteVariableFile(state));
  add(".str", WriteStringFile(state));
  add(".blk", WriteTextBlockFile(state));
  return files;
}

void MakeNewProject(AppState& state, Ui& ui) {
  ProjectTables& p = state.Project;
  ProgramSlot* slot = CurrentProgramSlot(state);
  state.Editor.ProgramViewRows = 0;
  if (slot) slot->RungCount = 0;

  p.DisplayPageCount = 1;
  p.DisplayPages[0].ObjectCount = 0;

  const int variables = std::clamp<int>(state.CurrentDeviceType().MaxVariables, 0, kMaxVariableCount);
  for (int i = 0; i < variables; ++i) {
    VariableRecord v;
    v.Location = kNewVariableLocation;
    v.Format = FmtUInt;
    v.OutputFormat = kDefaultOutputFormat;
    v.Label = "Var" + std::to_string(i);
    v.CsvHeader = v.Label;
    p.Variables[static_cast<std::size_t>(i)] = std::move(v);
  }
  p.VariableCount = static_cast<std::uint8_t>(variables);

  BuildRegisterMap(state, true);
  const int strings = StringRecordCount(state);
  for (int s = 0; s < strings; ++s) p.StringTable[static_cast<std::size_t>(s)].Text.clear();

  if (slot && AddRungRow(state, ui)) {
    state.Editor.CurrentRung = slot->RungCount;
    SelectRung(state, state.Editor.CurrentRung);
  }
  state.Editor.ProjectModified = false;
}

void ClearCurrentProgram(AppState& state) {
  if (ProgramSlot* slot = CurrentProgramSlot(state)) {
    const int count = std::clamp<int>(slot->RungCount, 0, kMaxRungs);
    for (int r = 1; r <= count; ++r) {
      slot->Rungs[static_cast<std::size_t>(r)] = Rung{};
      slot->Rows[static_cast<std::size_t>(r)] = ProgramViewRow{};
    }
    slot->RungCount = 0;
  }
  state.Project.TaskCount = 0;
  state.Editor.ProgramViewRows = 0;
  state.Editor.CurrentRung = 0;
}

void ClearOpenedParts(AppState& state) {
  ProjectTables& p = state.Project;
  p.LinTables.fill(LinTable{});
  p.LinTableCount = 0;
  p.WatchList.fill(0);
  p.TextBlocks.fill(TextBlock{});
  BuildRegisterMap(state, false);
}

ProjectLifecycle::ProjectLifecycle(AppState& state, Ui& ui, ProjectStorage& storage, ProjectWindowHooks hooks)
    : state_(state), ui_(ui), storage_(storage), hooks_(std::move(hooks)) {}

void ProjectLifecycle::SetBasePath(std::string basePath) {
  basePath_ = std::move(basePath);
  if (hooks_.setCaption) hooks_.setCaption(basePath_);
}

bool ProjectLifecycle::CloseProject(bool viewClosing) {
  if (state_.Editor.ProjectModified) {
    // Titled with the main window's caption, which names the project.
    switch (ui_.Ask(state_.Texts.UiText[kSaveChangesText], Buttons::YesNoCancel, basePath_)) {
      case Answer::Yes:
      case Answer::Ok:
        // A save that did not happen must not lose the changes.
        if (!SaveProject()) return false;
        break;
      case Answer::No: break;
      case Answer::Cancel: return false;
    }
  }
  state_.Editor.ProjectModified = false;
  ClearCurrentProgram(state_);
  if (!viewClosing && hooks_.closeWindows) hooks_.closeWindows();
  EnableProjectButtons(ui_, false);
  return true;
}

bool ProjectLifecycle::NewProject() {
  if (!CloseProject()) return false;
  MakeNewProject(state_, ui_);
  SetBasePath(kNewProjectName);
  ShowProject(hooks_);
  EnableProjectButtons(ui_, true);
  state_.Editor.ProjectModified = false;
  return true;
}

bool ProjectLifecycle::SaveProject() {
  const std::optional<std::string> chosen = hooks_.askSaveName ? hooks_.askSaveName() : std::nullopt;
  if (!chosen || chosen->empty()) return false;
  return SaveProjectAs(*chosen);
}

bool ProjectLifecycle::SaveProjectAs(const std::string& chosen) {
  const std::string base = ProjectBasePath(chosen);
  std::string error;
  bool saved = false;
  {
    BusyScope busy(ui_);
    // Every file is put together in memory first, then written in one go: nothing else runs
    // in between.
    saved = storage_.WriteAll(ProjectFileSet(state_, base), error);
  }
  if (!saved) {
    ui_.LogStart();
    ui_.LogWrite("Project not saved: " + error);
    ui_.ShowMessage("The project was not saved.\n" + error, MessageIcon::Exclamation);
    return false;
  }
  SetBasePath(base);
  state_.Editor.ProjectModified = false;
  return true;
}

bool ProjectLifecycle::OpenProject() {
  const std::optional<std::string> chosen = hooks_.askOpenName ? hooks_.askOpenName() : std::nullopt;
  if (!chosen || chosen->empty()) return false;
  return OpenProjectFrom(*chosen);
}

bool ProjectLifecycle::OpenProjectFrom(const std::string& chosen) {
  if (!CloseProject()) return false;
  MakeNewProject(state_, ui_);
  EnableProjectButtons(ui_, true);
  SetBasePath(ProjectBasePath(chosen));
  // What the set holds replaces the previous project's, file or no file.
  ClearOpenedParts(state_);

  reports_.clear();
  reports_.reserve(kProjectExtensions.size());
  OpenedParts read;
  FileLayout layout;  // without a program file: the older layouts, no record length
  BusyScope busy(ui_);

  // Bytes of one file of the set; nothing when it is missing or cannot be read.
  auto load = [&](const char* extension) -> std::optional<std::string> {
    const std::string path = basePath_ + extension;
    ReadResult result = storage_.Read(path);
    if (result.status == ReadStatus::Missing) return std::nullopt;
    FileReport& report = reports_.emplace_back(Leaf(path));
    if (result.status == ReadStatus::Failed) {
      report.Problem(0, "cannot be read: " + result.error);
      return std::nullopt;
    }
    return std::move(result.bytes);
  };

  if (auto bytes = load(".ptb")) {
    ReadTableFile(*bytes, state_, reports_.back());
    read.tables = true;
  }
  if (auto bytes = load(".prj")) {
    if (VersionSortsAfter(ProgramFileVersion(*bytes), state_.Build.AppVersion)) {
      busy.Set(false);
      if (ui_.Ask(kWrongVersionQuestion, Buttons::OkCancel) != Answer::Ok) {
        FinishOpen(read);
        return false;
      }
      busy.Set(true);
    }
    const ProgramFileInfo info = ReadProgramFile(*bytes, state_, ui_, reports_.back());
    layout = info.layout;
    const DeviceType& current = state_.CurrentDeviceType();
    if (!info.deviceCode.empty() && info.deviceCode != current.Code) {
      // The project is read for the device type selected now, never switched to the file's.
      const auto saved = FindDeviceTypeByCode(state_.Device.DeviceTypes, info.deviceCode);
      const std::string savedName =
          saved ? " (" + state_.Device.DeviceTypes[static_cast<std::size_t>(*saved)].Name + ")" : "";
      ui_.LogStart();
      ui_.LogWrite("Project saved for device type " + info.deviceCode.substr(0, 16) + savedName +
                   ", read for the selected " + current.Code + " (" + current.Name +
                   "): what goes beyond its counts is not read");
    }
  }
  if (auto bytes = load(".lst")) ReadRegisterFile(*bytes, state_, reports_.back());
  if (auto bytes = load(".dsp")) {
    ReadPageFile(*bytes, layout, state_, reports_.back());
    read.pages = true;
  }
  if (auto bytes = load(".skd")) {
    ReadTaskFile(*bytes, layout, state_, reports_.back());
    read.tasks = true;
  }
  if (auto bytes = load(".fmt")) ReadVariableFile(*bytes, state_, reports_.back());
  if (auto bytes = load(".str")) ReadStringFile(*bytes, state_, reports_.back());
  if (auto bytes = load(".blk")) ReadTextBlockFile(*bytes, layout, state_, reports_.back());
  if (auto bytes = load(".wtc")) ReadWatchFile(*bytes, state_, reports_.back());
  busy.Set(false);
  FinishOpen(read);
  return true;
}

void ProjectLifecycle::FinishOpen(const OpenedParts& read) {
  if (ProgramSlot* slot = CurrentProgramSlot(state_)) {
    state_.Editor.CurrentRung = slot->RungCount;
    state_.Editor.ProgramViewRows = slot->RungCount;
  }
  if (recompile_) recompile_(state_, ui_, read);
  ShowProject(hooks_);
  state_.Editor.ProjectModified = false;
  ReportOpen();
}

void ProjectLifecycle::ReportOpen() {
  std::vector<const FileProblem*> problems;
  int total = 0;
  for (const FileReport& report : reports_) {
    for (const std::string& note : report.Notes()) {
      ui_.LogStart();
      ui_.LogWrite(report.File() + ": " + note);
    }
    for (const FileProblem& p : report.Problems()) problems.push_back(&p);
    total += report.ProblemCount();
  }
  if (total == 0) return;

  ui_.LogStart();
  ui_.LogWrite("Project opened with " + std::to_string(total) + " problems:");
  for (std::size_t i = 0; i < problems.size() && i < kLoggedProblems; ++i) ui_.LogWrite(Where(*problems[i]));

  std::string text = "Some project files are damaged; what could not be read was left out.\n";
  for (std::size_t i = 0; i < problems.size() && i < kShownProblems; ++i) text += "\n" + Where(*problems[i]);
  const auto shown = static_cast<int>(std::min(problems.size(), kShownProblems));
  if (total > shown) text += "\n... and " + std::to_string(total - shown) + " more (see the log)";
  ui_.ShowMessage(text, MessageIcon::Exclamation);
}

}  // namespace qvr
