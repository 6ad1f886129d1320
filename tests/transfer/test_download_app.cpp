// A project made for one device type downloaded, through the running program's windows, to a
// controller of a type with smaller tables (the device simulator over TCP): what lies beyond
// the type's tables in device memory is never written, and nothing of the set is lost, neither
// at the download nor when the type becomes the smaller one; a new project made after such a
// change holds nothing of the set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "app/principale.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "model/device_table.h"
#include "project/project_lifecycle.h"
#include "registers/device_type_change.h"
#include "registers/variables_editor.h"
#include "scheduler/tasks.h"
#include "support/factory_program.h"
#include "support/file_bytes.h"
#include "support/language_cases.h"
#include "support/log_rows.h"
#include "support/settings_ok.h"
#include "support/simulator.h"
#include "support/text_tables.h"
#include "transfer/download_dialog.h"

namespace qvr {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kPaint = 0xA5;

struct SmallerTypeDownload : ::testing::Test {
  // The program, and the simulator reporting the type `simType`.
  void Start(const char* simType) {
    ASSERT_TRUE(dir.isValid());
    sim = test::Simulator::StartTcp({"--type", simType});
    ASSERT_NE(sim, nullptr);
    state = std::make_unique<AppState>();
    program = test::StartProgram(*state);
    ProjectWindowHooks& hooks = program->projectLifecycle().Hooks();
    hooks.askSaveName = [this] { return saveName; };
    hooks.askOpenName = [this] { return openName; };
    ConnectionRecord& c = state->Link.Connection;
    sim->PointAt(c);
    c.NodeAddress = 10;
  }

  void TearDown() override {
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      Click("disconnect");
    }
  }

  std::string Path(const std::string& name) const { return (std::filesystem::path(dir.path().toStdString()) / name).string(); }
  void Select(const char* code) {
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, code).value());
  }
  void Menu(const char* item) { program->frame().MenuItem(item)->trigger(); }
  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }

  // A set made on a "9AB2": a new project (with every variable the type takes unless
  // `variables` says fewer), and all of its strings and text blocks.
  void SaveFullSet(std::optional<int> variables = std::nullopt) {
    Select("9AB2");
    Menu("mnu_new");
    ASSERT_EQ(state->Project.VariableCount, 255);
    if (variables) state->Project.VariableCount = static_cast<std::uint8_t>(*variables);
    test::FillTextTables(state->Project, 128, 32);
    saveName = Path("full.prj");
    Menu("mnu_saveAs");
    ASSERT_TRUE(std::filesystem::exists(Path("full.blk")));
  }

  void OpenFullSet() {
    openName = Path("full.prj");
    Menu("mnu_openProj");
  }

  // Answers the program's question boxes with `button` while `action` runs; returns what the
  // last one asked.
  template <class Action>
  QString Answering(QMessageBox::StandardButton button, Action action) {
    QString asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&asked, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->button(button)) return;
      asked = box->text();
      box->button(button)->click();
    });
    answer.start(20);
    action();
    answer.stop();
    return asked;
  }

  // The toolbar's Connect, a type question answered with `button`.
  QString ConnectAnswering(QMessageBox::StandardButton button) {
    const QString asked = Answering(button, [this] { Click("connect"); });
    EXPECT_TRUE(state->Link.Connection.Connected);
    return asked;
  }

  // Settings > Controller pointed at the simulator and its OK, a type question answered with
  // `button`.
  QString SettingsAnswering(QMessageBox::StandardButton button) {
    const QString asked = Answering(button, [this] { test::ClickSettingsOk(*program, sim->Port(), 10); });
    EXPECT_TRUE(state->Link.Connection.Connected);
    return asked;
  }

  // The toolbar's Connect, then debug mode, which the download needs.
  void Connect() {
    Click("connect");
    ASSERT_TRUE(state->Link.Connection.Connected);
    if (!state->Link.Connection.DebugMode) Click("debug");
    ASSERT_TRUE(state->Link.Connection.DebugMode);
  }

  // The toolbar's Download, then the dialog's Download button, the boxes as the dialog sets them.
  void Download() {
    Click("download");
    frm_Download* dialog = program->downloadDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->cmdDownload()->click();
  }

  // Device memory [first, end) painted before the download, to show what it wrote there.
  void Paint(int first, int end) { sim->WriteMemory(first, Bytes(static_cast<std::size_t>(end - first), kPaint)); }
  // The first address of [first, end) that no longer holds the paint; none when all does.
  std::optional<int> FirstWritten(int first, int end) {
    const Bytes bytes = sim->ReadMemory(first, end - first);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != kPaint) return first + static_cast<int>(i);
    }
    return std::nullopt;
  }

  QStringList Log() const {
    QStringList lines;
    auto* log = program->frame().LogForm();
    for (int i = 0; i < log->LineCount(); ++i) lines << log->Line(i);
    return lines;
  }

  QTemporaryDir dir;
  std::unique_ptr<test::Simulator> sim;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  std::optional<std::string> saveName;
  std::optional<std::string> openName;
};

