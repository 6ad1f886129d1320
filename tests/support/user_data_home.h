#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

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

  QTemporaryDir dir;
  QByteArray before;
  bool wasSet;
};

}  // namespace qvr::test
