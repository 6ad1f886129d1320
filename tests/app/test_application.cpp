#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/app_data_folder.h"
#include "app/application.h"
#include "app/log_window.h"
#include "app/qt_translation.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "blocks/block_dialog.h"
#include "config/config_window.h"
#include "link/multi_connection_window.h"
#include "link/terminal_window.h"
#include "project/program_editor.h"
#include "project/program_view.h"
#include "project/project_lifecycle.h"
#include "registers/register_window.h"
#include "registers/variables_editor.h"
#include "registers/watch_window.h"
#include "support/factory_program.h"
#include "support/log_rows.h"
#include "support/message_box_watch.h"
#include "support/simulator.h"
#include "support/user_data_home.h"
#include "transfer/download_dialog.h"

namespace qvr {
namespace {

struct ApplicationFixture : ::testing::Test {
  void SetUp() override {
    state = std::make_unique<AppState>();
    SetStartValues(*state, BuildSwitches{});
    program = std::make_unique<Application>(*state, Application::SettingsFolder{});
    program->frame().show();
  }
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
};

TEST_F(ApplicationFixture, RungKeysAddRungsAndOpenTheProgramView) {
  program->frame().Toolbar1_ButtonClick("rung_add_after");
  program->frame().Toolbar1_ButtonClick("rung_add_after");
  program->frame().Toolbar1_ButtonClick("rung_add_before");
  EXPECT_EQ(state->Project.Programs[0].RungCount, 3);
  EXPECT_EQ(state->Editor.CurrentRung, 2);
  EXPECT_TRUE(state->StopFlag);
  ASSERT_NE(program->programEditor().View(), nullptr);
  EXPECT_TRUE(program->programEditor().View()->isVisible());
}

TEST_F(ApplicationFixture, ViewProgramMenuIsWired) {
  QAction* item = program->frame().MenuItem("mnu_program");
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_NE(program->programEditor().View(), nullptr);
}


TEST_F(ApplicationFixture, ConnectKeyIdentifiesTheSimulatedController) {
  auto sim = test::Simulator::StartTcp({"--type", "9550"});
  ASSERT_NE(sim, nullptr);
  state->Link.Connection.LinkType = LinkEthernet;
  state->Link.Connection.IpAddress = "127.0.0.1";
  state->Link.Connection.Port = sim->Port();
  state->Link.Connection.NodeAddress = 10;
  SetStartUpDeviceType(*state, 9);  // "9550", so no change of type is offered

  program->frame().Toolbar1_ButtonClick("connect");
  EXPECT_TRUE(state->Link.Connection.Connected);
  EXPECT_EQ(state->CurrentDeviceType().Code, "9550");
  EXPECT_EQ(program->frame().StatusPanel(1), "Connected");
  EXPECT_EQ(program->frame().StatusPanel(4), "Com OK");

  program->frame().Toolbar1_ButtonClick("disconnect");
  EXPECT_FALSE(state->Link.Connection.Connected);
  EXPECT_EQ(program->frame().StatusPanel(1), "Not Connected");
}


// A type change accepted after Settings OK reaches the status bar and the menus that follow
// the device type, not only the register rows.
TEST_F(ApplicationFixture, TypeChangeOnSettingsOkRefreshesStatusAndMenus) {
  auto sim = test::Simulator::StartTcp({"--type", "9550"});
  ASSERT_NE(sim, nullptr);
  SetStartUpDeviceType(*state, 0);  // "9040": no display
  program->frame().AggiornaStato();
  ASSERT_FALSE(program->frame().MenuItem("mnu_display")->isVisible());

  frm_Settings& dialog = program->settingsDialog();
  dialog.Open(frm_Settings::Page::Controller);
  dialog.TxtIp()->setText("127.0.0.1");
  dialog.TxtPort()->setText(QString::number(sim->Port()));
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->button(QMessageBox::Yes)->click();
    }
  });
  answer.start(20);
  dialog.OkButton()->click();
  answer.stop();

  EXPECT_EQ(state->CurrentDeviceType().Code, "9550");
  EXPECT_EQ(program->frame().StatusPanel(6), "QVR500");
  EXPECT_TRUE(program->frame().MenuItem("mnu_display")->isVisible());
  state->StopFlag = true;
  program->frame().Toolbar1_ButtonClick("disconnect");
}