// ---- More variables than the type takes: the type's count is sent, and the Log says so.

struct VariablesCase {
  const char* name;
  const char* simType;   // what the controller reports
  bool setOpenedOnType;  // a saved 9AB2 set opened with that type selected; else New on 9AB2
                         // and the type question at connect answered Yes
  bool untick;           // the user unticks "Variables"
  bool sent;             // the variables step runs
};

class MoreVariablesThanTheType : public SmallerTypeDownload,
                                 public ::testing::WithParamInterface<test::CaseInLanguage<VariablesCase>> {};

// A project of 255 variables (a new one on a "9AB2" has one per variable of that type). A
// "9040" takes 32 records of 16 bytes from 0x1E00 to its table's end at 0x2000, the count byte
// (the count less one) at 0x1DFF: with "Variables" ticked it gets exactly those, one line says
// that the project holds more, and device memory from 0x2000 on keeps what it held. Unticked, or
// on the "QVR500", whose box is unticked and disabled, nothing is written there and nothing is
// said about variables. The download succeeds in every case and the project keeps its 255.
TEST_P(MoreVariablesThanTheType, TheTypesCountIsSentAndNothingIsRefused) {
  const auto& [c, language] = GetParam();
  Start(c.simType);
  SetLanguage(*state, program->frame(), language);
  if (c.setOpenedOnType) {
    SaveFullSet();
    Select(c.simType);
    OpenFullSet();
  } else {
    Select("9AB2");
    Menu("mnu_new");
  }
  ASSERT_EQ(state->Project.VariableCount, 255);
  EXPECT_EQ(ConnectAnswering(QMessageBox::Yes).contains("Change to"), !c.setOpenedOnType);
  ASSERT_EQ(state->CurrentDeviceType().Code, c.simType);
  if (!state->Link.Connection.DebugMode) Click("debug");
  ASSERT_TRUE(state->Link.Connection.DebugMode);

  Paint(0x1DFF, 0x3000);
  Click("download");
  frm_Download* dialog = program->downloadDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->chk_var()->isEnabled(), std::string(c.simType) != "9550");
  if (c.untick) dialog->chk_var()->setChecked(false);
  dialog->cmdDownload()->click();

  const QStringList log = Log();
  EXPECT_EQ(log.filter("Download Successful").size(), c.sent ? 2 : 1) << log.join("\n").toStdString();
  EXPECT_EQ(log.filter("Downloading Variables...").size(), c.sent ? 1 : 0);
  const QString line =
      language == LangItalian
          ? "Variabili: il tipo di dispositivo ne accetta 32 delle 255 del progetto; le altre "
            "sono tralasciate"
          : "Variables: the device type takes 32 of the project's 255; the others are left out";
  // Read whole in the narrow window, on as many rows as it takes.
  const QStringList starts = log.filter(line.left(10));
  ASSERT_EQ(starts.size(), c.sent ? 1 : 0) << log.join("\n").toStdString();
  if (c.sent) {
    EXPECT_EQ(test::WrappedEntry(log, static_cast<int>(log.indexOf(starts.front()))), line);
  }
  EXPECT_TRUE(test::RowsWiderThanTheList(*program->frame().LogForm()).isEmpty());
  // Nor is anything refused: no compile line counts the variables.
  EXPECT_EQ(log.filter("variabili").size() + log.filter("variables").size(), 0);
  EXPECT_EQ(FirstWritten(0x2000, 0x3000), std::nullopt) << "nothing at or past the table's end";
  if (c.sent) {
    // Each record's 32-byte frame but the last is overwritten in its upper half by the next:
    // location 100, format 0 ("uInt"), "%+5.0f" with its NUL, then six label characters.
    Bytes table;
    for (int i = 0; i < 32; ++i) {
      const Bytes record = {100, 0, 0, '%', '+', '5', '.', '0', 'f', 0};
      table.insert(table.end(), record.begin(), record.end());
      std::string label = "Var" + std::to_string(i);
      label.resize(6, '\0');
      table.insert(table.end(), label.begin(), label.end());
    }
    EXPECT_EQ(sim->ReadMemory(0x1DFF, 1), Bytes{31});
    EXPECT_EQ(sim->ReadMemory(0x1E00, 0x200), table);
  } else {
    EXPECT_EQ(FirstWritten(0x1DFF, 0x2000), std::nullopt);
  }
  EXPECT_EQ(state->Project.VariableCount, 255);
}

