#pragma once

#include <QAction>
#include <filesystem>
#include <memory>

#include "app/application.h"
#include "app/startup.h"
#include "model/app_state.h"

namespace qvr::test {

// The program as the factory edition starts it, its frame shown: for the tests of the entries
// of the factory menu.
struct FactoryProgram {
  FactoryProgram() {
    BuildSwitches factory;
    factory.EditionFactory = true;
    SetStartValues(state, factory);
    program = std::make_unique<Application>(state, Application::SettingsFolder{});
    program->frame().show();
  }
  QAction* MenuItem(const char* name) { return program->frame().MenuItem(name); }

  AppState state;
  std::unique_ptr<Application> program;  // goes before the state it works on
};

// The factory edition with its settings in `folder`, its frame shown, TCP requests sent at once:
// for the tests that drive the program against the simulators.
inline std::unique_ptr<Application> StartFactoryProgram(AppState& state, const std::filesystem::path& folder) {
  BuildSwitches factory;
  factory.EditionFactory = true;
  SetStartValues(state, factory);
  auto program = std::make_unique<Application>(state, [folder](Ui&, AppDataFolderProblem&) { return folder; });
  program->frame().show();
  program->link().SetTcpPreSendDelay({});
  return program;
}

// The program of this build's edition without a settings folder, its frame shown, TCP requests
// sent at once: for the tests that drive it against the simulator.
inline std::unique_ptr<Application> StartProgram(AppState& state) {
  SetStartValues(state, BuildSwitches{});
  auto program = std::make_unique<Application>(state, Application::SettingsFolder{});
  program->frame().show();
  program->link().SetTcpPreSendDelay({});
  return program;
}

}  // namespace qvr::test
