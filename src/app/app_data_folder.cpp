#include "app/app_data_folder.h"

#include <QStandardPaths>
#include <system_error>

namespace qvr {

std::string AppDataFolderProblemText(const AppDataFolderProblem& problem, const LanguageTexts& texts) {
  switch (problem.kind) {
    case AppDataFolderProblem::Kind::None: return {};
    case AppDataFolderProblem::Kind::NoLocation: return texts.UiText[kNoDataFolderText];
    case AppDataFolderProblem::Kind::CannotCreate:
      return FillIn(texts.UiText[kCannotCreateFolderText],
                    {problem.folder, problem.reason.empty() ? texts.UiText[kFileInTheWayText] : problem.reason});
  }
  return {};
}

std::filesystem::path GetAppDataFolder(Ui* ui, AppDataFolderProblem* why) {
  const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  const std::filesystem::path folder(location.toStdString());
  AppDataFolderProblem problem;
  if (location.isEmpty()) {
    problem.kind = AppDataFolderProblem::Kind::NoLocation;
  } else {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The forms that report rather than throw: a folder the system cannot even look at (a loop
    // of links on its way) is one more folder that cannot be had, not the end of the start.
    std::error_code looked;
    if (!std::filesystem::is_directory(folder, looked)) {
      problem.kind = AppDataFolderProblem::Kind::CannotCreate;
      problem.folder = folder.string();
      if (!std::filesystem::exists(folder, looked)) problem.reason = error.message();
    }
  }
  if (problem.empty()) return folder;
  if (why) {
    *why = problem;
  } else if (ui) {
    ui->ShowMessage("The folder does not exist");
  }
  return {};
}

}  // namespace qvr
