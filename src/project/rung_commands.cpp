#include "project/rung_commands.h"

#include "project/program_rows.h"

namespace qvr {

void InsertRungAfter(AppState& state, int rung) {
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program) return;
  const int count = program->RungCount;
  if (rung < 0 || rung + 1 > count) return;
  for (int g = count - 1; g >= rung + 1; --g) {
    CopyRungRow(state, g, g + 1);
  }
  // The opened rung starts empty, record and row.
  program->Rungs[static_cast<std::size_t>(rung + 1)] = Rung{};
  program->Rows[static_cast<std::size_t>(rung + 1)] = ProgramViewRow{};
  SelectRung(state, rung + 1);
  state.Editor.ProjectModified = true;
}

namespace {

bool AddRungAt(AppState& state, Ui& ui, int after) {
  if (!AddRungRow(state, ui)) return false;
  // With no selection the new rung goes first: rung 0 is the copy buffer, never a neighbour.
  InsertRungAfter(state, after < 0 ? 0 : after);
  state.Editor.ProjectModified = true;
  return true;
}

}  // namespace

bool AddRungAfterSelection(AppState& state, Ui& ui) {
  return AddRungAt(state, ui, state.Editor.CurrentRung);
}

bool AddRungBeforeSelection(AppState& state, Ui& ui) {
  return AddRungAt(state, ui, state.Editor.CurrentRung - 1);
}

}  // namespace qvr
