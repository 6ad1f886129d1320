// The toolbar's compile key on projects the controller image cannot hold: the Log window says
// why after "Impossible to compile", in the language the program runs in, and each reason is read
// whole in the narrow window, on as many rows as it takes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QScrollBar>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "app/application.h"
#include "app/log_window.h"
#include "app/shown_frame_fixture.h"
#include "blocks/catalogue.h"
#include "project/project_lifecycle.h"
#include "scheduler/tasks.h"
#include "support/language_cases.h"
#include "support/log_rows.h"

namespace qvr {
namespace {

struct CompileKeyCase {
  const char* name;
  std::function<void(Application&, AppState&)> setup;
  QString usage;  // the resource line, when the check gets that far
  QString english;  // the reason, after " - "
  QString italian;
};

void PrintTo(const CompileKeyCase& c, std::ostream* os) { *os << c.name; }

// A local block as the block dialog leaves it, in rung `n` of the main program (one past the
// last appends it).
void PutBlock(AppState& state, int n, std::int16_t opcode, std::int16_t length) {
  ProgramSlot& slot = state.Project.Programs[0];
  slot.RungCount = std::max<std::int16_t>(slot.RungCount, static_cast<std::int16_t>(n));
  Rung& rung = slot.Rungs[static_cast<std::size_t>(n)];
  rung = Rung{};
  rung.Funzione = ClassLocal;
  rung.TipoFunz = opcode;
  rung.EncodedLength = length;
  rung.Valid = true;
}

// A new project starts with one empty rung.
const CompileKeyCase kCompileKeyCases[] = {
    {"rungs",
     [](Application& program, AppState& state) {
       for (int i = 0; i < 255; ++i) program.frame().Toolbar1_ButtonClick("rung_add_after");
       ASSERT_EQ(state.Project.Programs[0].RungCount, 256);
     },
     "",
     "The program has 256 function blocks, at most 255",
     "Il programma ha 256 blocchi funzione, al massimo 255"},
    // 129 records (4 + 1290 = 1294) and their blocks: 127 x 34 + 18 + 10 = 4346, 5640 in all.
    {"size",
     [](Application&, AppState& state) {
       PutBlock(state, 1, OpTimer, 10);
       for (int n = 2; n <= 128; ++n) PutBlock(state, n, OpCompare, 34);
       PutBlock(state, 129, OpCompare, 18);
     },
     "    5640 / 5634 Bytes (100%)",
     "The program takes 5640 bytes, 6 more than the maximum of 5634",
     "Il programma occupa 5640 byte, 6 oltre il massimo di 5634"},
    // A CSV logger of 211 columns: a block header of 212 and a record of 212 + 44 = 256.
    {"task_record",
     [](Application&, AppState& state) {
       state.Project.TaskCount = 1;
       state.Project.Tasks[1].Kind = TaskLoggerCsv;
       state.Project.Tasks[1].ItemCount = 211;
     },
     "",
     "Task [1] Logger CSV: record of 256 bytes, at most 255",
     "Task [1] Logger CSV: record di 256 byte, al massimo 255"},
    // A linearisation block whose table the project no longer holds, as an open leaves it when
    // the table file is missing.
    {"table_missing",
     [](Application&, AppState& state) {
       PutBlock(state, 2, OpArith, 34);
       Rung& rung = state.Project.Programs[0].Rungs[2];
       rung.Sottofunzione = ArithLinearize;
       rung.ArgTexts[1] = "Curve";
       state.Project.LinTableCount = 0;
     },
     "",
     "Function Block 2 : table \"Curve\" is not in the project",
     "Function Block 2 : la tabella \"Curve\" non è nel progetto"},
    // Two CSV loggers where the type takes one.
    {"tasks_for_the_type",
     [](Application&, AppState& state) {
       DeviceType& type = state.Device.DeviceTypes[state.Link.Connection.DeviceIndex()];
       for (int i = 0; i < 2; ++i) ASSERT_EQ(AddTask(state.Project, type, TaskButton::LoggerCsv), i + 1);
       type.MaxTasks = 1;
     },
     "",
     "Task 2 : more tasks than the device type takes (1)",
     "Task 2 : più task di quanti ne accetta il tipo di dispositivo (1)"},
    // A CSV logger of two columns whose headers take 255 characters each: with their ";" the
    // line is 512 characters, one more than its area holds with the closing 0.
    {"csv_header",
     [](Application&, AppState& state) {
       ASSERT_TRUE(state.CurrentDeviceType().HasUsb);
       ASSERT_EQ(AddTask(state.Project, state.CurrentDeviceType(), TaskButton::LoggerCsv), 1);
       SchedulerTask& task = state.Project.Tasks[1];
       task.ItemCount = 2;
       task.Items[0] = 3;
       task.Items[1] = 7;
       state.Project.Variables[3].CsvHeader = std::string(255, 'a');
       state.Project.Variables[7].CsvHeader = std::string(255, 'b');
     },
     "",
     "Task 1 : CSV header line of 512 characters (at most 511)",
     "Task 1 : riga di intestazione CSV di 512 caratteri (al massimo 511)"},
    // The type given a display: one image of 500 bytes at the top of the 5634, from 5134. The
    // records: the 119 main rungs (the first empty) and the page's closing rung, 4 + 1200 = 1204;
    // 118 blocks of 34 and the closing rung's 2 end at 1204 + 4012 + 2 = 5218.
    {"blocks_reach_images",
     [](Application&, AppState& state) {
       state.Device.DeviceTypes[state.Link.Connection.DeviceIndex()].HasDisplay = true;
       state.Project.ImageCount = 1;
       state.Project.Images[0].ByteCount = 500;
       for (int n = 2; n <= 119; ++n) PutBlock(state, n, OpCompare, 34);
     },
     "    5718 / 5634 Bytes (101%)",
     "The function blocks would reach the display images: blocks end at 5218, images start at 5134",
     "I blocchi funzione raggiungerebbero le immagini display: i blocchi finiscono a 5218, le immagini "
     "iniziano a 5134"},
};

using CompileKeyParam = test::CaseInLanguage<CompileKeyCase>;

struct CompileKeyRefusal : ShownProgramFixture, ::testing::WithParamInterface<CompileKeyParam> {};

TEST_P(CompileKeyRefusal, LogNamesTheReason) {
  const auto& [c, language] = GetParam();
  const bool italian = language == LangItalian;
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  // A controller of the family without display: 5634 bytes of program, 255 variables.
  const auto& types = state->Device.DeviceTypes;
  const auto type =
      std::find_if(types.begin(), types.end(), [](const DeviceType& t) { return t.Code == "9AB2"; });
  ASSERT_NE(type, types.end());
  SetStartUpDeviceType(*state, static_cast<std::uint8_t>(type - types.begin()));
  // The language first: loading its texts builds the device-type table afresh.
  SetLanguage(*state, program->frame(), language);
  c.setup(*program, *state);

  program->frame().Toolbar1_ButtonClick("proj_comp");
  Log* log = program->frame().LogForm();
  QStringList lines;
  for (int i = 0; i < log->LineCount(); ++i) lines << log->Line(i);
  const std::string all = lines.join("\n").toStdString();
  const int at = lines.indexOf(italian ? "  Impossibile compilare" : "  Impossible to compile");
  ASSERT_GT(at, 0) << all;
  EXPECT_EQ(lines[at - 1], italian ? "  Controllo errori : Errore" : "  Error check : Error") << all;
  ASSERT_LT(at + 1, lines.size()) << all;
  int rows = 0;
  EXPECT_EQ(test::WrappedEntry(lines, at + 1, &rows), " - " + (italian ? c.italian : c.english)) << all;
  EXPECT_EQ(at + 1 + rows, lines.size()) << all;
  if (!c.usage.isEmpty()) {
    EXPECT_EQ(lines[at - 2], c.usage) << all;
  }

  // Nothing of it is out of sight: no row needs the list scrolled across.
  EXPECT_EQ(test::RowsWiderThanTheList(*log), QStringList{}) << all;
  QCoreApplication::processEvents();
  EXPECT_EQ(log->Testo()->horizontalScrollBar()->maximum(), 0) << all;
}

INSTANTIATE_TEST_SUITE_P(Cases, CompileKeyRefusal,
                         test::InEachLanguage(kCompileKeyCases),
                         test::CaseInLanguageName<CompileKeyCase>);

// A program without rungs: the check's one line says why, whole in the window.
struct NoRungs : ShownProgramFixture, ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(NoRungs, TheCheckLineIsReadWhole) {
  const bool italian = GetParam() == LangItalian;
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  state->Project.Programs[0].RungCount = 0;  // its one rung deleted
  SetLanguage(*state, program->frame(), GetParam());

  program->frame().Toolbar1_ButtonClick("proj_comp");
  Log* log = program->frame().LogForm();
  const QStringList lines = test::LogRows(*log);
  const std::string all = lines.join("\n").toStdString();
  ASSERT_FALSE(lines.isEmpty());
  int rows = 0;
  EXPECT_EQ(test::WrappedEntry(lines, 0, &rows),
            italian ? "Controllo errori : Il programma deve contenere almeno 1 blocco funzione"
                    : "Error check : The application must contain at least 1 function block")
      << all;
  EXPECT_GT(rows, 1) << all;
  EXPECT_EQ(lines.mid(rows), QStringList{italian ? "  Impossibile compilare" : "  Impossible to compile"})
      << all;
  EXPECT_EQ(test::RowsWiderThanTheList(*log), QStringList{}) << all;
  QCoreApplication::processEvents();
  EXPECT_EQ(log->Testo()->horizontalScrollBar()->maximum(), 0) << all;
}

INSTANTIATE_TEST_SUITE_P(, NoRungs, ::testing::Values(LangEnglish, LangItalian), [](const auto& p) {
  return std::string(p.param == LangItalian ? "italian" : "english");
});

}  // namespace
}  // namespace qvr
