#include "project/project_lifecycle.h"

#include <algorithm>

#include "blocks/block_form.h"
#include "blocks/catalogue.h"
#include "blocks/encoder.h"
#include "model/device_table.h"
#include "model/write_failure_text.h"
#include "project/program_rows.h"
#include "project/rung_commands.h"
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

// The rung and compile buttons are there only while a project is open.
void EnableProjectButtons(Ui& ui, bool on) {
  ui.AbilitaPulsanti(kGroupFunctionBlock, on);
  ui.AbilitaPulsanti(kGroupCompile, on);
}

// The windows show the project just made or opened.
void ShowProject(const ProjectWindowHooks& hooks, ProjectTables& project) {
  if (hooks.showProgram) hooks.showProgram();
  project.Changes.Tell(ProjectChange::Replaced);
}

// Rung `n` of the current program; the block choice still restores its rows from the
// editor's selected rung, so the selection follows.
EncodeStatus EncodeStoredRung(BlockForm& form, AppState& state, int n, bool blockMoveOrder) {
  state.Editor.CurrentRung = static_cast<std::int16_t>(n);
  return ReencodeStoredRung(form, state, {state.Editor.CurrentProgram, n}, blockMoveOrder);
}

// What the program file keeps of a rung.
bool SameInFile(const Rung& a, const Rung& b) {
  constexpr std::size_t kStoredSlots = 8;
  return a.Description == b.Description && a.Label == b.Label && a.Funzione == b.Funzione &&
         a.Sottofunzione == b.Sottofunzione && a.TipoFunz == b.TipoFunz &&
         a.TriggerEnabled == b.TriggerEnabled && a.TriggerValue1 == b.TriggerValue1 &&
         a.TriggerValue2 == b.TriggerValue2 &&
         std::equal(a.ArgTexts.begin(), a.ArgTexts.begin() + kStoredSlots, b.ArgTexts.begin()) &&
         std::equal(a.Params.begin(), a.Params.begin() + kStoredSlots, b.Params.begin());
}

// A rung the program does not encode keeps what the file holds, shown as it is, and is not
// compiled.
void KeepAsStored(AppState& state, ProgramSlot& slot, int n) {
  Rung& rung = slot.Rungs[static_cast<std::size_t>(n)];
  rung.Valid = false;
  CommentChanged(state, n, rung.Description);
  slot.Rows[static_cast<std::size_t>(n)].Label = rung.Label;
}

// Rung `n` of the current program, just stored from the file, encoded again from its texts as
// the block editor would; what goes wrong is reported at `position`.
void EncodeAgain(AppState& state, BlockForm& form, bool tagged, int n, const StoredRung& stored, int position,
                 FileReport& report) {
  ProgramSlot& slot = state.Project.Programs[static_cast<std::size_t>(state.Editor.CurrentProgram)];
  Rung& rung = slot.Rungs[static_cast<std::size_t>(n)];
  rung.Valid = true;

  const BlockCatalogueEntry first = FbCatalogue(0);
  const std::uint8_t code = FunzToOpt(rung.Funzione, rung.TipoFunz, rung.Sottofunzione);
  const bool named = code != 0 || (rung.Funzione == first.Funzione && rung.TipoFunz == first.TipoFunz &&
                                   rung.Sottofunzione == first.Sottofunzione);
  if (rung.Funzione == ClassNone || !named) {
    // An empty rung stays empty, and a block this program does not know is not made into
    // another: both keep what the file holds and are not compiled.
    if (rung.Funzione != ClassNone) {
      report.ProblemAt(position, stored.line,
                       FillIn(report.Text(kRungNamesNoBlockText),
                              {std::to_string(n), std::to_string(rung.Funzione), std::to_string(rung.TipoFunz),
                               std::to_string(rung.Sottofunzione)}));
    }
    KeepAsStored(state, slot, n);
    return;
  }
  const Rung fromFile = rung;
  const ProgramViewRow fileRow = slot.Rows[static_cast<std::size_t>(n)];
  const EncodeStatus status = EncodeStoredRung(form, state, n, tagged);
  if (status == EncodeStatus::Encoded) {
    // The block sets up its rows from the stored bytes, and bytes it does not write stay as
    // the file had them. When those bytes do not fit the block (a damaged class, opcode or
    // sub-operation makes another block of the rung), the saved rung would open as something
    // else again: each save would change it. A rung is taken only when its own encoding
    // opens as itself; otherwise it keeps what the file holds and is not compiled.
    const Rung encoded = rung;
    const ProgramViewRow encodedRow = slot.Rows[static_cast<std::size_t>(n)];
    EncodeStoredRung(form, state, n, true);
    const bool settled = SameInFile(rung, encoded);
    rung = encoded;
    slot.Rows[static_cast<std::size_t>(n)] = encodedRow;
    if (settled) return;
    rung = fromFile;
    slot.Rows[static_cast<std::size_t>(n)] = fileRow;
    KeepAsStored(state, slot, n);
    report.ProblemAt(position, stored.line,
                     FillIn(report.Text(kRungValuesDoNotFitText),
                            {std::to_string(n), BlockName(state, code), std::to_string(fromFile.Funzione),
                             std::to_string(fromFile.TipoFunz), std::to_string(fromFile.Sottofunzione)}));
    return;
  }
  int why = kArgumentsNotEncodedText;
  if (status == EncodeStatus::BadRegisterText) why = kRegisterArgumentUnreadText;
  if (status == EncodeStatus::OutOfRange) why = kValueOutsideRangeText;
  if (status == EncodeStatus::ChannelCheckFailed) why = kChannelsOutsideModuleText;
  report.ProblemAt(position, stored.line,
                   FillIn(report.Text(kRungKeepsEncodingText),
                          {std::to_string(n), BlockName(state, code), report.Text(why)}));
}

