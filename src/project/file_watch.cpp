// The watch file (".wtc"): the watch list.
#include <climits>

#include "project/project_files.h"

namespace qvr {

std::string WriteWatchFile(const AppState& state) {
  ProjectWriter w;
  const WatchListTable& list = state.Project.WatchList;
  // Element 0 of the list holds the count and the registers start at element 1.
  const int count = ClampCount(list[0], kMaxWatched);
  w.Number(count);
  for (int k = 1; k <= count; ++k) w.Number(list[static_cast<std::size_t>(k)]);
  return w.Bytes();
}

WatchFile ReadWatchFile(std::string_view bytes, FileReport& report) {
  WatchFile file;
  ValueReader r(bytes, report);
  WatchListTable& list = file.list;
  std::int64_t count = 0;
  if (!r.Count(count, kMaxWatched, kWatchedRegistersText)) return file;
  int stored = 0;
  for (std::int64_t k = 0; k < count; ++k) {
    const int line = r.Line();
    std::int64_t reg = 0;
    // Read with the widest range, so that a number outside the registers gets the message below.
    if (!r.Integer(reg, INT64_MIN, INT64_MAX)) {
      EndsEarly(r, k, count, kWatchedRegistersText);
      break;
    }
    if (stored == kMaxWatched) continue;
    if (reg < 0 || reg >= kRegisterEntries) {
      report.Problem(line, FillIn(report.Text(kNoSuchRegisterText), {std::to_string(reg)}));
      continue;
    }
    // Refused numbers leave no gap: 5, -1, 9 is stored as 5, 9 with count 2. The count is updated
    // with each entry, so it is right even if the file ends early.
    list[static_cast<std::size_t>(++stored)] = static_cast<std::int16_t>(reg);
    list[0] = static_cast<std::int16_t>(stored);
  }
  return file;
}

}  // namespace qvr
