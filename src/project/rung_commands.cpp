/*
 * Edits the rung list of the current program: adding, deleting, moving, copying, pasting and
 * undoing. Rungs and Rows are parallel arrays indexed by rung number, with place 0 as the copy
 * buffer, so each edit has to change both together. Commands check the program and the rung number
 * before touching anything, then set or withdraw the single undo and the paste offer in
 * state.Editor. The undo copy has to be taken before the rung is overwritten. A command that runs
 * later is first matched against the snapshot from ChooseRung by WhyNotChosen.
 */
#include "project/rung_commands.h"

#include "project/program_rows.h"

namespace qvr {
namespace {

inline constexpr const char* kDeleteQuestion = "Delete Function Block ?";

// Leaves out 0, so the copy buffer never passes as a rung to edit.
bool IsRung(const ProgramSlot& program, int rung) { return rung >= 1 && rung <= program.RungCount; }

// Does no range check: callers test the number first.
Rung& RungAt(ProgramSlot& program, int rung) { return program.Rungs[static_cast<std::size_t>(rung)]; }
ProgramViewRow& RowAt(ProgramSlot& program, int rung) { return program.Rows[static_cast<std::size_t>(rung)]; }

// Must run before the rung changes. There is one undo place, so a new save replaces the previous
// one. `reinserts` is true for a delete, whose undo needs a new place, and false for a paste,
// whose undo overwrites in place.
void SaveUndoRung(AppState& state, ProgramSlot& program, int rung, bool reinserts) {
  EditorState& e = state.Editor;
  e.UndoBuffer.RungNumber = static_cast<std::int16_t>(rung);
  e.UndoBuffer.Saved = RungAt(program, rung);
  e.UndoRow = RowAt(program, rung);
  e.UndoAvailable = true;
  e.UndoReinserts = reinserts;
}

// Swaps two rungs and their rows through the copy buffer, which keeps the rung that left `b`.
void SwapThroughBuffer(AppState& state, int a, int b) {
  // With a = 3 and b = 2, rung 2 goes to the buffer, 3 goes to 2, and the buffer goes to 3.
  CopyRungRow(state, b, 0);
  CopyRungRow(state, a, b);
  CopyRungRow(state, 0, a);
}

// The rung as the user made it: not the targets and lengths a compile writes into it from its
// texts, nor the break mark, which a command may toggle while another waits for the same rung.
bool SameContent(const Rung& a, const Rung& b) {
  return a.Description == b.Description && a.Label == b.Label && a.Funzione == b.Funzione &&
         a.Sottofunzione == b.Sottofunzione && a.TipoFunz == b.TipoFunz && a.ArgTexts == b.ArgTexts &&
         a.Delay == b.Delay && a.Valid == b.Valid && a.TriggerEnabled == b.TriggerEnabled &&
         a.TriggerValue1 == b.TriggerValue1 && a.TriggerValue2 == b.TriggerValue2;
}

bool AddRungAt(AppState& state, Ui& ui, int after) {
  if (!AddRungRow(state, ui)) return false;
  // With no selection the new rung goes first: rung 0 is the copy buffer, never a neighbour.
  InsertRungAfter(state, after < 0 ? 0 : after);
  return true;
}

}  // namespace

void WithdrawUndo(AppState& state) { state.Editor.UndoAvailable = false; }

// Copies the rung by value, so later edits do not alter the snapshot. With no valid current
// program, `held` stays false.
ChosenRung ChooseRung(const AppState& state, std::uint64_t project, int rung) {
  ChosenRung chosen{project, state.Editor.CurrentProgram, rung, false, {}};
  const int p = state.Editor.CurrentProgram;
  if (p >= 0 && p < kProgramSlots) {
    const ProgramSlot& program = state.Project.Programs[static_cast<std::size_t>(p)];
    chosen.held = IsRung(program, rung);
    if (chosen.held) chosen.record = program.Rungs[static_cast<std::size_t>(rung)];
  }
  return chosen;
}

std::string WhyNotChosen(const AppState& state, const ChosenRung& chosen, std::uint64_t project,
                         const std::string& command) {
  const auto& texts = state.Texts.UiText;
  if (project != chosen.project) return FillIn(texts[kChosenProjectGoneText], {command});
  const std::string changed = FillIn(texts[kChosenRungChangedText], {command, std::to_string(chosen.rung)});
  if (state.Editor.CurrentProgram != chosen.program) return changed;
  // Past this point `held` is true, which ChooseRung sets only for a program number in range, so
  // the index below is valid.
  if (!chosen.held) return {};
  const ProgramSlot& program = state.Project.Programs[static_cast<std::size_t>(chosen.program)];
  // The number is tested before the record is read, as the program may have become shorter. If
  // rung 4 was chosen and rung 2 deleted since, place 4 holds the former rung 5, and the contents
  // normally differ.
  if (!IsRung(program, chosen.rung) ||
      !SameContent(program.Rungs[static_cast<std::size_t>(chosen.rung)], chosen.record)) {
    return changed;
  }
  return {};
}

bool ToggleBreakpoint(AppState& state, int rung) {
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program || !IsRung(*program, rung)) return false;
  Rung& r = RungAt(*program, rung);
  r.Breakpoint = !r.Breakpoint;
  state.Editor.ProjectModified = true;
  return true;
}

