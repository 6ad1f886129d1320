/*
 * Holds the work of the tables window that needs no widgets. Field texts become a LinTable through
 * CheckTableInput, which reads the count first and then that many rows; StoreTable puts such a
 * table into the project and recomputes the placements. ShowTable goes the other way, from a table
 * to field texts. RowWindow and LastScrollPosition share one rule for the last position, so the
 * scroll bar and the visible rows agree.
 */
#include "tables/tables_logic.h"

#include <algorithm>
#include <cmath>

#include "blocks/number_text.h"
#include "project/project_text.h"
#include "tables/table_layout.h"
#include "util/number_text.h"

namespace qvr {

std::string FieldNumberText(double value, char decimalSeparator) { return ExactNumberText(value, decimalSeparator); }

// Rounds down, so 8.7 gives 8 and 1.9 gives 1, which PointCountStorable then refuses.
std::optional<int> PointCount(std::string_view text, char decimalSeparator, std::string_view group) {
  const std::optional<double> number = ReadTypedNumber(text, decimalSeparator, group);
  if (!number) return std::nullopt;
  // Far outside any count: clamped so the whole part fits an int, still out of range.
  return static_cast<int>(std::floor(std::clamp(*number, -1000.0, 1000.0)));
}

bool PointCountStorable(int points) { return points >= kLinTableMinPoints && points <= kLinTableMaxPoints; }

int LastScrollPosition(int points) { return std::max(0, points - kTableRowsShown); }

// The scroll value is clamped here too, so one left from a longer table still gives a full window:
// 12 points at scroll 6 give first 4 and last 11, and 5 points give rows 0 to 4 whatever the
// scroll.
ShownRows RowWindow(int points, int scroll) {
  const int rows = std::clamp(points, 1, kTableRows);
  const int first = std::clamp(scroll, 0, LastScrollPosition(rows));
  return {first, std::min(first + kTableRowsShown, rows) - 1};
}

// Stops at the first fault and returns either a table or a message, not both. Rows from the count
// up are not read, so leftover text in hidden rows cannot refuse a table.
TableCheck CheckTableInput(const TableFields& fields, char decimalSeparator, const LanguageTexts& texts,
                           std::string_view group) {
  const auto said = [&texts](int offset, const std::string& value) {
    return TableCheck{std::nullopt, FillIn(texts.UiText[static_cast<std::size_t>(offset)], {value})};
  };
  if (fields.name.empty()) return {std::nullopt, kCheckTableName};
  if (fields.name.find('"') != std::string::npos) return {std::nullopt, texts.UiText[kTableNameQuoteText]};
  const std::optional<int> points = PointCount(fields.count, decimalSeparator, group);
  if (!points) return said(kCountNotANumberText, fields.count);
  if (!PointCountStorable(*points)) return {std::nullopt, kCheckPointCount};

  LinTable table;
  table.Nome = fields.name;
  table.Npunti = static_cast<std::uint8_t>(*points);
  for (int i = 0; i < *points; ++i) {
    const auto r = static_cast<std::size_t>(i);
    const std::optional<double> in = ReadTypedNumber(fields.inputs[r], decimalSeparator, group);
    if (!in) return said(kInputNotANumberText, std::to_string(i + 1));
    const std::optional<double> out = ReadTypedNumber(fields.outputs[r], decimalSeparator, group);
    if (!out) return said(kOutputNotANumberText, std::to_string(i + 1));
    table.Ingresso[r] = *in;
    table.Uscita[r] = *out;
  }
  return {table, {}};
}

void ShowTable(TableFields& fields, const LinTable& table, char decimalSeparator) {
  fields.name = table.Nome;
  fields.count = std::to_string(table.Npunti);
  const int rows = std::min<int>(table.Npunti, kTableRows);
  for (int i = 0; i < rows; ++i) {
    const auto r = static_cast<std::size_t>(i);
    fields.inputs[r] = FieldNumberText(table.Ingresso[r], decimalSeparator);
    fields.outputs[r] = FieldNumberText(table.Uscita[r], decimalSeparator);
  }
}

std::vector<std::string> TableNames(const ProjectTables& project) {
  std::vector<std::string> names;
  const int count = std::min<int>(project.LinTableCount, kLinTableSlots);
  for (int i = 0; i < count; ++i) names.push_back(project.LinTables[static_cast<std::size_t>(i)].Nome);
  return names;
}

// Overwriting needs both the selection and the same name; a changed name, or -1 for no selection,
// adds a table at the end.
TableStore StoreTable(ProjectTables& project, const LinTable& table, int selected, const LanguageTexts& texts) {
  const int count = std::min<int>(project.LinTableCount, kLinTableSlots);
  const bool overwrite =
      selected >= 0 && selected < count && project.LinTables[static_cast<std::size_t>(selected)].Nome == table.Nome;
  TableStore result;
  if (overwrite) {
    result.target = selected;
  } else {
    // Only adding needs a free slot, so a full set still takes an overwrite. The return comes
    // before the count is raised, leaving the project unchanged.
    if (count >= kLinTableSlots) return {-1, false, texts.UiText[kTablesFullText]};
    result.target = count;
    result.added = true;
    project.LinTableCount = static_cast<std::uint8_t>(count + 1);
  }
  LinTable& target = project.LinTables[static_cast<std::size_t>(result.target)];
  target.Nome = table.Nome;
  target.Npunti = table.Npunti;
  const int points = std::min<int>(table.Npunti, kLinTablePointSlots);
  std::copy_n(table.Ingresso.begin(), points, target.Ingresso.begin());
  std::copy_n(table.Uscita.begin(), points, target.Uscita.begin());
  // The compiler reads the placement words as they stand: keep them true to the set now.
  LayoutTables(project);
  return result;
}

}  // namespace qvr
