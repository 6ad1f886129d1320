// Rung commands chosen while a download holds the link, through the running program's windows
// against the device simulator slowed down: the rung menu's items, the toolbar's rung keys and a
// double click on a row wait for the download, then act on the rung chosen at the click, even
// though the user has since clicked another rung only to look at it. A command whose rung or
// project is gone by then is dropped, and the user is told.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/principale.h"
#include "app/startup.h"
#include "blocks/block_dialog.h"
#include "link/modbus_link.h"
#include "model/device_table.h"
#include "project/program_editor.h"
#include "project/program_rows.h"
#include "project/program_view.h"
#include "project/project_lifecycle.h"
#include "registers/device_type_change.h"
#include "support/log_rows.h"
#include "support/message_box_watch.h"
#include "support/simulator.h"
#include "support/when_ready.h"
#include "transfer/download_dialog.h"

namespace qvr {
namespace {

using test::SimFault;
using test::Simulator;
using RungLabels = std::vector<std::string>;

// Every reply this late while the test acts; the download's first frames are past its halt,
// stop and compile.
constexpr int kHeldReplyMs = 15;
constexpr int kHeldReplies = 100000;
constexpr int kHeldIntoTheFrames = 4;

// A point of rung `rung`'s row, in twips from its frame's corner: the label selects, the
// panel opens the block dialog on a double click.
QPoint RungRowPoint(Program& view, int rung, int x, int y) {
  return view.RowRect(rung).topLeft() + QPoint((60 + x) / 15, y / 15);
}

class RungsHeld : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    state = std::make_unique<AppState>();
    SetStartValues(*state, BuildSwitches{});
    program = std::make_unique<Application>(*state, Application::SettingsFolder{});
    program->frame().show();
    program->link().SetTcpPreSendDelay({});
    ProjectWindowHooks& hooks = program->projectLifecycle().Hooks();
    hooks.askSaveName = [this] { return saveName; };
    hooks.askOpenName = [this] { return openName; };
    sim = Simulator::StartTcp({"--type", "9AB2"});
    ASSERT_NE(sim, nullptr);
    ConnectionRecord& c = state->Link.Connection;
    sim->PointAt(c);
    c.NodeAddress = 10;
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, "9AB2").value());
    Click("connect");
    ASSERT_TRUE(c.Connected);
    if (!c.DebugMode) Click("debug");
    ASSERT_TRUE(c.DebugMode);
    ASSERT_NO_FATAL_FAILURE(NewProject("R"));
  }

  void TearDown() override {
    when.Clear();
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      Click("disconnect");
    }
  }

  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }
  void Menu(const char* item) { program->frame().MenuItem(item)->trigger(); }
  // A toolbar button as the user clicks it: only an enabled one acts.
  void Key(const char* key) {
    QAction* button = program->frame().ToolbarButton(key);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << key;
    button->trigger();
  }
  Program& View() {
    Program* view = program->programEditor().View();
    if (!view || !view->isVisible()) view = program->programEditor().OpenProgramView();
    return *view;
  }
  // A click on rung `rung`'s label, scrolled into sight first.
  void Select(int rung) {
    Program& view = View();
    view.ShowRung(rung);
    QTest::mouseClick(view.List()->viewport(), Qt::LeftButton, {}, RungRowPoint(view, rung, 600, 100));
    ASSERT_EQ(state->Editor.CurrentRung, rung);
  }
  void DoubleClick(int rung) {
    Program& view = View();
    view.ShowRung(rung);
    QTest::mouseDClick(view.List()->viewport(), Qt::LeftButton, {}, RungRowPoint(view, rung, 5000, 700));
  }
  bool BlockDialogShown() {
    comandi* dialog = program->programEditor().Dialog();
    return dialog->Loaded() && dialog->isVisible();
  }
  RungLabels Labels() const {
    RungLabels labels;
    const ProgramSlot& main = state->Project.Programs[0];
    for (int r = 1; r <= main.RungCount; ++r) labels.push_back(main.Rungs[static_cast<std::size_t>(r)].Label);
    return labels;
  }

  // Project > New with four rungs labelled `prefix` 1..4, each its own comment too, unmodified.
  void NewProject(const std::string& prefix) {
    Menu("mnu_new");
    for (int r = 0; r < 3; ++r) Click("rung_add_after");
    ProgramSlot& main = state->Project.Programs[0];
    ASSERT_EQ(main.RungCount, 4);
    for (int r = 1; r <= 4; ++r) {
      main.Rungs[static_cast<std::size_t>(r)].Label = prefix + std::to_string(r);
      CommentChanged(*state, r, "comment of " + prefix + std::to_string(r));
    }
    program->programEditor().RowsChanged();
    state->Editor.ProjectModified = false;
  }
  // The same saved as `prefix`.prj.
  void SaveProject(const std::string& prefix) {
    ASSERT_NO_FATAL_FAILURE(NewProject(prefix));
    saveName = (std::filesystem::path(dir.path().toStdString()) / (prefix + ".prj")).string();
    Menu("mnu_saveAs");
    ASSERT_TRUE(std::filesystem::exists(*saveName));
  }

  // A download (no verify, no run) slowed until `act` has run between its first frames. Returns
  // once the download is over and every command that waited has run.
  void DuringDownload(const std::function<void()>& act) {
    Click("download");
    frm_Download* dialog = program->downloadDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->chk_Verify()->setChecked(false);
    dialog->chk_run()->setChecked(false);
    sim->SetFault(SimFault::Slow, kHeldReplyMs, kHeldReplies);
    const long before = sim->RequestCount();
    bool acted = false;
    when([&] { return sim->RequestCount() >= before + kHeldIntoTheFrames; },
         [&] {
           acted = true;
           act();
           sim->SetFault(SimFault::None);
         });
    dialog->cmdDownload()->click();
    when.Clear();
    ASSERT_TRUE(acted);
    const QString log = test::LogRows(*program->frame().LogForm()).join("\n");
    EXPECT_TRUE(log.contains("Download Successful") && !log.contains("Download Failed")) << log.toStdString();
    ASSERT_TRUE(test::WaitFor(
        [&] { return program->frame().PendingClicks() == 0 && QApplication::activeModalWidget() == nullptr; },
        10000));
  }

  QTemporaryDir dir;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  std::unique_ptr<Simulator> sim;
  std::optional<std::string> saveName;
  std::optional<std::string> openName;
  test::WhenReady when{5};
};

