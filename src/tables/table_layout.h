#pragma once

#include "model/project.h"

namespace qvr {

// Recomputes LinTable.Placement2 of tables 0 .. LinTableCount - 1 from their point counts, in
// chunks of 8 points, each table after the one before. Run after the tables change or are read.
void LayoutTables(ProjectTables& project);

}  // namespace qvr
