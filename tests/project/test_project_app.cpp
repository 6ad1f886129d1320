#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "app/application.h"
#include "app/startup.h"
#include "project/program_editor.h"
#include "project/program_view.h"
#include "project/project_lifecycle.h"

// The project commands as the running program wires them: menus, toolbar keys, caption and the
// close of the main window. The file dialogs answer from the test.
namespace qvr {
namespace {

namespace fs = std::filesystem;

struct ProjectCommands : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    state = std::make_unique<AppState>();
    SetStartValues(*state, BuildSwitches{});
    program = std::make_unique<Application>(*state, Application::SettingsFolder{});
    program->frame().show();
    ProjectWindowHooks& hooks = program->projectLifecycle().Hooks();
    hooks.askSaveName = [this] { return saveName; };
    hooks.askOpenName = [this] { return openName; };
  }
  std::string Path(const std::string& name) const {
    return (fs::path(dir.path().toStdString()) / name).string();
  }
  bool ViewShown() const {
    ProgramView* view = program->programEditor().View();
    return view && view->isVisible();
  }

  QTemporaryDir dir;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  std::optional<std::string> saveName;
  std::optional<std::string> openName;
};

TEST_F(ProjectCommands, NewFromTheMenuAndTheKey) {
  program->frame().MenuItem("mnu_new")->trigger();
  EXPECT_EQ(state->Project.Programs[0].RungCount, 1);
  EXPECT_EQ(program->frame().windowTitle(), "Project");
  EXPECT_TRUE(ViewShown());
  EXPECT_TRUE(program->frame().ButtonEnabled("rung_add_after"));

  program->frame().Toolbar1_ButtonClick("rung_add_after");
  state->Editor.ProjectModified = false;
  program->frame().Toolbar1_ButtonClick("proj_new");
  EXPECT_EQ(state->Project.Programs[0].RungCount, 1);
}

TEST_F(ProjectCommands, SaveCloseAndOpenAgain) {
  program->frame().Toolbar1_ButtonClick("proj_new");
  program->frame().Toolbar1_ButtonClick("rung_add_after");
  program->frame().Toolbar1_ButtonClick("rung_add_after");
  state->Project.Programs[0].Rungs[2].Description = "second";
  ASSERT_TRUE(state->Editor.ProjectModified);

  saveName = Path("plant.prj");
  program->frame().Toolbar1_ButtonClick("proj_save");
  EXPECT_TRUE(fs::exists(Path("plant.blk")));
  EXPECT_FALSE(state->Editor.ProjectModified);
  EXPECT_EQ(program->frame().windowTitle().toStdString(), Path("plant"));

  program->frame().MenuItem("mnu_close")->trigger();
  EXPECT_EQ(state->Project.Programs[0].RungCount, 0);
  EXPECT_FALSE(ViewShown());
  EXPECT_FALSE(program->frame().ButtonEnabled("rung_add_after"));

  openName = Path("plant.prj");
  program->frame().MenuItem("mnu_openProj")->trigger();
  ASSERT_EQ(state->Project.Programs[0].RungCount, 3);
  EXPECT_EQ(state->Project.Programs[0].Rungs[2].Description, "second");
  ASSERT_TRUE(ViewShown());
  EXPECT_EQ(program->programEditor().View()->List()->model()->rowCount(), 3);
  EXPECT_TRUE(program->frame().ButtonEnabled("rung_add_after"));

  saveName = Path("copy.prj");
  program->frame().MenuItem("mnu_saveAs")->trigger();
  EXPECT_TRUE(fs::exists(Path("copy.prj")));
  program->frame().Toolbar1_ButtonClick("proj_open");
  EXPECT_EQ(program->frame().windowTitle().toStdString(), Path("plant"));
}

TEST_F(ProjectCommands, ClosingTheWindowWithUnsavedChanges) {
  program->frame().Toolbar1_ButtonClick("proj_new");
  state->Editor.ProjectModified = true;
  program->frame().SetQuestionHook([](const QString&, const QString&) { return Answer::Yes; });

  saveName.reset();  // the save dialog is cancelled
  EXPECT_FALSE(program->frame().close());
  EXPECT_TRUE(program->frame().isVisible());

  saveName = Path("last.prj");
  EXPECT_TRUE(program->frame().close());
  EXPECT_TRUE(fs::exists(Path("last.prj")));
}

}  // namespace
}  // namespace qvr
