#pragma once

#include <array>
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

// The UI texts of `language` alone, for code that takes the texts without a state.
inline const LanguageTexts& UiTextsOf(std::uint8_t language) {
  static const std::array<LanguageTexts, 2> texts = [] {
    std::array<LanguageTexts, 2> loaded;
    const StringTable& table = StringTable::BuiltIn();
    for (std::uint8_t l = 0; l < 2; ++l) {
      for (int k = 0; k < kUiTextCount; ++k) {
        const auto text = table.Find(2000 + 1000 * l + k);
        loaded[l].UiText[static_cast<std::size_t>(k)] = text ? *text : std::string();
      }
    }
    return loaded;
  }();
  return texts[language == LangItalian ? 0 : 1];
}

}  // namespace qvr::test
