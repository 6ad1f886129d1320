#pragma once

#include <cstdint>
#include <string>

#include "model/app_state.h"
#include "model/ui.h"

// Rung commands of the toolbar and the rung menu, on the current program. Each keeps rung
// records, rows and the selection consistent, marks the project modified, and leaves the
// offer of paste and undo in state.Editor (PasteAvailable, UndoAvailable) for the toolbar.
// With no rung selected (0, the copy buffer) a command does nothing.
namespace qvr {

// UiTexts of a command that waited for the link: the delete question naming its rung ("%1"),
// and why one is dropped ("%1" the command's caption, "%2" its rung).
inline constexpr int kDeleteNamedRungText = 392;
inline constexpr int kChosenRungChangedText = 393;
inline constexpr int kChosenProjectGoneText = 394;

// A rung as the user chose it at a click, for a command that may run later (while the link is
// engaged it waits): where it was, and what it held, so that it is known again.
struct ChosenRung {
  std::uint64_t project = 0;  // the caller's count of projects replaced or closed
  int program = 0;
  int rung = 0;       // 0: no rung was selected
  bool held = false;  // `rung` was a rung of the program (not 0, nor past its end)
  Rung record;        // what it held
};
ChosenRung ChooseRung(const AppState& state, std::uint64_t project, int rung);

// Why a command chosen on `chosen` may no longer run, as the user is told it (`command` is its
// caption); empty while it may. It may while the project counted `project` is the one it was
// chosen in, that program is the current one, and the rung, if it was one, is where it was with
// what it held. What a compile writes (resolved targets) and the break mark do not count. A
// command chosen on no rung runs, and does nothing where it needs one, as at once.
std::string WhyNotChosen(const AppState& state, const ChosenRung& chosen, std::uint64_t project,
                         const std::string& command);

// Opens an empty rung at `rung` + 1, moving the later rungs down; the caller has appended a row
// with AddRungRow first, so the last rung is new and empty. Selects the new rung.
void InsertRungAfter(AppState& state, int rung);

// "rung_add_after": an empty rung after the selected one. False when the program is full.
bool AddRungAfterSelection(AppState& state, Ui& ui);
// "rung_add_before": an empty rung before the selected one. False when the program is full.
bool AddRungBeforeSelection(AppState& state, Ui& ui);
// The same after or before rung `rung` (0: none selected, the new rung goes first).
bool AddRungAfter(AppState& state, Ui& ui, int rung);
bool AddRungBefore(AppState& state, Ui& ui, int rung);

// Removes rung `rung`, moving the later rungs up; the rung is kept for undo.
void DeleteRung(AppState& state, int rung);
// "rung_del": asks "Delete Function Block ?" and deletes the selected rung on OK.
bool DeleteSelectedRung(AppState& state, Ui& ui);
// The same for rung `rung`; while another rung is selected (the user moved on while the command
// waited) the question names the rung it deletes.
bool AskAndDeleteRung(AppState& state, Ui& ui, int rung);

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
