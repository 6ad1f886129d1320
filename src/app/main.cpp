#include <QApplication>
#include <memory>

#include "app/app_data_folder.h"
#include "app/log_window.h"
#include "app/principale.h"
#include "app/qt_ui.h"
#include "app/startup.h"
#include "build_options.h"

// Start-up: build options and start values, the frame with its pictures, factory menus and
// toolbar, the log window, then the settings file, the language and the register map. The
// status bar stays empty until the first command refreshes it.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Zelvora");
  QCoreApplication::setApplicationName(qvr::kProductName);

  auto state = std::make_unique<qvr::AppState>();
  qvr::SetStartValues(*state, qvr::kThisBuild);

  qvr::Principale frame(*state);
  frame.LoadToolbarImages();
  frame.ShowFactoryMenus(state->Build.Switches.EditionFactory);
  frame.CreaToolBar();
  frame.Log();

  qvr::QtUi ui(frame);
  qvr::LoadStartUpFiles(*state, qvr::GetAppDataFolder(&ui));
  frame.ApplyMenuCaptions();

  frame.show();
  return app.exec();
}
