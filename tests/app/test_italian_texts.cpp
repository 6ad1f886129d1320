// The program's own texts in the Italian interface, where the user meets them in the running
// program: the register box's refusal against the device simulator, the tables window's
// refusals and its file, the report of a damaged project set, a save that cannot be written,
// the watch window's and the image dialog's refusals, and a settings folder with a file in its
// place.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_data_folder.h"
#include "app/application.h"
#include "app/input_box.h"
#include "app/log_window.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "config/config_window.h"
#include "display/image_dialog.h"
#include "model/value_format.h"
#include "project/project_lifecycle.h"
#include "registers/device_type_change.h"
#include "registers/register_window.h"
#include "registers/watch_window.h"
#include "support/factory_program.h"
#include "support/log_rows.h"
#include "support/message_box_watch.h"
#include "support/simulator.h"
#include "support/typed_text.h"
#include "support/user_data_home.h"
#include "tables/tables_window.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

// The running program in the Italian interface, its project dialogs answered by the test.
struct ItalianProgram : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    state = std::make_unique<AppState>();
    program = test::StartProgram(*state);
    SetLanguage(*state, program->frame(), LangItalian);
    ProjectWindowHooks& hooks = program->projectLifecycle().Hooks();
    hooks.askSaveName = [this] { return saveName; };
    hooks.askOpenName = [this] { return openName; };
  }
  void TearDown() override {
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      program->frame().Toolbar1_ButtonClick("disconnect");
    }
  }
  std::string Path(const std::string& name) const { return (fs::path(dir.path().toStdString()) / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // The Log window's lines from `first` on, without the blanks around them.
  QStringList LogLinesFrom(int first) const {
    QStringList lines;
    const Log& log = *program->frame().LogForm();
    for (int row = first; row < log.LineCount(); ++row) lines << log.Line(row).trimmed();
    return lines;
  }

  QTemporaryDir dir;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  std::optional<std::string> saveName;
  std::optional<std::string> openName;
};

// The register box of an Int register against the simulator: a text that is no number, a value
// it cannot hold and a text too long for the registers are refused in Italian, and the device
// sees no request.
TEST_F(ItalianProgram, RegisterBoxRefusesInItalian) {
  auto sim = test::Simulator::StartTcp();
  ASSERT_NE(sim, nullptr);
  ConnectionRecord& c = state->Link.Connection;
  sim->PointAt(c);
  c.NodeAddress = 10;
  ChangeDeviceType(*state, 32);  // "9AB2", what the simulator reports
  program->frame().Toolbar1_ButtonClick("connect");
  ASSERT_TRUE(c.Connected);
  constexpr int kRegister = 100;  // a user register of "9AB2"

  // A number with the other desktop's separator is no number here either.
  const bool decimalComma = QLocale().decimalPoint() == QLatin1String(",");
  struct Case {
    const char* name;
    std::uint8_t format;
    QString typed;
    const char* said;
  } const cases[] = {
      {"no number", FmtInt, "abc", "Non è un numero"},
      {"empty", FmtFloat, "", "Non è un numero"},
      {"the other separator", FmtFloat, decimalComma ? "10.000" : "0,75", "Non è un numero"},
      {"past an Int", FmtInt, "70000", "Valore fuori intervallo"},
      {"past a single", FmtFloat, "1e39", "Valore fuori intervallo"},
      {"a hundred characters", FmtAscii, QString(100, 'x'), "Testo troppo lungo"},
  };
  test::MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    boxes.Clear();
    state->Device.Registers[kRegister].Format = k.format;
    Registri& table = program->registers();
    table.SetScrollValue(kRegister);
    table.Command1()->click();  // "R": the box offers the value read
    const QPoint row = table.Table()->visualRect(table.Model()->index(kRegister, 1)).center();
    QTest::mouseClick(table.Table()->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(table.Table()->viewport(), Qt::LeftButton, {}, row);
    Input_Box& box = program->inputBox();
    ASSERT_TRUE(box.IsActive());
    test::TypeInto(box.Testo(1), k.typed);
    const long before = sim->RequestCount();

    QTest::mouseClick(box.OkButton(), Qt::LeftButton);

    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{k.said});
    EXPECT_EQ(sim->RequestCount(), before);
  }
}

