#pragma once

#include <filesystem>
#include <string>

#include "model/ui.h"

namespace qvr {

// UiText of the start's message when the settings folder cannot be had; what stood in the way
// follows on its next line.
inline constexpr int kSettingsNotReadText = 248;

// The user's local application-data folder, created when missing. An empty path when it cannot
// be had; callers then skip the file. `why`, when given, receives what stood in the way, and
// the caller tells the user; otherwise the user is told "The folder does not exist".
std::filesystem::path GetAppDataFolder(Ui* ui, std::string* why = nullptr);

}  // namespace qvr
