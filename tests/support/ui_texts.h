#pragma once

#include <cstdint>
#include <string>

#include "model/app_state.h"
#include "resources/string_table.h"

namespace qvr::test {

// The English (or Italian) language texts of the string table.
inline void LoadUiTexts(AppState& state, std::uint8_t language) {
  const StringTable& table = StringTable::BuiltIn();
  for (int k = 0; k < kUiTextCount; ++k) {
    const auto text = table.Find(2000 + 1000 * language + k);
    state.Texts.UiText[static_cast<std::size_t>(k)] = text ? *text : std::string();
  }
  state.Language = language;
}

}  // namespace qvr::test