TEST_F(ApplicationFixture, ConfigEntriesOpenTheDialogAndToolsReads) {
  auto sim = test::Simulator::StartTcp({"--type", "9550"});
  ASSERT_NE(sim, nullptr);
  sim->SetHolding(3, 0x4142);
  sim->SetHolding(4, 0x4344);
  state->Link.Connection.LinkType = LinkEthernet;
  state->Link.Connection.IpAddress = "127.0.0.1";
  state->Link.Connection.Port = sim->Port();
  state->Link.Connection.NodeAddress = 10;
  SetStartUpDeviceType(*state, 9);  // "9550", so no change of type is offered
  program->frame().Toolbar1_ButtonClick("connect");
  ASSERT_TRUE(state->Link.Connection.Connected);

  // The factory entry opens without reading.
  const long before = sim->RequestCount();
  program->frame().MenuItem("mnu_config2")->trigger();
  ASSERT_NE(program->configDialog(), nullptr);
  EXPECT_EQ(program->configDialog()->txt_nome()->text(), "abcd");
  EXPECT_EQ(sim->RequestCount(), before);

  program->frame().MenuItem("mnu_3000")->trigger();
  EXPECT_EQ(program->configDialog()->txt_nome()->text(), "BADC");
  EXPECT_EQ(program->configDialog()->SetModello, state->CurrentDeviceType().Name);
}

TEST_F(ApplicationFixture, NewProjectShowsAFullSizeProgramView) {
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  Program* view = program->programEditor().View();
  ASSERT_NE(view, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->isVisible());
  EXPECT_GT(sub->height(), 300);
  // A second New closes and reopens the view: it keeps its size.
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  EXPECT_TRUE(sub->isVisible());
  EXPECT_GT(sub->height(), 300);
  EXPECT_TRUE(view->isVisible());
}


TEST_F(ApplicationFixture, ViewVariablesOpensTheEditor) {
  QAction* item = program->frame().MenuItem("mnu_Format");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Variables");
  item->trigger();
  EXPECT_NE(program->frame().findChild<frm_variabili*>(), nullptr);
}


// The preset buttons of the editor opened from the menu fill the table, and the list follows.
TEST_F(ApplicationFixture, PresetButtonsFillTheVariableTable) {
  constexpr int kRowWith255Variables = 32;
  SetStartUpDeviceType(*state, kRowWith255Variables);
  state->Project.VariableCount = 10;
  state->Editor.ProjectModified = false;
  program->frame().MenuItem("mnu_Format")->trigger();
  auto* editor = program->frame().findChild<frm_variabili*>();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->List1()->topLevelItemCount(), 10);

  // "Overwrite system variables?" is answered No, then Yes.
  std::deque<QMessageBox::StandardButton> answers{QMessageBox::No, QMessageBox::Yes};
  QStringList questions;
  QTimer answerTimer;
  QObject::connect(&answerTimer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || answers.empty()) return;
    questions << box->text();
    box->button(answers.front())->click();
    answers.pop_front();
  });
  answerTimer.start(20);

  ASSERT_FALSE(editor->CmdSysVar()->isHidden());
  editor->CmdSysVar()->click();
  EXPECT_EQ(state->Project.VariableCount, 10);
  EXPECT_FALSE(state->Editor.ProjectModified);
  editor->CmdSysVar()->click();
  EXPECT_EQ(questions, QStringList({"Overwrite system variables?", "Overwrite system variables?"}));
  EXPECT_EQ(state->Project.VariableCount, 39);
  EXPECT_TRUE(state->Editor.ProjectModified);
  ASSERT_EQ(editor->List1()->topLevelItemCount(), 39);
  EXPECT_TRUE(editor->List1()->topLevelItem(24)->data(0, Qt::UserRole).toString().contains("ddnsSta"));

  // The customer edition offers "Set RQ Var", which does not ask.
  state->Build.Switches.EditionBrandA = false;
  state->Build.Switches.EditionCustomerRQ = true;
  editor->SetRes();
  ASSERT_FALSE(editor->Command1()->isHidden());
  editor->Command1()->click();
  EXPECT_EQ(questions.size(), 2);
  ASSERT_EQ(editor->List1()->topLevelItemCount(), 165);
  EXPECT_TRUE(editor->List1()->topLevelItem(164)->data(0, Qt::UserRole).toString().contains("HV3r25"));
  editor->close();
}

