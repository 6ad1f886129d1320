#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "blocks/io_modules.h"
#include "model/app_state.h"

// What the function-block dialog holds, as plain data: the chosen block, the eight argument
// rows with their descriptors, the label, delay and trigger boxes. The dialog window shows a
// BlockForm; the project loader and the rung editor drive one without any window.
namespace qvr {

inline constexpr int kFormatCodes = 13;  // type codes 0..12 a row can offer
inline constexpr const char* kPointerPrefix = "Punt->";

// One argument as the block describes it.
struct ArgumentDescriptor {
  std::string Caption;  // empty: the row is not used
  std::uint8_t ValueType = 0;  // ValueFormat code, or 8 + m for the pointer entry of format m
  double Value = 0.0;
  bool IsRegister = false;
  std::array<bool, kFormatCodes> Allowed{};
  std::array<bool, kFormatCodes> AllowedPointer{};  // entries 0..7 are looked at

  bool operator==(const ArgumentDescriptor&) const = default;
};

struct ListItem {
  std::string text;
  std::int32_t data = 0;
  bool operator==(const ListItem&) const = default;
};

struct TypeItem {
  std::string name;
  std::uint8_t code = 0;
  bool operator==(const TypeItem&) const = default;
};

// The controls of one argument row: caption, value box with its list, Set button, type list.
struct ArgumentRow {
  std::string Caption;
  bool CaptionVisible = false;
  std::string Text;
  bool ValueVisible = false;
  bool ValueLocked = false;
  std::vector<ListItem> Values;
  int ValueIndex = -1;
  std::vector<TypeItem> Types;
  int TypeIndex = -1;
  bool TypeVisible = false;
  bool SetVisible = false;

  // Name of the chosen type, or "" when none is chosen.
  std::string TypeText() const;
  // Code of the chosen type.
  std::optional<std::uint8_t> TypeCode() const;
};

struct BlockForm {
  std::array<ArgumentDescriptor, kArgumentRows> FbArguments{};
  std::array<ArgumentRow, kArgumentRows> Rows{};
  std::string Label;
  std::string DelayText = "0";
  bool DelayVisible = false;
  bool TriggerVisible = false;
  bool TriggerChecked = false;
  std::string TriggerReg;   // the trigger row's "Reg" box
  std::string TriggerMask;  // the trigger row's "Mask" box
  std::int16_t SelectedCode = 0;
  std::int16_t SelectedTab = TabComm;
  std::uint8_t ArgomentoAttivo = 0;  // the row a register-table click fills
  std::string BlockName;
  ChannelLimits Limits{};  // of the chosen I/O module
  char DecimalSeparator = '.';
};

// A block button was chosen: remember the code and set up its rows.
void ChooseBlock(BlockForm& form, int code, const AppState& state);

// Sets up the argument area for catalogue code `code` (0..70) from the catalogue. Reads the
// current rung (trigger fields, stored types) but writes nothing into it.
void ImpostaFunzione(BlockForm& form, int code, const AppState& state);

// Shows row `index` from its descriptor: type list, caption, chosen type and value text.
void ShowArg(BlockForm& form, int index, const AppState& state);

// Type `position` of row `index` was chosen.
void ChooseType(BlockForm& form, int index, int position);

// The program or the user put `text` into row `index`'s value box; a list entry equal to it
// becomes the chosen entry (none when no entry is equal).
void SetRowText(BlockForm& form, int index, const std::string& text);

// Entry `position` of row `index`'s value list was picked (then as a click on the box).
void ChooseValue(BlockForm& form, int index, int position);

// A click on row `index`'s value box: for the device blocks, row 0 (the module) rebuilds the
// resource list and the channel limits.
void TxtVarClick(BlockForm& form, int index);

// The argument texts of `rung` into the rows; the module row first, as a click on it, so that
// the resource list exists when the resource text is matched against it.
void SetRowTexts(BlockForm& form, const Rung& rung);

// A register-table click: fills the active row when it takes a register. False otherwise.
bool PickRegister(BlockForm& form, int registerNumber, std::uint8_t format, const AppState& state);

// Row `index` of the chosen block takes a name (a rung label, a table, an I/O module or its
// resource), not a register or a number.
bool TakesName(const BlockForm& form, int index);

// What the Set button of a row opens.
enum class SetAction : std::uint8_t { None, BitPattern, TableChooser };
SetAction SetButtonAction(const BlockForm& form, int index);

// After the table chooser: the table names again, with table `position` chosen.
void RefillTableList(BlockForm& form, int index, int position, const AppState& state);

// Prepares the form for editing rung `rung` of the current program, which becomes the
// current rung: its block, label and, for a valid rung, its argument texts and delay.
void LoadRungIntoForm(BlockForm& form, AppState& state, int rung);

// The current rung, or nothing when CurrentProgram or CurrentRung is outside the tables.
const Rung* CurrentRungOf(const AppState& state);

}  // namespace qvr