struct HeldRungCase {
  const char* name;
  std::function<void(RungsHeld&)> before;  // with the link free
  std::function<void(RungsHeld&)> during;  // the user's clicks while the download runs
  RungLabels after;
  std::vector<std::string> said;  // the boxes shown, in order, each answered OK
  int dialogOn = 0;               // the rung the block dialog shows afterwards; 0: none shown
};
// Names the case in a failure's message.
void PrintTo(const HeldRungCase& c, std::ostream* os) { *os << c.name; }

class RungCommandDuringDownload : public RungsHeld, public ::testing::WithParamInterface<HeldRungCase> {};

// Rungs R1..R4. While the download runs nothing changes and no dialog opens; afterwards each
// command has acted on the rung chosen at its click, in the order clicked, or was dropped with
// a word to the user.
TEST_P(RungCommandDuringDownload, ActsOnTheRungChosenAtTheClick) {
  const HeldRungCase& c = GetParam();
  if (c.before) {
    ASSERT_NO_FATAL_FAILURE(c.before(*this));
  }
  test::MessageBoxWatch boxes({QMessageBox::Ok});
  const RungLabels atStart = Labels();
  RungLabels whileHeld;
  bool dialogWhileHeld = true;
  ASSERT_NO_FATAL_FAILURE(DuringDownload([&] {
    c.during(*this);
    whileHeld = Labels();
    dialogWhileHeld = BlockDialogShown();
  }));
  EXPECT_EQ(whileHeld, atStart) << "a rung changed during the download";
  EXPECT_FALSE(dialogWhileHeld) << "the block dialog opened during the download";
  EXPECT_EQ(boxes.Texts(), c.said);
  EXPECT_EQ(Labels(), c.after);
  if (c.dialogOn > 0) {
    ASSERT_TRUE(BlockDialogShown());
    EXPECT_EQ(program->programEditor().Dialog()->Form().Label, "R" + std::to_string(c.dialogOn));
    EXPECT_EQ(state->Editor.CurrentRung, c.dialogOn);
  } else {
    EXPECT_FALSE(BlockDialogShown());
  }
}

