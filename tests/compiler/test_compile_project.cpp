// The compile driver: record counting, the log lines, the size check, errors and the parts
// that only display controllers carry.
#include "compiler/compile_fixture.h"

namespace qvr::test {
namespace {

const std::vector<std::string> kFailureLines = {"Error check : Error", "Impossible to compile"};

std::vector<std::string> FailureLog(std::vector<std::string> before,
                                    const std::vector<std::string>& errors) {
  before.insert(before.end(), kFailureLines.begin(), kFailureLines.end());
  before.insert(before.end(), errors.begin(), errors.end());
  return before;
}

void AddWrites(AppState& state, int count) {
  for (int i = 0; i < count; ++i) AppendRung(state).Funzione = ClassWriteSingle;
}

TEST(CompileProject, EmptyMainProgram) {
  auto state = MakeCompileState();
  state->Editor.CurrentProgram = 2;
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  EXPECT_EQ(ui.log, (std::vector<std::string>{
                        "Error check : The application must contain at least 1 function block",
                        "Impossible to compile"}));
  EXPECT_EQ(state->Editor.CurrentProgram, 0);
}

TEST(CompileProject, UnresolvedLabel) {
  auto state = MakeCompileState();
  AppendJump(*state, OpGoto, "NOWHERE");
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  EXPECT_EQ(ui.log,
            FailureLog({"-- start --", "Compiling"}, {" - Function Block 1 : Label Error"}));
  ASSERT_EQ(state->Compiler.CompileErrorCount, 1);
  EXPECT_EQ(state->Compiler.CompileErrors[0].Rung, 1);
  EXPECT_EQ(state->Compiler.CompileErrors[0].Message, "Label Error");
}

// The texts come from the language table.
TEST(CompileProject, ItalianLog) {
  auto state = MakeCompileState();
  LoadUiTexts(*state, LangItalian);
  RecordingUi empty;
  EXPECT_EQ(CompileProject(*state, empty), 0);
  EXPECT_EQ(empty.log,
            (std::vector<std::string>{
                "Controllo errori : Il programma deve contenere almeno 1 blocco funzione",
                "Impossibile compilare"}));

  AppendLocal(*state, OpReturn, 2);
  RecordingUi ok;
  EXPECT_EQ(CompileProject(*state, ok), 16);
  EXPECT_EQ(ok.log, (std::vector<std::string>{
                        "-- start --", "Compilazione in corso", "Controllo errori : OK",
                        "Utilizzo Risorse :", "  16 / 5634 Bytes (0%)", "Compilato"}));

  AppendJump(*state, OpCall, "NOWHERE");
  RecordingUi failed;
  EXPECT_EQ(CompileProject(*state, failed), 0);
  EXPECT_EQ(failed.log, (std::vector<std::string>{
                            "-- start --", "Compilazione in corso", "Controllo errori : Errore",
                            "Impossibile compilare", " - Function Block 2 : Errore Etichetta"}));
}

// 5634 bytes: header 4; a write (10), a return (12), a timer (20) and 127 blocks of 34 bytes
// (44 each). The last block ends with 0xFF at offset 5633.
void FullSizeProject(AppState& state) {
  AddWrites(state, 1);
  AppendLocal(state, OpReturn, 2);
  AppendLocal(state, OpTimer, 10);
  for (int i = 0; i < 127; ++i)
    SetSlot(AppendLocal(state, OpCompare, 34), 7, {0xFF, 0xFF, 0xFF, 0xFF});
}

struct SizeCase {
  const char* name;
  std::uint16_t max;
  std::int32_t result;
  std::vector<std::string> log;
  int lastByte;  // image offset 5633
};

class SizeCheckTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeCheckTest, AtTheDeviceMaximum) {
  const SizeCase& c = GetParam();
  auto state = MakeCompileState();
  TestDevice(*state).ProgramMaxSize = c.max;
  FullSizeProject(*state);
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), c.result);
  EXPECT_EQ(ui.log, c.log);
  EXPECT_EQ(state->Compiler.ImageDataEnd, 5634);
  EXPECT_EQ(state->Compiler.ControllerImage[5633], c.lastByte);
  EXPECT_EQ(state->Compiler.ControllerImage[5634], 0);
}

