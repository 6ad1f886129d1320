// The windows that show the project's tables follow them when they change underneath: a type
// found at the connect (against the device simulator), Project > New and Project > Open, with
// the windows left open through the running program's menus. A connect to the type in force
// changes nothing under them, and what the user typed and chose stays wherever its row does.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "app/principale.h"
#include "app/settings_dialog.h"
#include "display/designer_window.h"
#include "model/device_table.h"
#include "project/project_lifecycle.h"
#include "registers/device_type_change.h"
#include "registers/variables_editor.h"
#include "registers/watch_logic.h"
#include "registers/watch_window.h"
#include "scheduler/scheduler_window.h"
#include "scheduler/tasks.h"
#include "support/factory_program.h"
#include "support/message_box_watch.h"
#include "support/settings_ok.h"
#include "support/simulator.h"
#include "tables/tables_window.h"
#include "transfer/download_dialog.h"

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

  // The page designer from its menu, a label placed on the page and selected; null when the
  // window did not come.
  frm_display* DesignerOnALabel() {
    Menu("mnu_display");
    frm_display* designer = program->designer();
    if (designer == nullptr) return nullptr;
    designer->opt_Type_Click(ObjectButton::Label);
    designer->cmd_Ogg_Click(0);
    designer->SelectObject(1);
    return designer;
  }
  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }
  // The Log window's lines from `first` on, the blanks that indent them taken off.
  QStringList LogLinesFrom(int first) const {
    QStringList lines;
    Log* log = program->frame().LogForm();
    for (int i = first; i < log->LineCount(); ++i) lines << log->Line(i).trimmed();
    return lines;
  }
  // The simulator reports the type `code` from now on, as another device on the same line:
  // each digit of the code is one byte of input registers 1 and 2.
  void DeviceBecomes(const std::string& code) {
    const auto digit = [&code](std::size_t i) { return std::stoi(code.substr(i, 1), nullptr, 16); };
    sim->SetInput(1, static_cast<std::uint16_t>(digit(0) << 8 | digit(1)));
    sim->SetInput(2, static_cast<std::uint16_t>(digit(2) << 8 | digit(3)));
  }
  // A connect, the first or another, through the toolbar's key or Settings > Controller's OK
  // pointed at the simulator; a type question is answered by whoever watches the boxes.
  void Reconnect(bool throughSettings) {
    if (!throughSettings) {
      Click("connect");
    } else {
      test::ClickSettingsOk(*program, sim->Port(), 10);
    }
    ASSERT_TRUE(state->Link.Connection.Connected);
  }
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

// ---- A connect: only a type other than the one in force is told, and each window keeps what
// the user typed and chose where its row still is.

struct ConnectCase {
  const char* name;
  const char* simType;  // the type the connect finds; the program is on a "9AB2"
  bool throughSettings;  // Settings > Controller's OK, else the toolbar's "connect"
  bool rowsKept;         // the type lists string 100 and text block 10 too
};

// "9AB2" 128 strings, 32 text blocks; "98B2" 128 and 16; "9392" 64 and 2.
const ConnectCase kConnectCases[] = {
    {"SameTypeToolbar", "9AB2", false, true},    {"SameTypeSettings", "9AB2", true, true},
    {"OtherTypeToolbar", "98B2", false, true},   {"OtherTypeSettings", "98B2", true, true},
    {"FewerRowsToolbar", "9392", false, false},  {"FewerRowsSettings", "9392", true, false},
};

class VariablesEditorAtConnect : public ProjectFollowingWindows, public ::testing::WithParamInterface<ConnectCase> {};

