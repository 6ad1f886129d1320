#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "blocks/block_dialog.h"
#include "model/device_table.h"
#include "project/program_editor.h"
#include "project/program_rows.h"
#include "project/program_view.h"
#include "project/project_lifecycle.h"
#include "registers/device_type_change.h"
#include "support/file_bytes.h"
#include "support/log_rows.h"
#include "support/message_box_watch.h"
#include "support/print_dialog_watch.h"
#include "support/text_tables.h"

// The project commands as the running program wires them: menus, toolbar keys, caption and the
// close of the main window. The file dialogs answer from the test.
namespace qvr {
namespace {

namespace fs = std::filesystem;

struct ProjectCommands : ::testing::Test {
  void SetUp() override { Start(BuildSwitches{}); }
  void Start(const BuildSwitches& switches) {
    ASSERT_TRUE(dir.isValid());
    program.reset();
    state = std::make_unique<AppState>();
    SetStartValues(*state, switches);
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
    Program* view = program->programEditor().View();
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

// A user edits with the rung keys and the pop-up menu, undoes a paste and a delete, saves,
// closes and opens the program again as it was left.
TEST_F(ProjectCommands, EditingWithTheKeysAndThePopUpMenuThenSaving) {
  Principale& frame = program->frame();
  // "Delete Function Block ?" is answered OK.
  int deleteQuestions = 0;
  QTimer okTimer;
  QObject::connect(&okTimer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->text() != "Delete Function Block ?") return;
    ++deleteQuestions;
    box->button(QMessageBox::Ok)->click();
  });
  okTimer.start(20);

  frame.Toolbar1_ButtonClick("proj_new");
  frame.Toolbar1_ButtonClick("rung_add_after");
  frame.Toolbar1_ButtonClick("rung_add_after");
  ProgramSlot& main = state->Project.Programs[0];
  ASSERT_EQ(main.RungCount, 3);
  main.Rungs[1].Label = "A";
  main.Rungs[2].Label = "B";
  main.Rungs[3].Label = "C";
  auto labels = [&] {
    std::vector<std::string> out;
    for (int r = 1; r <= main.RungCount; ++r) out.push_back(main.Rungs[static_cast<std::size_t>(r)].Label);
    return out;
  };
  using Labels = std::vector<std::string>;
  auto undoShown = [&] { return frame.ToolbarButton("rung_redo")->isVisible(); };
  state->Editor.ProjectModified = false;

  frame.Toolbar1_ButtonClick("rung_move_up");
  EXPECT_EQ(labels(), (Labels{"A", "C", "B"}));
  EXPECT_EQ(state->Editor.CurrentRung, 2);
  EXPECT_TRUE(state->Editor.ProjectModified);

  frame.MenuItem("mnu_FB_copy")->trigger();
  SelectRung(*state, 1);
  frame.MenuItem("mnu_FB_paste")->trigger();
  EXPECT_EQ(labels(), (Labels{"C", "C", "B"}));
  EXPECT_TRUE(undoShown()) << "a paste can be undone";
  frame.Toolbar1_ButtonClick("rung_redo");
  EXPECT_EQ(labels(), (Labels{"A", "C", "B"}));
  EXPECT_FALSE(undoShown());

  frame.Toolbar1_ButtonClick("rung_move_down");
  EXPECT_EQ(labels(), (Labels{"C", "A", "B"}));
  frame.MenuItem("mnu_FB_Delete")->trigger();
  EXPECT_EQ(labels(), (Labels{"C", "B"}));
  frame.Toolbar1_ButtonClick("rung_del");
  EXPECT_EQ(labels(), (Labels{"C"}));
  EXPECT_EQ(deleteQuestions, 2);
  EXPECT_TRUE(undoShown()) << "a delete can be undone";
  frame.Toolbar1_ButtonClick("rung_redo");
  EXPECT_EQ(labels(), (Labels{"C", "B"}));
  EXPECT_EQ(state->Editor.CurrentRung, 2);
  EXPECT_FALSE(undoShown());

  frame.MenuItem("mnu_FB_Insert_Before")->trigger();
  frame.MenuItem("mnu_FB_Insert_After")->trigger();
  EXPECT_EQ(labels(), (Labels{"C", "", "", "B"}));
  frame.MenuItem("mnu_FB_Break")->trigger();
  EXPECT_TRUE(main.Rungs[3].Breakpoint);
  frame.MenuItem("mnu_modify")->trigger();
  EXPECT_TRUE(program->programEditor().Dialog()->isVisible()) << "Modify opens the block editor";
  program->programEditor().Dialog()->hide();