constexpr bool OpenPlacesAreAnOrder() {
  std::array<int, kProjectFiles.size()> seen{};
  for (const ProjectFileFormat& file : kProjectFiles) {
    if (file.openPlace < 0 || file.openPlace >= static_cast<int>(seen.size())) return false;
    if (seen[static_cast<std::size_t>(file.openPlace)]++ != 0) return false;
  }
  return true;
}
static_assert(OpenPlacesAreAnOrder(), "every file has its own place in the open order");

}  // namespace

void ApplyFile(const ProgramFile& file, AppState& state, FileReport& report) {
  ProgramSlot* current = CurrentProgramSlot(state);
  if (!current) return;
  ProgramSlot& slot = *current;
  // The program holds the file's rungs only: the new project's empty rung goes.
  slot.RungCount = 0;
  state.Editor.CurrentRung = 0;

  BlockForm form;
  int placed = 0;  // problems already put in their turn before later ones
  for (const StoredRung& stored : file.rungs) {
    if (slot.RungCount >= kMaxRungs) break;
    // As the editor appends a rung, without its message for a full program: the reader keeps
    // no more rungs than a program holds.
    slot.RungCount = static_cast<std::int16_t>(slot.RungCount + 1);
    const int n = slot.RungCount;
    slot.Rungs[static_cast<std::size_t>(n)] = stored.rung;
    slot.Rows[static_cast<std::size_t>(n)] = ProgramViewRow{};
    const int before = report.ProblemCount();
    EncodeAgain(state, form, file.info.layout.tagged, n, stored, stored.reportMark + placed, report);
    placed += report.ProblemCount() - before;
  }
  state.Editor.CurrentRung = slot.RungCount;
}

void ApplyFile(const RegisterFile& file, AppState& state) {
  for (std::size_t n = 0; n < file.registers.size() && n < state.Device.Registers.size(); ++n) {
    state.Device.Registers[n].Label = file.registers[n].label;
    state.Device.Registers[n].Format = file.registers[n].format;
  }
  state.Project.KeptRegisterRecords = static_cast<std::uint16_t>(std::clamp(file.held, 0, kRegisterEntries));
}

void ApplyFile(const WatchFile& file, AppState& state) { state.Project.WatchList = file.list; }

void ApplyFile(const TableFile& file, AppState& state) {
  state.Project.LinTableCount = file.count;
  state.Project.LinTables = file.tables;
}

void ApplyFile(const PageFile& file, AppState& state) {
  state.Project.DisplayPageCount = file.count;
  state.Project.DisplayPages = file.pages;
}

void ApplyFile(const TaskFile& file, AppState& state) {
  state.Project.TaskCount = file.count;
  state.Project.Tasks = file.tasks;
}

void ApplyFile(const VariableFile& file, AppState& state) {
  state.Project.VariableCount = file.count;
  state.Project.Variables = file.variables;
}

void ApplyFile(const StringFile& file, AppState& state) {
  for (std::size_t s = 0; s < file.texts.size() && s < state.Project.StringTable.size(); ++s) {
    state.Project.StringTable[s].Text = file.texts[s];
  }
  state.Project.KeptStringCount = static_cast<std::uint8_t>(std::clamp(file.held, 0, kStringEntries));
}

