#pragma once

#include <cstdint>

#include "model/app_state.h"
#include "resources/string_table.h"

namespace qvr {

// Loads the texts of `language` (0 Italian, 1 English) and the language-independent names
// from `table` into state.Texts, sets state.Language, and rebuilds the device-type table.
// A text missing from the table leaves its variable as it was.
void LoadLanguage(AppState& state, std::uint8_t language,
                  const StringTable& table = StringTable::BuiltIn());

// UI text id of offset k in `language`: 2000 + 1000 x language + k.
constexpr int UiTextId(int language, int k) { return 2000 + 1000 * language + k; }

}  // namespace qvr