// Tools > Tables: OK refuses in Italian and keeps the window; a damaged table file and one that
// cannot be written are said in Italian too.
TEST_F(ItalianProgram, TablesWindowSaysItsRefusalsInItalian) {
  program->frame().MenuItem("mnu_Tables")->trigger();
  auto* window = program->frame().findChild<Input_Tab*>();
  ASSERT_NE(window, nullptr);
  std::string chosen;
  window->SetFilePicker([&chosen](QWidget*, bool) { return chosen; });
  test::MessageBoxWatch boxes;

  struct Case {
    const char* name;
    QString tableName;
    QString count;
    QString input2;
    QString output1;
    const char* said;
  } const cases[] = {
      {"count", "T", "a", "1", "0", "N Punti: \"a\" non è un numero"},
      {"input", "T", "2", "x", "0", "L'ingresso del punto 2 non è un numero"},
      {"output", "T", "2", "1", "", "L'uscita del punto 1 non è un numero"},
      {"double quote", "T\"1", "2", "1", "0", "Il nome della tabella non può contenere le virgolette (\")"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    boxes.Clear();
    window->txt_NomeTab()->setEditText(k.tableName);
    window->txt_Npunti()->setText(k.count);
    emit window->txt_Npunti()->textEdited(k.count);
    window->txt_TabA(0)->setText("0");
    window->txt_TabA(1)->setText(k.input2);
    window->txt_TabB(0)->setText(k.output1);
    window->txt_TabB(1)->setText("10");
    window->cmd_ok(1)->click();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{k.said});
    EXPECT_TRUE(window->isVisible());
  }

  // A file that ends before N, at its second line.
  Write("short.csv", "T\r\n");
  chosen = Path("short.csv");
  boxes.Clear();
  window->cmd_Load()->click();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"short.csv, riga 2: il file finisce prima di N"});

  // A table saved into a folder that is not there.
  window->txt_NomeTab()->setEditText("T");
  window->txt_Npunti()->setText("2");
  emit window->txt_Npunti()->textEdited("2");
  window->txt_TabA(1)->setText("1");
  window->txt_TabB(0)->setText("0");
  chosen = Path("missing/t.csv");
  boxes.Clear();
  window->cmd_Save()->click();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{std::string("impossibile scrivere t.csv: ") + std::strerror(ENOENT)});
}

// A damaged project set: each problem the message and the Log window name is in Italian, with
// what it counts.
TEST_F(ItalianProgram, DamagedProjectIsReportedLineByLineInItalian) {
  Principale& frame = program->frame();
  frame.Toolbar1_ButtonClick("proj_new");
  frame.Toolbar1_ButtonClick("rung_add_after");
  saveName = Path("plant.prj");
  frame.Toolbar1_ButtonClick("proj_save");
  frame.MenuItem("mnu_close")->trigger();
  // A stray line before the first rung, and the second rung without its closing tag.
  std::vector<std::string> lines;
  {
    std::ifstream in(Path("plant.prj"), std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  int secondRung = 0;
  std::string damaged;
  int written = 0;
  int funcs = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "</FUNC>\r" && i + 1 == lines.size()) continue;
    if (lines[i] == "<FUNC>\r" && ++funcs == 1) {
      damaged += "junk\r\n";
      ++written;
    }
    damaged += lines[i] + "\n";
    ++written;
    if (lines[i] == "<FUNC>\r" && funcs == 2) secondRung = written;
  }
  ASSERT_EQ(funcs, 2);
  Write("plant.prj", damaged);
  // Two tables announced, the file ending inside the first.
  Write("plant.ptb", " 2 \r\nT1\r\n");

  test::MessageBoxWatch boxes;
  const int logBefore = frame.LogForm()->LineCount();
  openName = Path("plant.prj");
  frame.MenuItem("mnu_openProj")->trigger();

  const std::vector<std::string> said = {
      "plant.prj, riga 3: atteso <FUNC>, trovato \"junk\"",
      "plant.prj, riga " + std::to_string(secondRung) + ": il rung 2 non ha </FUNC>",
      "plant.ptb, riga 3: il file finisce dopo 0 di 2 tabelle",
  };
  ASSERT_EQ(boxes.seen.size(), 1u);
  const QStringList shown = boxes.seen[0].text.split('\n');
  const QStringList logged = LogLinesFrom(logBefore);
  for (const std::string& line : said) {
    EXPECT_TRUE(shown.contains(QString::fromStdString(line))) << line << "\n" << shown.join("\n").toStdString();
    EXPECT_TRUE(logged.contains(QString::fromStdString(line))) << line << "\n" << logged.join("\n").toStdString();
  }
  EXPECT_EQ(shown.size(), 2 + static_cast<int>(said.size()));  // the first line and a blank one
}