  state->Editor.ProjectModified = true;
  saveName = Path("edited.prj");
  frame.Toolbar1_ButtonClick("proj_save");
  EXPECT_FALSE(state->Editor.ProjectModified);
  frame.MenuItem("mnu_close")->trigger();
  openName = Path("edited.prj");
  frame.Toolbar1_ButtonClick("proj_open");
  EXPECT_EQ(labels(), (Labels{"C", "", "", "B"}));
  EXPECT_FALSE(main.Rungs[3].Breakpoint) << "a breakpoint is not stored";
}

// The undo of a paste or a delete belongs to the project it was made in. New, Open and Close
// withdraw it: the key goes and pressing it changes nothing in the next project, while a
// copied rung can still be pasted there.
TEST_F(ProjectCommands, UndoDoesNotReachIntoTheNextProject) {
  Principale& frame = program->frame();
  // "Delete Function Block ?" is answered OK, the save question No.
  QTimer answerTimer;
  QObject::connect(&answerTimer, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    box->button(box->button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok)->click();
  });
  answerTimer.start(20);

  ProgramSlot& main = state->Project.Programs[0];
  using Labels = std::vector<std::string>;
  auto labels = [&] {
    Labels out;
    for (int r = 1; r <= main.RungCount; ++r) out.push_back(main.Rungs[static_cast<std::size_t>(r)].Label);
    return out;
  };
  auto undoShown = [&] { return frame.ToolbarButton("rung_redo")->isVisible(); };
  // A new project of three labelled rungs, left unmodified.
  auto newProject = [&](const Labels& rungLabels) {
    frame.Toolbar1_ButtonClick("proj_new");
    for (std::size_t i = 1; i < rungLabels.size(); ++i) frame.Toolbar1_ButtonClick("rung_add_after");
    ASSERT_EQ(main.RungCount, static_cast<int>(rungLabels.size()));
    for (std::size_t i = 0; i < rungLabels.size(); ++i) main.Rungs[i + 1].Label = rungLabels[i];
    program->programEditor().RowsChanged();
    state->Editor.ProjectModified = false;
  };
  auto select = [&](int rung) {
    SelectRung(*state, rung);
    program->programEditor().RowsChanged();
  };

  newProject({"B1", "B2", "B3"});
  saveName = Path("B.prj");
  frame.Toolbar1_ButtonClick("proj_save");
  ASSERT_TRUE(fs::exists(Path("B.prj")));

  // Paste onto rung 3 of A, then Project > Open B.
  newProject({"R1", "R2", "R3"});
  select(1);
  frame.Toolbar1_ButtonClick("rung_copy");
  select(3);
  frame.Toolbar1_ButtonClick("rung_paste");
  EXPECT_EQ(labels(), (Labels{"R1", "R2", "R1"}));
  EXPECT_TRUE(undoShown());
  openName = Path("B.prj");
  frame.MenuItem("mnu_openProj")->trigger();
  ASSERT_EQ(labels(), (Labels{"B1", "B2", "B3"}));
  EXPECT_FALSE(undoShown()) << "Open withdraws the undo";
  frame.Toolbar1_ButtonClick("rung_redo");
  EXPECT_EQ(labels(), (Labels{"B1", "B2", "B3"}));
  EXPECT_FALSE(state->Editor.ProjectModified);
  // The copied rung is still there for the new project.
  select(2);
  frame.Toolbar1_ButtonClick("rung_paste");
  EXPECT_EQ(labels(), (Labels{"B1", "R1", "B3"}));
  EXPECT_TRUE(undoShown());

  // Paste onto rung 1 of A, Project > Close, Project > New, a comment typed on the new rung.
  newProject({"R1", "R2", "R3"});
  select(3);
  frame.Toolbar1_ButtonClick("rung_copy");
  select(1);
  frame.Toolbar1_ButtonClick("rung_paste");
  EXPECT_TRUE(undoShown());
  frame.MenuItem("mnu_close")->trigger();
  EXPECT_EQ(main.RungCount, 0);
  EXPECT_FALSE(undoShown()) << "Close withdraws the undo";
  frame.MenuItem("mnu_new")->trigger();
  ASSERT_EQ(main.RungCount, 1);
  Program* view = program->programEditor().View();
  ASSERT_TRUE(view && view->isVisible());
  const QRect row = view->RowRect(1);
  QTest::mouseClick(view->List()->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(560 / 15, 1300 / 15));
  auto* commentBox = view->List()->viewport()->findChild<QLineEdit*>("txt_desc");
  ASSERT_NE(commentBox, nullptr);
  QTest::keyClicks(commentBox, "mine");
  ASSERT_EQ(main.Rungs[1].Description, "mine");
  EXPECT_FALSE(undoShown());
  frame.Toolbar1_ButtonClick("rung_redo");
  EXPECT_EQ(main.RungCount, 1);
  EXPECT_EQ(main.Rungs[1].Description, "mine");
  EXPECT_EQ(labels(), (Labels{""}));