void InsertRungAfter(AppState& state, int rung) {
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program) return;
  const int count = program->RungCount;
  // The count already includes the appended row, so `rung` + 1 may equal it; then nothing moves.
  if (rung < 0 || rung + 1 > count) return;
  WithdrawUndo(state);
  // Runs from the end so that no rung is overwritten before it is copied: with a count of 5 and
  // `rung` 2, 4 goes to 5, then 3 to 4, and place 3 is free.
  for (int g = count - 1; g >= rung + 1; --g) CopyRungRow(state, g, g + 1);
  // The opened rung starts empty, record and row.
  RungAt(*program, rung + 1) = Rung{};
  RowAt(*program, rung + 1) = ProgramViewRow{};
  SelectRung(state, rung + 1);
  state.Editor.ProjectModified = true;
}

bool AddRungAfterSelection(AppState& state, Ui& ui) {
  return AddRungAfter(state, ui, state.Editor.CurrentRung);
}

bool AddRungBeforeSelection(AppState& state, Ui& ui) {
  return AddRungBefore(state, ui, state.Editor.CurrentRung);
}

bool AddRungAfter(AppState& state, Ui& ui, int rung) { return AddRungAt(state, ui, rung); }

// Before rung 4 means after rung 3. For rung 1 this gives 0, and for 0 it gives -1, which
// AddRungAt raises to 0; both put the new rung first.
bool AddRungBefore(AppState& state, Ui& ui, int rung) { return AddRungAt(state, ui, rung - 1); }

void DeleteRung(AppState& state, int rung) {
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program || !IsRung(*program, rung)) return;
  SaveUndoRung(state, *program, rung, true);
  // Runs upwards, the reverse of an insert: deleting 2 of 5 copies 3 to 2, 4 to 3 and 5 to 4.
  // RungCount drops only after place 5 is cleared.
  for (int i = rung; i < program->RungCount; ++i) CopyRungRow(state, i + 1, i);
  // The freed last place is cleared, so nothing stale comes back with a later append.
  RungAt(*program, program->RungCount) = Rung{};
  RowAt(*program, program->RungCount) = ProgramViewRow{};
  --program->RungCount;
  // Deleting the only rung brings the selection to 0, which means none selected.
  if (state.Editor.CurrentRung > program->RungCount) state.Editor.CurrentRung = program->RungCount;
  state.Editor.ProjectModified = true;
}

bool DeleteSelectedRung(AppState& state, Ui& ui) {
  return AskAndDeleteRung(state, ui, state.Editor.CurrentRung);
}

bool AskAndDeleteRung(AppState& state, Ui& ui, int rung) {
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program || !IsRung(*program, rung)) return false;
  const std::string question = rung == state.Editor.CurrentRung
                                   ? std::string(kDeleteQuestion)
                                   : FillIn(state.Texts.UiText[kDeleteNamedRungText], {std::to_string(rung)});
  if (ui.Ask(question, Buttons::OkCancel) != Answer::Ok) return false;
  DeleteRung(state, rung);
  return true;
}

void MoveRungUp(AppState& state, int rung) {
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program || !IsRung(*program, rung) || rung <= 1) return;
  WithdrawUndo(state);
  // The swap overwrites the copy buffer with the neighbour, so a paste would no longer give what
  // the user copied.
  state.Editor.PasteAvailable = false;
  SwapThroughBuffer(state, rung, rung - 1);
  SelectRung(state, rung - 1);
  state.Editor.ProjectModified = true;
}

void MoveRungDown(AppState& state, int rung) {
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program || !IsRung(*program, rung) || rung >= program->RungCount) return;
  WithdrawUndo(state);
  state.Editor.PasteAvailable = false;
  SwapThroughBuffer(state, rung, rung + 1);
  SelectRung(state, rung + 1);
  state.Editor.ProjectModified = true;
}

void CopyRung(AppState& state, int rung) {
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program || !IsRung(*program, rung)) return;
  WithdrawUndo(state);
  CopyRungRow(state, rung, 0);
  state.Editor.PasteAvailable = true;
}

void PasteRung(AppState& state, int rung) {
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program || !IsRung(*program, rung) || !state.Editor.PasteAvailable) return;
  // PasteAvailable stays set, so the same copy can be pasted again; the undo then covers only the
  // latest paste.
  SaveUndoRung(state, *program, rung, false);
  CopyRungRow(state, 0, rung);
  state.Editor.ProjectModified = true;
}

int RestoreUndoRung(AppState& state, Ui& ui) {
  EditorState& e = state.Editor;
  ProgramSlot* program = CurrentProgramSlot(state);
  if (!program || !e.UndoAvailable) return 0;
  int r = e.UndoBuffer.RungNumber;
  if (e.UndoReinserts) {
    // The deleted rung goes back to its number; later rungs move down, none is overwritten.
    if (r < 1) r = 1;
    // The limit is one past the present end, taken before AddRungRow appends: with 3 rungs left, a
    // saved number 6 becomes 4.
    if (r > program->RungCount + 1) r = program->RungCount + 1;
    if (!AddRungRow(state, ui)) return 0;
    // This call withdraws the undo offer but leaves UndoBuffer and UndoRow alone, so the saved
    // rung can still be read below.
    InsertRungAfter(state, r - 1);
  } else if (!IsRung(*program, r)) {
    return 0;
  }
  // The ninth argument text and slot stay as the rung has them.
  Rung& rung = RungAt(*program, r);
  Rung restored = e.UndoBuffer.Saved;
  restored.ArgTexts[8] = rung.ArgTexts[8];
  restored.Params[8] = rung.Params[8];
  rung = restored;
  RowAt(*program, r) = e.UndoRow;
  SelectRung(state, r);
  // Needed for the paste case, which does not pass through InsertRungAfter; an undo can be used
  // once.
  e.UndoAvailable = false;
  e.ProjectModified = true;
  return r;
}

}  // namespace qvr
