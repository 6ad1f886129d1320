#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/app_state.h"
#include "model/ui.h"

// The compile driver: the whole project into state.Compiler.ControllerImage.
namespace qvr {

// Compiles the project and writes the compile log. Returns the number of image bytes to
// download from the program base (0 when the project has errors or does not fit):
// ImageDataEnd, or the maximum program size when display bitmaps sit at the top of the area.
// Leaves Editor.CurrentProgram at 0. Writes resolved targets, the Call Page rewrite and table
// addresses into the rungs and each placed bitmap's offset into ImageRecord.DeviceAddress;
// ProjectModified stays as it was.
std::int32_t CompileProject(AppState& state, Ui& ui);

// A rung as a jump sees it: its label and whether it gets an instruction record.
struct LabelledRung {
  std::string_view label;
  bool yieldsRecord = false;
};

// The 0-based index, among the records of `rungs` in their order, that a jump to `label`
// lands on: the record of the last rung bearing the label or, when that rung yields none, the
// next record. Nothing when no rung bears the label (an empty label names none) or no record
// follows the rung: a label error.
std::optional<int> LabelRecordIndex(std::span<const LabelledRung> rungs, std::string_view label);

// What one rung gave. `error` is empty when the rung compiled cleanly, else the text the
// compile log lists for it. A refused rung takes no record and has nothing written; a label
// error alone still leaves the record, with the targets found so far.
struct RungResult {
  std::string error;
  bool refused = false;
};

// 1-based record number that a jump to `label` lands on, over the main program's rungs and
// then those of the page programs (see LabelRecordIndex); "DISPLAY" without such a rung names
// the first record after the records of program `program`, the one the jump is in. 0 for a
// label error.
int FindLabelRung(const ProjectTables& project, int program, const std::string& label);

// Writes the label targets of rung `rung` of program `program` into its parameter slots
// (0-based record numbers, low byte first) and completes a Call Page block with the page
// programs. The error is the language's label error when a target is missing (the later
// targets are then not written); a rung that cannot be completed at all is refused with the
// language's "Error".
RungResult ResolveRungLabels(ProjectTables& project, const LanguageTexts& texts, int program,
                             int rung);

}  // namespace qvr