  // Delete R2 of A, then the "proj_new" key (not saved).
  newProject({"R1", "R2", "R3"});
  select(2);
  frame.Toolbar1_ButtonClick("rung_del");
  EXPECT_EQ(labels(), (Labels{"R1", "R3"}));
  EXPECT_TRUE(undoShown());
  frame.Toolbar1_ButtonClick("proj_new");
  ASSERT_EQ(labels(), (Labels{""}));
  EXPECT_FALSE(undoShown()) << "New withdraws the undo";
  frame.Toolbar1_ButtonClick("rung_redo");
  EXPECT_EQ(labels(), (Labels{""}));
  EXPECT_FALSE(state->Editor.ProjectModified);
}

// An insert, before or after, from the toolbar or the rows' pop-up menu, withdraws the undo of
// a delete or a paste: the Undo key goes with it.
TEST_F(ProjectCommands, InsertingARungHidesTheUndoKey) {
  Principale& frame = program->frame();
  test::MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};  // "Delete Function Block ?" answered OK
  ProgramSlot& main = state->Project.Programs[0];
  auto undoShown = [&] {
    QAction* undo = frame.ToolbarButton("rung_redo");
    return undo->isVisible() || undo->isEnabled();
  };
  struct Insert {
    const char* name;
    std::function<void()> run;
  };
  const Insert inserts[] = {
      {"rung_add_after", [&] { frame.Toolbar1_ButtonClick("rung_add_after"); }},
      {"rung_add_before", [&] { frame.Toolbar1_ButtonClick("rung_add_before"); }},
      {"mnu_FB_Insert_After", [&] { frame.MenuItem("mnu_FB_Insert_After")->trigger(); }},
      {"mnu_FB_Insert_Before", [&] { frame.MenuItem("mnu_FB_Insert_Before")->trigger(); }},
  };
  for (const Insert& insert : inserts) {
    for (const char* undone : {"rung_del", "rung_paste"}) {
      SCOPED_TRACE(std::string(undone) + " then " + insert.name);
      state->Editor.ProjectModified = false;  // New asks nothing
      frame.Toolbar1_ButtonClick("proj_new");
      frame.Toolbar1_ButtonClick("rung_add_after");
      frame.Toolbar1_ButtonClick("rung_add_after");
      SelectRung(*state, 1);
      frame.Toolbar1_ButtonClick("rung_copy");
      SelectRung(*state, 2);
      frame.Toolbar1_ButtonClick(undone);
      ASSERT_TRUE(undoShown());
      const int rungs = main.RungCount;

      insert.run();
      EXPECT_EQ(main.RungCount, rungs + 1);
      EXPECT_FALSE(undoShown());
    }
  }
  EXPECT_EQ(boxes.Texts().size(), 4u);
}

