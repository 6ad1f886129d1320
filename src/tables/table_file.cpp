/*
 * Turns a linearisation table into the text of its file and back. Writing puts out the name, the
 * count and then the two columns through a ProjectWriter. Reading takes the values in that same
 * order through a ValueReader and gives a table only when every step succeeded, leaving the first
 * fault in the caller's FileReport, from which the message text is then made.
 */
#include "tables/table_file.h"

#include <algorithm>
#include <cmath>

#include "project/project_text.h"

namespace qvr {

std::string WriteTableText(const LinTable& table) {
  ProjectWriter w;
  w.Line(TextValue(table.Nome));
  const int points = std::min<int>(table.Npunti, kLinTablePointSlots);
  w.Line(DecimalTextLine(points));
  // Every digit a value needs to read back as itself.
  for (int i = 0; i < points; ++i) w.ExactDecimal(table.Ingresso[static_cast<std::size_t>(i)]);
  for (int i = 0; i < points; ++i) w.ExactDecimal(table.Uscita[static_cast<std::size_t>(i)]);
  return w.Bytes();
}

// The report must come in empty: a problem already in it makes the check after the count give up.
std::optional<LinTable> ReadTableText(std::string_view bytes, FileReport& report) {
  ValueReader r(bytes, report);
  // Each read stops at the first fault: a table half taken from a damaged file is no table.
  const auto damaged = [&report] { return report.ProblemCount() > 0; };
  LinTable table;
  if (!r.Text(table.Nome)) {
    report.Problem(r.Line(), report.Text(kEndsBeforeNameText));
    return std::nullopt;
  }
  const int countLine = r.Line();
  double count = 0.0;
  if (!r.Decimal(count)) {
    report.Problem(r.Line(), report.Text(kEndsBeforeCountText));
    return std::nullopt;
  }
  if (damaged()) return std::nullopt;
  // Tested as a double before the cast, so a huge value never reaches int. 8.5 differs from its
  // floor and is refused, as are 1 and 34.
  if (count != std::floor(count) || count < kTableFileMinPoints || count > kTableFileMaxPoints) {
    report.Problem(countLine, FillIn(report.Text(kCountOutsideText),
                                     {DecimalText(count), std::to_string(kTableFileMinPoints),
                                      std::to_string(kTableFileMaxPoints)}));
    return std::nullopt;
  }
  const int points = static_cast<int>(count);
  table.Npunti = static_cast<std::uint8_t>(points);
  struct Column {
    std::array<double, kLinTablePointSlots>& values;
    int what;
  };
  for (const Column& column : {Column{table.Ingresso, kInputsText}, Column{table.Uscita, kOutputsText}}) {
    for (int i = 0; i < points; ++i) {
      // False means the values ran out; text that is no number is left to the damaged check below.
      if (!r.Decimal(column.values[static_cast<std::size_t>(i)])) {
        EndsEarly(r, i, points, column.what);
        return std::nullopt;
      }
      if (damaged()) return std::nullopt;
    }
  }
  // Values past the outputs mean the lines were shifted (a comma inside a value).
  while (std::optional<FileValue> v = r.Next()) {
    if (v->text.find_first_not_of(' ') != std::string::npos) {
      report.Problem(v->line, FillIn(report.Text(kMoreValuesText), {std::to_string(points)}));
      return std::nullopt;
    }
  }
  return table;
}

std::string TableFileFault(const FileReport& report) {
  if (report.Problems().empty()) return {};
  return FileProblemText(report.Problems().front(), report.Texts());
}

}  // namespace qvr
