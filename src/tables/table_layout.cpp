/*
 * Places the linearisation tables one after another from -20 downward, so a table's placement
 * depends on the counts of all those before it.
 */
#include "tables/table_layout.h"

#include <algorithm>

namespace qvr {
namespace {

constexpr int kPointsPerChunk = 8;
constexpr int kFirstTableStart = -20;

// Whole part, rounded toward minus infinity (an empty table has -1 / 8 = -1).
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

void LayoutTables(ProjectTables& project) {
  auto& tables = project.LinTables;
  const int count = std::min<int>(project.LinTableCount, kLinTableSlots);
  for (int i = 0; i < count; ++i) {
    LinTable& table = tables[static_cast<std::size_t>(i)];
    // With 8 and then 20 points: 1 chunk gives -21, then the next start is -21 - 1 + 1 = -21 and 3
    // chunks give -24.
    const int chunks = FloorDiv(table.Npunti - 1, kPointsPerChunk) + 1;
    int start = kFirstTableStart;
    if (i > 0) {
      const LinTable& previous = tables[static_cast<std::size_t>(i - 1)];
      start = previous.Placement2 - previous.Npunti / kPointsPerChunk + 1;
    }
    table.Placement2 = static_cast<std::int16_t>(start - chunks);
  }
}

}  // namespace qvr
