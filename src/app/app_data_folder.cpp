#include "app/app_data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace qvr {

std::filesystem::path GetAppDataFolder(Ui* ui) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    if (ui) ui->ShowMessage("The folder does not exist");
    return {};
  }
  return std::filesystem::path(folder.toStdString());
}

}  // namespace qvr
