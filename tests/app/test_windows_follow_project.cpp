// The windows that show the project's tables follow them when they change underneath: a type
// found at the connect (against the device simulator), Project > New and Project > Open, with
// the windows left open through the running program's menus.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/principale.h"
#include "display/designer_window.h"
#include "model/device_table.h"
#include "project/project_lifecycle.h"
#include "registers/device_type_change.h"
#include "registers/variables_editor.h"
#include "registers/watch_logic.h"
#include "registers/watch_window.h"
#include "support/factory_program.h"
#include "support/message_box_watch.h"
#include "support/simulator.h"

namespace qvr {
namespace {

class ProjectFollowingWindows : public ::testing::Test {
 protected:
  // The program on `type`, a new project made; with `simType` the simulator reports that type.
  void StartOn(const char* type, const char* simType = nullptr) {
    ASSERT_TRUE(dir.isValid());
    if (simType) {
      sim = test::Simulator::StartTcp({"--type", simType});
      ASSERT_NE(sim, nullptr);
    }
    program = test::StartProgram(*state);
    ProjectWindowHooks& hooks = program->projectLifecycle().Hooks();
    hooks.askSaveName = [this] { return fileName; };
    hooks.askOpenName = [this] { return fileName; };
    if (sim) {
      sim->PointAt(state->Link.Connection);
      state->Link.Connection.NodeAddress = 10;
    }
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, type).value());
    Menu("mnu_new");
  }

  void TearDown() override {
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      program->frame().Toolbar1_ButtonClick("disconnect");
    }
  }

  void Menu(const char* item) { program->frame().MenuItem(item)->trigger(); }
  std::string Path(const std::string& leaf) const { return (std::filesystem::path(dir.path().toStdString()) / leaf).string(); }

  QTemporaryDir dir;
  std::unique_ptr<test::Simulator> sim;
  std::unique_ptr<AppState> state = std::make_unique<AppState>();
  std::unique_ptr<Application> program;  // goes before the state it works on
  std::string fileName;
};

struct SmallerStringsCase {
  const char* name;
  const char* simType;
  int rows;  // the strings the type holds
};

class StringsTabAtConnect : public ProjectFollowingWindows,
                            public ::testing::WithParamInterface<SmallerStringsCase> {};

// The Strings tab open on a "9AB2" project (128 strings); the connect finds a device of a type
// with fewer, and the user takes the change. The tab lists only the strings the type holds, and
// a text stored is either stored in the row chosen or, with no row to choose, refused aloud.
TEST_P(StringsTabAtConnect, ListsWhatTheTypeHoldsAndNoStoreIsDroppedSilently) {
  const SmallerStringsCase& c = GetParam();
  StartOn("9AB2", c.simType);
  Menu("mnu_Format");
  auto* editor = program->frame().findChild<frm_variabili*>();
  ASSERT_NE(editor, nullptr);
  editor->TabStrip1()->setCurrentIndex(1);
  ASSERT_EQ(editor->LstStrings()->topLevelItemCount(), 128);

  test::MessageBoxWatch boxes({QMessageBox::Yes, QMessageBox::Ok});
  program->frame().Toolbar1_ButtonClick("connect");
  ASSERT_TRUE(state->Link.Connection.Connected);
  ASSERT_EQ(state->CurrentDeviceType().Code, c.simType);
  ASSERT_EQ(boxes.seen.size(), 1u);  // the type question
  boxes.Clear();

  EXPECT_EQ(program->frame().findChild<frm_variabili*>(), editor) << "the editor stays open";
  ASSERT_EQ(editor->LstStrings()->topLevelItemCount(), c.rows);
  if (c.rows > 5) editor->SelectString(5);
  editor->TxtStringa()->setText("Pump on");
  editor->CmdSetString()->click();
  if (c.rows > 5) {
    EXPECT_EQ(state->Project.StringTable[5].Text, "Pump on");
    EXPECT_TRUE(boxes.seen.empty());
  } else {
    EXPECT_EQ(state->Project.StringTable[5].Text, "");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Choose a string of the list first: the text was not stored"});
  }
}

// "9040": no strings at all; "93B2": 64.
const SmallerStringsCase kSmallerStringsCases[] = {{"NoStrings", "9040", 0}, {"FewerStrings", "93B2", 64}};
INSTANTIATE_TEST_SUITE_P(, StringsTabAtConnect, ::testing::ValuesIn(kSmallerStringsCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The watch window open on three watched registers, one labelled: Project > New empties the
// list, and the chooser no longer offers the last project's label.
TEST_F(ProjectFollowingWindows, TheWatchWindowAfterNewShowsTheNewProjectsEmptyList) {
  StartOn("9AB2");
  state->Device.Registers[1100].Label = "FlowRate";
  for (int reg : {1100, 1101, 1102}) ASSERT_EQ(AddWatched(*state, reg), WatchAdd::Added);
  Menu("mnu_Watch");
  frm_watch& watch = program->watch();
  ASSERT_EQ(watch.Model()->rowCount(), 3);
  ASSERT_GE(watch.cmb_reg()->findText("FlowRate", Qt::MatchContains), 0);
  state->Editor.ProjectModified = false;

  Menu("mnu_new");
  ASSERT_EQ(state->Project.WatchList[0], 0);
  EXPECT_TRUE(watch.isVisible());
  EXPECT_EQ(watch.Model()->rowCount(), 0);
  EXPECT_EQ(watch.cmb_reg()->findText("FlowRate", Qt::MatchContains), -1);
}

// The designer open on a page with an object selected; Project > Open of a set without pages.
// It shows the opened project's one empty page with nothing selected, so no panel is there to
// edit, and a "Set" changes nothing.
TEST_F(ProjectFollowingWindows, TheDesignerAfterOpenOfASetWithoutPages) {
  StartOn("9AB2");
  fileName = Path("nopages.prj");
  Menu("mnu_saveAs");
  ASSERT_TRUE(std::filesystem::remove(Path("nopages.dsp")));

  Menu("mnu_display");
  frm_display* designer = program->designer();
  ASSERT_NE(designer, nullptr);
  designer->opt_Type_Click(ObjectButton::Label);
  designer->cmd_Ogg_Click(0);
  designer->SelectObject(1);
  ASSERT_EQ(designer->lst_Ogg()->count(), 1);
  ASSERT_FALSE(designer->Frame2()->isHidden());
  state->Editor.ProjectModified = false;

  Menu("mnu_openProj");
  ASSERT_EQ(state->Project.DisplayPageCount, 1);
  ASSERT_EQ(state->Project.DisplayPages[0].ObjectCount, 0);
  ASSERT_EQ(program->designer(), designer);
  EXPECT_EQ(designer->lst_page()->count(), 1);
  EXPECT_EQ(designer->lst_Ogg()->count(), 0);
  EXPECT_EQ(designer->Selection().OggettoAttivo, 0);
  EXPECT_TRUE(designer->Frame2()->isHidden());
  designer->txt_PosX()->setText("30");
  designer->cmd_Set_Click();
  EXPECT_EQ(state->Project.DisplayPages[0].ObjectCount, 0);
  EXPECT_FALSE(state->Editor.ProjectModified);
}

}  // namespace
}  // namespace qvr
