#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/principale.h"
#include "app/qt_ui.h"
#include "model/app_state.h"

namespace qvr {

class DiskProjectStorage;
class ProgramEditor;
class ProjectLifecycle;

// The running program: the frame, its Ui and the tool windows' owners, wired to the menus and
// the toolbar. main builds one; a test can build one offscreen.
class Application {
 public:
  // Where the settings file lives; asked once the frame can show a message. Returns an empty
  // path to skip the file (tests).
  using SettingsFolder = std::function<std::filesystem::path(Ui&)>;

  // Runs the start-up steps that need windows, after the state's start values.
  Application(AppState& state, const SettingsFolder& settingsFolder);
  ~Application();

  Principale& frame() { return frame_; }
  Ui& ui() { return ui_; }
  ProgramEditor& programEditor() { return *programEditor_; }
  ProjectLifecycle& projectLifecycle() { return *lifecycle_; }

 private:
  void WireProgramEditor();
  void WireProjectLifecycle();

  AppState& state_;
  Principale frame_;
  QtUi ui_;
  std::unique_ptr<ProgramEditor> programEditor_;
  std::unique_ptr<DiskProjectStorage> storage_;
  std::unique_ptr<ProjectLifecycle> lifecycle_;
};

}  // namespace qvr
