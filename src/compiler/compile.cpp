#include "compiler/compile.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "blocks/catalogue.h"
#include "compiler/compile_rung.h"
#include "compiler/compile_texts.h"
#include "display/page_compiler.h"
#include "scheduler/task_compiler.h"
#include "scheduler/tasks.h"
#include "util/codepage.h"

namespace qvr {
namespace {

constexpr int kMaxCompileErrors = 21;
constexpr const char* kDisplayLabel = "DISPLAY";
constexpr const char* kPageLabel = "PAG";

// Rungs 1..count of a slot, whatever a damaged count says.
int RungsInUse(const ProgramSlot& slot) { return std::clamp<int>(slot.RungCount, 0, kMaxRungs); }

const std::string& Text(const LanguageTexts& texts, int offset) {
  return texts.UiText[static_cast<std::size_t>(offset)];
}

// The language text that names a cut text to the user, by the object's family and the entry.
int CutTextField(std::uint8_t kind, int entry) {
  const DisplayKindInfo* info = DisplayKindOf(kind);
  if (info == nullptr) return kTextCutOtherText;
  switch (info->Family) {
    case DisplayFamily::Label: return entry == 0 ? kTextCutLabelText : kTextCutAlternateText;
    case DisplayFamily::Number: return kTextCutNumberFormat;
    case DisplayFamily::Date: return kTextCutDateFormat;
    case DisplayFamily::Time: return kTextCutTimeFormat;
    default: return kTextCutOtherText;
  }
}

// A text the page program carries cut still compiles, as it always has: the log says, in the
// user's language, which object and what the display will show, first, so that the start of
// the line says it in the narrow Log window.
void LogCutTexts(const ProjectTables& project, const LanguageTexts& texts, Ui& ui) {
  for (const CutText& cut : CutTexts(project)) {
    const DisplayObject& object = project.DisplayPages[static_cast<std::size_t>(cut.Page - 1)]
                                      .Objects[static_cast<std::size_t>(cut.Object)];
    ui.LogWrite(FillIn(Text(texts, kTextCutLine),
                       {std::to_string(cut.Page), std::to_string(cut.Object), cut.Shown,
                        Text(texts, CutTextField(object.Kind, cut.Entry)), std::to_string(cut.Room)}));
  }
}

}  // namespace

std::optional<int> LabelRecordIndex(std::span<const LabelledRung> rungs, std::string_view label) {
  // An empty target would otherwise name the last rung without a label.
  if (label.empty()) return std::nullopt;
  int records = 0;
  std::optional<int> found;
  for (const LabelledRung& rung : rungs) {
    if (rung.label == label) found = records;
    if (rung.yieldsRecord) ++records;
  }
  if (found && *found >= records) return std::nullopt;
  return found;
}

int FindLabelRung(const ProjectTables& project, int program, const std::string& label) {
  const auto& programs = project.Programs;
  // The main program, then one page program per display page: never past the last slot.
  const int lastProgram = std::min<int>(project.DisplayPageCount, kProgramSlots - 1);
  std::vector<LabelledRung> rungs;
  bool labelled = false;
  for (int p = 0; p <= lastProgram; ++p) {
    const ProgramSlot& slot = programs[static_cast<std::size_t>(p)];
    const int count = RungsInUse(slot);
    for (int r = 1; r <= count; ++r) {
      const Rung& rung = slot.Rungs[static_cast<std::size_t>(r)];
      rungs.push_back({rung.Label, ClassYieldsRecord(rung.Funzione)});
      labelled = labelled || rung.Label == label;
    }
  }
  if (const auto index = LabelRecordIndex(rungs, label)) return *index + 1;
  if (labelled || label != kDisplayLabel) return 0;

  // From the main program this is the first page program's first record.
  if (program < 0 || program >= kProgramSlots) return 0;
  const ProgramSlot& slot = programs[static_cast<std::size_t>(program)];
  const int count = RungsInUse(slot);
  int records = 0;
  for (int r = 1; r <= count; ++r) {
    if (ClassYieldsRecord(slot.Rungs[static_cast<std::size_t>(r)].Funzione)) ++records;
  }
  return records + 1;
}

RungResult ResolveRungLabels(ProjectTables& project, const LanguageTexts& texts, int program,
                             int rung) {
  RungResult result;
  // `why` names the fault where the rung has one; a rung that is no rung gets "Error".
  const auto refuse = [&](std::string why = {}) {
    result.error = why.empty() ? Text(texts, kTextError) : std::move(why);
    result.refused = true;
    return result;
  };
  if (program < 0 || program >= kProgramSlots || rung < 1 || rung > kMaxRungs) return refuse();
  Rung& r =
      project.Programs[static_cast<std::size_t>(program)].Rungs[static_cast<std::size_t>(rung)];

  // Target: the 0-based record number, low byte first; bytes 2 and 3 keep what they hold.
  const auto resolve = [&](const std::string& label, int slot) {
    const int found = FindLabelRung(project, program, label);
    if (found == 0) {
      result.error = Text(texts, kTextLabelError);
      return false;
    }
    const auto target = static_cast<std::uint16_t>(found - 1);
    r.Params[static_cast<std::size_t>(slot)][0] = static_cast<std::uint8_t>(target & 0xFF);
    r.Params[static_cast<std::size_t>(slot)][1] = static_cast<std::uint8_t>(target >> 8);
    return true;
  };

  switch (r.TipoFunz) {
    case OpGoto:
    case OpCall:
      resolve(r.ArgTexts[4], 0);
      break;
    case OpIfBitGoto:
      if (resolve(r.ArgTexts[4], 1)) resolve(r.ArgTexts[5], 3);
      break;
    case OpIfBitCall:
      resolve(r.ArgTexts[4], 1);
      break;
    case OpWhile:
      resolve(r.ArgTexts[4], 3);
      break;
    case OpDisplay: {
      if (r.Sottofunzione != DisplayCallPage) break;
      // One target slot per page program: slots 1..4 are all there are.
      const int pages = project.DisplayPageCount;
      if (pages < 1 || pages > kMaxDisplayPages) {
        return refuse(FillIn(Text(texts, kTextRefusedPages),
                             {std::to_string(pages), std::to_string(kMaxDisplayPages)}));
      }
      r.Params[0][0] = DisplayCallPage;
      r.Params[0][3] = static_cast<std::uint8_t>(pages - 1);
      for (int page = 1; page <= pages; ++page) {
        if (!resolve(kPageLabel + std::to_string(page), page)) return result;
      }
      r.EncodedLength = static_cast<std::int16_t>(4 * pages + 6);
      break;
    }
    default:
      break;
  }
  return result;
}

std::int32_t CompileProject(AppState& state, Ui& ui) {
  CompilerState& c = state.Compiler;
  ProjectTables& project = state.Project;
  const LanguageTexts& texts = state.Texts;
  const DeviceType& device = state.CurrentDeviceType();
  const std::int32_t maxSize = device.ProgramMaxSize;

  // The pages as they stand now, never the page programs of an earlier edit.
  CompilaOggetti(project);
  // Likewise the tasks: their bytes follow the list as it stands.
  CompileTasks(project, device);

  state.Editor.CurrentProgram = 0;
  c.CompileErrorCount = 0;
  c.CompileErrors.fill(CompileError{});
  c.ControllerImage.assign(c.ControllerImage.size(), 0);

  // `reason`, when given, says why the compile stopped where no listed error says it.
  const auto failed = [&](const std::string& reason = {}) -> std::int32_t {
    ui.LogWrite(Text(texts, kTextErrorCheck) + " : " + Text(texts, kTextError));
    ui.LogWrite(Text(texts, kTextCannotCompile));
    // The reasons are read whole in the narrow Log window.
    if (!reason.empty()) ui.LogWriteWrapped(" - " + reason);
    for (int i = 0; i < c.CompileErrorCount; ++i) {
      const CompileError& e = c.CompileErrors[static_cast<std::size_t>(i)];
      ui.LogWriteWrapped((e.Task ? " - Task " : " - Function Block ") + std::to_string(e.Rung) + " : " +
                         e.Message);
    }
    return 0;
  };
  // Compiles rung `rung` of program `program` and keeps its error, if it has one; false when
  // the list is already full.
  const auto compileRung = [&](int program, int rung) {
    RungResult result = CompileRung(state, program, rung);
    if (result.error.empty()) return true;
    if (c.CompileErrorCount >= kMaxCompileErrors) return false;
    c.CompileErrors[static_cast<std::size_t>(c.CompileErrorCount)] =
        CompileError{static_cast<std::int16_t>(rung), std::move(result.error)};
    ++c.CompileErrorCount;
    return true;
  };

  // A refusal that no listed error explains: its reason, in the user's language.
  const auto refused = [&](int text, std::initializer_list<std::string> values) {
    return failed(FillIn(Text(texts, text), values));
  };
  const auto tooManyErrors = [&] {
    return refused(kTextRefusedErrorCount, {std::to_string(kMaxCompileErrors)});
  };

  // A task error names the task in the log.
  const auto taskError = [&](int task, std::string message) {
    if (c.CompileErrorCount >= kMaxCompileErrors) return;
    c.CompileErrors[static_cast<std::size_t>(c.CompileErrorCount)] =
        CompileError{static_cast<std::int16_t>(task), std::move(message), true};
    ++c.CompileErrorCount;
  };

  ProgramSlot& mainProgram = project.Programs[0];
  if (mainProgram.RungCount < 1) {
    ui.LogWriteWrapped(Text(texts, kTextErrorCheck) + " : " + Text(texts, kTextNoBlocks));
    ui.LogWrite(Text(texts, kTextCannotCompile));
    return 0;
  }

  // Every rung, page object and task has its record place, counted in one header byte.
  const bool display = device.HasDisplay;
  const int pages = project.DisplayPageCount;
  if (display && pages > kMaxDisplayPages) {
    return refused(kTextRefusedPages, {std::to_string(pages), std::to_string(kMaxDisplayPages)});
  }
  if (project.TaskCount > kMaxTaskCount) {
    return refused(kTextRefusedTasks,
                   {std::to_string(project.TaskCount), std::to_string(kMaxTaskCount)});
  }
  if (project.TaskCount > device.MaxTasks) {
    taskError(std::max<int>(device.MaxTasks, 0) + 1,
              FillIn(Text(texts, kTextTooManyTasksForType), {std::to_string(device.MaxTasks)}));
  }
  int records = mainProgram.RungCount;
  if (display) {
    for (int p = 0; p < pages; ++p)
      records += project.DisplayPages[static_cast<std::size_t>(p)].ObjectCount + 1;
  }
  records += project.TaskCount;
  if (records > kMaxImageRecords) {
    // The main program alone too long says so; otherwise the records of every part together.
    if (mainProgram.RungCount > kMaxImageRecords) {
      return refused(kTextRefusedRungs, {std::to_string(mainProgram.RungCount),
                                         std::to_string(kMaxImageRecords)});
    }
    return refused(kTextRefusedRecords,
                   {std::to_string(records), std::to_string(kMaxImageRecords)});
  }
  c.ImageDataStart = kImageHeaderBytes + kRecordBytes * records;
  c.ImageDataEnd = c.ImageDataStart;
  c.ImageRecordCount = 0;
  c.ImageBlockCount = 0;

  for (int r = 1; r <= mainProgram.RungCount; ++r) {
    if (!compileRung(0, r)) return tooManyErrors();
  }

  // Bitmaps fill the top of the program area, the first one highest; their offsets do not
  // depend on the program, so the page designer can keep them.
  std::int32_t bitmapBytes = 0;
  if (display) {
    if (project.ImageCount > kImageSlots) {
      return refused(kTextRefusedImageCount,
                     {std::to_string(project.ImageCount), std::to_string(kImageSlots)});
    }
    std::int32_t top = maxSize;
    for (int i = 0; i < project.ImageCount; ++i) {
      ImageRecord& image = project.Images[static_cast<std::size_t>(i)];
      const int n = image.ByteCount;
      if (n < 0 || n > kImageDataBytes) {
        return refused(kTextRefusedImageBytes,
                       {image.Name, std::to_string(n), std::to_string(kImageDataBytes)});
      }
      if (top - n < 0) {
        return refused(kTextRefusedImageArea,
                       {image.Name, std::to_string(maxSize - top + n), std::to_string(maxSize)});
      }
      top -= n;
      std::copy_n(image.Data.begin(), n, c.ControllerImage.begin() + top);
      image.DeviceAddress = static_cast<std::int16_t>(top);
      bitmapBytes += n;
    }

    for (int p = 1; p <= pages; ++p) {
      ProgramSlot& pageProgram = project.Programs[static_cast<std::size_t>(p)];
      pageProgram.RungCount = static_cast<std::int16_t>(
          project.DisplayPages[static_cast<std::size_t>(p - 1)].ObjectCount + 1);
      for (int r = 1; r <= pageProgram.RungCount; ++r) {
        if (!compileRung(p, r)) return tooManyErrors();
      }
    }
  }

  for (int t = 1; t <= project.TaskCount; ++t) {
    if (!CompileTask(state, t)) {
      const SchedulerTask& task = project.Tasks[static_cast<std::size_t>(t)];
      return refused(kTextRefusedTaskRecord,
                     {TaskListLine(project, t), std::to_string(TaskRecordLength(device, task)),
                      std::to_string(kMaxBlockLength)});
    }
  }
  // The USB download gives each of tasks 1..8 one area for its header line and its closing 0.
  if (device.HasUsb) {
    for (int t = 1; t <= std::min<int>(project.TaskCount, kCsvHeaderTasks); ++t) {
      const std::size_t length =
          Utf8ToCp1252(project.Tasks[static_cast<std::size_t>(t)].CsvHeader).size();
      if (length > static_cast<std::size_t>(kCsvHeaderAreaSize - 1)) {
        taskError(t, FillIn(Text(texts, kTextCsvHeaderTooLong),
                            {std::to_string(length), std::to_string(kCsvHeaderAreaSize - 1)}));
      }
    }
  }

  if (BitmapRegionStart(device, project) >= kImageHeaderBytes) {
    c.ControllerImage[0] = static_cast<std::uint8_t>(c.ImageRecordCount - project.TaskCount);
    c.ControllerImage[2] = project.TaskCount;
  }

  // The data end is the program's size; the bitmaps add theirs, and with bitmaps the download
  // has to reach the top of the area to carry them.
  const std::int32_t used = c.ImageDataEnd + bitmapBytes;
  const std::int32_t downloadSize = bitmapBytes > 0 ? maxSize : c.ImageDataEnd;

  ui.LogStart();
  ui.LogWrite(Text(texts, kTextCompiling));
  if (display) LogCutTexts(project, texts, ui);
  if (c.CompileErrorCount == 0) {
    ui.LogWrite(Text(texts, kTextErrorCheck) + " : OK");
    ui.LogWrite(Text(texts, kTextResourceUsage) + " :");
    if (maxSize <= 0) return refused(kTextRefusedNoProgramArea, {std::to_string(maxSize)});
    const std::int64_t percent = static_cast<std::int64_t>(used) * 100 / maxSize;
    ui.LogWrite("  " + std::to_string(used) + " / " + std::to_string(maxSize) + " Bytes (" +
                std::to_string(percent) + "%)");
    if (used <= maxSize) {
      ui.LogWrite(Text(texts, kTextCompiled));
      return downloadSize;
    }
    const std::int32_t bitmapStart = maxSize - bitmapBytes;
    if (bitmapBytes > 0 && c.ImageDataEnd > bitmapStart) {
      failed();
      ui.LogWriteWrapped(" - " + FillIn(Text(texts, kTextBlocksReachImages),
                                        {std::to_string(c.ImageDataEnd), std::to_string(bitmapStart)}));
      return 0;
    }
    return refused(kTextRefusedSize, {std::to_string(used), std::to_string(used - maxSize),
                                      std::to_string(maxSize)});
  }
  return failed();
}

}  // namespace qvr
