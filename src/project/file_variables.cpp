// The variable file (".fmt"): the variables.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "project/project_files.h"

namespace qvr {
namespace {

// For example, AltLocation 120, TriggerReg 5, Mask 255 and Swap 1 give "120.5.255.-1", which
// ReadAlternateLocation takes apart again.
std::string AlternateLocationText(const VariableRecord& v) {
  return std::to_string(v.AltLocation) + "." + std::to_string(v.TriggerReg) + "." + std::to_string(v.Mask) +
         "." + (v.Swap != 0 ? "-1" : "0");
}

// Decides what a variable's third value means: an alternate location for these formats, the output
// format for the others.
bool IsStringFormat(std::uint8_t format) {
  return format == FmtStringRam || format == FmtStringEprom || format == FmtStringFlash;
}

// The four period-separated parts of an alternate-location text; a part that is empty or not a
// number leaves its field.
void ReadAlternateLocation(const std::string& text, VariableRecord& v, int line, FileReport& report) {
  std::array<std::string, 4> parts;
  std::size_t part = 0;
  for (char c : text) {
    if (c == '.') {
      // A fourth period ends the scan, so anything after the fourth part is ignored.
      if (++part == parts.size()) break;
    } else {
      parts[part] += c;
    }
  }
  // Gives the whole part of a number, or nothing when the field is to stay as it is. A blank part
  // is passed over silently; one that is no number or out of range is reported.
  auto take = [&](const std::string& s, std::int64_t min, std::int64_t max) -> std::optional<std::int64_t> {
    if (s.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    const std::optional<double> number = ParseNumber(s);
    // The range is checked while the value is still a double, since converting one that does not
    // fit an integer is undefined.
    if (!number || std::trunc(*number) < static_cast<double>(min) ||
        std::trunc(*number) > static_cast<double>(max)) {
      report.Problem(line, FillIn(report.Text(kAltLocationText), {text, s}));
      return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(*number));
  };
  if (auto n = take(parts[0], kInt32Min, kInt32Max)) v.AltLocation = static_cast<std::int32_t>(*n);
  if (auto n = take(parts[1], kInt32Min, kInt32Max)) v.TriggerReg = static_cast<std::int32_t>(*n);
  if (auto n = take(parts[2], kInt16Min, kInt16Max)) v.Mask = static_cast<std::int16_t>(*n);
  // The file holds the box as -1/0; the record keeps the box's 1/0.
  if (auto n = take(parts[3], kInt16Min, kInt16Max)) v.Swap = *n != 0 ? 1 : 0;
}

}  // namespace

// Four values per variable follow the count: location, format, a text that depends on the format,
// and label and CSV header joined by a tab.
std::string WriteVariableFile(const AppState& state) {
  ProjectWriter w;
  const ProjectTables& p = state.Project;
  const int count = ClampCount(p.VariableCount, kMaxVariableCount);
  w.Number(count);
  for (int i = 0; i < count; ++i) {
    const VariableRecord& v = p.Variables[static_cast<std::size_t>(i)];
    w.Number(v.Location);
    w.Number(v.Format);
    w.Text(IsStringFormat(v.Format) ? AlternateLocationText(v) : v.OutputFormat);
    w.Text(v.Label + "\t" + v.CsvHeader);
  }
  return w.Bytes();
}

VariableFile ReadVariableFile(std::string_view bytes, const AppState& state, FileReport& report) {
  VariableFile file{state.Project.VariableCount, state.Project.Variables};
  ValueReader r(bytes, report);
  std::int64_t count = 0;
  if (!r.Count(count, kMaxVariableCount, kVariablesText)) return file;
  file.count = static_cast<std::uint8_t>(std::min<std::int64_t>(count, kMaxVariableCount));
  for (std::int64_t i = 0; i < count; ++i) {
    VariableRecord spare;
    // The record is not cleared, so fields the file does not carry keep the project's values, such
    // as Mask for a variable without a string format. Records past the last slot are read into
    // spare.
    VariableRecord& v = i < kMaxVariableCount ? file.variables[static_cast<std::size_t>(i)] : spare;
    if (!r.Int(v.Location, kInt32Min, kInt32Max) || !r.Int(v.Format, 0, kMaxValueFormat)) {
      EndsEarly(r, i, count, kVariablesText);
      break;
    }
    // Taken before the text is read, because reading moves the reader on and a bad alternate
    // location is reported against this line.
    const int line = r.Line();
    std::string labelLine;
    if (!r.Text(v.OutputFormat) || !r.Text(labelLine)) {
      EndsEarly(r, i, count, kVariablesText);
      break;
    }
    if (IsStringFormat(v.Format)) ReadAlternateLocation(v.OutputFormat, v, line, report);
    // The first tab divides the two: "A\tB\tC" gives label "A" and header "B\tC". Without a tab
    // the whole line is the label.
    const std::size_t tab = labelLine.find('\t');
    v.Label = labelLine.substr(0, tab);
    v.CsvHeader = tab == std::string::npos ? std::string() : labelLine.substr(tab + 1);
  }
  return file;
}

}  // namespace qvr
