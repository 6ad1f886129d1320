#include <QApplication>
#include <memory>
#include <string>

#include "app/app_data_folder.h"
#include "app/application.h"
#include "app/startup.h"
#include "build_options.h"

// Start-up: build options and start values, then the frame with its pictures, factory menus,
// toolbar and log window, then the settings file, the language and the register map. The
// status bar stays empty until the first command refreshes it.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Zelvora");
  QCoreApplication::setApplicationName(qvr::kProductName);

  auto state = std::make_unique<qvr::AppState>();
  qvr::SetStartValues(*state, qvr::kThisBuild);
  qvr::Application program(*state,
                          [](qvr::Ui& ui, qvr::AppDataFolderProblem& why) { return qvr::GetAppDataFolder(&ui, &why); });
  program.frame().show();
  return app.exec();
}
