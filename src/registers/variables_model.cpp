/*
 * Holds the rules behind the variables editor without touching a widget: it turns project table
 * records into form fields and tab-separated list lines, and writes edited fields back.
 * ShowVariable fills a form from a record, ApplyTypeChoice adjusts it after a type choice, and
 * StoreVariable checks it and writes it to the row its Id names. The list operations edit the
 * table in place and return what to select next. Rows in use are 0 to VariableCount - 1; the
 * device type sets the limits, clamped to the fixed table sizes.
 */
#include "registers/variables_model.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "model/value_format.h"

namespace qvr {

namespace {

// Stands in the type list for positions that TypeCodeAt does not map to themselves.
constexpr const char* kNoType = "---";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Character `pos` (1-based) of a format text; 0 when the text is shorter.
char CharAt(const std::string& text, std::size_t pos) { return pos <= text.size() ? text[pos - 1] : '\0'; }

// Leaves `field` untouched when the text yields no whole number for T, so a store keeps the
// record's old value for that field.
template <typename T>
void AssignWhole(const std::string& text, const NumberSeparators& separators, T& field) {
  if (const auto v = ReadWholeNumberAs<T>(text, separators)) field = *v;
}

// A TAB would split the label from the CSV header in the project file.
std::string WithoutTabs(std::string text) {
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so only the byte that starts a character
    // counts. With count 2, "aéb" (four bytes) is cut at byte 3, where the third character starts,
    // giving "aé".
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && chars++ == count) return text.substr(0, i);
  }
  return text;
}

// Pads to at least three digits: 7 gives "007", 1234 stays as it is.
std::string ThreeDigits(int i) {
  std::string s = std::to_string(i);
  if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return s;
}

bool InUse(const AppState& state, int row) { return row >= 0 && row < state.Project.VariableCount; }

// Does no range check of its own; callers must have tested the row first.
VariableRecord& Var(AppState& state, int row) {
  return state.Project.Variables[static_cast<std::size_t>(row)];
}

}  // namespace

// List positions and format codes are the same numbers, but only some can be chosen. The others
// fall back to FmtUInt, so storing a form that stands on such a position writes FmtUInt.
std::uint8_t TypeCodeAt(int position) {
  if ((position >= 0 && position <= 4) || position == FmtStringRam || position == FmtStringEprom ||
      position == FmtDate || position == FmtTime) {
    return static_cast<std::uint8_t>(position);
  }
  return FmtUInt;
}

std::string TypeEntryText(const AppState& state, int position) {
  if (position < 0 || position >= kTypeEntries) return {};
  if (TypeCodeAt(position) != position) return kNoType;
  return state.Texts.ValueFormatNames[static_cast<std::size_t>(position)];
}

// VariableListLines makes the same cut at 12; the two must change together.
bool IsNumericType(int code) { return code >= 0 && code <= 12; }
bool IsStringType(int code) { return code == FmtStringRam || code == FmtStringEprom; }
bool IsDateTimeType(int code) { return code == FmtDate || code == FmtTime; }
bool TakesOutputFormat(int code) { return IsNumericType(code) || IsDateTimeType(code); }

// The branches only switch parts on; whatever a type does not name keeps the defaults of
// PanelLayout, as happens for codes outside all three ranges.
PanelLayout LayoutForType(int code) {
  PanelLayout p;
  if (IsNumericType(code)) {
    p.RegisterField = true;
    p.RegisterCaption = "Input Reg";
    p.LabelField = true;
    p.FormatFrame = true;
  } else if (IsStringType(code)) {
    const bool ram = code == FmtStringRam;
    p.RegisterField = true;
    p.RegisterCaption = ram ? "Location Reg (Default)" : "String ID (Default)";
    p.LabelField = true;
    p.AlternateFrame = true;
    p.AlternateCaption = ram ? "Location Reg (Alt)" : "String ID (Alt)";
  } else if (code >= FmtDate && code <= FmtFirmware) {
    p.LabelField = true;
  }
  return p;
}

// Signed, 5 digits, 2 decimals and Decimal give "%+5.2f". ReadOutputFormat finds the parts by
// fixed position, so digits and decimals must each be a single figure for the text to read back.
std::string BuildOutputFormat(bool isSigned, int digits, int decimals, Conversion conversion) {
  std::string s = "%";
  s += isSigned ? '+' : ' ';
  s += std::to_string(digits);
  s += '.';
  s += std::to_string(decimals);
  switch (conversion) {
    case Conversion::Exp: s += 'e'; break;
    case Conversion::Hex: s += 'x'; break;
    default: s += 'f'; break;
  }
  return s;
}