const VariablesCase kVariablesCases[] = {
    {"NewProjectTypeChangedAtConnect", "9040", false, false, true},
    {"SetOpenedForTheType", "9040", true, false, true},
    {"VariablesUnticked", "9040", false, true, false},
    {"Qvr500", "9550", false, false, false},
};
INSTANTIATE_TEST_SUITE_P(, MoreVariablesThanTheType, test::InEachLanguage(kVariablesCases),
                         test::CaseInLanguageName<VariablesCase>);

// ---- The set opened for another type: the Log says so, in the user's language, whole in the
// narrow window.

class OtherTypeOpen : public SmallerTypeDownload, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(OtherTypeOpen, TheLogNamesBothTypes) {
  const bool italian = GetParam() == LangItalian;
  Start("9040");
  SetLanguage(*state, program->frame(), GetParam());
  SaveFullSet();
  Select("9040");
  OpenFullSet();

  const QStringList rows = Log();
  const std::string all = rows.join("\n").toStdString();
  const QStringList said =
      rows.filter(QRegularExpression(italian ? "^  Progetto salvato" : "^  Project saved"));
  ASSERT_EQ(said.size(), 1) << all;
  EXPECT_EQ(
      test::WrappedEntry(rows, static_cast<int>(rows.indexOf(said.front()))).toStdString(),
      italian
          ? "Progetto salvato per il tipo di dispositivo 9AB2 (ZLV9000-USB), letto per il tipo selezionato "
            "9040 (ZLV9000): ciò che ne supera i limiti è conservato e salvato, non scaricato"
          : "Project saved for device type 9AB2 (ZLV9000-USB), read for the selected 9040 (ZLV9000): what "
            "goes beyond its counts is kept and saved, not downloaded")
      << all;
  EXPECT_EQ(test::RowsWiderThanTheList(*program->frame().LogForm()), QStringList{}) << all;
}

INSTANTIATE_TEST_SUITE_P(, OtherTypeOpen, ::testing::Values(LangEnglish, LangItalian), [](const auto& p) {
  return std::string(p.param == LangItalian ? "italian" : "english");
});

// ---- Fewer strings or text blocks than the set holds.

struct KeptTextCase {
  const char* type;
  int beyondFirst, beyondEnd;  // device memory past the type's strings or blocks
  int lastAddress;             // the type's last string or block sent
  Bytes lastBytes;
};

