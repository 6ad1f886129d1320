#pragma once

#include <string>

#include "model/build_switches.h"

class QWidget;

namespace qvr {

// Qt's save dialog for the export file, with the edition's extension and filter; it asks before
// it replaces a file. The chosen path in UTF-8, or empty when cancelled.
std::string AskExportFileName(QWidget* parent, const BuildSwitches& switches);

}  // namespace qvr
