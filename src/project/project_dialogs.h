#pragma once

#include <optional>
#include <string>

class QWidget;

// The file dialogs of Open and Save: no title of their own (the system's is shown), the filters
// "(*.prj)" and "(*.*)", the extension ".prj" added to a name typed without one, and, when
// saving, a question before an existing file is replaced.
namespace qvr {

// The chosen full path, or nothing when the user cancelled.
std::optional<std::string> AskProjectSaveName(QWidget* parent);
std::optional<std::string> AskProjectOpenName(QWidget* parent);

}  // namespace qvr