// Save as into a folder that is not there: the message and the Log window say it in Italian,
// with the system's own reason.
TEST_F(ItalianProgram, ASaveThatCannotBeWrittenIsSaidInItalian) {
  Principale& frame = program->frame();
  frame.Toolbar1_ButtonClick("proj_new");
  frame.Toolbar1_ButtonClick("rung_add_after");
  test::MessageBoxWatch boxes;
  const int logBefore = frame.LogForm()->LineCount();
  saveName = Path("missing/plant.prj");
  frame.MenuItem("mnu_saveAs")->trigger();

  const std::string why = std::string("impossibile scrivere plant.prj: ") + std::strerror(ENOENT);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Il progetto non è stato salvato.\n" + why});
  EXPECT_TRUE(LogLinesFrom(logBefore).contains(QString::fromStdString("Progetto non salvato: " + why)))
      << LogLinesFrom(logBefore).join("\n").toStdString();
  EXPECT_TRUE(state->Editor.ProjectModified);
}
// Tools > Config in the Italian interface: a refusal names the field by the caption the user
// reads there ("Indirizzo", not "Address"), before anything is sent.
TEST_F(ItalianProgram, ConfigurationRefusalNamesTheFieldByItsItalianCaption) {
  test::MessageBoxWatch boxes;
  program->frame().MenuItem("mnu_3000")->trigger();
  frm_Config2* config = program->configDialog();
  ASSERT_NE(config, nullptr);
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* said;
  } const cases[] = {
      {"update", [config] { config->cmd_read_Click(0); }, "Error: Check Values (Indirizzo)"},
      {"watchdog", [config] { config->cmd_Invia_Click(9); }, "Error: Check Values (Indirizzo)"},
      {"watchdog's timeout",
       [config] {
         config->Indirizzo()->setText("10");
         config->txt_wdt()->setText("300");
         config->cmd_Invia_Click(9);
       },
       "Error: Check Values (Timeout)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    config->Indirizzo()->setText("x");
    boxes.Clear();
    k.act();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{k.said});
  }
}

// The program's data folder has a file in its place. The start says so in the language of the
// start (English, no settings read); once the user picks Italian, OK in Settings > Controller
// says why the settings were not saved in Italian.
// The watch window and the image dialog refuse in Italian: a register the device type lacks, a
// full watch list, a file that holds no picture.
TEST_F(ItalianProgram, ToolWindowsRefuseInItalian) {
  test::MessageBoxWatch boxes;
  program->frame().MenuItem("mnu_Watch")->trigger();
  auto* watch = program->frame().findChild<frm_watch*>();
  ASSERT_NE(watch, nullptr);
  watch->cmb_reg()->setEditText("%R5000");
  watch->cmd_Reg(0)->click();
  state->Project.WatchList[0] = 100;
  watch->cmb_reg()->setEditText("%R1");
  watch->cmd_Reg(0)->click();
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Registro fuori intervallo", "Lista dei registri osservati piena"}));

  boxes.Clear();
  program->frame().MenuItem("mnu_images")->trigger();
  auto* images = program->frame().findChild<Input_Img*>();
  ASSERT_NE(images, nullptr);
  Write("broken.bmp", "no picture");
  images->SetFilePicker([this](QWidget*) { return Path("broken.bmp"); });
  images->cmd_Load()->click();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Il file dell'immagine non si può leggere."});
}


// The program's data folder has a file in its place. The start says so in the language of the
// start (English, no settings read); once the user picks Italian, OK in Settings > Controller
// says why the settings were not saved in Italian.
TEST(ItalianSettingsFolder, AFileInThePlaceOfTheFolderIsSaidInItalian) {
  const test::UserDataHome dataHome;
  const fs::path folder = dataHome.FileInPlaceOfDataFolder();
  ASSERT_FALSE(folder.empty());
  auto sim = test::Simulator::StartTcp({"--type", "8C00"});  // the start-up type: no type question
  ASSERT_NE(sim, nullptr);

  test::MessageBoxWatch boxes;
  AppState state;
  SetStartValues(state, BuildSwitches{});
  Application program(state, [](Ui& ui, auto& why) { return GetAppDataFolder(&ui, &why); });
  program.frame().show();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text.toStdString(), "The settings were not read.\ncannot create the folder " +
                                                   folder.string() + ": a file of that name is in the way");

  program.frame().MenuItem("mnu_workspace")->trigger();
  program.settingsDialog().OptLang(0)->click();
  program.settingsDialog().CancelButton()->click();
  ASSERT_EQ(state.Language, LangItalian);

  program.frame().MenuItem("mnu_controller")->trigger();
  frm_Settings& dialog = program.settingsDialog();
  dialog.TxtIp()->setText("127.0.0.1");
  dialog.TxtPort()->setText(QString::number(sim->Port()));
  dialog.TxtAddress()->setText("10");
  dialog.OkButton()->click();

  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[1].text.toStdString(), "Le impostazioni non sono state salvate.\nimpossibile creare la cartella " +
                                                   folder.string() + ": un file con lo stesso nome ne occupa il posto");
  state.StopFlag = true;
  program.frame().Toolbar1_ButtonClick("disconnect");
}

}  // namespace
}  // namespace qvr