void ApplyFile(const TextBlockFile& file, AppState& state) {
  state.Project.TextBlocks = file.blocks;
  state.Project.KeptTextBlockCount = static_cast<std::uint8_t>(std::clamp(file.held, 0, kTextBlocks));
}

void LoadProgramFile(std::string_view bytes, ProgramFileInfo& program, AppState& state, FileReport& report) {
  if (!CurrentProgramSlot(state)) {
    program = ProgramFileInfo{};
    program.version = ProgramFileVersion(bytes);
    program.layout.tagged = program.version == kTaggedLayoutVersion;
    return;
  }
  const ProgramFile file = ReadProgramFile(bytes, report);
  ApplyFile(file, state, report);
  program = file.info;
}

std::array<const ProjectFileFormat*, kProjectFiles.size()> ProjectFilesInOpenOrder() {
  std::array<const ProjectFileFormat*, kProjectFiles.size()> order{};
  for (const ProjectFileFormat& file : kProjectFiles) order[static_cast<std::size_t>(file.openPlace)] = &file;
  return order;
}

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
  files.reserve(kProjectFiles.size());
  for (const ProjectFileFormat& file : kProjectFiles)
    files.push_back({basePath + file.extension, file.write(state)});
  return files;
}

void MakeNewProject(AppState& state, Ui& ui) {
  ProjectTables& p = state.Project;
  ProgramSlot* slot = CurrentProgramSlot(state);
  if (slot) slot->RungCount = 0;

  p.DisplayPageCount = 1;
  p.DisplayPages[0].ObjectCount = 0;

  // Records past the count as well: the meter preset counts records it fills only in part.
  p.Variables.fill(VariableRecord{});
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

  ClearProjectTables(state);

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
  state.Editor.CurrentRung = 0;
  // Restored into the next project, the snapshot would overwrite one of its rungs. The copy
  // buffer stays: pasting a copied rung into another project is meant.
  WithdrawUndo(state);
}

void ClearProjectTables(AppState& state) {
  ProjectTables& p = state.Project;
  // Every entry, not the type's count: a change to a larger type would show the rest again.
  p.StringTable.fill(StringEntry{});
  p.TextBlocks.fill(TextBlock{});
  p.KeptStringCount = 0;
  p.KeptTextBlockCount = 0;
  p.KeptRegisterRecords = 0;
  p.LinTables.fill(LinTable{});
  p.LinTableCount = 0;
  p.WatchList.fill(0);

  // Every register as the program starts, past the type's map too, where a larger type's
  // project left its labels; the map then names them for the type in force. The values are
  // the device's, not the project's.
  for (RegisterRecord& r : state.Device.Registers) {
    r.Name.clear();
    r.Label.clear();
    r.Class = RegisterRecord{}.Class;
    r.Format = RegisterRecord{}.Format;
  }
  BuildRegisterMap(state, true);
}

ProjectLifecycle::ProjectLifecycle(AppState& state, Ui& ui, ProjectStorage& storage, ProjectWindowHooks hooks)
    : state_(state), ui_(ui), storage_(storage), hooks_(std::move(hooks)) {}

void ProjectLifecycle::SetBasePath(std::string basePath) {
  basePath_ = std::move(basePath);
  if (hooks_.setCaption) hooks_.setCaption(basePath_);
}

bool ProjectLifecycle::CloseProject(bool viewClosing) {
  if (!Close(viewClosing)) return false;
  state_.Project.Changes.Tell(ProjectChange::Closed);
  return true;
}

bool ProjectLifecycle::Close(bool viewClosing) {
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
  if (hooks_.rungKeysChanged) hooks_.rungKeysChanged();
  EnableProjectButtons(ui_, false);
  return true;
}