// A Modbus block's delay and the trigger's two boxes typed without a number, or with one that
// goes on with a separator and a digit ("1,000" would be a delay of 1), are refused at OK with
// "Error: Check Values", as the arguments are: the dialog stays open with the entry and the rung
// keeps its delay and trigger. Numbers go through.
TEST_F(ProjectCommands, BlockDialogRefusesADelayOrTriggerWithoutANumber) {
  SetStartUpDeviceType(*state, 35);  // "1340", whose blocks have a trigger
  Principale& frame = program->frame();
  test::MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};
  frame.Toolbar1_ButtonClick("proj_new");
  const Rung& rung = state->Project.Programs[0].Rungs[1];
  comandi* dialog = nullptr;
  auto modify = [&] {
    frame.Toolbar1_ButtonClick("rung_mod");
    dialog = program->programEditor().Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
  };
  auto type = [&](const char* box, const char* text) {
    auto* edit = dialog->findChild<QLineEdit*>(box);
    ASSERT_NE(edit, nullptr) << box;
    ASSERT_TRUE(edit->isVisible()) << box;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  };
  auto ok = [&] { QTest::mouseClick(dialog->findChild<QPushButton*>("cmd_AddFunc"), Qt::LeftButton); };

  // The empty rung opens on Read Input, whose delay box shows 10.
  modify();
  ASSERT_EQ(dialog->findChild<QLineEdit*>("txt_delay")->text(), "10");
  QTest::mouseClick(dialog->findChild<QCheckBox*>("chk_trig"), Qt::LeftButton);
  type("txt_Var_8", "100");
  type("txt_Opt_8", "255");
  ok();
  ASSERT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  ASSERT_TRUE(rung.Valid);
  ASSERT_EQ(rung.Delay, 10);
  ASSERT_TRUE(rung.TriggerEnabled);
  ASSERT_EQ(rung.TriggerValue1, 100);
  ASSERT_EQ(rung.TriggerValue2, 255);

  struct Case {
    const char* box;
    const char* text;
  } refused[] = {
      {"txt_delay", "abc"},   {"txt_delay", "x10"},   {"txt_Var_8", "abc"},     {"txt_Opt_8", "abc"},
      {"txt_delay", "1,000"}, {"txt_delay", "2.5.0"}, {"txt_Var_8", "1.000,5"}, {"txt_Opt_8", "2,55"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.box) + " \"" + c.text + "\"");
    boxes.Clear();
    state->Editor.ProjectModified = false;
    const Rung before = rung;
    modify();
    type(c.box, c.text);
    ok();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Error: Check Values"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLineEdit*>(c.box)->text(), c.text);
    EXPECT_EQ(rung, before);
    EXPECT_EQ(rung.Delay, 10);
    EXPECT_FALSE(state->Editor.ProjectModified);
  }

  boxes.Clear();
  modify();
  type("txt_delay", "25");
  type("txt_Var_8", "7");
  ok();
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(rung.Delay, 25);
  EXPECT_EQ(rung.TriggerValue1, 7);
  EXPECT_EQ(rung.TriggerValue2, 255);
}

// Project > Print of the factory edition opens the printer dialog; Cancel there prints nothing
// and leaves the project as it was.
TEST_F(ProjectCommands, PrintFromTheProjectMenuOfTheFactoryEdition) {
  Start(BuildSwitches{.EditionFactory = true});
  program->frame().Toolbar1_ButtonClick("proj_new");
  QAction* print = program->frame().MenuItem("mnu_print");
  ASSERT_NE(print, nullptr);
  EXPECT_TRUE(print->isVisible());

  test::PrintDialogCanceller printDialog;
  print->trigger();
  EXPECT_TRUE(printDialog.Seen());
  EXPECT_EQ(state->Project.Programs[0].RungCount, 1);
  EXPECT_FALSE(state->Editor.ProjectModified);
}

// A set made on the largest controller, opened while a type with fewer variables and none of
// its strings or text blocks is selected, and saved again: every entry comes back, byte for byte.
TEST_F(ProjectCommands, ASetOpenedForASmallerTypeIsSavedWhole) {
  const auto row = [this](const char* code) {
    return static_cast<std::uint8_t>(FindDeviceTypeByCode(state->Device.DeviceTypes, code).value());
  };
  ChangeDeviceType(*state, row("9AB2"));
  program->frame().MenuItem("mnu_new")->trigger();
  ASSERT_EQ(state->Project.VariableCount, 255);
  test::FillTextTables(state->Project, 128, 32);
  state->Project.Variables[254].Label = "last one";
  saveName = Path("full.prj");
  program->frame().MenuItem("mnu_saveAs")->trigger();

  ChangeDeviceType(*state, row("9550"));
  openName = Path("full.prj");
  program->frame().MenuItem("mnu_openProj")->trigger();
  ASSERT_EQ(state->Project.VariableCount, 255);
  saveName = Path("again.prj");
  program->frame().MenuItem("mnu_saveAs")->trigger();

  for (const char* extension : {".str", ".blk", ".fmt"}) {
    const std::string original = test::ReadFileBytes(Path(std::string("full") + extension));
    EXPECT_GT(original.size(), 1000u) << extension;
    EXPECT_EQ(test::ReadFileBytes(Path(std::string("again") + extension)), original) << extension;
  }
}