// The editor open on a new "9AB2" project: variable #004 chosen and a label typed, string 100
// chosen and a text typed, text block 10 chosen and a description and text typed, none stored.
// A connect to the same type tells no window anything; another type is told once, and the user
// takes the change. Every typed text stays with its row; each store then lands in that row, or,
// where the type no longer lists the row, says so and stores nothing.
TEST_P(VariablesEditorAtConnect, KeepsWhatWasTypedAndTheRowsStillListed) {
  const ConnectCase& c = GetParam();
  StartOn("9AB2", c.simType);
  Menu("mnu_Format");
  auto* editor = program->frame().findChild<frm_variabili*>();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(state->Project.VariableCount, 255);
  editor->List1()->setCurrentItem(editor->List1()->topLevelItem(4));
  ASSERT_EQ(editor->TxtWebReg(0)->text(), "4");
  editor->TxtLabel()->setText("Typed");
  editor->TabStrip1()->setCurrentIndex(1);
  editor->LstStrings()->setCurrentItem(editor->LstStrings()->topLevelItem(100));
  editor->TxtStringa()->setText("Pump on");
  editor->TabStrip1()->setCurrentIndex(2);
  editor->LstBlock()->setCurrentItem(editor->LstBlock()->topLevelItem(10));
  editor->TxtBlockDesc()->setText("Alarm");
  editor->TxtBlock()->setPlainText("line 1");

  std::vector<ProjectChange> heard;
  const auto listening = state->Project.Changes.Subscribe([&heard](ProjectChange change) { heard.push_back(change); });
  test::MessageBoxWatch boxes({QMessageBox::Yes, QMessageBox::Ok});
  Reconnect(c.throughSettings);
  ASSERT_EQ(state->CurrentDeviceType().Code, c.simType);
  const bool sameType = std::string(c.simType) == "9AB2";
  EXPECT_EQ(heard, sameType ? std::vector<ProjectChange>{} : std::vector<ProjectChange>{ProjectChange::DeviceType});
  EXPECT_EQ(boxes.seen.size(), sameType ? 0u : 1u);  // the type question
  boxes.Clear();

  ASSERT_EQ(program->frame().findChild<frm_variabili*>(), editor);
  EXPECT_EQ(editor->List1()->selectedItems().value(0), editor->List1()->topLevelItem(4));
  EXPECT_EQ(editor->TxtLabel()->text(), "Typed");
  EXPECT_EQ(editor->TxtStringa()->text(), "Pump on");
  EXPECT_EQ(editor->TxtBlockDesc()->text(), "Alarm");
  EXPECT_EQ(editor->TxtBlock()->toPlainText(), "line 1");
  const QTreeWidgetItem* noRow = nullptr;
  EXPECT_EQ(editor->LstStrings()->selectedItems().value(0, nullptr),
            c.rowsKept ? editor->LstStrings()->topLevelItem(100) : noRow);
  EXPECT_EQ(editor->LstBlock()->selectedItems().value(0, nullptr),
            c.rowsKept ? editor->LstBlock()->topLevelItem(10) : noRow);

  editor->CmdStoreVariable()->click();
  editor->CmdSetString()->click();
  editor->CmdStoreBlock()->click();
  EXPECT_EQ(state->Project.Variables[4].Label, "Typed");
  if (c.rowsKept) {
    EXPECT_TRUE(boxes.seen.empty()) << boxes.Texts().front();
    EXPECT_EQ(state->Project.StringTable[100].Text, "Pump on");
    EXPECT_EQ(state->Project.TextBlocks[10].Text, "line 1");
    EXPECT_EQ(state->Project.TextBlocks[10].Description, "Alarm");
  } else {
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Choose a string of the list first: the text was not stored",
                                                       "Choose a text block of the list first: the text was not stored"}));
    EXPECT_EQ(state->Project.StringTable[100].Text, "");
    EXPECT_EQ(state->Project.TextBlocks[10].Text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(, VariablesEditorAtConnect, ::testing::ValuesIn(kConnectCases),
                         [](const auto& test) { return std::string(test.param.name); });

class SchedulerAtConnect : public ProjectFollowingWindows, public ::testing::WithParamInterface<ConnectCase> {};

// The scheduler open on a CSV logger of a new "9AB2" project: a folder and a period typed and a
// variable chosen in the list beside the record, none of it stored yet. After the connect the
// panel still shows them, "+" adds the variable chosen, and the close stores it all.
TEST_P(SchedulerAtConnect, KeepsTheTypedPanelAndTheChosenVariable) {
  const ConnectCase& c = GetParam();
  StartOn("9AB2", c.simType);
  Menu("mnu_scheduler");
  frm_scheduler* scheduler = program->scheduler();
  ASSERT_NE(scheduler, nullptr);
  scheduler->opt_Type(TaskButton::LoggerCsv)->click();
  scheduler->cmd_Ogg(0)->click();
  ASSERT_EQ(scheduler->OggettoAttivo(), 1);
  scheduler->txt_dir()->setText("\\Log\\");
  scheduler->txt_interv()->setText("15");
  scheduler->lst_OggRecord()->setCurrentRow(5);

  {
    test::MessageBoxWatch yes({QMessageBox::Yes});
    Reconnect(c.throughSettings);
  }
  ASSERT_EQ(state->CurrentDeviceType().Code, c.simType);
  ASSERT_EQ(program->scheduler(), scheduler);
  EXPECT_EQ(scheduler->OggettoAttivo(), 1);
  EXPECT_FALSE(scheduler->frame2()->isHidden());
  EXPECT_EQ(scheduler->txt_dir()->text(), "\\Log\\");
  EXPECT_EQ(scheduler->txt_interv()->text(), "15");
  EXPECT_EQ(scheduler->lst_OggRecord()->currentRow(), 5);
  scheduler->cmd_OggRecord(0)->click();
  scheduler->Command4()->click();
  const SchedulerTask& task = state->Project.Tasks[1];
  EXPECT_EQ(task.Directory, "\\Log\\");
  EXPECT_EQ(task.Period[4], 15);
  ASSERT_EQ(task.ItemCount, 1);
  EXPECT_EQ(task.Items[0], 5);
}

INSTANTIATE_TEST_SUITE_P(, SchedulerAtConnect, ::testing::ValuesIn(kConnectCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The page designer with an object's place typed and the tables window with a table's name and
// a point typed, none stored; the connect finds another type. Neither window needs anything of
// the type for what it shows: both keep what was typed, and the designer's "Set" stores it.
TEST_F(ProjectFollowingWindows, TheDesignerAndTheTablesWindowKeepWhatWasTypedAtAChangeOfType) {
  StartOn("9AB2", "9392");
  frm_display* designer = DesignerOnALabel();
  ASSERT_NE(designer, nullptr);
  designer->txt_PosX()->setText("30");
  Menu("mnu_Tables");
  Input_Tab* tables = program->tablesWindow();
  ASSERT_NE(tables, nullptr);
  tables->txt_NomeTab()->setEditText("Curve");
  tables->txt_TabA(1)->setText("7");

  {
    test::MessageBoxWatch yes({QMessageBox::Yes});
    Reconnect(false);
  }
  ASSERT_EQ(state->CurrentDeviceType().Code, "9392");
  EXPECT_EQ(designer->Selection().OggettoAttivo, 1);
  EXPECT_FALSE(designer->Frame2()->isHidden());
  EXPECT_EQ(designer->txt_PosX()->text(), "30");
  ASSERT_EQ(program->tablesWindow(), tables);
  EXPECT_EQ(tables->txt_NomeTab()->currentText(), "Curve");
  EXPECT_EQ(tables->txt_TabA(1)->text(), "7");
  designer->cmd_Set_Click();
  EXPECT_EQ(state->Project.DisplayPages[0].Objects[1].X, 30);
}

struct DownloadTicksCase {
  const char* name;
  const char* deviceType;  // the type the second connect finds; the first finds a "9AB2"
  bool throughSettings;
  bool variablesOffered;
  bool stringsOffered;
  bool sameProgram;  // the type compiles the program the "9AB2" downloaded
};

// "93B2" offers both boxes, as the "9AB2"; the "QVR500" ("9550") neither, and its program
// holds its display pages too.
const DownloadTicksCase kDownloadTicksCases[] = {
    {"SameTypeToolbar", "9AB2", false, true, true, true},
    {"SameTypeSettings", "9AB2", true, true, true, true},
    {"OtherTypeToolbar", "93B2", false, true, true, true},
    {"NoVariablesToolbar", "9550", false, false, false, false},
    {"NoVariablesSettings", "9550", true, false, false, false},
};

class DownloadDialogAtConnect : public ProjectFollowingWindows,
                                public ::testing::WithParamInterface<DownloadTicksCase> {};

// Connected to a "9AB2", the program downloaded once; the user opens the download dialog again
// and unticks Application, Variables and Strings, and ticks Verify and Run after Download. A
// connect again keeps every tick whose box the type found still offers, and the Download that
// follows writes no program and verifies the one there: the controller starts where it holds
// the program compiled for its type.
TEST_P(DownloadDialogAtConnect, KeepsTheUsersTicksOnTheBoxesTheTypeOffers) {
  const DownloadTicksCase& c = GetParam();
  StartOn("9AB2", "9AB2");
  Click("connect");
  ASSERT_TRUE(state->Link.Connection.Connected);
  if (!state->Link.Connection.DebugMode) Click("debug");
  ASSERT_TRUE(state->Link.Connection.DebugMode);
  Click("download");
  ASSERT_NE(program->downloadDialog(), nullptr);
  program->downloadDialog()->cmdDownload()->click();
  ASSERT_TRUE(LogLinesFrom(0).contains("Download Successful"));
  // The dialog closes itself at the end of the download; the next click opens it afresh.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(program->downloadDialog(), nullptr);

  Click("download");
  frm_Download* dialog = program->downloadDialog();
  ASSERT_NE(dialog, nullptr);
  for (QCheckBox* box : {dialog->chk_download(), dialog->chk_var(), dialog->chk_str(), dialog->chk_Verify(),
                         dialog->chk_run()}) {
    box->click();
  }
  ASSERT_FALSE(dialog->chk_download()->isChecked());
  ASSERT_TRUE(dialog->chk_Verify()->isChecked());

  DeviceBecomes(c.deviceType);
  {
    test::MessageBoxWatch yes({QMessageBox::Yes});
    Reconnect(c.throughSettings);
  }
  ASSERT_EQ(state->CurrentDeviceType().Code, c.deviceType);
  ASSERT_EQ(program->downloadDialog(), dialog);
  EXPECT_FALSE(dialog->chk_download()->isChecked());
  EXPECT_TRUE(dialog->chk_Verify()->isChecked());
  EXPECT_FALSE(dialog->chk_Clear()->isChecked());
  EXPECT_TRUE(dialog->chk_run()->isChecked());
  EXPECT_FALSE(dialog->chk_var()->isChecked());
  EXPECT_EQ(dialog->chk_var()->isEnabled(), c.variablesOffered);
  EXPECT_FALSE(dialog->chk_str()->isChecked());
  EXPECT_EQ(dialog->chk_str()->isHidden(), !c.stringsOffered);

  if (!state->Link.Connection.DebugMode) Click("debug");
  const int before = program->frame().LogForm()->LineCount();
  dialog->cmdDownload()->click();
  const QStringList lines = LogLinesFrom(before);
  EXPECT_FALSE(lines.contains("Downloading ...")) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains(c.sameProgram ? "Verified ! -> OK" : "The Program has changed !"))
      << lines.join('\n').toStdString();
  EXPECT_EQ(sim->RunState(), c.sameProgram ? 255 : 252);
}

INSTANTIATE_TEST_SUITE_P(, DownloadDialogAtConnect, ::testing::ValuesIn(kDownloadTicksCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A round trip through a type that withdraws a box: the user's tick of each box comes back with
// the box, and a box never touched is ticked as the type offers it.

struct RoundTripCase {
  const char* name;
  bool untickVariables;
  bool untickStrings;
  // The type between: the "QVR500" ("9550") offers neither box; the "PARVO3011" ("1340") has
  // strings but takes no text tables, so it offers "Variables" only.
  const char* through = "9550";
};

class DownloadTicksRoundTrip : public ProjectFollowingWindows,
                               public ::testing::WithParamInterface<RoundTripCase> {};

// The dialog open on a "9AB2" with the user's ticks; the device becomes the type between (Yes to
// the type question), then a "9AB2" again (Yes). The type between shows the boxes it withdraws
// unticked; back on the "9AB2" each box shows the user's tick, and the Download sends variables
// and strings as they say. Device memory is painted where the variables' count and the strings
// go.
TEST_P(DownloadTicksRoundTrip, KeepsTheUsersTickWhileTheBoxIsWithdrawn) {
  const RoundTripCase& c = GetParam();
  StartOn("9AB2", "9AB2");
  Reconnect(false);
  if (!state->Link.Connection.DebugMode) Click("debug");
  ASSERT_TRUE(state->Link.Connection.DebugMode);
  Click("download");
  frm_Download* dialog = program->downloadDialog();
  ASSERT_NE(dialog, nullptr);
  if (c.untickVariables) dialog->chk_var()->click();
  if (c.untickStrings) dialog->chk_str()->click();

  const std::string through = c.through;
  for (const std::string& type : {through, std::string("9AB2")}) {
    DeviceBecomes(type);
    {
      test::MessageBoxWatch yes({QMessageBox::Yes});
      Reconnect(false);
    }
    ASSERT_EQ(state->CurrentDeviceType().Code, type);
    ASSERT_EQ(program->downloadDialog(), dialog);
    if (type == through) {
      const bool variablesOffered = through != "9550";
      EXPECT_EQ(dialog->chk_var()->isChecked(), variablesOffered && !c.untickVariables);
      EXPECT_EQ(dialog->chk_var()->isEnabled(), variablesOffered);
      EXPECT_FALSE(dialog->chk_str()->isChecked());
      EXPECT_TRUE(dialog->chk_str()->isHidden());
    }
  }
  EXPECT_EQ(dialog->chk_var()->isChecked(), !c.untickVariables);
  EXPECT_TRUE(dialog->chk_var()->isEnabled());
  EXPECT_EQ(dialog->chk_str()->isChecked(), !c.untickStrings);
  EXPECT_FALSE(dialog->chk_str()->isHidden());

  // The variables' count byte at 0x1DFF, their records from 0x1E00; strings 0..128 of 32 bytes
  // from 0x8C00.
  const std::vector<std::uint8_t> paint(32, 0xA5);
  sim->WriteMemory(0x1DFF, paint);
  sim->WriteMemory(0x8C00, paint);
  if (!state->Link.Connection.DebugMode) Click("debug");
  const int before = program->frame().LogForm()->LineCount();
  dialog->cmdDownload()->click();
  const QStringList lines = LogLinesFrom(before);
  const std::string said = lines.join('\n').toStdString();
  EXPECT_EQ(lines.filter("Variables...").size(), c.untickVariables ? 0 : 1) << said;
  EXPECT_EQ(lines.filter("Strings...").size(), c.untickStrings ? 0 : 1) << said;
  EXPECT_EQ(sim->ReadMemory(0x1DFF, 32) == paint, c.untickVariables)
      << "variables written: " << !c.untickVariables;
  EXPECT_EQ(sim->ReadMemory(0x8C00, 32) == paint, c.untickStrings) << "strings written: " << !c.untickStrings;
}

INSTANTIATE_TEST_SUITE_P(, DownloadTicksRoundTrip,
                         ::testing::Values(RoundTripCase{"BothUnticked", true, true},
                                           RoundTripCase{"VariablesUnticked", true, false},
                                           RoundTripCase{"NeitherTouched", false, false},
                                           RoundTripCase{"StringsUntickedThroughNoTextTables", false, true, "1340"},
                                           RoundTripCase{"NeitherTouchedThroughNoTextTables", false, false, "1340"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- New and Open: a form beside a list shows nothing of the project that went.

struct ReplaceCase {
  const char* name;
  const char* menuItem;
  int variables;  // what the project after it holds
};

class VariablesFormAfterReplace : public ProjectFollowingWindows, public ::testing::WithParamInterface<ReplaceCase> {};

// Set A holds 5 variables, set B 2. The editor open on A with #004 shown (register 104) and a
// new label typed, string 3 chosen and a text typed; then Project > Open of B, or Project > New
// (255 variables on a "9AB2"). The forms are empty with no row chosen, and a store says that it
// stored nothing.
TEST_P(VariablesFormAfterReplace, IsEmptyAndItsStoreSaysThatNothingWasStored) {
  const ReplaceCase& c = GetParam();
  StartOn("9AB2");
  state->Project.VariableCount = 2;
  fileName = Path("b.prj");
  Menu("mnu_saveAs");
  state->Project.VariableCount = 5;
  VariableRecord& fourth = state->Project.Variables[4];
  fourth.Location = 104;
  fourth.Label = "Pressure";
  fourth.CsvHeader = "PressCsv";
  state->Project.StringTable[3].Text = "Valve open";
  fileName = Path("a.prj");
  Menu("mnu_saveAs");
  Menu("mnu_openProj");

  Menu("mnu_Format");
  auto* editor = program->frame().findChild<frm_variabili*>();
  ASSERT_NE(editor, nullptr);
  editor->List1()->setCurrentItem(editor->List1()->topLevelItem(4));
  ASSERT_EQ(editor->TxtWebReg(1)->text(), "104");
  ASSERT_EQ(editor->TxtLabel()->text(), "Pressure");
  editor->TxtLabel()->setText("Typed");
  editor->LstStrings()->setCurrentItem(editor->LstStrings()->topLevelItem(3));
  ASSERT_EQ(editor->TxtStringa()->text(), "Valve open");
  editor->TxtStringa()->setText("Valve shut");

  fileName = Path("b.prj");
  Menu(c.menuItem);
  ASSERT_EQ(state->Project.VariableCount, c.variables);
  ASSERT_EQ(program->frame().findChild<frm_variabili*>(), editor);
  EXPECT_EQ(editor->List1()->topLevelItemCount(), c.variables);
  EXPECT_TRUE(editor->List1()->selectedItems().isEmpty());
  for (int field : {0, 1}) EXPECT_EQ(editor->TxtWebReg(field)->text(), "") << field;
  EXPECT_EQ(editor->TxtLabel()->text(), "");
  EXPECT_EQ(editor->TxtNomeCampo()->text(), "");
  EXPECT_TRUE(editor->LstStrings()->selectedItems().isEmpty());
  EXPECT_EQ(editor->TxtStringa()->text(), "");

  const std::vector<VariableRecord> before(state->Project.Variables.begin(), state->Project.Variables.end());
  test::MessageBoxWatch boxes({QMessageBox::Ok});
  editor->TxtLabel()->setText("Lost");
  editor->CmdStoreVariable()->click();
  editor->TxtStringa()->setText("Lost");
  editor->CmdSetString()->click();
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Choose a variable of the list first: nothing was stored",
                                                     "Choose a string of the list first: the text was not stored"}));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), state->Project.Variables.begin(),
                         [](const VariableRecord& a, const VariableRecord& b) { return a.Label == b.Label; }));
  EXPECT_FALSE(state->Editor.ProjectModified);
}

INSTANTIATE_TEST_SUITE_P(, VariablesFormAfterReplace,
                         ::testing::Values(ReplaceCase{"OpenOfASmallerSet", "mnu_openProj", 2},
                                           ReplaceCase{"New", "mnu_new", 255}),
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

  frm_display* designer = DesignerOnALabel();
  ASSERT_NE(designer, nullptr);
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