void ReadOutputFormat(const std::string& text, VariableForm& form) {
  // In "%+5.2f" the sign is character 2, the digits 3, the decimals 5 and the conversion letter 6.
  // An unknown or absent letter keeps the form's conversion.
  switch (CharAt(text, 6)) {
    case 'f': form.Format = Conversion::Decimal; break;
    case 'e': form.Format = Conversion::Exp; break;
    case 'x': form.Format = Conversion::Hex; break;
    default: break;
  }
  // Digits run 1..9 and decimals 0..9; anything else leaves the box as it was.
  if (const char d = CharAt(text, 3); IsDigit(d) && d != '0') form.Digits = d - '0';
  if (const char d = CharAt(text, 5); IsDigit(d)) form.Decimals = d - '0';
  // Unlike the other parts this one is set on each call: anything but a space counts as signed,
  // even a text too short to have a sign.
  form.Signed = CharAt(text, 2) != ' ';
}

std::optional<std::int32_t> ParseWhole(const std::string& text, const NumberSeparators& separators) {
  return ReadWholeNumberAs<std::int32_t>(text, separators);
}

// Text that is not a number is not zero here, so it passes the check in StoreVariable, and the
// record then keeps its old mask.
bool MaskIsZero(const std::string& mask, const NumberSeparators& separators) {
  const auto v = ParseWhole(mask, separators);
  return v && *v == 0;
}

// For string types the mask decides whether the alternate is on, so form.Mask must be filled
// before this runs. Other types keep their setting.
void ApplyTypeChoice(VariableForm& form) {
  if (IsStringType(TypeCodeAt(form.TypePosition))) form.Altern = !MaskIsZero(form.Mask, form.Separators);
}

void ShowVariable(const AppState& state, int row, VariableForm& form) {
  if (row < 0 || row >= kVariableRecords) return;
  const VariableRecord& v = state.Project.Variables[static_cast<std::size_t>(row)];
  form.Id = std::to_string(row);
  form.Register = std::to_string(v.Location);
  if (v.Format < kTypeEntries) form.TypePosition = v.Format;
  // form.Alternate has two uses: the output format for numeric, date and time types, the alternate
  // location for string types. Types outside both groups leave it as it was.
  if (TakesOutputFormat(v.Format)) {
    form.Alternate = v.OutputFormat;
    ReadOutputFormat(v.OutputFormat, form);
  } else if (v.Format >= FmtStringRam && v.Format <= FmtStringFlash) {
    form.Alternate = std::to_string(v.AltLocation);
  }
  // Every type shows its own trigger, mask and swap, so that storing it does not take those
  // of the variable shown before.
  form.Trigger = std::to_string(v.TriggerReg);
  form.Mask = std::to_string(v.Mask);
  form.Altern = !MaskIsZero(form.Mask, form.Separators);
  form.Swap = v.Swap != 0;
  form.Label = v.Label;
  form.CsvHeader = v.CsvHeader;
  ApplyTypeChoice(form);
}

// The target is the row in form.Id, not the list selection, and it must be in use: with five
// variables, Id "5" gives NoRecord.
StoreOutcome StoreVariable(AppState& state, VariableForm& form) {
  const auto target = ParseWhole(form.Id, form.Separators);
  if (!target || !InUse(state, *target)) return StoreOutcome::NoRecord;
  const std::uint8_t code = TypeCodeAt(form.TypePosition);
  // Checked before anything is written: a refused store changes nothing.
  if (form.Altern && IsStringType(code) && MaskIsZero(form.Mask, form.Separators)) {
    return StoreOutcome::MaskRejected;
  }

  VariableRecord& v = Var(state, *target);
  if (TakesOutputFormat(code)) {
    // Rebuilt from the separate controls, so whatever Alternate held before is dropped for these
    // types. This must come before OutputFormat is copied from it below.
    form.Alternate = BuildOutputFormat(form.Signed, form.Digits, form.Decimals, form.Format);
  }
  AssignWhole(form.Register, form.Separators, v.Location);
  v.Format = code;
  v.OutputFormat = form.Alternate;
  v.Label = WithoutTabs(form.Label);
  AssignWhole(form.Alternate, form.Separators, v.AltLocation);  // a format text is no number: kept
  AssignWhole(form.Trigger, form.Separators, v.TriggerReg);
  // A zero mask is how a record says it has no alternate; ShowVariable derives Altern from it.
  // Types other than strings may arrive here with Altern on and a zero mask, and simply store
  // zero.
  if (!form.Altern || MaskIsZero(form.Mask, form.Separators)) {
    v.Mask = 0;
  } else {
    AssignWhole(form.Mask, form.Separators, v.Mask);
  }
  v.Swap = form.Swap ? 1 : 0;
  v.CsvHeader = WithoutTabs(form.CsvHeader);
  state.Editor.ProjectModified = true;
  return StoreOutcome::Stored;
}

