// A project made for one device type downloaded, through the running program's windows, to a
// controller of a type with smaller tables (the device simulator over TCP): what lies beyond
// the type's tables in device memory is never written, and nothing of the set is lost.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "app/principale.h"
#include "app/startup.h"
#include "model/device_table.h"
#include "project/project_lifecycle.h"
#include "support/factory_program.h"
#include "support/file_bytes.h"
#include "support/log_rows.h"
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
    state->Link.Connection.DeviceIndex =
        static_cast<std::uint8_t>(FindDeviceTypeByCode(state->Device.DeviceTypes, code).value());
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

// ---- More variables than the type takes: refused before anything is sent.

struct RefusalCase {
  const char* name;
  const char* selectedAtOpen;  // the type selected when the set is opened
  bool typeQuestion;           // the connect finds the "9040" and the user takes it
};

class TooManyVariables : public SmallerTypeDownload, public ::testing::WithParamInterface<RefusalCase> {};

// The full set of 255 variables against a "9040", whose table holds 32 records of 16 bytes from
// 0x1E00 to 0x2000: the compile names both counts, and the controller, halted and stopped,
// gets no memory write at all (the program area from 0x0200 and the variables' count byte at
// 0x1DFF with everything after it keep what they held).
TEST_P(TooManyVariables, RefusedAtCompileAndNothingIsWritten) {
  Start("9040");
  SaveFullSet();
  Select(GetParam().selectedAtOpen);
  OpenFullSet();
  ASSERT_EQ(state->Project.VariableCount, 255);

  QString asked;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&asked] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->button(QMessageBox::Yes)) return;
    asked = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  answer.start(20);
  Connect();
  answer.stop();
  EXPECT_EQ(asked.contains("Change to"), GetParam().typeQuestion) << asked.toStdString();
  ASSERT_EQ(state->CurrentDeviceType().Code, "9040");

  Paint(0x0200, 0x3000);
  Download();

  // The reason is read whole in the narrow window, on as many rows as it takes.
  const QStringList rows = Log();
  ASSERT_EQ(rows.filter("255 variables").size(), 1) << rows.join("\n").toStdString();
  const int at = static_cast<int>(rows.indexOf(rows.filter("255 variables").front()));
  EXPECT_EQ(test::WrappedEntry(rows, at), " - 255 variables: more than the device type takes (32)")
      << rows.join("\n").toStdString();
  EXPECT_EQ(Log().filter("Downloading Variables...").size(), 0);
  EXPECT_EQ(sim->LastRequest(), (Bytes{10, 6, 0, 0, 0, 252}));  // the stop before the compile
  EXPECT_EQ(FirstWritten(0x0200, 0x3000), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(, TooManyVariables,
                         ::testing::Values(RefusalCase{"TypeSelectedBeforeTheOpen", "9040", false},
                                           RefusalCase{"TypeChangedAtConnect", "9AB2", true}),
                         [](const auto& test) { return std::string(test.param.name); });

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

}  // namespace
}  // namespace qvr
