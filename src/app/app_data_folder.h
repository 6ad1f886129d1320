#pragma once

#include <filesystem>
#include <string>

#include "model/ui.h"

namespace qvr {

// The user's local application-data folder, created when missing. An empty path when it cannot
// be had (the user is told "The folder does not exist", and `why`, when given, receives what
// stood in the way); callers then skip the file.
std::filesystem::path GetAppDataFolder(Ui* ui, std::string* why = nullptr);

}  // namespace qvr
