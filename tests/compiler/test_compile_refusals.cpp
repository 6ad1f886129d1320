// A refused compile says why, in the user's language, on the line after "Impossible to compile";
// the numbers are worked out by hand from the image layout.
#include <algorithm>
#include <functional>
#include <ostream>
#include <tuple>

#include "compiler/compile_fixture.h"
#include "support/language_cases.h"

namespace qvr::test {
namespace {

struct RefusalCase {
  const char* name;
  std::function<void(AppState&)> setup;
  std::string usage;  // the resource line just above the refusal, when the check got that far
  std::string english;
  std::string italian;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

void AddWriteRungs(AppState& state, int count) {
  for (int i = 0; i < count; ++i) AppendRung(state).Funzione = ClassWriteSingle;
}

// A CSV logger of `items` columns as task `number`: its block header is items + 1 long.
SchedulerTask& AddLogger(AppState& state, int number, int items) {
  TestDevice(state).MaxVariables = 255;
  state.Project.TaskCount = static_cast<std::uint8_t>(number);
  SchedulerTask& task = state.Project.Tasks[static_cast<std::size_t>(number)];
  task.Kind = TaskLoggerCsv;
  task.ItemCount = static_cast<std::uint8_t>(items);
  return task;
}

const RefusalCase kRefusals[] = {
    // 129 records: 4 + 1290 = 1294, then 127 blocks of 34, one of 18 and one of 10: 5640,
    // six bytes past 5634.
    {"size",
     [](AppState& s) {
       for (int i = 0; i < 127; ++i) AppendLocal(s, OpCompare, 34);
       AppendLocal(s, OpCompare, 18);
       AppendLocal(s, OpTimer, 10);
     },
     "  5640 / 5634 Bytes (100%)", "The program takes 5640 bytes, 6 more than the maximum of 5634",
     "Il programma occupa 5640 byte, 6 oltre il massimo di 5634"},
    {"rungs", [](AppState& s) { AddWriteRungs(s, 256); }, "",
     "The program has 256 function blocks, at most 255",
     "Il programma ha 256 blocchi funzione, al massimo 255"},
    // 255 rungs and one page of 32 objects with its closing rung: 288 records.
    {"records",
     [](AppState& s) {
       TestDevice(s).HasDisplay = true;
       AddWriteRungs(s, 255);
       s.Project.DisplayPageCount = 1;
       s.Project.DisplayPages[0].ObjectCount = 32;
     },
     "", "The image needs 288 records for function blocks, display objects and tasks, at most 255",
     "L'immagine richiede 288 record tra blocchi funzione, oggetti display e task, al massimo 255"},
    // 211 columns: header 212, record 212 + 44 = 256.
    {"task_record",
     [](AppState& s) {
       AddWriteRungs(s, 1);
       AddLogger(s, 1, 211);
     },
     "", "Task [1] Logger CSV: record of 256 bytes, at most 255",
     "Task [1] Logger CSV: record di 256 byte, al massimo 255"},
    // With the enable extension 207 columns are one too many: 208 + 44 + 4 = 256. Task 1, an
    // e-mail of 86 bytes, fits.
    {"task_record_with_enable",
     [](AppState& s) {
       TestDevice(s).HasEnableFlag = true;
       AddWriteRungs(s, 1);
       AddLogger(s, 2, 207).EnableByBit = true;
       s.Project.Tasks[1].Kind = TaskEmail;
     },
     "", "Task [2] Logger CSV: record of 256 bytes, at most 255",
     "Task [2] Logger CSV: record di 256 byte, al massimo 255"},
    {"pages",
     [](AppState& s) {
       TestDevice(s).HasDisplay = true;
       AddWriteRungs(s, 1);
       s.Project.DisplayPageCount = 5;
     },
     "", "5 display pages, at most 4", "5 pagine display, al massimo 4"},
    {"tasks",
     [](AppState& s) {
       AddWriteRungs(s, 1);
       s.Project.TaskCount = 37;
     },
     "", "37 tasks, at most 36", "37 task, al massimo 36"},
    {"image_count",
     [](AppState& s) {
       TestDevice(s).HasDisplay = true;
       AddWriteRungs(s, 1);
       s.Project.ImageCount = 10;
     },
     "", "10 display images, at most 9", "10 immagini display, al massimo 9"},
    {"image_bytes",
     [](AppState& s) {
       TestDevice(s).HasDisplay = true;
       AddWriteRungs(s, 1);
       s.Project.ImageCount = 2;
       s.Project.Images[0].ByteCount = 528;
       s.Project.Images[1].Name = "Arrow";
       s.Project.Images[1].ByteCount = 600;
     },
     "", "Display image \"Arrow\": 600 bytes, at most 529",
     "Immagine display \"Arrow\": 600 byte, al massimo 529"},
    // A 1000-byte area: the first image takes 528, the second brings them to 1056.
    {"image_area",
     [](AppState& s) {
       TestDevice(s).HasDisplay = true;
       TestDevice(s).ProgramMaxSize = 1000;
       AddWriteRungs(s, 1);
       s.Project.ImageCount = 2;
       s.Project.Images[0].ByteCount = 528;
       s.Project.Images[1].Name = "Clock";
       s.Project.Images[1].ByteCount = 528;
     },
     "", "The display images up to \"Clock\" take 1056 bytes, more than the program area of 1000",
     "Le immagini display fino a \"Clock\" occupano 1056 byte, oltre l'area programma di 1000"},
    {"no_program_area",
     [](AppState& s) {
       TestDevice(s).ProgramMaxSize = 0;
       AddWriteRungs(s, 1);
     },
     "", "The device type has no program area (0 bytes)",
     "Il tipo di dispositivo non ha area programma (0 byte)"},
    {"errors",
     [](AppState& s) {
       for (int i = 0; i < 22; ++i) AppendJump(s, OpGoto, "NOWHERE");
     },
     "", "More than 21 errors: only the first 21 are listed",
     "Più di 21 errori: elencati solo i primi 21"},
};

using RefusalParam = CaseInLanguage<RefusalCase>;

class CompileRefusalTest : public ::testing::TestWithParam<RefusalParam> {};

TEST_P(CompileRefusalTest, NamesItsReasonAfterTheRefusal) {
  const auto& [c, language] = GetParam();
  const bool italian = language == LangItalian;
  auto state = MakeCompileState();
  c.setup(*state);
  LoadUiTexts(*state, language);
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);

  std::string all;
  for (const std::string& line : ui.log) all += line + "\n";
  const std::vector<std::string> refusal = {
      italian ? "Controllo errori : Errore" : "Error check : Error",
      italian ? "Impossibile compilare" : "Impossible to compile",
      " - " + (italian ? c.italian : c.english)};
  const auto at = std::search(ui.log.begin(), ui.log.end(), refusal.begin(), refusal.end());
  ASSERT_NE(at, ui.log.end()) << all;
  if (!c.usage.empty()) {
    ASSERT_NE(at, ui.log.begin()) << all;
    EXPECT_EQ(*(at - 1), c.usage) << all;
  }
  // Only the listed errors follow the reason.
  for (auto line = at + 3; line != ui.log.end(); ++line) {
    EXPECT_TRUE(line->starts_with(" - Function Block ")) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompileRefusalTest,
                         InEachLanguage(kRefusals),
                         CaseInLanguageName<RefusalCase>);

}  // namespace
}  // namespace qvr::test
