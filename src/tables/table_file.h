#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/display.h"

// The file of one linearisation table (offered as ".csv"): the name, N, the N inputs, then the
// N outputs, one value a line, CR LF, numbers with a point whatever the user's notation.
namespace qvr {

class FileReport;

// UiTexts of a damaged table file: it ends before the name, before N; N outside its range ("%1"
// N, "%2".."%3" the range); what ends early (the inputs, the outputs); values past the table
// ("%1" its points); and a file that cannot be read ("%1" the file, "%2" why).
inline constexpr int kEndsBeforeNameText = 264;
inline constexpr int kEndsBeforeCountText = 265;
inline constexpr int kCountOutsideText = 266;
inline constexpr int kInputsText = 267;
inline constexpr int kOutputsText = 268;
inline constexpr int kMoreValuesText = 269;
inline constexpr int kCannotReadText = 270;

// Counts a file may give: more than a table stores (the window then asks for a smaller N),
// never more than its rows.
inline constexpr int kTableFileMinPoints = 2;
inline constexpr int kTableFileMaxPoints = kLinTablePointSlots;

// The file's bytes for points 0..Npunti-1 of `table`.
std::string WriteTableText(const LinTable& table);

// The table a file holds; nothing when it is damaged (it ends early, a number is not one, N is
// outside 2..33), the first fault then in `report` with its line.
std::optional<LinTable> ReadTableText(std::string_view bytes, FileReport& report);

// The first fault of `report` for a message box: "<file>, line <n>: <what>", in the report's
// language.
std::string TableFileFault(const FileReport& report);

}  // namespace qvr