std::vector<HeldRungCase> HeldRungCases() {
  const std::string deleteR3 = "Delete Function Block of rung 3 ?";
  // R2 copied with the link free.
  const auto copyR2 = [](RungsHeld& t) {
    t.Select(2);
    t.Key("rung_copy");
  };
  return {
      // One command, through each door, on R3; then R1 is clicked only to look at it.
      {"DeleteFromTheMenu", {},
       [](RungsHeld& t) {
         t.Select(3);
         t.Menu("mnu_FB_Delete");
         t.Select(1);
       },
       {"R1", "R2", "R4"}, {deleteR3}},
      {"DeleteFromTheToolbar", {},
       [](RungsHeld& t) {
         t.Select(3);
         t.Key("rung_del");
         t.Select(1);
       },
       {"R1", "R2", "R4"}, {deleteR3}},
      {"PasteFromTheMenu", copyR2,
       [](RungsHeld& t) {
         t.Select(3);
         t.Menu("mnu_FB_paste");
         t.Select(1);
       },
       {"R1", "R2", "R2", "R4"}, {}},
      {"PasteFromTheToolbar", copyR2,
       [](RungsHeld& t) {
         t.Select(3);
         t.Key("rung_paste");
         t.Select(1);
       },
       {"R1", "R2", "R2", "R4"}, {}},
      {"ModifyFromTheMenu", {},
       [](RungsHeld& t) {
         t.Select(3);
         t.Menu("mnu_modify");
         t.Select(1);
       },
       {"R1", "R2", "R3", "R4"}, {}, 3},
      {"ModifyFromTheToolbar", {},
       [](RungsHeld& t) {
         t.Select(3);
         t.Key("rung_mod");
         t.Select(1);
       },
       {"R1", "R2", "R3", "R4"}, {}, 3},
      {"DoubleClick", {},
       [](RungsHeld& t) {
         t.DoubleClick(3);
         t.Select(1);
       },
       {"R1", "R2", "R3", "R4"}, {}, 3},
      // Two commands, each on its own rung, in the order chosen.
      {"DeleteR3ThenR2", {},
       [](RungsHeld& t) {
         t.Select(3);
         t.Menu("mnu_FB_Delete");
         t.Select(2);
         t.Key("rung_del");
         t.Select(4);
       },
       {"R1", "R4"}, {deleteR3, "Delete Function Block of rung 2 ?"}},
      {"CopyR2ThenPasteOnR3", {},
       [](RungsHeld& t) {
         t.Select(2);
         t.Key("rung_copy");
         t.Select(3);
         t.Menu("mnu_FB_paste");
         t.Select(1);
       },
       {"R1", "R2", "R2", "R4"}, {}},
      // Once R2 is deleted, the rung chosen as R3 is no longer rung 3: its delete is dropped.
      {"DeleteR2ThenR3", {},
       [](RungsHeld& t) {
         t.Select(2);
         t.Menu("mnu_FB_Delete");
         t.Select(3);
         t.Key("rung_del");
         t.Select(1);
       },
       {"R1", "R3", "R4"},
       {"Delete Function Block of rung 2 ?",
        "\"Delete\" on rung 3 was not done: the rung changed while the command waited"}},
      // Another project is made or opened first: the command chosen in the old one is dropped,
      // and nothing of the new one changes.
      {"NewThenDelete", {},
       [](RungsHeld& t) {
         t.Menu("mnu_new");
         t.Select(3);
         t.Menu("mnu_FB_Delete");
         t.Select(1);
       },
       {""}, {"\"Delete\" was not done: the project it was chosen in is no longer open"}},
      {"OpenThenPaste",
       [copyR2](RungsHeld& t) {
         t.SaveProject("B");
         t.NewProject("R");
         copyR2(t);
       },
       [](RungsHeld& t) {
         t.openName = t.saveName;
         t.Menu("mnu_openProj");
         t.Select(3);
         t.Key("rung_paste");
         t.Select(1);
       },
       {"B1", "B2", "B3", "B4"}, {"\"Paste\" was not done: the project it was chosen in is no longer open"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Doors, RungCommandDuringDownload, ::testing::ValuesIn(HeldRungCases()),
                         [](const ::testing::TestParamInfo<HeldRungCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace qvr
