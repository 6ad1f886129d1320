// Whole images of small projects, every byte worked out by hand from the record and block
// layouts: header, records from offset 4, block data from 4 + 10 x records, zeros after.
#include "compiler/compile_fixture.h"

namespace qvr::test {
namespace {

// Rung 1 writes a register of another node (class 9, with a breakpoint) and bears the label
// START; rung 2 is a Goto to START typed in the block dialog.
TEST(CompileGolden, WriteSingleAndGotoBack) {
  auto state = MakeCompileState();
  Rung& write = AppendRung(*state);
  write.Funzione = ClassWriteSingle;
  write.Label = "START";
  write.Breakpoint = true;
  write.Valid = true;
  for (auto& slot : write.Params) slot = {0xEE, 0xEE, 0xEE, 0xEE};  // bytes a record never takes
  SetSlot(write, 0, {10});
  SetSlot(write, 1, {0x34, 0x12});
  SetSlot(write, 2, {0x06});
  SetSlot(write, 3, {0x78, 0x56});
  SetSlot(write, 4, {0x01});
  SetSlot(write, 5, {0x05});
  AppendEncoded(*state, 11, {{4, "START"}});

  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 30);
  ExpectImage(*state, kProgramMax,
              {{0, {2, 0, 0, 0}},
               {4, {9, 10, 0x12, 0x34, 0x06, 0x56, 0x78, 0x01, 0x05, 1}},
               {14, {3, 1, 0, 24, 0, 0, 0, 6, 0, 0}},
               {24, {130, 0, 0, 0, 0, 0}}});
  EXPECT_EQ(ui.log, SuccessLog("  30 / 5634 Bytes (0%)"));
  const CompilerState& c = state->Compiler;
  EXPECT_EQ(c.ImageRecordCount, 2);
  EXPECT_EQ(c.ImageBlockCount, 1);
  EXPECT_EQ(c.ImageDataStart, 24);
  EXPECT_EQ(c.ImageDataEnd, 30);
  EXPECT_EQ(c.CompileErrorCount, 0);
}

// Eight rungs on a device with the enable flag: a call forward, an arithmetic block holding a
// constant of each encoding with a breakpoint and a trigger, a pointer read (alternate
// record), a linearisation over a 3-point table, the return the call lands on, a display
// refresh, a jump forward and the register write it lands on.
TEST(CompileGolden, ConstantsTableAndJumps) {
  auto state = MakeCompileState();
  TestDevice(*state).HasEnableFlag = true;
  LinTable& unused = state->Project.LinTables[0];
  unused.Nome = "A";
  unused.Npunti = 2;
  LinTable& table = state->Project.LinTables[1];
  table.Nome = "B";
  table.Npunti = 3;
  table.Ingresso[0] = 0.0;
  table.Ingresso[1] = 1.0;
  table.Ingresso[2] = 2.5;
  table.Uscita[0] = 10.0;
  table.Uscita[1] = -1.0;
  table.Uscita[2] = 100.0;
  table.Ingresso[3] = 7.0;  // past the point count
  state->Project.LinTableCount = 2;

  Rung& call = AppendJump(*state, OpCall, "SUB");
  SetSlot(call, 0, {0x11, 0x22, 0x33, 0x44});

  Rung& arith = AppendLocal(*state, OpArith, 34, ArithAdd);
  arith.Breakpoint = true;
  arith.TriggerEnabled = true;
  arith.TriggerValue1 = 30;
  arith.TriggerValue2 = -1;
  SetSlot(arith, 1, {0x51, 0x01});                // type nibbles
  SetSlot(arith, 3, {0x02, 0x01, 0x00, 0x00});    // 258, 16-bit
  SetSlot(arith, 4, {0x78, 0x56, 0x34, 0x12});    // 0x12345678, 32-bit
  SetSlot(arith, 5, {0x00, 0x00, 0x80, 0x3F});    // 1.0, single
  SetSlot(arith, 6, {0xFE, 0xFF, 0x00, 0x00});    // -2, 16-bit
  SetSlot(arith, 7, {0xFE, 0xFF, 0xFF, 0xFF});    // -2, 32-bit signed
  SetSlot(arith, 8, {0xAA, 0xBB, 0xCC, 0xDD});    // never in the image

  Rung& pointer = AppendRung(*state);
  pointer.Funzione = ClassReadPointer;
  SetSlot(pointer, 0, {0x2C, 0x01, 0x99, 0x99});
  SetSlot(pointer, 1, {0x77, 0x77, 0x77, 0x77});
  SetSlot(pointer, 3, {0x10, 0x27});
  SetSlot(pointer, 4, {2});
  SetSlot(pointer, 5, {7});

  Rung& linear = AppendLocal(*state, OpArith, 34, ArithLinearize);
  SetSlot(linear, 0, {8});
  SetSlot(linear, 1, {0x51, 0x01});
  SetSlot(linear, 2, {1});
  SetSlot(linear, 3, {0x1E});
  SetSlot(linear, 5, {9, 9});  // an old point count: the table's own is taken
  SetSlot(linear, 7, {0x1F});

  AppendLocal(*state, OpReturn, 2).Label = "SUB";

  Rung& refresh = AppendLocal(*state, OpDisplay, 6, DisplayRefresh);
  SetSlot(refresh, 0, {0x01, 0x02, 0x03, 0x04});

  AppendJump(*state, OpGoto, "END");

  Rung& write = AppendRung(*state);
  write.Funzione = ClassWriteSingle;
  write.Label = "END";
  SetSlot(write, 0, {10});
  SetSlot(write, 1, {0x64, 0x00});
  SetSlot(write, 3, {0x05, 0x00});

  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 200);
  // 8 records: data from 84. Linearisation: inputs at 162 = device address 674 (0x02A2),
  // outputs at 174 = 686 (0x02AE).
  ExpectImage(*state, kProgramMax,
              {{0, {8, 0, 0, 0}},
               {4, {3, 1, 0, 84, 0, 0, 0, 6, 0, 0}},
               {14, {3, 2, 0, 90, 0, 0, 0, 38, 0, 3}},
               {24, {14, 0, 0x01, 0x2C, 0, 0x27, 0x10, 2, 7, 0}},
               {34, {3, 3, 0, 128, 0, 0, 0, 58, 0, 0}},
               {44, {3, 4, 0, 186, 0, 0, 0, 2, 0, 0}},
               {54, {3, 5, 0, 188, 0, 0, 0, 6, 0, 0}},
               {64, {3, 6, 0, 194, 0, 0, 0, 6, 0, 0}},
               {74, {9, 10, 0x00, 0x64, 0, 0x00, 0x05, 0, 0, 0}},
               // Call, target record 4 (0-based), bytes 2 and 3 kept.
               {84, {131, 0, 4, 0, 0x33, 0x44}},
               // Arithmetic block, then the trigger 30, -1.
               {90, {1, 0,    0, 0, 0, 0,          0x51, 0x01, 0, 0,    0, 0, 0, 0,
                     0x02, 0x01, 0, 0,             0x78, 0x56, 0x34, 0x12,
                     0x00, 0x00, 0x80, 0x3F,       0xFE, 0xFF, 0, 0,    0xFE, 0xFF, 0xFF, 0xFF,
                     0x1E, 0x00, 0xFF, 0xFF}},
               // Linearisation block and its points.
               {128, {1, 0,    8, 0, 0, 0,    0x51, 0x01, 0, 0,    1, 0, 0, 0,    0x1E, 0, 0, 0,
                      0xA2, 0x02, 0, 0,    3, 1, 0, 0,    0xAE, 0x02, 0, 0,    0x1F, 0, 0, 0,
                      0, 0, 0, 0,    0, 0, 0x80, 0x3F,    0, 0, 0x20, 0x40,
                      0, 0, 0x20, 0x41,    0, 0, 0x80, 0xBF,    0, 0, 0xC8, 0x42}},
               {186, {132, 0}},
               {188, {3, 0, 254, 0x02, 0x03, 0x04}},
               {194, {130, 0, 7, 0, 0, 0}}});
  EXPECT_EQ(ui.log, SuccessLog("  200 / 5634 Bytes (3%)"));

