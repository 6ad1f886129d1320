#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/model_names.h"
#include "model/registers.h"
#include "model/value_format.h"

namespace qvr {

enum UiLanguage : std::uint8_t { LangItalian = 0, LangEnglish = 1 };

// Offsets 0..211 as the table has always had them, then the program's own texts from 212 on, in
// both languages alike. Each of these is declared beside the code that says it, as a UiText
// offset (the compile log's in compiler/compile_texts.h, the open report's in
// project/project_files.h, and so on).
inline constexpr int kUiTextCount = 472;
// UiText of where a fault of a file is: "%1" the file, "%2" its line, "%3" what.
inline constexpr int kProblemAtLineText = 271;
// Offsets of the program's own texts that hold none in either language: texts no longer said,
// and room not taken.
inline constexpr std::array<int, 64> kUnusedUiTexts = {230, 238, 239, 402, 403, 404, 405, 406, 407,
                                                        408, 409, 411, 412, 413, 414, 415, 416,
                                                        417, 418, 419, 425, 426, 427, 428, 429,
                                                        430, 431, 432, 433, 434, 435, 436, 437,
                                                        438, 439, 440, 441, 442, 443, 444, 445,
                                                        446, 447, 448, 449, 451, 452, 453, 454,
                                                        455, 456, 457, 458, 459, 460, 461, 462,
                                                        463, 464, 465, 466, 467, 468, 469};
inline constexpr int kFbNameCount = 71;   // codes 0..70; 69 and 70 stay empty
inline constexpr int kFbCodes = 69;

// Main-window menu items whose captions follow the language, with their text offset.
struct MenuCaptionSlot {
  const char* menu;
  int offset;
};
inline constexpr std::array<MenuCaptionSlot, 22> kMenuCaptionSlots = {{
    {"mnu_project", 19},  {"mnu_new", 20},        {"mnu_openProj", 21},   {"mnu_close", 22},
    {"mnu_saveAs", 24},   {"mnu_Export", 171},    {"mnu_exit", 25},       {"mnu_settings", 26},
    {"mnu_controller", 27}, {"mnu_workspace", 28}, {"mnu_view", 29},       {"mnu_program", 31},
    {"mnu_Registri", 32}, {"mnu_log", 33},        {"mnu_tools", 34},      {"mnu_3000", 37},
    {"mnu_dialoga", 39},  {"mnu_display", 40},    {"mnu_Tables", 41},     {"mnu_help", 42},
    {"mnu_About", 43},
    // The variables editor's item, captioned with the "Variables" text of the table.
    {"mnu_Format", 38},
}};

// Texts loaded from the string table for the current language.
struct LanguageTexts {
  std::array<std::string, kUiTextCount> UiText{};
  ModelNameSet ModelNames;
  std::array<std::string, kValueFormatNameCount> ValueFormatNames{};
  std::array<std::string, kRegisterPrefixCount> RegisterPrefixes{};
  std::array<std::string, 8> WeekdayNames{};  // 1..7, Sunday first
  std::array<std::string, 13> MonthNames{};   // 1..12, January first
  std::string LanguageCaption;
  std::array<std::string, 2> LanguageNames{};
  std::array<std::string, kFbNameCount> FbNames{};
  std::array<std::string, kMenuCaptionSlots.size()> MenuCaptions{};  // in kMenuCaptionSlots order
};

// `pattern` with "%1", "%2", ... replaced by the values, in one pass: a "%" inside a value (a
// number format) is never read as a place.
inline std::string FillIn(std::string_view pattern, std::initializer_list<std::string> values) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const auto place = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (place < values.size()) {
        out += *(values.begin() + place);
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

// "<file>, line <n>: <what>" in the language of `texts`.
inline std::string AtLineText(const LanguageTexts& texts, const std::string& file, int line, const std::string& what) {
  return FillIn(texts.UiText[kProblemAtLineText], {file, std::to_string(line), what});
}

}  // namespace qvr