TEST_F(ApplicationFixture, MenusReachTheToolWindows) {
  for (const char* name : {"mnu_Registri", "mnu_Watch", "mnu_dialoga"}) {
    QAction* item = program->frame().MenuItem(name);
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
  }
  EXPECT_TRUE(program->registers().isVisible());
  EXPECT_TRUE(program->watch().isVisible());
  EXPECT_NE(program->frame().findChild<frm_dialoga*>(), nullptr);
}

TEST_F(ApplicationFixture, CompileKeyReportsInTheLog) {
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  program->frame().Toolbar1_ButtonClick("proj_comp");
  QStringList lines;
  for (int i = 0; i < program->frame().LogForm()->LineCount(); ++i) lines << program->frame().LogForm()->Line(i);
  EXPECT_TRUE(lines.filter("Compil").size() > 0) << lines.join("\n").toStdString();
}


TEST_F(ApplicationFixture, OpeningAProjectPlacesItsTables) {
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  LinTable& table = state->Project.LinTables[0];
  table.Nome = "Flow";
  table.Npunti = 10;
  for (int i = 0; i < 10; ++i) {
    table.Ingresso[static_cast<std::size_t>(i)] = i;
    table.Uscita[static_cast<std::size_t>(i)] = 2 * i;
  }
  state->Project.LinTableCount = 1;
  QTemporaryDir dir;
  const std::string name = dir.filePath("plant.prj").toStdString();
  ASSERT_TRUE(program->projectLifecycle().SaveProjectAs(name));

  state->Project.LinTables[0].Placement2 = 0;
  ASSERT_TRUE(program->projectLifecycle().OpenProjectFrom(name));
  // A first table of 10 points takes two chunks of 8 below -20.
  EXPECT_EQ(state->Project.LinTables[0].Placement2, -22);
}


