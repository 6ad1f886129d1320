// The table file (".ptb"): the linearisation tables.
#include <algorithm>

#include "project/project_files.h"

namespace qvr {

// The table count comes first, then per table its name, its point count, the whole Ingresso column
// and the whole Uscita column. Nothing marks where a column ends, so ReadTableFile depends on this
// exact order.
std::string WriteTableFile(const AppState& state) {
  ProjectWriter w;
  const ProjectTables& p = state.Project;
  const int count = ClampCount(p.LinTableCount, kLinTableSlots);
  w.Number(count);
  for (int i = 0; i < count; ++i) {
    const LinTable& t = p.LinTables[static_cast<std::size_t>(i)];
    const int points = ClampCount(t.Npunti, kLinTablePointSlots);
    w.Text(t.Nome);
    w.Number(points);
    // Every digit a value needs to read back as itself.
    for (int j = 0; j < points; ++j) w.ExactDecimal(t.Ingresso[static_cast<std::size_t>(j)]);
    for (int j = 0; j < points; ++j) w.ExactDecimal(t.Uscita[static_cast<std::size_t>(j)]);
  }
  return w.Bytes();
}

TableFile ReadTableFile(std::string_view bytes, const AppState& state, FileReport& report) {
  // Starts from the project's own tables, so slots the file does not reach keep what they held.
  TableFile file{state.Project.LinTableCount, state.Project.LinTables};
  ValueReader r(bytes, report);
  std::int64_t count = 0;
  if (!r.Count(count, kLinTableSlots, kTablesText)) return file;
  file.count = static_cast<std::uint8_t>(std::min<std::int64_t>(count, kLinTableSlots));
  for (std::int64_t i = 0; i < count; ++i) {
    LinTable spare;
    LinTable& t = i < kLinTableSlots ? file.tables[static_cast<std::size_t>(i)] : spare;
    // Cleared first, or a table with fewer points than the old one would keep old values behind
    // the new ones.
    t = LinTable{};
    std::int64_t points = 0;
    if (!r.Text(t.Nome) || !r.Count(points, kLinTableMaxPoints, kPointsText)) {
      EndsEarly(r, i, count, kTablesText);
      break;
    }
    t.Npunti = static_cast<std::uint8_t>(std::min<std::int64_t>(points, kLinTableMaxPoints));
    bool ended = false;
    // The columns follow one another whole. Values past kLinTableMaxPoints are still read and then
    // dropped; otherwise the next column or table would start in the middle of this one.
    for (auto* column : {&t.Ingresso, &t.Uscita}) {
      for (std::int64_t j = 0; !ended && j < points; ++j) {
        double value = 0.0;
        if (!r.Decimal(value)) {
          ended = true;
        } else if (j < t.Npunti) {
          (*column)[static_cast<std::size_t>(j)] = value;
        }
      }
    }
    if (ended) {
      EndsEarly(r, i, count, kTablesText);
      break;
    }
  }
  return file;
}

}  // namespace qvr
