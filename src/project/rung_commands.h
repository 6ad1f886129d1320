#pragma once

#include "model/app_state.h"
#include "model/ui.h"

// Rung commands of the toolbar and the rung menu, on the current program. Each keeps rung
// records, rows and the selection consistent, marks the project modified, and leaves the
// offer of paste and undo in state.Editor (PasteAvailable, UndoAvailable) for the toolbar.
// With no rung selected (0, the copy buffer) a command does nothing.
namespace qvr {

// Opens an empty rung at `rung` + 1, moving the later rungs down; the caller has appended a row
// with AddRungRow first, so the last rung is new and empty. Selects the new rung.
void InsertRungAfter(AppState& state, int rung);

// "rung_add_after": an empty rung after the selected one. False when the program is full.
bool AddRungAfterSelection(AppState& state, Ui& ui);
// "rung_add_before": an empty rung before the selected one. False when the program is full.
bool AddRungBeforeSelection(AppState& state, Ui& ui);

// Removes rung `rung`, moving the later rungs up; the rung is kept for undo.
void DeleteRung(AppState& state, int rung);
// "rung_del": asks "Delete Function Block ?" and deletes the selected rung on OK.
bool DeleteSelectedRung(AppState& state, Ui& ui);

// Swap the rung with its neighbour through the copy buffer and select the neighbour position.
void MoveRungUp(AppState& state, int rung);
void MoveRungDown(AppState& state, int rung);

// The copy buffer (rung 0) takes the rung; paste overwrites a rung with it (kept for undo).
void CopyRung(AppState& state, int rung);
void PasteRung(AppState& state, int rung);

// Brings back the rung that the last delete or paste replaced: a deleted rung returns to its
// number (the later rungs move down), a pasted-over rung replaces the pasted copy. Returns the
// restored rung's number, 0 when there is nothing to restore or no room for it.
int RestoreUndoRung(AppState& state, Ui& ui);

// "rung_break": inverts the rung's breakpoint. False when no rung is selected.
bool ToggleBreakpoint(AppState& state, int rung);

// Offered to "rung_modifica" and friends: any other command withdraws the undo.
void WithdrawUndo(AppState& state);

}  // namespace qvr