// The page programs come from the display-page file as it was read, not from what the slots
// held before the open.
TEST_F(ApplicationFixture, OpeningAProjectCompilesItsPages) {
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  DisplayPage& page = state->Project.DisplayPages[0];
  page.ObjectCount = 1;
  page.Objects[1].Kind = KindLabelSmall;
  page.Objects[1].Texts[0] = "ABC";
  QTemporaryDir dir;
  const std::string name = dir.filePath("panel.prj").toStdString();
  ASSERT_TRUE(program->projectLifecycle().SaveProjectAs(name));
  ASSERT_TRUE(QFile::exists(dir.filePath("panel.dsp")));

  state->Project.Programs[1] = ProgramSlot{};
  ASSERT_TRUE(program->projectLifecycle().OpenProjectFrom(name));
  const ProgramSlot& slot = state->Project.Programs[1];
  ASSERT_EQ(slot.RungCount, 2);
  EXPECT_EQ(slot.Rungs[1].Label, "PAG1");
  EXPECT_EQ(slot.Rungs[1].Params[0], (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(slot.Rungs[1].Params[2], (std::array<std::uint8_t, 4>{0x41, 0x42, 0x43, 0}));
  EXPECT_EQ(slot.Rungs[2].TipoFunz, 132);
}

TEST(ApplicationFactoryEdition, ToolsMenuOpensTheMultiConnectionWindow) {
  test::FactoryProgram f;
  Application& program = *f.program;
  QAction* item = f.MenuItem("mnu_MultiSock");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isVisible());
  item->trigger();
  auto* window = program.frame().findChild<MultiSock*>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // Shown, not contacted: nothing starts until "Start".
  EXPECT_EQ(window->TxtHost()->text(), "192.168.1.119");
  EXPECT_EQ(window->TxtPort()->text(), "502");
  EXPECT_FALSE(window->Running());
  EXPECT_EQ(window->ConnectedCount(), 0);
}


TEST_F(ApplicationFixture, LanguageSwitchReachesWindowsNotOpenedYet) {
  // The settings dialog exists from start-up but opens only from its menu.
  ASSERT_FALSE(program->settingsDialog().isVisible());
  SetLanguage(*state, program->frame(), LangItalian);
  EXPECT_EQ(program->settingsDialog().windowTitle(), "Impostazioni");
  SetLanguage(*state, program->frame(), LangEnglish);
  EXPECT_EQ(program->settingsDialog().windowTitle(), "Settings");
}

TEST_F(ApplicationFixture, StartUpShowsTheLogAndTheRegisterTable) {
  EXPECT_TRUE(program->frame().LogForm()->isVisible());
  EXPECT_TRUE(program->registers().isVisible());
  EXPECT_FALSE(program->watch().isVisible());
  EXPECT_FALSE(state->Link.Connection.Connected);  // shown, not read: no device is contacted
}

TEST_F(ApplicationFixture, NewAndOpenRepaintTheRegisterTable) {
  QSignalSpy repainted(program->registers().Model(), &QAbstractItemModel::dataChanged);
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  EXPECT_GE(repainted.count(), 1);
  QTemporaryDir dir;
  const std::string name = dir.filePath("plant.prj").toStdString();
  ASSERT_TRUE(program->projectLifecycle().SaveProjectAs(name));
  repainted.clear();
  ASSERT_TRUE(program->projectLifecycle().OpenProjectFrom(name));
  EXPECT_GE(repainted.count(), 1);
}

// A hook left empty does nothing, silently: every window-to-window hook the running program
// relies on must be wired by the composition root. Windows made on first use get theirs then.
TEST_F(ApplicationFixture, EveryHookTheProgramNeedsIsWired) {
  Program* view = program->programEditor().OpenProgramView();
  comandi* blockDialog = program->programEditor().Dialog();
  program->frame().Toolbar1_ButtonClick("download");
  ASSERT_NE(view, nullptr);
  ASSERT_NE(blockDialog, nullptr);
  ASSERT_NE(program->downloadDialog(), nullptr);

  const std::pair<const char*, std::vector<std::string>> owners[] = {
      {"ProgramEditorHooks", program->programEditor().Hooks().Missing()},
      {"ProgramViewHooks", view->Hooks().Missing()},
      {"BlockDialogHooks", blockDialog->Hooks().Missing()},
      {"ProjectWindowHooks", program->projectLifecycle().Hooks().Missing()},
      {"RegisterWindowHooks", program->registers().Hooks().Missing()},
      {"SettingsHooks", program->settingsDialog().MissingHooks()},
      {"DebugHooks", program->debugger().Hooks().Missing()},
      {"DownloadHooks", program->downloadDialog()->Hooks().Missing()},
  };
  for (const auto& [name, missing] : owners) {
    EXPECT_EQ(missing, std::vector<std::string>{}) << name;
  }
  program->downloadDialog()->close();
}

// The program's busy pointer is the application's wait cursor, gone when the last scope ends.
TEST_F(ApplicationFixture, BusyScopesShowTheWaitCursor) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    BusyScope outer(program->ui());
    BusyScope inner(program->ui());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The program's data folder cannot be made: a file stands where it goes. The start says that
// the settings were not read and why; OK in Settings > Controller then says that the settings
// were not saved and why, in a message and in the log, as for a file that cannot be written, and
// the values it took hold for this run.
TEST(SettingsFolderInTheWay, OkSaysTheSettingsWereNotSaved) {
  const test::UserDataHome dataHome;
  const std::filesystem::path folder = dataHome.FileInPlaceOfDataFolder();
  ASSERT_FALSE(folder.empty());
  auto sim = test::Simulator::StartTcp({"--type", "8C00"});  // the start-up type: no type question
  ASSERT_NE(sim, nullptr);

  test::MessageBoxWatch boxes;
  AppState state;
  SetStartValues(state, BuildSwitches{});
  Application program(state, [](Ui& ui, AppDataFolderProblem& why) { return GetAppDataFolder(&ui, &why); });
  program.frame().show();
  const std::string reason =
      "cannot create the folder " + folder.string() + ": a file of that name is in the way";
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text.toStdString(), "The settings were not read.\n" + reason);

  program.frame().MenuItem("mnu_controller")->trigger();
  frm_Settings& dialog = program.settingsDialog();
  ASSERT_TRUE(dialog.isVisible());
  dialog.TxtIp()->setText("127.0.0.1");
  dialog.TxtPort()->setText(QString::number(sim->Port()));
  dialog.TxtAddress()->setText("10");
  dialog.TxtTimeout()->setText("1500");
  dialog.OkButton()->click();

  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[1].text.toStdString(), "The settings were not saved.\n" + reason);
  // The log line read whole across the rows the window gives it.
  const Log& log = *program.frame().LogForm();
  const QStringList rows = test::LogRows(log);
  const QStringList starts = rows.filter("Settings not saved: ");
  ASSERT_EQ(starts.size(), 1) << rows.join("\n").toStdString();
  // The folder's path may break inside itself: compared without blanks.
  EXPECT_EQ(test::WrappedEntry(rows, static_cast<int>(rows.indexOf(starts.front()))).remove(' '),
            QString::fromStdString("Settings not saved: " + reason).remove(' '));
  EXPECT_TRUE(test::RowsWiderThanTheList(log).isEmpty());
  // OK did the rest of its work all the same, and left the file in the way as it was.
  EXPECT_EQ(state.Link.Connection.Port, sim->Port());
  EXPECT_EQ(state.Link.Connection.TimeoutMs, 1500);
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(std::filesystem::is_regular_file(folder));
  state.StopFlag = true;
  program.frame().Toolbar1_ButtonClick("disconnect");
}

