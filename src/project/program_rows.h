#pragma once

#include <string>

#include "model/app_state.h"
#include "model/ui.h"

// The row operations of the program editor: each keeps a rung record and its Program view
// row in step. They work on the current program.
namespace qvr {

// UiText of a rung refused by a full program.
inline constexpr int kProgramFullText = 387;

// Appends an empty rung (record and row cleared) to the current program. A full program is
// refused with a message and nothing changes; the selection never changes.
bool AddRungRow(AppState& state, Ui& ui);

// Copies rung `from` onto rung `to` (0..RungCount each; 0 is the copy buffer), record and row:
// everything but the ninth argument text and parameter slot. False when a row does not exist.
bool CopyRungRow(AppState& state, int from, int to);

// Selects rung `rung` (0..RungCount); other numbers are ignored.
void SelectRung(AppState& state, int rung);

// The comment of rung `rung` was changed to `text` (by the user or the program): the row
// keeps the text, the rung's Description the text without its commas.
void CommentChanged(AppState& state, int rung, const std::string& text);

// A click on the comment of rung `rung`: selects the rung and empties a "<...>" placeholder.
void CommentClicked(AppState& state, int rung);

// The program the editor works on, or nothing when CurrentProgram is outside the table.
ProgramSlot* CurrentProgramSlot(AppState& state);

}  // namespace qvr
