#include "app/app_data_folder.h"

#include <QStandardPaths>
#include <system_error>

namespace qvr {

std::filesystem::path GetAppDataFolder(Ui* ui, std::string* why) {
  const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  const std::filesystem::path folder(location.toStdString());
  std::string problem;
  if (location.isEmpty()) {
    problem = "this system names no folder for the program's data";
  } else {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder)) {
      problem = "cannot create the folder " + folder.string() + ": " +
                (std::filesystem::exists(folder) ? "a file of that name is in the way" : error.message());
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
