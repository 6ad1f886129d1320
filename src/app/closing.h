#pragma once

#include <functional>
#include <string>

#include "model/app_state.h"
#include "model/ui.h"

namespace qvr {

// Whether the main window may close. With unsaved changes it asks the save-changes prompt
// (UiText 172): Yes saves, No drops the changes, Cancel keeps the program open. A save that
// does not happen (failed, cancelled in its file dialog, or no save wired) keeps it open too,
// so changes are never lost without a No.
bool MayClose(const AppState& state, const std::function<Answer(const std::string& text)>& ask,
              const std::function<bool()>& saveProject);

}  // namespace qvr
