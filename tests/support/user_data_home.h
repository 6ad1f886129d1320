#pragma once

#include <QByteArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>
#include <filesystem>
#include <fstream>

namespace qvr::test {

// The user's data folder (XDG_DATA_HOME) is a temporary one while this lives, so that a test can
// put what it likes where the program keeps its settings.
struct UserDataHome {
  UserDataHome() : before(qgetenv("XDG_DATA_HOME")), wasSet(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  }
  ~UserDataHome() {
    if (wasSet) {
      qputenv("XDG_DATA_HOME", before);
    } else {
      qunsetenv("XDG_DATA_HOME");
    }
  }
  UserDataHome(const UserDataHome&) = delete;
  UserDataHome& operator=(const UserDataHome&) = delete;

  // A file put where the program's data folder goes, and that path; empty when the temporary
  // home could not be made or the folder would not lie in it.
  std::filesystem::path FileInPlaceOfDataFolder() const {
    if (!dir.isValid()) return {};
    const std::filesystem::path folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString();
    if (folder.string().rfind(dir.path().toStdString(), 0) != 0) return {};
    std::filesystem::create_directories(folder.parent_path());
    std::ofstream(folder) << "not a folder";
    return folder;
  }

  QTemporaryDir dir;
  QByteArray before;
  bool wasSet;
};

}  // namespace qvr::test