// The clamp keeps a device type's figure from running past the fixed table, and turns a negative
// one into 0. The two counts below do the same, which lets the list builders index without further
// checks.
int VariableLimit(const AppState& state) {
  return std::clamp<int>(state.CurrentDeviceType().MaxVariables, 0, kMaxVariableCount);
}

int ShownStringCount(const AppState& state) {
  return std::clamp<int>(state.CurrentDeviceType().StringCount, 0, kStringEntries);
}

int ShownBlockCount(const AppState& state) {
  return std::clamp<int>(state.CurrentDeviceType().BlockCount, 0, kTextBlocks);
}

bool HasTextPages(const AppState& state) { return state.CurrentDeviceType().HasUsb; }

std::vector<std::string> VariableListLines(const AppState& state) {
  std::vector<std::string> lines;
  const auto& names = state.Texts.ValueFormatNames;
  for (int i = 0; i < state.Project.VariableCount; ++i) {
    const VariableRecord& v = state.Project.Variables[static_cast<std::size_t>(i)];
    std::string line = "#" + ThreeDigits(i) + " \t";
    const std::string location = std::to_string(v.Location);
    if (v.Format <= 12) {
      line += location + "\t" + names[v.Format] + "\t" + v.OutputFormat + "\t" + v.Label + "\t\t" +
              v.CsvHeader;
    } else if (v.Format <= 15) {
      line += location + "\t" + names[v.Format] + "\t" + v.Label + "\t\t" + v.CsvHeader;
    } else if (v.Format <= 18) {
      line += "\t" + names[v.Format] + "\t\t\t\t" + v.CsvHeader;
    }
    // Added even for a format above 18, which shows only its number, so that line index and
    // variable row stay equal.
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> StringListLines(const AppState& state) {
  std::vector<std::string> lines;
  for (int i = 0; i < ShownStringCount(state); ++i) {
    const StringEntry& s = state.Project.StringTable[static_cast<std::size_t>(i)];
    lines.push_back("$" + ThreeDigits(i) + "\t" + s.Text);
  }
  return lines;
}

std::vector<std::string> BlockListLines(const AppState& state) {
  std::vector<std::string> lines;
  // Descriptions only where the device type keeps them in the project.
  const bool names = state.CurrentDeviceType().HasBlockNames;
  for (int i = 0; i < ShownBlockCount(state); ++i) {
    const TextBlock& b = state.Project.TextBlocks[static_cast<std::size_t>(i)];
    lines.push_back("*00" + std::to_string(i) + " " + (names ? b.Description : std::string()));
  }
  return lines;
}

RowChoice AddVariable(AppState& state) {
  ProjectTables& p = state.Project;
  if (p.VariableCount >= VariableLimit(state)) return std::nullopt;
  // The old count is the new row: with three variables the new one gets row 3 and the label
  // "Var3".
  const int n = p.VariableCount++;
  VariableRecord& v = Var(state, n);
  const int first = state.CurrentDeviceType().FirstUserRegister;
  // RemoveVariable only lowers the count, so this slot may still hold an old record. Each field
  // has to be set here.
  v.Location = first;
  v.AltLocation = first;
  v.Format = FmtUInt;
  v.OutputFormat = kDefaultOutputFormat;
  v.Label = "Var" + std::to_string(n);
  v.TriggerReg = 0;
  v.Mask = 1;
  v.Swap = 0;
  v.CsvHeader = v.Label;
  state.Editor.ProjectModified = true;
  return n;
}

// Without a valid selection nothing is removed and row 0 is selected. Otherwise the row above the
// removed one is selected; removing row 0 sets no selection and reports ShownRemoved instead.
ListChange RemoveVariable(AppState& state, RowChoice selected) {
  ProjectTables& p = state.Project;
  ListChange c;
  if (p.VariableCount == 0) return c;
  c.KeepList = false;
  if (selected && InUse(state, *selected)) {
    const int r = *selected;
    // Closes the gap from the front, so each record is copied before it is overwritten. Removing
    // row 1 of A, B, C leaves A, C.
    for (int i = r; i + 1 < p.VariableCount; ++i) Var(state, i) = Var(state, i + 1);
    --p.VariableCount;
    if (r > 0) c.Select = r - 1;
    c.ShownRemoved = r == 0;
  } else {
    c.Select = 0;
  }
  state.Editor.ProjectModified = true;
  return c;
}

ListChange MoveVariableUp(AppState& state, RowChoice selected) {
  ListChange c;
  if (state.Project.VariableCount == 0) return c;
  c.KeepList = false;
  // Row 0 has nothing above it: no swap and no new selection, though the list is still rebuilt.
  if (selected && *selected > 0 && InUse(state, *selected)) {
    std::swap(Var(state, *selected - 1), Var(state, *selected));
    c.Select = *selected - 1;
  }
  state.Editor.ProjectModified = true;
  return c;
}

ListChange MoveVariableDown(AppState& state, RowChoice selected) {
  ListChange c;
  if (state.Project.VariableCount == 0) return c;
  // The last row stays put: with three variables, row 2 fails 3 < 3. The list is rebuilt only
  // after a real swap.
  if (selected && *selected + 1 < state.Project.VariableCount && *selected >= 0) {
    std::swap(Var(state, *selected), Var(state, *selected + 1));
    c.KeepList = false;
    c.Select = *selected + 1;
  }
  state.Editor.ProjectModified = true;
  return c;
}

bool StoreString(AppState& state, RowChoice row, const std::string& text) {
  if (!row || *row < 0 || *row >= ShownStringCount(state)) return false;
  // The limit counts characters, not bytes, so a multi-byte character is never split.
  state.Project.StringTable[static_cast<std::size_t>(*row)].Text = FirstCharacters(text, kStringChars);
  state.Editor.ProjectModified = true;
  return true;
}

bool StoreTextBlock(AppState& state, RowChoice row, const std::string& description,
                    const std::string& editorText) {
  // Set ahead of the row check, so the project counts as modified even when the result is false.
  state.Editor.ProjectModified = true;
  if (!row || *row < 0 || *row >= ShownBlockCount(state)) return false;
  TextBlock& b = state.Project.TextBlocks[static_cast<std::size_t>(*row)];
  // Converted before the cut because each line break takes two characters, CR and LF, of the
  // limit.
  const std::string full = BlockTextFromEditor(editorText);
  b.Text = FirstCharacters(full, kBlockTextChars);
  // A cut between CR and LF would leave half a line break.
  if (b.Text.size() < full.size() && !b.Text.empty() && b.Text.back() == '\r') b.Text.pop_back();
  // Without block names the stored description is left alone, matching BlockListLines, which does
  // not show it then.
  if (state.CurrentDeviceType().HasBlockNames) b.Description = description;
  return true;
}

std::string BlockTextForEditor(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string BlockTextFromEditor(const std::string& editorText) {
  std::string out;
  out.reserve(editorText.size() + editorText.size() / 16);
  for (std::size_t i = 0; i < editorText.size(); ++i) {
    const char c = editorText[i];
    if (c == '\r') {
      // Skips the LF of a CR LF pair, which would otherwise produce a second line break. Lone CR
      // and lone LF each become one CR LF.
      if (i + 1 < editorText.size() && editorText[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

EditionButtons ShownEditionButtons(const BuildSwitches& switches) {
  EditionButtons b;
  if (switches.EditionCustomerRQ) b.RqVar = true;
  if (switches.EditionBrandB) b.SystemVar = true;
  // Tested last so that it overrides the switches above: with EditionCustomerRQ also set, only
  // SystemVar is shown.
  if (switches.EditionBrandA) {
    b.RqVar = false;
    b.SystemVar = true;
  }
  return b;
}

}  // namespace qvr
