#pragma once

#include <filesystem>

#include "model/ui.h"

namespace qvr {

// The user's local application-data folder, created when missing. An empty path when it cannot
// be had (the user is told "The folder does not exist"); callers then skip the file.
std::filesystem::path GetAppDataFolder(Ui* ui);

}  // namespace qvr