class KeptTexts : public SmallerTypeDownload, public ::testing::WithParamInterface<KeptTextCase> {};

// The set's 128 strings and 32 text blocks opened on a controller with fewer: the download
// sends the type's own (strings 0..StringCount, blocks 0..BlockCount-1), nothing past them,
// and a save afterwards gives back the files the set was opened from.
TEST_P(KeptTexts, TheTypesOwnAreSentAndEveryOneIsSavedBack) {
  const KeptTextCase& c = GetParam();
  Start(c.type);
  SaveFullSet(20);
  Select(c.type);
  OpenFullSet();
  Connect();

  Paint(c.beyondFirst, c.beyondEnd);
  Download();
  EXPECT_EQ(Log().filter("Download Successful").size(), 5) << Log().join("\n").toStdString();
  EXPECT_EQ(FirstWritten(c.beyondFirst, c.beyondEnd), std::nullopt);
  EXPECT_EQ(sim->ReadMemory(c.lastAddress, static_cast<int>(c.lastBytes.size())), c.lastBytes);

  saveName = Path("again.prj");
  Menu("mnu_saveAs");
  for (const char* extension : {".str", ".blk", ".fmt"}) {
    const std::string original = test::ReadFileBytes(Path(std::string("full") + extension));
    EXPECT_EQ(test::ReadFileBytes(Path(std::string("again") + extension)), original) << extension;
  }
}

Bytes Padded(const std::string& text, std::size_t size) {
  Bytes bytes(text.begin(), text.end());
  bytes.resize(size, 0);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    , KeptTexts,
    ::testing::Values(
        // 64 strings and no text block: strings 0..64 from 0x8C00 (32 bytes each), string 64 at
        // 0x9400; strings 65..127 would follow from 0x9420 up to the CSV headers at 0x9E00.
        KeptTextCase{"93B2", 0x9420, 0x9E00, 0x9400, Padded("Text 64", 32)},
        // 16 text blocks of 512 bytes from 0xB000: block 15 at 0xCE00; blocks 16..31 would fill
        // 0xD000..0xF000.
        KeptTextCase{"99B2", 0xD000, 0xF000, 0xCE00,
                     Padded("line 15\r\n\r\n  second, with comma\r\nlast", 512)}),
    [](const auto& test) { return std::string("Type") + test.param.type; });

// ---- A change to a smaller type keeps what the project holds.

enum class TypeChange { ConnectQuestion, SettingsDialog };

struct TypeChangeCase {
  const char* name;
  const char* simType;
  TypeChange how;
};

class TypeChangeKeepsTheProject : public SmallerTypeDownload,
                                  public ::testing::WithParamInterface<TypeChangeCase> {};

