#include "app/language.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "model/device_table.h"

namespace qvr {

namespace {

// Names of the value formats 0..18; they do not come from the string table and are
// the same in every language.
constexpr std::array<std::string_view, kNamedValueFormats> kValueFormatNames = {
    "uInt",  "Int",    "uLong", "Long",         "Float",          "K_Flt",          "K_Long",
    "Hex",   "ASCII",  "Bin",   "Table",        "Direct",         "Swap",           "String (Ram)",
    "String (Eprom)",  "String (Flash)",        "Date",           "Time",           "Firmware",
};

constexpr std::string_view kRegisterPrefix = "%R";
constexpr int kNamedRegisterClasses = 4;  // RegUser..RegParameter

constexpr int kBrandBlockBase = 600;
constexpr int kLanguageCaptionBase = 900;
constexpr int kLanguageNameBase = 902;
constexpr int kFbNameBase = 1200;  // the English names, whatever the language
constexpr int kSavePromptOffset = 172;

constexpr int kWeekdayFirstOffset = 0;  // Sunday
constexpr int kMonthFirstOffset = 7;    // January

// Each text is fetched on its own: a missing id leaves its targets as they were.
template <typename... Targets>
void Fetch(const StringTable& table, int id, Targets&... targets) {
  if (const std::optional<std::string> text = table.Find(id)) ((targets = *text), ...);
}

}  // namespace

void LoadLanguage(AppState& state, std::uint8_t language, const StringTable& table) {
  LanguageTexts& texts = state.Texts;
  auto& ui = texts.UiText;

  // 1. Language and the base id of its UI texts.
  state.Language = language;
  const int base = UiTextId(language, 0);

  // 2. Model names of the build's brand block.
  const int brandBlock = kBrandBlockBase + state.Build.BrandOffset;
  for (std::size_t m = 0; m < kModelBrandOffsets.size(); ++m) {
    Fetch(table, brandBlock + kModelBrandOffsets[m], texts.ModelNames.names[m]);
  }

  // 3. Fixed names.
  for (std::size_t f = 0; f < kValueFormatNames.size(); ++f) {
    texts.ValueFormatNames[f] = kValueFormatNames[f];
  }
  for (int c = 0; c < kNamedRegisterClasses; ++c) texts.RegisterPrefixes[c] = kRegisterPrefix;

  // 4. The save-changes prompt.
  Fetch(table, base + kSavePromptOffset, ui[kSavePromptOffset]);

  // 5. Language caption and names. Only 0 and 1 have a caption: 900 + 2 or 3 would read
  // a language name, so another value (from a damaged settings file) keeps the caption.
  if (language == LangItalian || language == LangEnglish) {
    Fetch(table, kLanguageCaptionBase + language, texts.LanguageCaption);
  }
  for (std::size_t i = 0; i < texts.LanguageNames.size(); ++i) {
    Fetch(table, kLanguageNameBase + static_cast<int>(i), texts.LanguageNames[i]);
  }

  // 6. Weekday names 1..7 and month names 1..12.
  for (int i = 1; i <= 7; ++i) {
    const int k = kWeekdayFirstOffset + i - 1;
    Fetch(table, base + k, ui[k], texts.WeekdayNames[i]);
  }
  for (int i = 1; i <= 12; ++i) {
    const int k = kMonthFirstOffset + i - 1;
    Fetch(table, base + k, ui[k], texts.MonthNames[i]);
  }

  // 7. Date and time units of the scheduler.
  for (int k = 173; k <= 182; ++k) Fetch(table, base + k, ui[k]);

  // 8. Menu captions of the main window; offsets 19..43 shown by no menu are kept too.
  for (std::size_t s = 0; s < kMenuCaptionSlots.size(); ++s) {
    const int k = kMenuCaptionSlots[s].offset;
    Fetch(table, base + k, ui[k], texts.MenuCaptions[s]);
  }
  for (int k = 19; k <= 43; ++k) Fetch(table, base + k, ui[k]);

  // 9. The remaining UI texts.
  for (int k = 44; k <= 170; ++k) Fetch(table, base + k, ui[k]);
  for (int k = 183; k < kUiTextCount; ++k) Fetch(table, base + k, ui[k]);

  // 10. Function-block names 0..68.
  for (int code = 0; code < kFbCodes; ++code) Fetch(table, kFbNameBase + code, texts.FbNames[code]);

  // 11. The device-type table takes its display names from the model names just loaded.
  BuildDeviceTable(state);
}

}  // namespace qvr