const SizeCase kSizeCases[] = {
    {"fits_exactly",
     5634,
     5634,
     {"-- start --", "Compiling", "Error check : OK",
      "Resource usage :", "  5634 / 5634 Bytes (100%)", "Compiled"},
     0xFF},
    {"one_byte_over",
     5633,
     0,
     {"-- start --", "Compiling", "Error check : OK", "Resource usage :",
      "  5634 / 5633 Bytes (100%)", "Error check : Error", "Impossible to compile",
      " - The program takes 5634 bytes, 1 more than the maximum of 5633"},
     0},
    {"customer_maximum",
     7664,
     5634,
     {"-- start --", "Compiling", "Error check : OK",
      "Resource usage :", "  5634 / 7664 Bytes (73%)", "Compiled"},
     0xFF},
};
INSTANTIATE_TEST_SUITE_P(Cases, SizeCheckTest, ::testing::ValuesIn(kSizeCases), ByName());

// The header counts records in one byte: 255 compile, 256 do not.
TEST(CompileProject, RecordCountLimit) {
  auto state = MakeCompileState();
  AddWrites(*state, 255);
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 2554);
  EXPECT_EQ(ui.log, SuccessLog("  2554 / 5634 Bytes (45%)"));
  EXPECT_EQ(state->Compiler.ControllerImage[0], 255);

  AddWrites(*state, 1);
  RecordingUi over;
  EXPECT_EQ(CompileProject(*state, over), 0);
  EXPECT_EQ(over.log, FailureLog({}, {" - The program has 256 function blocks, at most 255"}));

  // Tasks count too.
  state->Project.Programs[0].RungCount = 250;
  state->Project.TaskCount = 6;
  RecordingUi withTasks;
  EXPECT_EQ(CompileProject(*state, withTasks), 0);
  EXPECT_EQ(withTasks.log,
            FailureLog({}, {" - The image needs 256 records for function blocks, display objects and "
                            "tasks, at most 255"}));
}

// More variables than the device type takes are no reason to refuse a compile: a new project
// has one per variable of the type it was made on, and the download sends the type's count.
TEST(CompileProject, MoreVariablesThanTheDeviceTypeTakesCompile) {
  for (const std::uint8_t language : {LangEnglish, LangItalian}) {
    SCOPED_TRACE(static_cast<int>(language));
    auto state = MakeCompileState();
    LoadUiTexts(*state, language);
    AppendLocal(*state, OpReturn, 2);
    TestDevice(*state).MaxVariables = 32;
    state->Project.VariableCount = 255;
    RecordingUi ui;
    EXPECT_EQ(CompileProject(*state, ui), 16);
    EXPECT_EQ(state->Compiler.CompileErrorCount, 0);
    EXPECT_EQ(state->Project.VariableCount, 255) << "the project keeps its variables";
  }
}

// 12 main rungs, no display, 3 tasks.
TEST(CompileProject, HeaderWithTasks) {
  auto state = MakeCompileState();
  for (int i = 0; i < 12; ++i) AppendLocal(*state, OpReturn, 2);
  state->Project.TaskCount = 3;
  // Trend tasks compile to an empty block: 44 bytes each.
  for (int t = 1; t <= 3; ++t) state->Project.Tasks[static_cast<std::size_t>(t)].Kind = TaskTrend;
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 154 + 12 * 2 + 3 * 44);
  EXPECT_EQ(ImageSlice(*state, 0, 4), (Bytes{12, 0, 3, 0}));
  EXPECT_EQ(state->Compiler.ImageDataStart, 154);
  EXPECT_EQ(ImageSlice(*state, 4, 10), (Bytes{3, 1, 0, 154, 0, 0, 0, 2, 0, 0}));
  // Task 1 is record 13, its block the 13th, after the rungs' data.
  EXPECT_EQ(ImageSlice(*state, 124, 10), (Bytes{3, 13, 0, 178, 0, 0, 0, 44, 0, 0}));
  EXPECT_EQ(state->Compiler.ImageRecordCount, 15);
  EXPECT_EQ(state->Compiler.ImageBlockCount, 15);
}