bool ProjectLifecycle::NewProject() {
  // The windows hear once, of the new project: not of an empty one in between.
  if (!Close(false)) return false;
  MakeNewProject(state_, ui_);
  SetBasePath(kNewProjectName);
  ShowProject(hooks_, state_.Project);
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
  WriteFailure failure;
  bool saved = false;
  {
    BusyScope busy(ui_);
    // Every file is put together in memory first, then written in one go: nothing else runs
    // in between.
    saved = storage_.WriteAll(ProjectFileSet(state_, base), failure);
  }
  if (!saved) {
    const std::string error = WriteFailureText(failure, state_.Texts);
    ui_.LogStart();
    ui_.LogWrite(FillIn(state_.Texts.UiText[kProjectNotSavedLogText], {error}));
    ui_.ShowMessage(state_.Texts.UiText[kProjectNotSavedText] + "\n" + error, MessageIcon::Exclamation);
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
  if (!Close(false)) return false;
  // Nothing of the previous project stays: a file missing from the set leaves its part empty.
  MakeNewProject(state_, ui_);
  // The register file's records replace the user registers' labels and formats, file or no file.
  BuildRegisterMap(state_, false);
  EnableProjectButtons(ui_, true);
  SetBasePath(ProjectBasePath(chosen));

  reports_.clear();
  reports_.reserve(kProjectExtensions.size());
  OpenedParts read;
  BusyScope busy(ui_);

  // Bytes of one file of the set; nothing when it is missing or cannot be read.
  auto load = [&](const char* extension) -> std::optional<std::string> {
    const std::string path = basePath_ + extension;
    ReadResult result = storage_.Read(path);
    if (result.status == ReadStatus::Missing) return std::nullopt;
    FileReport& report = reports_.emplace_back(Leaf(path), state_.Texts);
    if (result.status == ReadStatus::Failed) {
      report.Problem(0, FillIn(report.Text(kFileUnreadableText),
                               {result.tooLarge ? report.Text(kFileTooLargeText) : result.error}));
      return std::nullopt;
    }
    return std::move(result.bytes);
  };

  ProgramFileInfo program;  // without a program file: the older layouts, no record length
  for (const ProjectFileFormat* file : ProjectFilesInOpenOrder()) {
    auto bytes = load(file->extension);
    if (!bytes) continue;
    const bool isProgram = file->read == LoadProgramFile;
    if (isProgram && VersionSortsAfter(ProgramFileVersion(*bytes), state_.Build.AppVersion)) {
      busy.Set(false);
      if (ui_.Ask(kWrongVersionQuestion, Buttons::OkCancel) != Answer::Ok) {
        FinishOpen(read);
        return false;
      }
      busy.Set(true);
    }
    file->read(*bytes, program, state_, reports_.back());
    if (file->opens) read.*(file->opens) = true;
    if (isProgram) LogOtherDeviceType(program);
  }
  busy.Set(false);
  FinishOpen(read);
  return true;
}

void ProjectLifecycle::LogOtherDeviceType(const ProgramFileInfo& program) {
  const DeviceType& current = state_.CurrentDeviceType();
  if (program.deviceCode.empty() || program.deviceCode == current.Code) return;
  // The project is read for the device type selected now, never switched to the file's.
  const auto saved = FindDeviceTypeByCode(state_.Device.DeviceTypes, program.deviceCode);
  const std::string savedName =
      saved ? " (" + state_.Device.DeviceTypes[static_cast<std::size_t>(*saved)].Name + ")" : "";
  ui_.LogStart();
  ui_.LogWriteWrapped(
      FillIn(state_.Texts.UiText[kOtherDeviceTypeText],
             {program.deviceCode.substr(0, 16) + savedName, current.Code + " (" + current.Name + ")"}));
}

void ProjectLifecycle::FinishOpen(const OpenedParts& read) {
  if (ProgramSlot* slot = CurrentProgramSlot(state_)) {
    state_.Editor.CurrentRung = slot->RungCount;
  }
  if (recompile_) recompile_(state_, ui_, read);
  ShowProject(hooks_, state_.Project);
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

  const auto& texts = state_.Texts.UiText;
  ui_.LogStart();
  ui_.LogWrite(FillIn(texts[kOpenProblemsText], {std::to_string(total)}));
  for (std::size_t i = 0; i < problems.size() && i < kLoggedProblems; ++i) {
    ui_.LogWrite(FileProblemText(*problems[i], state_.Texts));
  }

  std::string text = texts[kOpenDamagedText] + "\n";
  for (std::size_t i = 0; i < problems.size() && i < kShownProblems; ++i) {
    text += "\n" + FileProblemText(*problems[i], state_.Texts);
  }
  const auto shown = static_cast<int>(std::min(problems.size(), kShownProblems));
  if (total > shown) text += "\n" + FillIn(texts[kOpenMoreProblemsText], {std::to_string(total - shown)});
  ui_.ShowMessage(text, MessageIcon::Exclamation);
}

}  // namespace qvr