// A "9AB2" set (registers 0..1279) with labels on %R500, %R1100 and %R1200, opened while a
// "9040" (registers 0..1023) is selected and saved: the register file keeps all three labels, as
// the open's own Log line promises, and the set opened on the "9AB2" again saves as it was made.
TEST_F(ProjectCommands, RegisterLabelsBeyondASmallerTypeAreSavedBack) {
  const auto row = [this](const char* code) {
    return static_cast<std::uint8_t>(FindDeviceTypeByCode(state->Device.DeviceTypes, code).value());
  };
  ChangeDeviceType(*state, row("9AB2"));
  program->frame().MenuItem("mnu_new")->trigger();
  const std::pair<int, const char*> labels[] = {{500, "Flow"}, {1100, "Heater"}, {1200, "Valve"}};
  for (const auto& [reg, label] : labels)
    state->Device.Registers[static_cast<std::size_t>(reg)].Label = label;
  saveName = Path("full.prj");
  program->frame().MenuItem("mnu_saveAs")->trigger();

  ChangeDeviceType(*state, row("9040"));
  openName = Path("full.prj");
  program->frame().MenuItem("mnu_openProj")->trigger();
  // The line that says what becomes of it, read whole across the rows the window gives it.
  const QStringList logged = test::LogRows(*program->frame().LogForm());
  const QStringList starts = logged.filter("Project saved for device type");
  ASSERT_EQ(starts.size(), 1) << logged.join("\n").toStdString();
  EXPECT_TRUE(test::WrappedEntry(logged, static_cast<int>(logged.indexOf(starts.front())))
                  .contains("what goes beyond its counts is kept and saved"))
      << logged.join("\n").toStdString();
  EXPECT_EQ(state->Device.Registers[500].Label, "Flow");
  saveName = Path("small.prj");
  program->frame().MenuItem("mnu_saveAs")->trigger();

  // A label line and a format line per register, 0..1280 as the set was made.
  const QStringList lst = QString::fromStdString(test::ReadFileBytes(Path("small.lst"))).split("\r\n");
  ASSERT_EQ(lst.size(), 2 * 1281 + 1);
  for (const auto& [reg, label] : labels) EXPECT_EQ(lst[2 * reg], label) << reg;

  ChangeDeviceType(*state, row("9AB2"));
  openName = Path("small.prj");
  program->frame().MenuItem("mnu_openProj")->trigger();
  saveName = Path("again.prj");
  program->frame().MenuItem("mnu_saveAs")->trigger();
  EXPECT_EQ(test::ReadFileBytes(Path("again.lst")), test::ReadFileBytes(Path("full.lst")));
}

// A damaged project is reported in the interface language the user picked: the log's heading,
// the message's first line and, past the ten problems the message names, its last line.
TEST_F(ProjectCommands, DamagedProjectIsReportedInTheInterfaceLanguage) {
  test::MessageBoxWatch boxes;
  Principale& frame = program->frame();
  // Twelve rungs, each after a stray line: twelve problems, two more than the message names.
  frame.Toolbar1_ButtonClick("proj_new");
  for (int i = 1; i < 12; ++i) frame.Toolbar1_ButtonClick("rung_add_after");
  ASSERT_EQ(state->Project.Programs[0].RungCount, 12);
  saveName = Path("damaged.prj");
  frame.Toolbar1_ButtonClick("proj_save");
  frame.MenuItem("mnu_close")->trigger();
  {
    std::ifstream in(Path("damaged.prj"), std::ios::binary);
    std::string damaged;
    for (std::string line; std::getline(in, line);) damaged += (line == "<FUNC>\r" ? "junk\r\n" : "") + line + "\n";
    in.close();
    std::ofstream(Path("damaged.prj"), std::ios::binary) << damaged;
  }

  struct Case {
    const char* language;
    int option;  // in Settings > Workspace
    const char* heading;
    const char* first;
    const char* last;
  } const cases[] = {
      {"Italian", 0, "Progetto aperto con 12 problemi:",
       "Alcuni file del progetto sono danneggiati; ciò che non si è potuto leggere è stato tralasciato.",
       "... e altri 2 (vedere il log)"},
      {"English", 1, "Project opened with 12 problems:",
       "Some project files are damaged; what could not be read was left out.", "... and 2 more (see the log)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    frame.MenuItem("mnu_workspace")->trigger();
    program->settingsDialog().OptLang(c.option)->click();
    program->settingsDialog().CancelButton()->click();
    boxes.seen.clear();
    const int logBefore = frame.LogForm()->LineCount();
    openName = Path("damaged.prj");
    frame.MenuItem("mnu_openProj")->trigger();

    ASSERT_EQ(boxes.seen.size(), 1u);
    const QStringList shown = boxes.seen[0].text.split('\n');
    EXPECT_EQ(shown.front(), QString::fromUtf8(c.first));
    EXPECT_EQ(shown.back(), QString::fromUtf8(c.last));
    QStringList logged;
    for (int row = logBefore; row < frame.LogForm()->LineCount(); ++row) logged << frame.LogForm()->Line(row).trimmed();
    EXPECT_TRUE(logged.contains(QString::fromUtf8(c.heading))) << logged.join("\n").toStdString();
    frame.MenuItem("mnu_close")->trigger();
  }
}

}  // namespace
}  // namespace qvr