// Records are reserved for every rung, also for those that yield none.
TEST(CompileProject, RungsWithoutRecordKeepTheirPlace) {
  auto state = MakeCompileState();
  AppendLocal(*state, OpReturn, 2);
  AppendRung(*state);  // empty rung
  AppendLocal(*state, OpReturn, 2);
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 38);
  EXPECT_EQ(ImageSlice(*state, 0, 38),
            (Bytes{2, 0, 0, 0, 3, 1, 0, 34, 0, 0, 0, 2, 0, 0, 3, 2,   0, 36,  0,
                   0, 0, 2, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 132, 0, 132, 0}));
}

// Two labels alike: the jump takes the later rung. "DISPLAY" from 20 rungs is record 21.
TEST(CompileProject, JumpTargets) {
  auto state = MakeCompileState();
  AppendJump(*state, OpGoto, "TWICE");
  AppendJump(*state, OpGoto, "DISPLAY");
  for (int i = 3; i <= 20; ++i) AppendLocal(*state, OpReturn, 2);
  state->Project.Programs[0].Rungs[5].Label = "TWICE";
  state->Project.Programs[0].Rungs[11].Label = "TWICE";
  RecordingUi ui;
  ASSERT_GT(CompileProject(*state, ui), 0);
  EXPECT_EQ(ImageSlice(*state, 204, 6), (Bytes{130, 0, 10, 0, 0, 0}));
  EXPECT_EQ(ImageSlice(*state, 210, 6), (Bytes{130, 0, 20, 0, 0, 0}));
}

// Without a display the page programs are rebuilt but stay out of the image, as do the bitmaps.
TEST(CompileProject, NoDisplayNoPagesNoBitmaps) {
  auto state = MakeCompileState();
  AppendLocal(*state, OpReturn, 2);
  state->Project.DisplayPageCount = 1;
  state->Project.DisplayPages[0].ObjectCount = 3;
  AppendLocal(*state, OpReturn, 2, 0, 1);
  state->Project.ImageCount = 1;
  state->Project.Images[0].ByteCount = 4;
  state->Project.Images[0].Data[0] = 0x99;
  state->Project.Images[0].DeviceAddress = 1234;
  state->Project.TaskCount = 1;
  state->Project.Tasks[1].Kind = TaskTrend;  // an empty block of 44 bytes
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 24 + 2 + 44);
  EXPECT_EQ(ImageSlice(*state, 0, 4), (Bytes{1, 0, 1, 0}));
  EXPECT_EQ(state->Project.Programs[1].RungCount, 4);
  EXPECT_EQ(state->Project.Images[0].DeviceAddress, 1234);
  EXPECT_EQ(state->Compiler.ControllerImage[kProgramMax - 4], 0);
}

// The page programs are rebuilt from the pages, whatever their slots held, and follow the main
// program; compiling leaves the main program current.
TEST(CompileProject, PageProgramsFollowTheMainProgram) {
  auto state = MakeCompileState();
  TestDevice(*state).HasDisplay = true;
  AppendLocal(*state, OpReturn, 2);
  state->Project.DisplayPageCount = 2;
  state->Project.DisplayPages[0].ObjectCount = 0;
  state->Project.DisplayPages[1].ObjectCount = 1;
  AppendLocal(*state, OpReturn, 2, 0, 1).Label = "PAG1";
  AppendLocal(*state, OpReturn, 2, 0, 1);  // past the page's count: not compiled
  Rung& object = AppendLocal(*state, OpDisplay, 34, 0, 2);
  object.Label = "PAG2";
  AppendJump(*state, OpGoto, "MISSING", 2);
  state->Editor.CurrentProgram = 2;
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 84);
  EXPECT_EQ(ui.log, SuccessLog("  84 / 5634 Bytes (1%)"));
  EXPECT_EQ(state->Project.Programs[1].RungCount, 1);
  EXPECT_EQ(state->Project.Programs[2].RungCount, 2);
  EXPECT_EQ(state->Project.Programs[2].Rungs[2].TipoFunz, OpReturn);  // the jump is gone
  EXPECT_EQ(state->Editor.CurrentProgram, 0);
  // Records: main, page 1, page 2 (two rungs); data from 44.
  EXPECT_EQ(ImageSlice(*state, 0, 4), (Bytes{4, 0, 0, 0}));
  EXPECT_EQ(ImageSlice(*state, 24, 10), (Bytes{3, 3, 0, 48, 0, 0, 0, 34, 0, 0}));
}

