#pragma once

#include "model/app_state.h"

namespace qvr {

// Makes `row` the device type in force: the only way to change it once a project may hold
// entries. A smaller type shows and downloads fewer strings, text blocks and registers, but what
// the project held stays the project's: the save writes back at least what the type before
// showed. The register map is rebuilt for the new type with the user's labels and formats kept,
// also when the row is the one in force; only another row is told to the windows that show the
// tables, and only another row marks every register as not read since. A row past the table
// changes nothing.
void ChangeDeviceType(AppState& state, int row);

}  // namespace qvr
