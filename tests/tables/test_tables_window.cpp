// The tables window `Input_Tab`: its refusals keep the input, its stores lay the tables out,
// numbers in the user's notation, the table file through its buttons; then, in the whole
// program, the Tools menu item and the picker behind the Linearization block's "Set".
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/shown_frame_fixture.h"
#include "blocks/block_dialog.h"
#include "project/program_editor.h"
#include "project/program_rows.h"
#include "support/recording_ui.h"
#include "support/typed_numbers.h"
#include "support/ui_texts.h"
#include "tables/table_layout.h"
#include "tables/tables_window.h"

namespace qvr::test {
namespace {

struct TablesWindowFixture : ::testing::Test {
  void SetUp() override { QGuiApplication::setQuitOnLastWindowClosed(false); }
  // Back to the desktop the program runs under, which the Italian run of the tests sets.
  void TearDown() override { QLocale::setDefault(QLocale::system()); }

  std::unique_ptr<Input_Tab> Open() {
    auto window = std::make_unique<Input_Tab>(*project, modified, session, texts, ui);
    window->SetFilePicker([this](QWidget*, bool) { return chosen; });
    return window;
  }
  void AddTable(const std::string& name, int points) {
    LinTable& t = project->LinTables[project->LinTableCount++];
    t.Nome = name;
    t.Npunti = static_cast<std::uint8_t>(points);
  }
  // Types into the fields as a user would: the count change runs on the edit.
  static void Type(QLineEdit* box, const QString& text) {
    box->setText(text);
    emit box->textEdited(text);
  }
  static void Enter(Input_Tab& w, const QString& name, const QString& count) {
    w.txt_NomeTab()->setEditText(name);
    Type(w.txt_Npunti(), count);
  }
  std::string WriteFile(const char* name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path.toStdString();
  }
  static std::vector<bool> Shown(const Input_Tab& w) {
    std::vector<bool> shown;
    for (int r = 0; r < kTableRows; ++r) shown.push_back(!w.pTab(r)->isHidden());
    return shown;
  }