// A new project on a "9AB2" (128 strings, 32 text blocks, registers 0..1279) with a string and a
// text block typed in the variables editor and labels on three user registers. The device turns
// out to be of a type with fewer strings, blocks or registers, and the user takes the change
// (at connect or in the settings dialog): Save As writes everything the project holds, and the
// set opened on the "9AB2" again saves as it did before the change.
TEST_P(TypeChangeKeepsTheProject, TypedTextsAndLabelsAreSavedWhole) {
  const TypeChangeCase& c = GetParam();
  Start(c.simType);
  Select("9AB2");
  Menu("mnu_new");

  Menu("mnu_Format");
  auto* editor = program->frame().findChild<frm_variabili*>();
  ASSERT_NE(editor, nullptr);
  editor->TabStrip1()->setCurrentIndex(1);
  ASSERT_EQ(editor->LstStrings()->topLevelItemCount(), 128);
  editor->LstStrings()->setCurrentItem(editor->LstStrings()->topLevelItem(100));
  editor->TxtStringa()->setText("Pump on");
  editor->CmdSetString()->click();
  editor->TabStrip1()->setCurrentIndex(2);
  ASSERT_EQ(editor->LstBlock()->topLevelItemCount(), 32);
  editor->LstBlock()->setCurrentItem(editor->LstBlock()->topLevelItem(20));
  editor->TxtBlockDesc()->setText("Alarm");
  editor->TxtBlock()->setPlainText("line 1\nline 2");
  editor->CmdStoreBlock()->click();
  editor->CmdOk()->click();
  // As the register edit dialog stores them: one label below 1024 registers, two beyond.
  const std::pair<int, const char*> labels[] = {{500, "Flow"}, {1100, "Heater"}, {1200, "Valve"}};
  for (const auto& [reg, label] : labels)
    state->Device.Registers[static_cast<std::size_t>(reg)].Label = label;
  saveName = Path("before.prj");
  Menu("mnu_saveAs");

  const QString asked = c.how == TypeChange::ConnectQuestion ? ConnectAnswering(QMessageBox::Yes)
                                                             : SettingsAnswering(QMessageBox::Yes);
  EXPECT_TRUE(asked.contains(QString("Change to ")) && asked.contains(QString("(Fw:") + c.simType + ")"))
      << asked.toStdString();
  ASSERT_EQ(state->CurrentDeviceType().Code, c.simType);
  saveName = Path("after.prj");
  Menu("mnu_saveAs");

  // One line per string of the 128, CR LF ended; the typed one is string 100.
  std::string strings;
  for (int i = 0; i < 128; ++i) strings += i == 100 ? "Pump on\r\n" : "\r\n";
  EXPECT_EQ(test::ReadFileBytes(Path("after.str")), strings);
  // Per block of the 32: "<TEXT>" and its description, its text lines (an empty text one empty
  // line), "</TEXT>".
  std::string blocks;
  for (int b = 0; b < 32; ++b) {
    blocks += b == 20 ? "<TEXT>Alarm\r\nline 1\r\nline 2\r\n</TEXT>\r\n" : "<TEXT>\r\n\r\n</TEXT>\r\n";
  }
  EXPECT_EQ(test::ReadFileBytes(Path("after.blk")), blocks);
  // Registers 0..1280 of the "9AB2", a label line and a format line each.
  const QStringList lst = QString::fromStdString(test::ReadFileBytes(Path("after.lst"))).split("\r\n");
  ASSERT_EQ(lst.size(), 2 * 1281 + 1);
  for (const auto& [reg, label] : labels) EXPECT_EQ(lst[2 * reg], label) << reg;

  Select("9AB2");
  openName = Path("after.prj");
  Menu("mnu_openProj");
  saveName = Path("again.prj");
  Menu("mnu_saveAs");
  for (const char* extension : {".str", ".blk", ".lst", ".fmt"}) {
    EXPECT_EQ(test::ReadFileBytes(Path(std::string("again") + extension)),
              test::ReadFileBytes(Path(std::string("before") + extension)))
        << extension;
  }
}

INSTANTIATE_TEST_SUITE_P(
    , TypeChangeKeepsTheProject,
    ::testing::Values(TypeChangeCase{"ConnectQuestionQvr500", "9550", TypeChange::ConnectQuestion},
                      TypeChangeCase{"SettingsDialogQvr500", "9550", TypeChange::SettingsDialog},
                      TypeChangeCase{"ConnectQuestion93B2", "93B2", TypeChange::ConnectQuestion}),
    [](const auto& test) { return std::string(test.param.name); });

