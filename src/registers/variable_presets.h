#pragma once

#include "model/app_state.h"
#include "model/ui.h"

namespace qvr {

// The two fixed variable sets of the variables editor's preset buttons. Both mark the project
// modified when they write, so that closing it asks to save them.

inline constexpr int kMeterVariableCount = 165;
inline constexpr const char* kOverwriteSystemQuestion = "Overwrite system variables?";
// UiTexts of what a preset could not write: system rows past the device type's count ("%1"
// their names, "%2" the count), and a count too small for the meter's set ("%1" the set, "%2"
// the count).
inline constexpr int kSystemVariablesLeftOutText = 331;
inline constexpr int kMeterVariablesTooManyText = 332;

// "Set System Var": the controller's system variables in rows 24..38 (27 and 30..34 not
// touched). Rows at or past the device type's maximum are not written and a message names
// them; when a written row lies past the count, the count grows to cover it and every row
// brought into use first gets the "+" defaults.
void SetSystemVar(AppState& state, Ui& ui);

// The button behind it: asks first, and writes only on Yes.
void AskSetSystemVar(AppState& state, Ui& ui);

// "Set RQ Var": the 165 energy-meter variables as the whole table. Refused with a message,
// the table unchanged, when the device type allows fewer than 165 variables.
void SetRQVar(AppState& state, Ui& ui);

}  // namespace qvr