// A "DISPLAY" jump in a page program follows that page program's records: main 2, page 3.
// The compile rebuilds page programs from the pages, so the jump is resolved on its own.
TEST(CompileProject, DisplayJumpInAPageProgram) {
  auto state = MakeCompileState();
  TestDevice(*state).HasDisplay = true;
  AppendLocal(*state, OpReturn, 2);
  AppendLocal(*state, OpReturn, 2);
  state->Project.DisplayPageCount = 1;
  AppendLocal(*state, OpReturn, 2, 0, 1).Label = "PAG1";
  AppendLocal(*state, OpReturn, 2, 0, 1);
  Rung& jump = AppendJump(*state, OpGoto, "DISPLAY", 1);
  EXPECT_EQ(FindLabelRung(state->Project, 1, "DISPLAY"), 4);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "DISPLAY"), 3);
  EXPECT_TRUE(ResolveRungLabels(state->Project, state->Texts, 1, 3).error.empty());
  EXPECT_EQ(jump.Params[0], (std::array<std::uint8_t, 4>{3, 0, 0, 0}));
}

// More pages than page programs: the compile fails before any rung is written.
TEST(CompileProject, PageCountAboveTheSlots) {
  auto state = MakeCompileState();
  TestDevice(*state).HasDisplay = true;
  AppendLocal(*state, OpReturn, 2);
  state->Project.DisplayPageCount = 5;
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  EXPECT_EQ(ui.log, FailureLog({}, {" - 5 display pages, at most 4"}));
  EXPECT_EQ(state->Compiler.ImageRecordCount, 0);

  // Without a display only a Call Page block meets the page count.
  TestDevice(*state).HasDisplay = false;
  RecordingUi plain;
  EXPECT_GT(CompileProject(*state, plain), 0);
  AppendLocal(*state, OpDisplay, 34, DisplayCallPage);
  RecordingUi callPage;
  EXPECT_EQ(CompileProject(*state, callPage), 0);
  EXPECT_EQ(callPage.log,
            FailureLog({"-- start --", "Compiling"}, {" - Function Block 2 : 5 display pages, at most 4"}));
}

// A rung the image cannot take is an error of that rung: the compile does not report
// "Compiled" and names the rung and its fault.
TEST(CompileProject, RungThatCannotBeEncoded) {
  auto state = MakeCompileState();
  state->Project.LinTableCount = 1;
  state->Project.LinTables[0].Npunti = 5;
  AppendLocal(*state, OpReturn, 2);
  SetSlot(AppendLocal(*state, OpArith, 34, ArithLinearize), 2, {1});  // table 1 does not exist
  SetSlot(AppendLocal(*state, OpArith, 34, ArithLinearize), 2, {0});
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  EXPECT_EQ(ui.log, FailureLog({"-- start --", "Compiling"},
                               {" - Function Block 2 : table 1 is not in the project"}));
  ASSERT_EQ(state->Compiler.CompileErrorCount, 1);
  EXPECT_EQ(state->Compiler.CompileErrors[0].Message, "table 1 is not in the project");
}