// A CSV logger of 40 items made on a "9AB2" (255 variables), downloaded after the type question
// at connect made the device a "9040" (32 variables): the device gets its record cut to 32 items,
// and the project keeps all 40, so that Save As writes the scheduler file it had.
TEST_F(SmallerTypeDownload, ALoggersItemsBeyondTheTypeStayInTheProject) {
  Start("9040");
  Select("9AB2");
  Menu("mnu_new");
  ASSERT_EQ(AddTask(state->Project, state->CurrentDeviceType(), TaskButton::LoggerCsv), 1);
  SchedulerTask& logger = state->Project.Tasks[1];
  logger.ItemCount = 40;
  for (int i = 0; i < 40; ++i) logger.Items[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  saveName = Path("before.prj");
  Menu("mnu_saveAs");

  EXPECT_TRUE(ConnectAnswering(QMessageBox::Yes).contains("Change to"));
  ASSERT_EQ(state->CurrentDeviceType().Code, "9040");
  if (!state->Link.Connection.DebugMode) Click("debug");
  Download();
  EXPECT_EQ(Log().filter("Download Successful").size(), 2) << Log().join("\n").toStdString();

  EXPECT_EQ(state->Project.Tasks[1].ItemCount, 40);
  saveName = Path("after.prj");
  Menu("mnu_saveAs");
  EXPECT_EQ(test::ReadFileBytes(Path("after.skd")), test::ReadFileBytes(Path("before.skd")));
}

// ---- A new project after a type change starts empty.

// A full "9AB2" set opened: 128 strings, 32 text blocks, labels on user registers below and
// beyond the "9040"'s 1024, a watched register and a table. The controller turns out to be a
// "9040" and the user takes the change, starts a new project, and the controller is a "9AB2"
// again: the new project shows, saves and downloads nothing of the set.
TEST_F(SmallerTypeDownload, ANewProjectAfterATypeChangeStartsEmpty) {
  Start("9040");
  Select("9AB2");
  Menu("mnu_new");
  test::FillTextTables(state->Project, 128, 32);
  const int labelled[] = {500, 1100, 1250};
  for (const int reg : labelled) {
    state->Device.Registers[static_cast<std::size_t>(reg)].Label = "Old " + std::to_string(reg);
    state->Device.Registers[static_cast<std::size_t>(reg)].Format = FmtFloat;
  }
  state->Project.WatchList[0] = 1;
  state->Project.WatchList[1] = 1100;
  state->Project.LinTables[0].Nome = "Probe";
  state->Project.LinTables[0].Npunti = 2;
  state->Project.LinTableCount = 1;
  saveName = Path("full.prj");
  Menu("mnu_saveAs");
  OpenFullSet();
  ASSERT_EQ(state->Project.StringTable[1].Text, "Alarm 1, high");

  EXPECT_TRUE(ConnectAnswering(QMessageBox::Yes).contains("Change to"));
  ASSERT_EQ(state->CurrentDeviceType().Code, "9040");
  Menu("mnu_new");
  Click("disconnect");
  // The type code "9AB2", one hex digit to a byte, in input registers 1 and 2.
  sim->SetInput(1, 0x090A);
  sim->SetInput(2, 0x0B02);
  EXPECT_TRUE(ConnectAnswering(QMessageBox::Yes).contains("Change to"));
  ASSERT_EQ(state->CurrentDeviceType().Code, "9AB2");

  Menu("mnu_Format");
  auto* editor = program->frame().findChild<frm_variabili*>();
  ASSERT_NE(editor, nullptr);
  editor->TabStrip1()->setCurrentIndex(1);
  ASSERT_EQ(editor->LstStrings()->topLevelItemCount(), 128);
  QStringList shown;
  for (int i = 0; i < 128; ++i) {
    const QString text = editor->LstStrings()->topLevelItem(i)->text(1);
    if (!text.isEmpty()) shown << text;
  }
  EXPECT_EQ(shown.join(" | ").toStdString(), "");
  editor->CmdOk()->click();

  saveName = Path("new.prj");
  Menu("mnu_saveAs");
  std::string strings;
  for (int i = 0; i < 128; ++i) strings += "\r\n";
  EXPECT_EQ(test::ReadFileBytes(Path("new.str")), strings);
  std::string blocks;
  for (int b = 0; b < 32; ++b) blocks += "<TEXT>\r\n\r\n</TEXT>\r\n";
  EXPECT_EQ(test::ReadFileBytes(Path("new.blk")), blocks);
  EXPECT_EQ(test::ReadFileBytes(Path("new.wtc")), " 0 \r\n");
  EXPECT_EQ(test::ReadFileBytes(Path("new.ptb")), " 0 \r\n");
  // Registers 0..1280, a label line and a format line each: a user register of a new project
  // has no label and the format it has when the program starts, "uInt" (0).
  const QStringList lst = QString::fromStdString(test::ReadFileBytes(Path("new.lst"))).split("\r\n");
  ASSERT_EQ(lst.size(), 2 * 1281 + 1);
  for (const int reg : labelled) {
    EXPECT_EQ(lst[2 * reg].toStdString(), "") << reg;
    EXPECT_EQ(lst[2 * reg + 1].toStdString(), " 0 ") << reg;
  }

  // Strings 0..128 of 32 bytes from 0x8C00 and blocks 0..31 of 512 bytes from 0xB000, all empty.
  if (!state->Link.Connection.DebugMode) Click("debug");
  Paint(0x8C00, 0x8C00 + 129 * 32);
  Paint(0xB000, 0xB000 + 32 * 512);
  Download();
  for (const auto& [first, size] : {std::pair{0x8C00, 129 * 32}, std::pair{0xB000, 32 * 512}}) {
    const Bytes sent = sim->ReadMemory(first, size);
    const auto set = std::find_if(sent.begin(), sent.end(), [](std::uint8_t b) { return b != 0; });
    EXPECT_EQ(set - sent.begin(), size) << std::string(set, std::min(set + 32, sent.end()));
  }
}

// ---- The "Strings" box of a type with strings: the strings, the CSV headers and the text
// blocks go only while it is ticked.

class StringsBox : public SmallerTypeDownload, public ::testing::WithParamInterface<bool> {};

// A new project on a "9AB2" with its strings and text blocks filled and a CSV logger of two
// variables, downloaded with "Strings" as the dialog opens (ticked) or unticked by the user.
TEST_P(StringsBox, GatesTheStringsTheCsvHeadersAndTheTextBlocks) {
  const bool ticked = GetParam();
  Start("9AB2");
  Select("9AB2");
  Menu("mnu_new");
  test::FillTextTables(state->Project, 128, 32);
  ASSERT_EQ(AddTask(state->Project, state->CurrentDeviceType(), TaskButton::LoggerCsv), 1);
  SchedulerTask& logger = state->Project.Tasks[1];
  logger.ItemCount = 2;
  logger.Items[0] = 3;
  logger.Items[1] = 7;
  Connect();
  // Strings 0..128 of 32 bytes from 0x8C00, the CSV header areas of 512 bytes from 0x9E00, text
  // blocks 0..31 of 512 bytes from 0xB000: all of it painted, and the gaps between.
  Paint(0x8C00, 0xF000);

  Click("download");
  frm_Download* dialog = program->downloadDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_FALSE(dialog->chk_str()->isHidden());
  ASSERT_TRUE(dialog->chk_str()->isChecked());
  if (!ticked) dialog->chk_str()->click();
  dialog->cmdDownload()->click();

  const QStringList log = Log();
  const std::string said = log.join("\n").toStdString();
  for (const char* step : {"Strings...", "CSV Headers...", "Blocks..."}) {
    EXPECT_EQ(log.filter(step).size(), ticked ? 1 : 0) << step << "\n" << said;
  }
  // The program and the variables, then the three.
  EXPECT_EQ(log.filter("Download Successful").size(), ticked ? 5 : 2) << said;
  if (!ticked) {
    EXPECT_EQ(FirstWritten(0x8C00, 0xF000), std::nullopt) << "a string, CSV header or text block was written";
    return;
  }
  EXPECT_EQ(sim->ReadMemory(0x8C00 + 2 * 32, 32), Padded("Text 2", 32));
  const ProjectTables& project = state->Project;
  const std::string header = project.Variables[3].CsvHeader + ";" + project.Variables[7].CsvHeader + ";";
  ASSERT_GT(header.size(), 2u);
  EXPECT_EQ(sim->ReadMemory(0x9E00, static_cast<int>(header.size()) + 1), Padded(header, header.size() + 1));
  EXPECT_EQ(sim->ReadMemory(0xB000 + 512, 512), Padded("line 1\r\n\r\n  second, with comma\r\nlast", 512));
}

INSTANTIATE_TEST_SUITE_P(, StringsBox, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Ticked" : "Unticked"); });

// ---- The box only where it gates something: on every type that takes text tables, also one
// without strings of its own, whose CSV headers go with it; on no other type, strings or not.

struct StringsOfferCase {
  const char* name;
  const char* type;
  bool offered;  // the dialog shows the box, ticked
  bool untick;   // the user unticks it
};

// "92A4" is a ZLV9011-USB with no strings and no text blocks; "1340" (PARVO3011) has a string
// and 32 text blocks but takes none of them.
const StringsOfferCase kStringsOfferCases[] = {
    {"UsbWithoutStringsTicked", "92A4", true, false},
    {"UsbWithoutStringsUnticked", "92A4", true, true},
    {"StringsWithoutUsb", "1340", false, false},
};

void PrintTo(const StringsOfferCase& c, std::ostream* out) { *out << c.name; }

class StringsBoxOffer : public SmallerTypeDownload, public ::testing::WithParamInterface<StringsOfferCase> {};

// A new project on the type with all its strings and text blocks filled and a CSV logger of two
// items (variable 0 twice: the "1340" has one variable), downloaded through the dialog against a controller of that type. Device memory from
// the strings to past the last text block is painted first.
TEST_P(StringsBoxOffer, TheBoxIsOfferedExactlyWhereItGatesTheTextTables) {
  const StringsOfferCase& c = GetParam();
  Start(c.type);
  Select(c.type);
  Menu("mnu_new");
  test::FillTextTables(state->Project, 128, 32);
  ASSERT_EQ(AddTask(state->Project, state->CurrentDeviceType(), TaskButton::LoggerCsv), 1);
  SchedulerTask& logger = state->Project.Tasks[1];
  logger.ItemCount = 2;
  logger.Items[0] = 0;
  logger.Items[1] = 0;
  Connect();
  Paint(0x8C00, 0xF000);

  Click("download");
  frm_Download* dialog = program->downloadDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->chk_str()->isHidden(), !c.offered);
  EXPECT_EQ(dialog->chk_str()->isChecked(), c.offered);
  if (c.untick) dialog->chk_str()->click();
  dialog->cmdDownload()->click();

  const bool sent = c.offered && !c.untick;
  const QStringList log = Log();
  const std::string said = log.join("\n").toStdString();
  for (const char* step : {"Strings...", "CSV Headers...", "Blocks..."}) {
    EXPECT_EQ(log.filter(step).size(), sent ? 1 : 0) << step << "\n" << said;
  }
  // The program and the variables, then the three.
  EXPECT_EQ(log.filter("Download Successful").size(), sent ? 5 : 2) << said;
  if (!sent) {
    EXPECT_EQ(FirstWritten(0x8C00, 0xF000), std::nullopt) << "a string, CSV header or text block was written";
    return;
  }
  // String 0 only (a type's strings run from 0 to its count): the empty text, 32 NULs; the
  // header of task 1 at 0x9E00 with its NUL; no text block.
  EXPECT_EQ(sim->ReadMemory(0x8C00, 32), Bytes(32, 0));
  EXPECT_EQ(FirstWritten(0x8C20, 0x9E00), std::nullopt) << "a string past the type's count was written";
  // A new project's variable 0 has the CSV header "Var0"; the logger records it twice.
  EXPECT_EQ(sim->ReadMemory(0x9E00, 11), Padded("Var0;Var0;", 11));
  EXPECT_EQ(FirstWritten(0xB000, 0xF000), std::nullopt) << "a text block was written";
}

INSTANTIATE_TEST_SUITE_P(, StringsBoxOffer, ::testing::ValuesIn(kStringsOfferCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qvr