  std::unique_ptr<ProjectTables> project = std::make_unique<ProjectTables>();
  bool modified = false;
  TablesSession session;
  LanguageTexts texts = UiTextsOf(LangEnglish);
  RecordingUi ui;
  QTemporaryDir dir;
  std::string chosen;
};

TEST_F(TablesWindowFixture, RefusedOkKeepsTheWindowOpenWithTheInput) {
  struct Refusal {
    const char* name;
    int tablesBefore;
    QString tableName;
    QString input1;
    std::string message;
  };
  const std::vector<Refusal> cases = {
      {"no name", 0, "", "0", kCheckTableName},
      {"no number", 0, "T", "abc", "Input of point 2 is not a number"},
      {"double quote", 0, "T\"1", "0", "The table name must not contain a double quote (\")"},
      {"tenth table", kLinTableSlots, "T9", "0", "9 tables at most: choose a table to overwrite it"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    project = std::make_unique<ProjectTables>();
    for (int i = 0; i < c.tablesBefore; ++i) AddTable("T" + std::to_string(i), 2);
    ui.messages.clear();
    session.TabAttiva = 7;
    auto w = Open();
    w->show();
    Enter(*w, c.tableName, "3");
    w->txt_TabA(1)->setText(c.input1);
    w->cmd_ok(1)->click();

    EXPECT_EQ(ui.messages, (std::vector<std::string>{c.message}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->txt_NomeTab()->currentText(), c.tableName);
    EXPECT_EQ(w->txt_TabA(1)->text(), c.input1);
    EXPECT_EQ(project->LinTableCount, c.tablesBefore);
    EXPECT_EQ(session.TabAttiva, 7);
  }
}

TEST_F(TablesWindowFixture, InsertAndOkLayTheTablesOutAgain) {
  AddTable("A", 10);
  AddTable("B", 26);  // placement words left stale, as after a ">>" and Annulla elsewhere
  session.TabAttiva = -1;
  auto w = Open();
  w->show();
  EXPECT_EQ(w->ListaTab()->count(), 2);
  Enter(*w, "C", "2");
  ASSERT_TRUE(w->cmd_Insert_Click());
  EXPECT_EQ(project->LinTableCount, 3);
  EXPECT_EQ(project->LinTables[0].Placement2, -22);
  EXPECT_EQ(project->LinTables[1].Placement2, -26);
  EXPECT_EQ(project->LinTables[2].Placement2, -29);
  EXPECT_EQ(w->ListaTab()->count(), 3);
  EXPECT_EQ(w->ListaTab()->currentRow(), -1);  // the table added is not selected
  EXPECT_TRUE(modified);

  // OK on table B shrunk to 9 points, which moves C.
  w->ListaTab()->setCurrentRow(1);
  EXPECT_EQ(w->txt_Npunti()->text(), "26");
  Type(w->txt_Npunti(), "9");
  w->cmd_ok(1)->click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(project->LinTableCount, 3);
  EXPECT_EQ(project->LinTables[1].Npunti, 9);
  EXPECT_EQ(project->LinTables[1].Placement2, -24);  // s = -22 - 1 + 1, 2 chunks
  EXPECT_EQ(project->LinTables[2].Placement2, -25);  // s = -24 - 1 + 1, 1 chunk
  EXPECT_EQ(session.TabAttiva, 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TablesWindowFixture, CountFieldShowsUpToEightRowsAndRefusesOutsideTwoTo26) {
  auto w = Open();
  w->show();
  // Opening shows 8 rows with the scroll bar off.
  EXPECT_EQ(w->txt_Npunti()->text(), "8");
  EXPECT_FALSE(w->VScroll1()->isEnabled());
  std::vector<bool> eight(kTableRows, false);
  for (int r = 0; r < 8; ++r) eight[r] = true;
  EXPECT_EQ(Shown(*w), eight);

  Type(w->txt_Npunti(), "5");
  std::vector<bool> five(kTableRows, false);
  for (int r = 0; r < 5; ++r) five[r] = true;
  EXPECT_EQ(Shown(*w), five);

  Type(w->txt_Npunti(), "1");
  EXPECT_EQ(ui.messages, (std::vector<std::string>{kPointCountRange}));
  EXPECT_EQ(Shown(*w), five);  // nothing else happens

  Type(w->txt_Npunti(), "12");
  EXPECT_TRUE(w->VScroll1()->isEnabled());
  w->VScroll1()->setValue(w->VScroll1()->maximum());
  std::vector<bool> lastEight(kTableRows, false);
  for (int r = 4; r < 12; ++r) lastEight[r] = true;  // points 5 to 12
  EXPECT_EQ(Shown(*w), lastEight);
  EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(TablesWindowFixture, CommaNotationInFieldsAndAPointInTheFile) {
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  auto w = Open();
  Enter(*w, "a,b", "2");
  w->txt_TabA(0)->setText("2,5");
  w->txt_TabA(1)->setText("-1");
  w->txt_TabB(0)->setText("10");
  w->txt_TabB(1)->setText("20");
  chosen = dir.filePath("t.csv").toStdString();
  w->cmd_Save_Click();
  QFile file(QString::fromStdString(chosen));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), "\"a,b\"\r\n 2\r\n 2.5\r\n-1\r\n 10\r\n 20\r\n");
  EXPECT_EQ(project->LinTableCount, 0);  // saving stores nothing

  // Loaded into a fresh opening: the same table back in the user's notation.
  w = Open();
  w->cmd_Load_Click();
  EXPECT_EQ(w->txt_NomeTab()->currentText(), "a,b");
  EXPECT_EQ(w->txt_Npunti()->text(), "2");
  EXPECT_EQ(w->txt_TabA(0)->text(), "2,5");
  EXPECT_EQ(w->txt_TabB(1)->text(), "20");
  EXPECT_TRUE(ui.messages.empty());
}

// The fields are read with the desktop's separators, under the desktop the test runs on: a text
// that could mean two numbers ("10.000" on a comma desktop, "0,75" on a point one) is refused by
// OK with the field's own message, and no table is stored.
TEST_F(TablesWindowFixture, FieldsReadTheDesktopsSeparators) {
  for (const TypedNumberCase& c : DesktopNumberCases()) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromLatin1(c.text);
    project = std::make_unique<ProjectTables>();
    ui.messages.clear();
    auto w = Open();
    w->show();
    Enter(*w, "T", "2");
    w->txt_TabA(0)->setText(text);
    w->txt_TabA(1)->setText("100");
    w->txt_TabB(0)->setText("0");
    w->txt_TabB(1)->setText(text);
    w->cmd_ok(1)->click();
    if (c.value) {
      EXPECT_TRUE(ui.messages.empty());
      ASSERT_EQ(project->LinTableCount, 1);
      EXPECT_EQ(project->LinTables[0].Ingresso[0], *c.value);
      EXPECT_EQ(project->LinTables[0].Uscita[1], *c.value);
    } else {
      EXPECT_EQ(ui.messages, (std::vector<std::string>{"Input of point 1 is not a number"}));
      EXPECT_EQ(project->LinTableCount, 0);
    }
  }
}

TEST_F(TablesWindowFixture, DamagedFileIsNamedByLineAndTheFieldsStay) {
  auto w = Open();
  Enter(*w, "Mine", "3");
  w->txt_TabA(0)->setText("7");
  chosen = WriteFile("short.csv", "A\r\n 3\r\n 0\r\n 1\r\n");
  w->cmd_Load_Click();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"short.csv, line 5: the file ends after 2 of 3 inputs"}));
  EXPECT_EQ(w->txt_NomeTab()->currentText(), "Mine");
  EXPECT_EQ(w->txt_Npunti()->text(), "3");
  EXPECT_EQ(w->txt_TabA(0)->text(), "7");

