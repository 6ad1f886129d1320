/*
 * Checks a table of numbered texts and how LoadLanguage copies them into an AppState. The parser
 * tests feed small literals to StringTable::Parse, the table tests look up ids in the built-in
 * table, and the loading tests read the state's Texts afterwards. An id is a block base plus an
 * offset: the language picks the block for UI texts, the brand offset picks it for model names.
 * The brand offset therefore has to be in the state before LoadLanguage runs. Loading leaves a
 * text alone when its id is absent, so tests that look for empty texts start from a state never
 * loaded before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "app/language.h"
#include "model/app_state.h"
#include "resources/string_table.h"

namespace qvr {
namespace {

// Stops short of LoadLanguage, so a test can look at the state before any text is loaded or load
// it from a table of its own.
std::unique_ptr<AppState> MakeState(int brandOffset = 0) {
  auto state = std::make_unique<AppState>();
  state->Build.BrandOffset = brandOffset;
  return state;
}

// Loads without naming a table, so the texts are the built-in ones. The brand offset goes in first
// through MakeState, because LoadLanguage reads it while choosing the model names.
std::unique_ptr<AppState> Loaded(std::uint8_t language, int brandOffset = 0) {
  auto state = MakeState(brandOffset);
  LoadLanguage(*state, language);
  return state;
}

// Everything that follows the language, for before/after comparisons.
void ExpectSameLanguageTexts(const LanguageTexts& a, const LanguageTexts& b) {
  // Model, format, register, block and language names are left out on purpose: they do not depend
  // on the language and have their own test. EXPECT rather than ASSERT lets one run report each
  // list that differs.
  EXPECT_EQ(a.UiText, b.UiText);
  EXPECT_EQ(a.MenuCaptions, b.MenuCaptions);
  EXPECT_EQ(a.WeekdayNames, b.WeekdayNames);
  EXPECT_EQ(a.MonthNames, b.MonthNames);
  EXPECT_EQ(a.LanguageCaption, b.LanguageCaption);
}

// The id is 2000 + 1000 * language + offset, with Italian as 0 and English as 1. The question at
// offset 172 is thus 2172 in Italian and 3172 in English.
TEST(UiTextIdTest, BaseIsTwoThousandPlusThousandPerLanguage) {
  EXPECT_EQ(UiTextId(0, 0), 2000);
  EXPECT_EQ(UiTextId(0, 172), 2172);
  EXPECT_EQ(UiTextId(1, 0), 3000);
  EXPECT_EQ(UiTextId(1, 211), 3211);
}

// ---------------------------------------------------------------------------------------
// StringTable::Parse

TEST(StringTableParseTest, ReadsLinesAndSkipsWhatIsNotAnEntry) {
  // An entry is decimal digits from the first column, a tab, then the text up to the line end.
  // Only the first tab separates, so entry 18 keeps its second one. A line that breaks the form is
  // dropped without stopping the parse, as the good entries after the bad ones show.
  const StringTable table = StringTable::Parse(
      "# comment\r\n"
      "\r\n"
      "10\tTen\r\n"
      "11\t \r\n"
      "12\tplain newline\n"
      "\n"
      "no tab at all\n"
      "13 space instead of tab\n"
      "x14\tletter in id\n"
      "-15\tsign in id\n"
      " 16\tleading blank\n"
      "\tno id\n"
      "99999999999\tid out of range\n"
      "#17\tcommented out\n"
      "18\ttext\twith a tab\n"
      "19\tfirst\n"
      "19\tsecond\n"
      "20\tlast line without newline");

  EXPECT_EQ(table.Find(10), "Ten");  // CR removed
  EXPECT_EQ(table.Find(11), " ");    // a single blank survives
  EXPECT_EQ(table.Find(12), "plain newline");
  EXPECT_EQ(table.Find(18), "text\twith a tab");
  // With a repeated id the first line wins and the later one is ignored.
  EXPECT_EQ(table.Find(19), "first");
  EXPECT_EQ(table.Find(20), "last line without newline");
  for (const int absent : {13, 14, 15, 16, 17}) EXPECT_FALSE(table.Find(absent)) << absent;
  // The six are 10, 11, 12, 18, 19 and 20. The count also covers 99999999999, which does not fit
  // an int and so cannot be asked for through Find.
  EXPECT_EQ(table.size(), 6u);
}

TEST(StringTableParseTest, EmptyInputAndByteOrderMark) {
  EXPECT_EQ(StringTable::Parse("").size(), 0u);
  EXPECT_EQ(StringTable::Parse("\r\n\n# only comments\n").size(), 0u);

  // The mark must be skipped, or the first line would not begin with a digit and entry 1 would be
  // lost. The literal is split after \xBF because a hex escape takes all hex digits that follow,
  // and the 1 of the id would become part of it.
  const StringTable table = StringTable::Parse("\xEF\xBB\xBF" "1\tOne\n2\tLunedì\n");
  EXPECT_EQ(table.Find(1), "One");
  EXPECT_EQ(table.Find(2), "Lunedì");
}

// ---------------------------------------------------------------------------------------
// The built-in table

TEST(BuiltInTableTest, HoldsExactlyTheListedIds) {
  // The listed ranges are checked id by id, then the total is compared with the table's size. The
  // second step is what catches an entry outside the ranges.
  const StringTable& table = StringTable::BuiltIn();
  const std::array<std::pair<int, int>, 10> ranges = {{
      {501, 502},
      {600, 642},
      {650, 692},
      {700, 742},
      {750, 792},
      {900, 903},
      {1000, 1068},
      {1200, 1268},
      // Both languages: the table's 0..211 and the program's own texts after them.
      {2000, 2000 + kUiTextCount - 1},
      {3000, 3000 + kUiTextCount - 1},
  }};
  // The unused list holds offsets, not ids, so one entry covers both languages: offset k stands
  // for 2000 + k and 3000 + k. The lower bound of 2000 keeps ids such as 1012 from being matched
  // by their last three digits.
  const auto unused = [](int id) {
    const int k = id % 1000;
    return id >= 2000 && std::find(kUnusedUiTexts.begin(), kUnusedUiTexts.end(), k) != kUnusedUiTexts.end();
  };
  std::size_t expected = 0;
  for (const auto& [first, last] : ranges) {
    for (int id = first; id <= last; ++id) {
      if (unused(id)) {
        EXPECT_FALSE(table.Find(id)) << id;
      } else {
        EXPECT_TRUE(table.Find(id)) << id;
        ++expected;
      }
    }
  }
  // Counted a second time by hand, so a wrong bound in the ranges shows up too: 2 + 4 * 43 + 4 + 2
  // * 69 = 316 ids outside the UI texts, then the used UI texts twice.
  EXPECT_EQ(expected, 2u + 4u * 43u + 4u + 2u * 69u +
                          2u * (static_cast<std::size_t>(kUiTextCount) - kUnusedUiTexts.size()));
  EXPECT_EQ(table.size(), expected);  // all present and nothing else
}

// Ids 900 and 901 are the captions, 900 plus the language; 902 and 903 are the names of the two
// languages and are the same whichever one is loaded.
TEST(BuiltInTableTest, FixedTexts) {
  const StringTable& table = StringTable::BuiltIn();
  EXPECT_EQ(table.Find(501), "1.8");
  EXPECT_EQ(table.Find(502), "20/11/12");
  EXPECT_EQ(table.Find(600), "ZELVORA");
  EXPECT_EQ(table.Find(601), "DevZR");
  EXPECT_EQ(table.Find(900), "Lingua");
  EXPECT_EQ(table.Find(901), "Language");
  EXPECT_EQ(table.Find(902), "Italiano");
  EXPECT_EQ(table.Find(903), "English");
  // Italian block names are kept in the table though never loaded.
  EXPECT_EQ(table.Find(1007), "Copia");
  EXPECT_EQ(table.Find(1012), " ");
  EXPECT_EQ(table.Find(1068), "Max");
}

TEST(BuiltInTableTest, BrandBlocksFollowTheirLayout) {
  const StringTable& table = StringTable::BuiltIn();
  // Gives a plain string even for an absent id, so the comparisons below need no check for an
  // empty result and a failure prints which text was not there.
  const auto text = [&](int id) { return table.Find(id).value_or("<missing>"); };

  // Block 650: own names, with "---", "--------" and two names shared with block 600.
  EXPECT_EQ(text(655), "---");
  EXPECT_EQ(text(679), "--------");
  EXPECT_EQ(text(674), "ZLV3019");
  EXPECT_EQ(text(675), "ZLV3018-P");
  EXPECT_NE(text(650), text(600));
  EXPECT_NE(text(652), text(602));

  // Block 700: controller names at +2..+5 and +26, "---" everywhere else.
  for (int off = 2; off <= 42; ++off) {
    // Offsets 0 and 1 are not model names, hence the start at 2. For example 726 must hold a name
    // while 725 and 727 must hold the dashes.
    const bool controller = (off >= 2 && off <= 5) || off == 26;
    if (controller) {
      EXPECT_NE(text(700 + off), "---") << off;
    } else {
      EXPECT_EQ(text(700 + off), "---") << off;
    }
  }

  // Block 750: a fourth brand name, then the texts of block 600.
  const std::array<std::string, 4> brands = {text(600), text(650), text(700), text(750)};
  for (std::size_t i = 0; i < brands.size(); ++i) {
    for (std::size_t j = i + 1; j < brands.size(); ++j) EXPECT_NE(brands[i], brands[j]);
  }
  // Offset 0 is skipped because the brand name there is the one text in which the two blocks must
  // differ.
  for (int off = 1; off <= 42; ++off) EXPECT_EQ(text(750 + off), text(600 + off)) << off;
}

// ---------------------------------------------------------------------------------------
// LoadLanguage

struct UiCase {
  // Offset within a language's block, which is also the index into UiText. It is not the table id:
  // 23 stands for 2023 in Italian and 3023 in English.
  int k;
  const char* english;
  const char* italian;
};

TEST(LoadLanguageTest, UiTextsOfBothLanguages) {
  // The strings are compared character for character with the table, so a change of wording or
  // spelling there needs the same change here.
  const std::array<UiCase, 16> cases = {{
      {0, "Sunday", "Domenica"},
      {1, "Monday", "Lunedì"},
      {18, "December", "Dicembre"},
      {23, "Save", "Salva"},
      {36, "Immages", "Immagini"},
      {44, "Error check", "Controllo errori"},
      {52, "Label Error", "Errore Etichetta"},
      {65, "Register", "Regisro"},
      {79, "Call if False", "Se Varo Call"},
      {98, "Debug Mode", "Modalità Debug"},
      {169, "Bit [0÷15]", "Bit [0÷15]"},
      {172, "Do you want to save your changes?", "Salvare i cambiamenti?"},
      {173, "Year", "Anno"},
      {203, "Trigger", "su Variazione"},
      {208, "Lenght", "Lunghezza"},
      {211, "The application must contain at least 1 function block",
       "Il programma deve contenere almeno 1 blocco funzione"},
  }};
  const auto english = Loaded(LangEnglish);
  const auto italian = Loaded(LangItalian);
  EXPECT_EQ(english->Language, LangEnglish);
  EXPECT_EQ(italian->Language, LangItalian);
  for (const UiCase& c : cases) {
    EXPECT_EQ(english->Texts.UiText[c.k], c.english) << c.k;
    EXPECT_EQ(italian->Texts.UiText[c.k], c.italian) << c.k;
  }
  // Every offset in use exists in both languages.
  for (int k = 0; k < kUiTextCount; ++k) {
    // Unused offsets have no entry in the table, so nothing is loaded for them and the check for a
    // text would fail.
    if (std::find(kUnusedUiTexts.begin(), kUnusedUiTexts.end(), k) != kUnusedUiTexts.end()) continue;
    EXPECT_FALSE(english->Texts.UiText[k].empty()) << k;
    EXPECT_FALSE(italian->Texts.UiText[k].empty()) << k;
  }
  EXPECT_EQ(english->Texts.LanguageCaption, "Language");
  EXPECT_EQ(italian->Texts.LanguageCaption, "Lingua");
}

// Both lists count from 1 and leave index 0 empty, while the UI texts count from 0: Sunday is UI
// text 0 but weekday 1, and December is UI text 18 but month 12.
TEST(LoadLanguageTest, WeekdayAndMonthNames) {
  const auto english = Loaded(LangEnglish);
  const auto italian = Loaded(LangItalian);
  EXPECT_EQ(english->Texts.WeekdayNames[0], "");
  EXPECT_EQ(english->Texts.WeekdayNames[1], "Sunday");
  EXPECT_EQ(english->Texts.WeekdayNames[7], "Saturday");
  EXPECT_EQ(english->Texts.MonthNames[0], "");
  EXPECT_EQ(english->Texts.MonthNames[1], "January");
  EXPECT_EQ(english->Texts.MonthNames[12], "December");
  EXPECT_EQ(italian->Texts.WeekdayNames[0], "");
  EXPECT_EQ(italian->Texts.WeekdayNames[1], "Domenica");
  EXPECT_EQ(italian->Texts.WeekdayNames[4], "Mercoledì");
  EXPECT_EQ(italian->Texts.MonthNames[0], "");
  EXPECT_EQ(italian->Texts.MonthNames[1], "Gennaio");
  EXPECT_EQ(italian->Texts.MonthNames[12], "Dicembre");
}

TEST(LoadLanguageTest, MenuCaptionsInSlotOrder) {
  // The captions are compared by position, so they must follow the order of kMenuCaptionSlots. The
  // array takes its length from there as well: a slot added to that list needs its caption here at
  // the same place in both languages.
  const std::array<const char*, kMenuCaptionSlots.size()> english = {
      "Project",  "New",       "Open...", "Close",   "Save as...", "Export",  "Exit",
      "Settings", "Controller", "Workspace", "View", "Program",    "Registers", "Log",
      "Tools",    "Config",    "Modbus",  "Display", "Tables",     "?",       "About",
      "Variables",
  };
  const std::array<const char*, kMenuCaptionSlots.size()> italian = {
      "Progetto",     "Nuovo",       "Apri...",   "Chiudi",     "Salva come...", "Esporta",
      "Esci",         "Impostazioni", "Controllore", "Workspace", "Visualizza",   "Programma",
      "Registri",     "Log",         "Strumenti", "Configura",  "Modbus",        "Display",
      "Tabelle",      "?",           "Informazioni", "Variabili",
  };
  const auto en = Loaded(LangEnglish);
  const auto it = Loaded(LangItalian);
  for (std::size_t s = 0; s < kMenuCaptionSlots.size(); ++s) {
    EXPECT_EQ(en->Texts.MenuCaptions[s], english[s]) << kMenuCaptionSlots[s].menu;
    EXPECT_EQ(it->Texts.MenuCaptions[s], italian[s]) << kMenuCaptionSlots[s].menu;
  }
}

TEST(LoadLanguageTest, LanguageIndependentNamesAreTheSameInBothLanguages) {
  const auto english = Loaded(LangEnglish);
  const auto italian = Loaded(LangItalian);
  // The pointers only borrow the two states, which stay owned by the variables above for the whole
  // loop.
  for (const AppState* state : {english.get(), italian.get()}) {
    const LanguageTexts& t = state->Texts;
    EXPECT_EQ(t.ValueFormatNames[FmtUInt], "uInt");
    EXPECT_EQ(t.ValueFormatNames[FmtKFlt], "K_Flt");
    EXPECT_EQ(t.ValueFormatNames[FmtStringRam], "String (Ram)");
    EXPECT_EQ(t.ValueFormatNames[FmtStringEprom], "String (Eprom)");
    EXPECT_EQ(t.ValueFormatNames[FmtFirmware], "Firmware");
    // Indexes from kNamedValueFormats up have no name, and they must read as an empty string
    // rather than hold a leftover text.
    for (int f = kNamedValueFormats; f < kValueFormatNameCount; ++f) {
      EXPECT_EQ(t.ValueFormatNames[f], "") << f;
    }
    for (int c = RegUser; c <= RegParameter; ++c) EXPECT_EQ(t.RegisterPrefixes[c], "%R");
    EXPECT_EQ(t.RegisterPrefixes[4], "");
    EXPECT_EQ(t.LanguageNames[0], "Italiano");
    EXPECT_EQ(t.LanguageNames[1], "English");
    // Block names always come from the English block.
    EXPECT_EQ(t.FbNames[0], "Read Input");
    EXPECT_EQ(t.FbNames[7], "Move");
    // A single blank is a real entry of the table, unlike the empty strings at 69 and 70. The
    // block ends at offset 68, id 1268, so nothing is loaded past it.
    EXPECT_EQ(t.FbNames[12], " ");
    EXPECT_EQ(t.FbNames[31], "Read/Write");
    EXPECT_EQ(t.FbNames[68], "Max");
    EXPECT_EQ(t.FbNames[69], "");
    EXPECT_EQ(t.FbNames[70], "");
  }
  EXPECT_EQ(english->Texts.ModelNames.names, italian->Texts.ModelNames.names);
  EXPECT_EQ(english->Texts.ValueFormatNames, italian->Texts.ValueFormatNames);
  EXPECT_EQ(english->Texts.RegisterPrefixes, italian->Texts.RegisterPrefixes);
  EXPECT_EQ(english->Texts.LanguageNames, italian->Texts.LanguageNames);
  EXPECT_EQ(english->Texts.FbNames, italian->Texts.FbNames);
}

TEST(LoadLanguageTest, ModelNamesOfBrandBlock600) {
  const auto state = Loaded(LangEnglish);
  const ModelNameSet& names = state->Texts.ModelNames;
  // With brand offset 0 the block starts at 600, and Model9000 is read at offset 2, id 602.
  EXPECT_EQ(names[ModelId::Model9000], "ZLV9000");
  EXPECT_EQ(names[ModelId::Model9000DLIO], "ZLV9000-DL-IO");
  EXPECT_EQ(names[ModelId::Model9000USB], "ZLV9000-USB");
  EXPECT_EQ(names[ModelId::Model9011USB], "ZLV9011-USB");
  EXPECT_EQ(names[ModelId::Model3018P], "ZLV3018-P");
  EXPECT_EQ(names[ModelId::Model3019], "ZLV3019");
  EXPECT_EQ(names[ModelId::Model3580MBTCP], "ZLV3580-MBTCP");
  EXPECT_EQ(names[ModelId::ModelPARVO3011], "PARVO3011");
  EXPECT_EQ(names[ModelId::Model8017V], "ZLV8017-V");
  EXPECT_EQ(names[ModelId::Model8011], "ZLV8011");
  // Goes through all model ids, beyond the ten spelled out above. The state was loaded only once,
  // so a model whose id is absent from the table would show up here as an empty name.
  for (int m = 0; m < kModelCount; ++m) {
    const std::string& name = names[static_cast<ModelId>(m)];
    EXPECT_FALSE(name.empty()) << m;
    EXPECT_NE(name, "ZELVORA") << m;  // offsets 0 and 1 are never model names
    EXPECT_NE(name, "DevZR") << m;
  }
}

TEST(LoadLanguageTest, OtherBrandBlocks) {
  const auto brandB = Loaded(LangEnglish, 50);
  // The dashes are ordinary texts of the block and are loaded like a name; they do not count as a
  // missing id and do not fall back to block 600.
  EXPECT_EQ(brandB->Texts.ModelNames[ModelId::Model9000DLIO], "---");
  EXPECT_EQ(brandB->Texts.ModelNames[ModelId::ModelPARVO3011], "--------");
  EXPECT_EQ(brandB->Texts.ModelNames[ModelId::Model3019], "ZLV3019");
  EXPECT_EQ(brandB->Texts.ModelNames[ModelId::Model3018P], "ZLV3018-P");
  EXPECT_EQ(brandB->Texts.ModelNames[ModelId::Model9000], "NVK9000");

  const auto brandC = Loaded(LangEnglish, 100);
  EXPECT_EQ(brandC->Texts.ModelNames[ModelId::Model9000], "TSR9000");
  EXPECT_EQ(brandC->Texts.ModelNames[ModelId::Model9000USB], "TSR9000-USB");
  EXPECT_EQ(brandC->Texts.ModelNames[ModelId::Model3011], "---");

  // Block 750 repeats the names of block 600.
  const auto brandA = Loaded(LangEnglish, 0);
  const auto brandD = Loaded(LangEnglish, 150);
  EXPECT_EQ(brandD->Texts.ModelNames.names, brandA->Texts.ModelNames.names);
}

TEST(LoadLanguageTest, BrandOffsetSelectsTheBlock) {
  // Distinct texts in each block show which one was read.
  const StringTable table = StringTable::Parse(
      "602\tA-9000\n652\tB-9000\n702\tC-9000\n752\tD-9000\n"
      "624\tA-3019\n774\tD-3019\n");
  for (const auto& [offset, name9000] : {std::pair{0, "A-9000"}, std::pair{50, "B-9000"},
                                         std::pair{100, "C-9000"}, std::pair{150, "D-9000"}}) {
    // A new state for each offset, since a text that was not found would leave the name of the
    // previous round in place.
    auto state = MakeState(offset);
    LoadLanguage(*state, LangEnglish, table);
    EXPECT_EQ(state->Texts.ModelNames[ModelId::Model9000], name9000) << offset;
  }
  auto state = MakeState(150);
  LoadLanguage(*state, LangEnglish, table);
  // Model3019 is offset 24, so brand offset 150 leads to 600 + 150 + 24 = 774. Reading 624 instead
  // would give "A-3019".
  EXPECT_EQ(state->Texts.ModelNames[ModelId::Model3019], "D-3019");
}

TEST(LoadLanguageTest, SwitchingBackRestoresEnglish) {
  const auto reference = Loaded(LangEnglish);
  auto state = Loaded(LangEnglish);
  LoadLanguage(*state, LangItalian);
  // Confirms that Italian really was loaded in between. Without this, the final comparison would
  // also pass if neither switch did anything.
  EXPECT_EQ(state->Texts.UiText[172], "Salvare i cambiamenti?");
  EXPECT_EQ(state->Texts.MenuCaptions[0], "Progetto");
  LoadLanguage(*state, LangEnglish);
  EXPECT_EQ(state->Language, LangEnglish);
  ExpectSameLanguageTexts(state->Texts, reference->Texts);
}

// A settings file may carry any byte; such a language has no texts of its own.
class OtherLanguageValueTest : public ::testing::TestWithParam<int> {};

// Covers two starting points. A state already in English keeps its UI texts although its Language
// takes the new value; a state never loaded has none to keep, so those texts stay empty. The names
// load in both cases because they do not depend on the language.
TEST_P(OtherLanguageValueTest, KeepsUiTextsWhileNamesLoad) {
  const auto language = static_cast<std::uint8_t>(GetParam());
  const auto english = Loaded(LangEnglish);

  auto state = Loaded(LangEnglish);
  LoadLanguage(*state, language);
  EXPECT_EQ(state->Language, language);
  ExpectSameLanguageTexts(state->Texts, english->Texts);
  EXPECT_EQ(state->Texts.LanguageCaption, "Language");

  // At start-up nothing was loaded before: UI texts stay empty, names still load.
  auto fresh = MakeState();
  LoadLanguage(*fresh, language);
  EXPECT_TRUE(std::ranges::all_of(fresh->Texts.UiText, &std::string::empty));
  EXPECT_TRUE(std::ranges::all_of(fresh->Texts.MenuCaptions, &std::string::empty));
  EXPECT_TRUE(std::ranges::all_of(fresh->Texts.WeekdayNames, &std::string::empty));
  EXPECT_TRUE(std::ranges::all_of(fresh->Texts.MonthNames, &std::string::empty));
  // Languages 2 and 3 must not take a language name (902, 903) as their caption.
  EXPECT_EQ(fresh->Texts.LanguageCaption, "");
  EXPECT_EQ(fresh->Texts.ModelNames[ModelId::Model9000], "ZLV9000");
  EXPECT_EQ(fresh->Texts.ValueFormatNames[FmtHex], "Hex");
  EXPECT_EQ(fresh->Texts.RegisterPrefixes[RegUser], "%R");
  EXPECT_EQ(fresh->Texts.LanguageNames[1], "English");
  EXPECT_EQ(fresh->Texts.FbNames[0], "Read Input");
}

// 2 and 3 are the values whose 900 + language hits an existing id that is no caption. 5 hits none,
// and 255 is the largest value a byte can hold.
INSTANTIATE_TEST_SUITE_P(Values, OtherLanguageValueTest, ::testing::Values(2, 3, 5, 255));

TEST(LoadLanguageTest, MissingIdLeavesPreviousText) {
  auto state = Loaded(LangEnglish);
  const auto reference = Loaded(LangEnglish);

  // One entry for each of three targets: 3172 is English UI text 172, 3053 is UI text 53, and 1207
  // is block name 7. Everything else the load asks for is missing from this table.
  const StringTable partial = StringTable::Parse("3172\tSave now?\n3053\tMain\n1207\tCopy\n");
  LoadLanguage(*state, LangEnglish, partial);

  EXPECT_EQ(state->Texts.UiText[172], "Save now?");
  EXPECT_EQ(state->Texts.UiText[53], "Main");
  EXPECT_EQ(state->Texts.FbNames[7], "Copy");
  // Neighbours of the replaced entries keep the text of the first load, which shows that the lists
  // are updated entry by entry and not cleared beforehand.
  EXPECT_EQ(state->Texts.UiText[52], "Label Error");
  EXPECT_EQ(state->Texts.FbNames[0], "Read Input");
  EXPECT_EQ(state->Texts.MenuCaptions, reference->Texts.MenuCaptions);
  EXPECT_EQ(state->Texts.WeekdayNames, reference->Texts.WeekdayNames);
  EXPECT_EQ(state->Texts.ModelNames.names, reference->Texts.ModelNames.names);
  EXPECT_EQ(state->Texts.LanguageCaption, "Language");
  EXPECT_EQ(state->Texts.LanguageNames, reference->Texts.LanguageNames);
}

TEST(LoadLanguageTest, RebuildsDeviceTableWithModelNames) {
  auto state = MakeState();
  // Searches the device table afresh on each call, through a reference to the state, so the same
  // check can be made before and after the load.
  const auto named9000 = [&] {
    return std::ranges::any_of(state->Device.DeviceTypes,
                               [](const DeviceType& row) { return row.Name == "ZLV9000"; });
  };
  // No row has the name yet, so finding it below can only be the work of LoadLanguage. Rows that
  // were not rebuilt after the model names were loaded would still lack it.
  EXPECT_FALSE(named9000());
  LoadLanguage(*state, LangEnglish);
  EXPECT_TRUE(named9000());
}

}  // namespace
}  // namespace qvr
