#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/display.h"
#include "model/language_texts.h"
#include "model/project.h"

// What the linearisation-tables window does with its fields, without the window: reading and
// showing the numbers in the user's notation, the check, the store into the table set, and the
// rows the scroll bar shows.
namespace qvr {

inline constexpr char kCheckTableName[] = "Check Table Name";
inline constexpr char kCheckPointCount[] = "Check N points";
inline constexpr char kPointCountRange[] = "N = 2 to 26";
// UiTexts of a refused check or store: the count, an input and an output that are no number
// ("%1" the count's text, the point), a name with a double quote (the table file could not
// tell where it ends), and a tenth table.
inline constexpr int kCountNotANumberText = 259;
inline constexpr int kInputNotANumberText = 260;
inline constexpr int kOutputNotANumberText = 261;
inline constexpr int kTableNameQuoteText = 262;
inline constexpr int kTablesFullText = 263;

// Rows the window holds (every entry of a table record) and the rows it shows at once.
inline constexpr int kTableRows = kLinTablePointSlots;
inline constexpr int kTableRowsShown = 8;

// What the window keeps while it is closed: the table handed in and out, and the last table
// checked or loaded.
struct TablesSession {
  int TabAttiva = 0;  // a table number, -1 for none
  LinTable EditBuffer;
};

// The window's fields as the user typed them.
struct TableFields {
  std::string name;
  std::string count;
  std::array<std::string, kTableRows> inputs;
  std::array<std::string, kTableRows> outputs;
};

// A number for a field, with the user's decimal separator, in as many digits as it takes to
// read back as itself.
std::string FieldNumberText(double value, char decimalSeparator);

// The point count of the count field: the whole part of its number, nothing for no number.
// The count and the rows' fields are read as the desktop reads them (ReadTypedNumber).
std::optional<int> PointCount(std::string_view text, char decimalSeparator, std::string_view group = {});
bool PointCountStorable(int points);

// Rows first..last (inclusive) that the window shows for `points` rows with the scroll bar at
// `scroll`: up to 8 rows, never past the last one.
struct ShownRows {
  int first = 0;
  int last = 0;
  bool operator==(const ShownRows&) const = default;
};
ShownRows RowWindow(int points, int scroll);
// The scroll bar's last useful position.
int LastScrollPosition(int points);

// The check of OK, ">>" and "Save to File": the table the fields hold, or the message.
struct TableCheck {
  std::optional<LinTable> table;
  std::string message;
};
TableCheck CheckTableInput(const TableFields& fields, char decimalSeparator, const LanguageTexts& texts,
                           std::string_view group = {});

// The fields showing `table`: name, count and rows 0..N-1; later rows keep their texts.
void ShowTable(TableFields& fields, const LinTable& table, char decimalSeparator);

// Names of the tables in use, in table order.
std::vector<std::string> TableNames(const ProjectTables& project);

// ">>": overwrites table `selected` when `table` bears its name (exact case), otherwise adds a
// table; then the placement words are computed again. The target's entries from N up stay.
struct TableStore {
  int target = -1;
  bool added = false;
  std::string message;  // why nothing was stored, in the user's language
  bool Ok() const { return target >= 0; }
};
TableStore StoreTable(ProjectTables& project, const LinTable& table, int selected, const LanguageTexts& texts);

}  // namespace qvr
