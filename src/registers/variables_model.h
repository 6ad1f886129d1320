#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/app_state.h"
#include "util/number_text.h"

namespace qvr {

// Rules of the variables, strings and text blocks editor, over the project tables. The
// window holds a VariableForm (the texts of its edit panel) and calls these.

inline constexpr int kTypeEntries = 18;       // positions 0..17 of the type list
inline constexpr int kLabelChars = 15;
inline constexpr int kCsvHeaderChars = 12;
inline constexpr int kAlternateChars = 8;     // alternate location or format text
inline constexpr int kTriggerMaskChars = 6;
inline constexpr int kStringChars = 32;
inline constexpr int kBlockTextChars = 512;   // a line break counts two (CR LF)

inline constexpr const char* kMaskError = "Check values (Mask)";
inline constexpr const char* kMaskErrorTitle = "Error";

// Conversion letters of the output format, in the order of the "Format" list.
enum class Conversion : int { None = -1, Decimal = 0, Exp = 1, Hex = 2 };

// Type list entry: position p stands for type p; "---" entries store 0.
std::uint8_t TypeCodeAt(int position);
std::string TypeEntryText(const AppState& state, int position);

bool IsNumericType(int code);      // 0..12
bool IsStringType(int code);       // 13, 14
bool IsDateTimeType(int code);     // 16, 17
// The types whose output format is built from the "Output Format" frame.
bool TakesOutputFormat(int code);  // numeric, date or time

// What the edit panel shows for the type with `code` (item data of the chosen entry).
struct PanelLayout {
  bool RegisterField = false;
  std::string RegisterCaption;
  bool LabelField = false;
  bool FormatFrame = false;
  bool AlternateFrame = false;  // "Set Altern." with the alternate fields behind it
  std::string AlternateCaption;
};
PanelLayout LayoutForType(int code);

// The texts and ticks of the edit panel.
struct VariableForm {
  std::string Id;             // record shown; empty: none
  int TypePosition = 0;       // selected entry of the type list
  std::string Register;
  std::string Label;
  std::string CsvHeader;
  bool Swap = false;
  // "Output Format" frame
  bool Signed = false;
  int Digits = 5;             // 1..9
  int Decimals = 5;           // 0..9
  Conversion Format = Conversion::None;
  // alternate location frame
  bool Altern = false;        // "Set Altern."
  std::string Alternate;      // alternate location, or the format text of the other types
  std::string Trigger;
  std::string Mask;
  // The desktop's separators the number fields are typed with.
  NumberSeparators Separators;
};

// "%", sign flag, digits, ".", decimals, conversion letter ("f" when none is chosen).
std::string BuildOutputFormat(bool isSigned, int digits, int decimals, Conversion conversion);
// Reads a format text back by character position; a position that holds nothing usable leaves
// its control as it was.
void ReadOutputFormat(const std::string& text, VariableForm& form);

// A whole number typed into a field, converted to an integer as the desktop converts a text
// (ReadWholeNumber with `separators`): rounded, halves to even.
std::optional<std::int32_t> ParseWhole(const std::string& text, const NumberSeparators& separators);
// A mask text that stands for no alternate location.
bool MaskIsZero(const std::string& mask, const NumberSeparators& separators);

// The type choice: for the string types "Set Altern." follows the mask field.
void ApplyTypeChoice(VariableForm& form);
// Fills the form from variable `row` and applies the type choice.
void ShowVariable(const AppState& state, int row, VariableForm& form);

enum class StoreOutcome {
  Stored,
  NoRecord,      // the ID field names no variable in use
  MaskRejected,  // "Set Altern." with a zero mask: nothing written
};
// Writes the form into the variable its ID names and marks the project modified. For the
// numeric, date and time types the built format text is first put into form.Alternate.
StoreOutcome StoreVariable(AppState& state, VariableForm& form);

// How many variables the device type allows, strings and text blocks it shows.
int VariableLimit(const AppState& state);
int ShownStringCount(const AppState& state);
int ShownBlockCount(const AppState& state);
// Strings and text blocks are edited on the two USB controller models only.
bool HasTextPages(const AppState& state);

// List lines.
std::vector<std::string> VariableListLines(const AppState& state);
std::vector<std::string> StringListLines(const AppState& state);
std::vector<std::string> BlockListLines(const AppState& state);

// Row to select after an operation on the variables list (none: no row selected).
using RowChoice = std::optional<int>;

// "+": a new variable with the defaults; the row to select, or none when the table is full.
RowChoice AddVariable(AppState& state);

struct ListChange {
  bool KeepList = true;   // true: the list and its selection stay as they are
  RowChoice Select;       // otherwise: rebuild the list and select this row (none: no row)
  bool ShownRemoved = false;  // the variable the edit panel showed is gone; nothing replaces it
};
// "-", "^", "v" with row `selected` (none: no row selected); each marks the project modified
// when the table has a variable.
ListChange RemoveVariable(AppState& state, RowChoice selected);
ListChange MoveVariableUp(AppState& state, RowChoice selected);
ListChange MoveVariableDown(AppState& state, RowChoice selected);

// UiTexts of a variable, string or text block store refused: no row of the list chosen.
inline constexpr int kStringNotStoredText = 388;
inline constexpr int kBlockNotStoredText = 389;
inline constexpr int kVariableNotStoredText = 391;

// Stores string `row` (cut to 32 characters) and marks the project modified; false and
// nothing changed with no row or a row that is not shown.
bool StoreString(AppState& state, RowChoice row, const std::string& text);
// Stores text block `row`: the text (cut to 512 characters, line breaks as CR LF) and, where
// the device type keeps block descriptions, the description. The project is marked modified
// even when no row is chosen. False when nothing was written.
bool StoreTextBlock(AppState& state, RowChoice row, const std::string& description,
                    const std::string& editorText);
// A block's text for a multi-line editor (LF line breaks), and back (CR LF).
std::string BlockTextForEditor(const std::string& text);
std::string BlockTextFromEditor(const std::string& editorText);

// The two preset buttons each edition offers.
struct EditionButtons {
  bool SystemVar = false;  // "Set System Var"
  bool RqVar = false;      // "Set RQ Var"
};
EditionButtons ShownEditionButtons(const BuildSwitches& switches);

}  // namespace qvr