// Up to 21 errors are listed; the 22nd ends the compile there.
TEST(CompileProject, ErrorListLimit) {
  auto state = MakeCompileState();
  for (int i = 0; i < 21; ++i) AppendJump(*state, OpGoto, "NOWHERE");
  std::vector<std::string> errors;
  for (int i = 1; i <= 21; ++i)
    errors.push_back(" - Function Block " + std::to_string(i) + " : Label Error");
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  EXPECT_EQ(ui.log, FailureLog({"-- start --", "Compiling"}, errors));

  AppendJump(*state, OpGoto, "NOWHERE");
  AppendJump(*state, OpGoto, "NOWHERE");
  RecordingUi over;
  EXPECT_EQ(CompileProject(*state, over), 0);
  errors.insert(errors.begin(), " - More than 21 errors: only the first 21 are listed");
  EXPECT_EQ(over.log, FailureLog({}, errors));
  EXPECT_EQ(state->Compiler.CompileErrorCount, 21);
  EXPECT_EQ(state->Compiler.ImageRecordCount, 22);  // the 23rd rung was not reached
}

// A task that cannot be placed ends the compile with the errors found before it.
TEST(CompileProject, TaskTooLong) {
  auto state = MakeCompileState();
  AppendJump(*state, OpGoto, "NOWHERE");
  // A CSV logger of 211 items: L = 212, one byte more than a record can say.
  TestDevice(*state).MaxVariables = 255;
  state->Project.TaskCount = 1;
  state->Project.Tasks[1].ItemCount = 211;
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  EXPECT_EQ(ui.log, FailureLog({}, {" - Task [1] Logger CSV: record of 256 bytes, at most 255",
                                     " - Function Block 1 : Label Error"}));

  state->Project.TaskCount = 40;  // past the task table
  RecordingUi damaged;
  EXPECT_EQ(CompileProject(*state, damaged), 0);
  EXPECT_EQ(damaged.log, FailureLog({}, {" - 40 tasks, at most 36"}));
}

Bytes BitmapPattern(int count) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i % 251 + 1));
  return bytes;
}

std::unique_ptr<AppState> BitmapState(int blocks) {
  auto state = MakeCompileState();
  TestDevice(*state).HasDisplay = true;
  state->Project.DisplayPageCount = 0;
  state->Project.ImageCount = 1;
  ImageRecord& image = state->Project.Images[0];
  image.ByteCount = 500;
  const Bytes pattern = BitmapPattern(500);
  std::copy(pattern.begin(), pattern.end(), image.Data.begin());
  for (int i = 0; i < blocks; ++i) {
    Rung& rung = AppendLocal(*state, OpCompare, 34);
    for (auto& slot : rung.Params) slot = {0x77, 0x77, 0x77, 0x77};
  }
  return state;
}

// The bitmap keeps the top 500 bytes (from 5134); block data stop below it.
TEST(CompileProject, BitmapAtTheTopStaysIntact) {
  auto fits = BitmapState(104);  // 4 + 104 x 44 = 4580
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*fits, ui), kProgramMax);
  EXPECT_EQ(ui.log, SuccessLog("  5080 / 5634 Bytes (90%)"));
  EXPECT_EQ(fits->Project.Images[0].DeviceAddress, 5134);
  EXPECT_EQ(ImageSlice(*fits, 5134, 500), BitmapPattern(500));
  EXPECT_EQ(ImageSlice(*fits, 4580, 554), Bytes(554, 0));

  auto tooBig = BitmapState(118);  // 4 + 118 x 44 = 5196, past 5134
  RecordingUi over;
  EXPECT_EQ(CompileProject(*tooBig, over), 0);
  EXPECT_EQ(over.log, (std::vector<std::string>{"-- start --", "Compiling", "Error check : OK",
                                                "Resource usage :", "  5696 / 5634 Bytes (101%)",
                                                "Error check : Error", "Impossible to compile",
                                                " - The function blocks would reach the display "
                                                "images: blocks end at 5196, images start at 5134"}));
  EXPECT_EQ(ImageSlice(*tooBig, 5134, 500), BitmapPattern(500));
  EXPECT_EQ(tooBig->Compiler.ControllerImage[5133], 0x77);
}

