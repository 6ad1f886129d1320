// The toolbar's compile key on projects the controller image cannot hold: the Log window says
// why after "Impossible to compile", in the language the program runs in.
#include <gtest/gtest.h>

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
#include "support/language_cases.h"

namespace qvr {
namespace {

struct CompileKeyCase {
  const char* name;
  std::function<void(Application&, AppState&)> setup;
  QString usage;  // the resource line, when the check gets that far
  QString english;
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
  state->Link.Connection.DeviceIndex = static_cast<std::uint8_t>(type - types.begin());
  c.setup(*program, *state);
  SetLanguage(*state, program->frame(), language);

  program->frame().Toolbar1_ButtonClick("proj_comp");
  Log* log = program->frame().LogForm();
  QStringList lines;
  for (int i = 0; i < log->LineCount(); ++i) lines << log->Line(i);
  const std::string all = lines.join("\n").toStdString();
  const int at = lines.indexOf(italian ? "  Impossibile compilare" : "  Impossible to compile");
  ASSERT_GT(at, 0) << all;
  EXPECT_EQ(lines[at - 1], italian ? "  Controllo errori : Errore" : "  Error check : Error") << all;
  ASSERT_LT(at + 1, lines.size()) << all;
  EXPECT_EQ(lines[at + 1], "   - " + (italian ? c.italian : c.english)) << all;
  if (!c.usage.isEmpty()) {
    EXPECT_EQ(lines[at - 2], c.usage) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompileKeyRefusal,
                         test::InEachLanguage(kCompileKeyCases),
                         test::CaseInLanguageName<CompileKeyCase>);

}  // namespace
}  // namespace qvr
