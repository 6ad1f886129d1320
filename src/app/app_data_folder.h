#pragma once

#include <filesystem>
#include <string>

#include "model/language_texts.h"
#include "model/ui.h"

namespace qvr {

// UiText of the start's message when the settings folder cannot be had; what stood in the way
// follows on its next line.
inline constexpr int kSettingsNotReadText = 248;
// UiTexts of what stood in the way: the system names no folder; the folder cannot be made
// ("%1" the folder, "%2" why); a file where the folder goes, for that why.
inline constexpr int kNoDataFolderText = 253;
inline constexpr int kCannotCreateFolderText = 254;
inline constexpr int kFileInTheWayText = 255;

// What stood in the way of the folder. It is worded when it is shown, so that it follows a
// language picked after the start.
struct AppDataFolderProblem {
  enum class Kind { None, NoLocation, CannotCreate } kind = Kind::None;
  std::string folder;
  std::string reason;  // the system's words; empty when a file stands where the folder goes
  bool empty() const { return kind == Kind::None; }
};

// The problem in the user's language; empty when there is none.
std::string AppDataFolderProblemText(const AppDataFolderProblem& problem, const LanguageTexts& texts);

// The user's local application-data folder, created when missing. An empty path when it cannot
// be had; callers then skip the file. `why`, when given, receives what stood in the way, and
// the caller tells the user; otherwise the user is told "The folder does not exist".
std::filesystem::path GetAppDataFolder(Ui* ui, AppDataFolderProblem* why = nullptr);

}  // namespace qvr