  // What the compile wrote back into the rungs.
  const auto& rungs = state->Project.Programs[0].Rungs;
  EXPECT_EQ(rungs[1].Params[0], (std::array<std::uint8_t, 4>{4, 0, 0x33, 0x44}));
  EXPECT_EQ(rungs[4].Params[4], (std::array<std::uint8_t, 4>{0xA2, 0x02, 0, 0}));
  EXPECT_EQ(rungs[4].Params[5], (std::array<std::uint8_t, 4>{3, 1, 0, 0}));
  EXPECT_EQ(rungs[4].Params[6], (std::array<std::uint8_t, 4>{0xAE, 0x02, 0, 0}));
  EXPECT_EQ(rungs[6].Params[0], (std::array<std::uint8_t, 4>{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(rungs[7].Params[0], (std::array<std::uint8_t, 4>{7, 0, 0, 0}));
  EXPECT_EQ(state->Compiler.ImageBlockCount, 6);
}

// A display controller with USB: a timer and a While block typed in the block dialog, a Call
// Page over the one display page, a jump to "DISPLAY", the page program of one object, a CSV
// logging task and two bitmaps at the top of the program area.
TEST(CompileGolden, PagesTaskAndBitmaps) {
  auto state = MakeCompileState();
  DeviceType& device = TestDevice(*state);
  device.HasDisplay = true;
  device.HasUsb = true;
  ProjectTables& project = state->Project;

  AppendEncoded(*state, 16, {{0, "3"}, {1, "1000"}, {2, "%R40"}}, {}, "LOOP");
  AppendEncoded(*state, 66, {{0, "%R30"}, {1, "100"}, {4, "LOOP"}}, {{0, "Int"}, {1, "K_Flt"}});
  Rung& callPage = AppendLocal(*state, OpDisplay, 34, DisplayCallPage);
  SetSlot(callPage, 0, {253, 0x55, 0x66, 0x77});
  AppendJump(*state, OpGoto, "DISPLAY");

  // A progress bar on the one page; its program slot holds an older build, which the compile
  // replaces.
  project.DisplayPageCount = 1;
  project.DisplayPages[0].ObjectCount = 1;
  DisplayObject& bar = project.DisplayPages[0].Objects[1];
  bar.Kind = KindProgressBar;
  bar.X = 5;
  bar.Y = 6;
  bar.Width = 40;
  bar.Height = 8;
  bar.Register = 300;
  bar.RegisterType = 4;
  bar.Max = 100.0;
  bar.Min = -1.0;
  bar.Negated = bar.Bit1Flag = bar.Bit2Flag = bar.Vertical = true;
  Rung& stale = AppendLocal(*state, OpDisplay, 34, 6, 1);
  for (auto& slot : stale.Params) slot = {0xEE, 0xEE, 0xEE, 0xEE};
  AppendLocal(*state, OpReturn, 2, 0, 1);

  // A CSV logger of variables 0 and 2, compiled at the start of the compile; the bytes it
  // held before do not survive.
  device.MaxVariables = 255;
  project.TaskCount = 1;
  SchedulerTask& task = project.Tasks[1];
  task.Kind = TaskLoggerCsv;
  task.BlockHeader.EncodedLength = 10;
  for (std::size_t i = 0; i < 52; ++i) task.Params[i] = static_cast<std::uint8_t>(i);
  task.EnableByBit = true;  // no enable flag on this device: no extension
  task.ItemCount = 2;
  task.Items[0] = 0;
  task.Items[1] = 2;
  project.Variables[0].CsvHeader = "Temp";
  project.Variables[2].CsvHeader = "Press";

  project.ImageCount = 2;
  project.Images[0].ByteCount = 3;
  project.Images[0].Data[0] = 0xA1;
  project.Images[0].Data[1] = 0xA2;
  project.Images[0].Data[2] = 0xA3;
  project.Images[0].Data[3] = 0xA4;  // past the byte count
  project.Images[1].ByteCount = 2;
  project.Images[1].Data[0] = 0xB1;
  project.Images[1].Data[1] = 0xB2;

  RecordingUi ui;
  // With bitmaps the download reaches the top of the program area.
  EXPECT_EQ(CompileProject(*state, ui), kProgramMax);
  // Kind 16 at 5, 6, all four flags; 40 x 8; type Float; %R300; 100.0 and -1.0 as singles.
  const Bytes pageObject = {3,    0,                       // opcode
                            16,   5,    6,    15,          // P0..P3
                            40,   8,    0,    0,           // P4..P7
                            0,    0,    0,    0,           // P8..P11
                            4,    0,    0,    0,           // P12..P15
                            0x2C, 0x01, 0,    0,           // P16..P19
                            0,    0,    0,    0,           // P20..P23
                            0,    0,    0xC8, 0x42,        // P24..P27
                            0,    0,    0x80, 0xBF};       // P28..P31
  // Zero times, flags and register; trigger bit 0 is the mask 00 01; items 0 and 2, then the
  // end marker 255: L = 3.
  Bytes taskData = {138, 0};
  for (int i = 0; i < 41; ++i) taskData.push_back(0);
  taskData.insert(taskData.end(), {1, 0, 2, 255});
  // 4 main rungs, 2 page rungs and 1 task: data from 74.
  ExpectImage(*state, kProgramMax,
              {{0, {6, 0, 1, 0}},
               {4, {3, 1, 0, 74, 0, 0, 0, 10, 0, 0}},
               {14, {3, 2, 0, 84, 0, 0, 0, 18, 0, 0}},
               {24, {3, 3, 0, 102, 0, 0, 0, 10, 0, 0}},
               {34, {3, 4, 0, 112, 0, 0, 0, 6, 0, 0}},
               {44, {3, 5, 0, 118, 0, 0, 0, 34, 0, 0}},
               {54, {3, 6, 0, 152, 0, 0, 0, 2, 0, 0}},
               {64, {3, 7, 0, 154, 0, 0, 0, 47, 0, 0}},
               // Timer 3, 1000 ms, %R40.
               {74, {134, 0, 3, 0, 0, 0, 0xE8, 0x03, 0x28, 0x00}},
               // While: types Int and K_Flt, %R30, 100.0, calls record 0.
               {84, {147, 0, 1, 5, 0, 0, 0x1E, 0, 0, 0, 0, 0, 0xC8, 0x42, 0, 0, 0, 0}},
               // Call Page: one page, PAG1 at record 4 (0-based).
               {102, {3, 0, 253, 0x55, 0x66, 0, 4, 0, 0, 0}},
               // "DISPLAY": the first record after the main program.
               {112, {130, 0, 4, 0, 0, 0}},
               {118, pageObject},
               {152, {132, 0}},
               {154, taskData},
               {5629, {0xB1, 0xB2, 0xA1, 0xA2, 0xA3}}});
  EXPECT_EQ(ui.log, SuccessLog("  206 / 5634 Bytes (3%)"));
  EXPECT_EQ(state->Compiler.ImageDataEnd, 201);
  EXPECT_EQ(project.Images[0].DeviceAddress, 5631);
  EXPECT_EQ(project.Images[1].DeviceAddress, 5629);
  EXPECT_EQ(project.Programs[0].Rungs[3].EncodedLength, 10);
  EXPECT_EQ(task.CsvHeader, "Temp;Press;");
}


// Rungs that yield no record (inserted before a block was chosen) take no record number: a
// label on one names the record of the next rung that yields one.
enum class Kind { Empty, Goto, Return, Write };
struct PlainRung {
  Kind kind;
  std::string label;
  std::string target;  // of a Goto
};

struct EmptyRungCase {
  const char* name;
  std::vector<PlainRung> rungs;
  std::int32_t size;
  std::vector<ImageRun> image;
  std::vector<std::string> log;
};

void PrintTo(const EmptyRungCase& c, std::ostream* os) { *os << c.name; }

class EmptyRungGolden : public ::testing::TestWithParam<EmptyRungCase> {};

TEST_P(EmptyRungGolden, Image) {
  const EmptyRungCase& c = GetParam();
  auto state = MakeCompileState();
  for (const PlainRung& p : c.rungs) {
    Rung* rung = nullptr;
    switch (p.kind) {
      case Kind::Empty:
        rung = &AppendRung(*state);
        break;
      case Kind::Goto:
        rung = &AppendJump(*state, OpGoto, p.target);
        break;
      case Kind::Return:
        rung = &AppendLocal(*state, OpReturn, 2);
        break;
      case Kind::Write:
        rung = &AppendRung(*state);
        rung->Funzione = ClassWriteSingle;
        SetSlot(*rung, 0, {10});
        SetSlot(*rung, 1, {0x64, 0x00});
        SetSlot(*rung, 3, {0x05, 0x00});
        break;
    }
    rung->Label = p.label;
  }
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), c.size);
  ExpectImage(*state, kProgramMax, c.image);
  EXPECT_EQ(ui.log, c.log);
}

const std::vector<std::string> kLabelErrorLog = {
    "-- start --",          "Compiling", "Error check : Error", "Impossible to compile",
    " - Function Block 1 : Label Error"};

// Every rung keeps its place in the record table, so the data start after three rungs is 34
// even though only two records are written.
const EmptyRungCase kEmptyRungCases[] = {
    {"jump_over_empty_rung",
     {{Kind::Goto, "", "L"}, {Kind::Empty, "", ""}, {Kind::Return, "L", ""}},
     42,
     {{0, {2, 0, 0, 0}},
      {4, {3, 1, 0, 34, 0, 0, 0, 6, 0, 0}},
      {14, {3, 2, 0, 40, 0, 0, 0, 2, 0, 0}},
      {34, {130, 0, 1, 0, 0, 0}},  // record 2, the Return
      {40, {132, 0}}},
     SuccessLog("  42 / 5634 Bytes (0%)")},
    {"label_on_trailing_empty_rung",
     {{Kind::Goto, "", "L"}, {Kind::Return, "", ""}, {Kind::Empty, "L", ""}},
     0,
     {{0, {2, 0, 0, 0}},
      {4, {3, 1, 0, 34, 0, 0, 0, 6, 0, 0}},
      {14, {3, 2, 0, 40, 0, 0, 0, 2, 0, 0}},
      {34, {130, 0, 0, 0, 0, 0}},  // no target written
      {40, {132, 0}}},
     kLabelErrorLog},
    {"label_on_empty_rungs_names_the_next_record",
     {{Kind::Return, "", ""},
      {Kind::Empty, "", ""},
      {Kind::Empty, "L", ""},
      {Kind::Write, "", ""},
      {Kind::Goto, "", "L"}},
     62,
     {{0, {3, 0, 0, 0}},
      {4, {3, 1, 0, 54, 0, 0, 0, 2, 0, 0}},
      {14, {9, 10, 0x00, 0x64, 0, 0x00, 0x05, 0, 0, 0}},
      {24, {3, 2, 0, 56, 0, 0, 0, 6, 0, 0}},
      {54, {132, 0}},
      {56, {130, 0, 1, 0, 0, 0}}},  // record 2, the Write
     SuccessLog("  62 / 5634 Bytes (1%)")},
};
INSTANTIATE_TEST_SUITE_P(Labels, EmptyRungGolden, ::testing::ValuesIn(kEmptyRungCases), ByName());

}  // namespace
}  // namespace qvr::test