// Qt's own texts are left English when the test ends, whatever it reached.
struct QtTextsEnglishAfterwards {
  ~QtTextsEnglishAfterwards() { FollowLanguageInQt(LangEnglish); }
};

// Qt's own buttons follow the interface language: Italian from the settings file at the start,
// English once the user picks English in Settings > Workspace, Italian again with Italian. The
// question is the save question of Project > New over a changed project, answered Cancel.
TEST(QtTextsFollowTheLanguage, QuestionButtonsAtTheStartAndAfterEachSwitch) {
  const QString italianQt = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm";
  if (!QFile::exists(italianQt)) {
    GTEST_SKIP() << "Qt's Italian translation is not installed (Debian: qt6-translations-l10n): "
                 << italianQt.toStdString();
  }
  QTemporaryDir settings;
  ASSERT_TRUE(settings.isValid());
  const std::filesystem::path folder = settings.path().toStdString();
  std::ofstream(folder / "devSettings.dat", std::ios::binary)
      << "0\r\n8C00\r\n0\r\n10\r\n127.0.0.1\r\n502\r\n1000\r\n9600\r\n0\r\n0\r\n";

  const QtTextsEnglishAfterwards english;
  test::MessageBoxWatch boxes;
  AppState state;
  SetStartValues(state, BuildSwitches{});
  Application program(state, [folder](Ui&, AppDataFolderProblem&) { return folder; });
  program.frame().show();
  ASSERT_EQ(state.Language, LangItalian);
  program.frame().MenuItem("mnu_new")->trigger();

  struct Case {
    const char* when;
    int languageOption;  // clicked in Settings > Workspace first; -1 none
    const char* yes;
    const char* no;
    const char* cancel;
  } const cases[] = {
      {"Italian from the settings file", -1, "&Sì", "&No", "Annulla"},
      {"English picked", 1, "&Yes", "&No", "Cancel"},
      {"Italian picked", 0, "&Sì", "&No", "Annulla"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    if (c.languageOption >= 0) {
      program.frame().MenuItem("mnu_workspace")->trigger();
      program.settingsDialog().OptLang(c.languageOption)->click();
      program.settingsDialog().CancelButton()->click();
    }
    boxes.seen.clear();
    state.Editor.ProjectModified = true;
    program.frame().MenuItem("mnu_new")->trigger();
    ASSERT_EQ(boxes.seen.size(), 1u);
    auto& buttons = boxes.seen[0].buttons;
    EXPECT_EQ(buttons[QMessageBox::Yes], QString::fromUtf8(c.yes));
    EXPECT_EQ(buttons[QMessageBox::No], QString::fromUtf8(c.no));
    EXPECT_EQ(buttons[QMessageBox::Cancel], QString::fromUtf8(c.cancel));
    EXPECT_TRUE(state.Editor.ProjectModified) << "Cancel keeps the project";
  }
}

}  // namespace
}  // namespace qvr