  // 27 points fill the rows, and the count asks to be corrected before a store.
  ui.messages.clear();
  std::string big = "Big\r\n 27\r\n";
  for (int i = 0; i < 54; ++i) big += " " + std::to_string(i) + "\r\n";
  chosen = WriteFile("big.csv", big);
  w->cmd_Load_Click();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{kPointCountRange}));
  EXPECT_EQ(w->txt_TabA(26)->text(), "26");
  EXPECT_EQ(w->txt_TabB(26)->text(), "53");
  EXPECT_FALSE(w->cmd_Insert_Click());
  EXPECT_EQ(ui.messages.back(), kCheckPointCount);
}

// ---- In the whole program

struct TablesProgramFixture : ShownProgramFixture {
  // Runs `step` on the picker once the block dialog waits for it; closes it if the step did not.
  void WhenPicking(std::function<void(Input_Tab&)> step) {
    QTimer::singleShot(0, [this, step] {
      Input_Tab* w = program->tablesWindow();
      ASSERT_NE(w, nullptr);
      step(*w);
    });
    QTimer::singleShot(5000, [this] {
      if (Input_Tab* w = program->tablesWindow()) w->close();
    });
  }
  comandi* LinearizationDialog() {
    program->programEditor().OpenProgramView();
    EXPECT_TRUE(AddRungRow(*state, program->ui()));
    program->programEditor().RowsChanged();
    program->programEditor().ModifyRung(1);
    comandi* dialog = program->programEditor().Dialog();
    dialog->ChooseBlock(30);  // Linearization: its table row is row 1
    return dialog;
  }
};

TEST_F(TablesProgramFixture, ToolsTablesOpensTheOneWindow) {
  QAction* item = program->frame().MenuItem("mnu_Tables");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isVisible());
  EXPECT_EQ(program->tablesWindow(), nullptr);
  item->trigger();
  Input_Tab* w = program->tablesWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(w->parentWidget()), nullptr);
  item->trigger();
  EXPECT_EQ(program->tablesWindow(), w);
}

TEST_F(TablesProgramFixture, PickerHandsBackTheChoiceOnOkAndTheBlocksOwnOtherwise) {
  state->Project.LinTableCount = 2;
  state->Project.LinTables[0] = {"PT100", 2};
  state->Project.LinTables[1] = {"NTC", 3};
  comandi* dialog = LinearizationDialog();
  QPushButton* set = dialog->findChild<QPushButton*>("cmd_Set_1");
  ASSERT_NE(set, nullptr);
  EXPECT_FALSE(set->isHidden());
  ASSERT_EQ(dialog->Form().Rows[1].ValueIndex, 0);

  int shownAtOpening = -2;
  WhenPicking([&shownAtOpening](Input_Tab& w) {
    shownAtOpening = w.ListaTab()->currentRow();
    w.ListaTab()->setCurrentRow(1);
    w.cmd_ok(1)->click();
  });
  set->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the main loop would
  EXPECT_EQ(shownAtOpening, 0);  // the block's own table selected at opening
  EXPECT_EQ(dialog->Form().Rows[1].ValueIndex, 1);
  EXPECT_EQ(dialog->Form().Rows[1].Text, "NTC");

  // A table added, then the window closed by its frame: the block keeps NTC, and lists K.
  WhenPicking([](Input_Tab& w) {
    w.txt_NomeTab()->setEditText("K");
    ASSERT_TRUE(w.cmd_Insert_Click());
    w.ListaTab()->setCurrentRow(2);
    w.parentWidget()->close();
  });
  set->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the main loop would
  EXPECT_EQ(state->Project.LinTableCount, 3);
  EXPECT_EQ(dialog->Form().Rows[1].ValueIndex, 1);
  EXPECT_EQ(dialog->Form().Rows[1].Values.size(), 3u);

  // Annulla the same.
  WhenPicking([](Input_Tab& w) {
    w.ListaTab()->setCurrentRow(0);
    w.cmd_ok(0)->click();
  });
  set->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the main loop would
  EXPECT_EQ(dialog->Form().Rows[1].ValueIndex, 1);
}

}  // namespace
}  // namespace qvr::test
