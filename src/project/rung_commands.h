#pragma once

#include "model/app_state.h"
#include "model/ui.h"

// Rung commands of the toolbar and the rung menu, on the current program. Each keeps rung
// records, rows and the selection consistent and marks the project modified.
namespace qvr {

// Opens an empty rung at `rung` + 1, moving the later rungs down; the caller has appended a row
// with AddRungRow first, so the last rung is new and empty. Selects the new rung.
void InsertRungAfter(AppState& state, int rung);

// "rung_add_after": an empty rung after the selected one. False when the program is full.
bool AddRungAfterSelection(AppState& state, Ui& ui);
// "rung_add_before": an empty rung before the selected one. False when the program is full.
bool AddRungBeforeSelection(AppState& state, Ui& ui);

}  // namespace qvr