TEST(CompileProject, DamagedBitmapTable) {
  struct Case {
    int count;
    int bytes;
    const char* reason;
  };
  for (const Case& c : {Case{10, 4, " - 10 display images, at most 9"},
                        Case{1, 530, " - Display image \"Logo\": 530 bytes, at most 529"},
                        Case{1, -1, " - Display image \"Logo\": -1 bytes, at most 529"}}) {
    SCOPED_TRACE(c.reason);
    auto state = BitmapState(1);
    state->Project.ImageCount = static_cast<std::uint8_t>(c.count);
    state->Project.Images[0].Name = "Logo";
    state->Project.Images[0].ByteCount = static_cast<std::int16_t>(c.bytes);
    RecordingUi ui;
    EXPECT_EQ(CompileProject(*state, ui), 0);
    EXPECT_EQ(ui.log, FailureLog({}, {c.reason}));
  }
  // Nine full-size bitmaps cannot share a program area of 4000 bytes: seven take 3696, the
  // eighth brings them to 4224.
  auto state = BitmapState(1);
  TestDevice(*state).ProgramMaxSize = 4000;
  state->Project.ImageCount = 9;
  for (auto& image : state->Project.Images) image.ByteCount = 528;
  state->Project.Images[7].Name = "Eighth";
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  EXPECT_EQ(ui.log, FailureLog({}, {" - The display images up to \"Eighth\" take 4224 bytes, more "
                                     "than the program area of 4000"}));
}

// A compile writes back into the project but does not mark it changed, and a second compile
// of the same project gives the same image.
TEST(CompileProject, RepeatableAndProjectNotMarked) {
  auto state = MakeCompileState();
  TestDevice(*state).HasDisplay = true;
  AppendLocal(*state, OpDisplay, 34, DisplayCallPage);
  AppendLocal(*state, OpReturn, 2);
  state->Project.DisplayPageCount = 1;
  state->Project.DisplayPages[0].ObjectCount = 0;
  AppendLocal(*state, OpReturn, 2, 0, 1).Label = "PAG1";
  for (const bool modified : {false, true}) {
    state->Editor.ProjectModified = modified;
    RecordingUi first;
    const std::int32_t size = CompileProject(*state, first);
    ASSERT_EQ(size, 34 + 10 + 2 + 2);
    const Bytes image = ImageSlice(*state, 0, kProgramMax);
    RecordingUi second;
    EXPECT_EQ(CompileProject(*state, second), size);
    EXPECT_EQ(ImageSlice(*state, 0, kProgramMax), image);
    EXPECT_EQ(second.log, first.log);
    EXPECT_EQ(state->Editor.ProjectModified, modified);
  }
}

// Bytes of an earlier, larger compile do not survive into a smaller one; errors are forgotten.
TEST(CompileProject, StartsFromAClearImage) {
  auto state = MakeCompileState();
  FullSizeProject(*state);
  AppendJump(*state, OpGoto, "NOWHERE");
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  state->Project.Programs[0].RungCount = 2;
  RecordingUi small;
  EXPECT_EQ(CompileProject(*state, small), 26);
  EXPECT_EQ(small.log, SuccessLog("  26 / 5634 Bytes (0%)"));
  EXPECT_EQ(state->Compiler.CompileErrorCount, 0);
  EXPECT_EQ(ImageSlice(*state, 26, 65536 - 26), Bytes(65536 - 26, 0));
}

TEST(CompileProject, DeviceWithoutProgramArea) {
  auto state = MakeCompileState();
  TestDevice(*state).ProgramMaxSize = 0;
  AppendLocal(*state, OpReturn, 2);
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Compiling", "Error check : OK",
                                              "Resource usage :", "Error check : Error",
                                              "Impossible to compile",
                                              " - The device type has no program area (0 bytes)"}));
  EXPECT_EQ(ImageSlice(*state, 0, 64), Bytes(64, 0));
}

}  // namespace
}  // namespace qvr::test
