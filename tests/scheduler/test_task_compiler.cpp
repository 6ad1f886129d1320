// Task records worked out by hand from the task record and parameter-byte layouts, alone and
// inside the controller image.
#include <map>
#include <string>
#include <vector>

#include "compiler/compile_fixture.h"
#include "scheduler/task_compiler.h"
#include "scheduler/task_panel_logic.h"
#include "scheduler/tasks.h"

namespace qvr::test {
namespace {

Bytes ParamRange(const SchedulerTask& t, int from, int to) {
  return Bytes(t.Params.begin() + from, t.Params.begin() + to + 1);
}

// One class-9 rung of zero slots, eight variables, and task 1 a new CSV logger of variables
// 3 and 7.
std::unique_ptr<AppState> LoggerProject() {
  auto state = MakeCompileState();
  TestDevice(*state).MaxVariables = 255;
  Rung& write = AppendRung(*state);
  write.Funzione = ClassWriteSingle;
  write.Valid = true;
  state->Project.VariableCount = 8;
  ProjectTables& p = state->Project;
  EXPECT_EQ(AddTask(p, TestDevice(*state), TaskButton::LoggerCsv), 1);
  p.Tasks[1].ItemCount = 2;
  p.Tasks[1].Items[0] = 3;
  p.Tasks[1].Items[1] = 7;
  return state;
}

const Bytes kLoggerParams = {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x63, 0x0C, 0x1F, 0x17, 0x3B, 0x3B,
                             0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                             0x5C, 0x44, 0x69, 0x72, 0x30, 0x5C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x88, 0x1A, 0x00, 0x00, 0x01, 0x03, 0x07, 0xFF};

TEST(TaskImage, NewCsvLoggerGolden) {
  auto state = LoggerProject();
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 71);
  Bytes block = {0x8A, 0x00};
  block.insert(block.end(), kLoggerParams.begin(), kLoggerParams.end());
  ExpectImage(*state, kProgramMax,
              {{0, {0x01, 0x00, 0x01, 0x00}},
               {4, {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
               {14, {0x03, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x2F, 0x00, 0x00}},
               {24, block}});
  EXPECT_EQ(ui.log, SuccessLog("  71 / 5634 Bytes (1%)"));
}

TEST(TaskImage, EnableExtension) {
  auto state = LoggerProject();
  TestDevice(*state).HasEnableFlag = true;
  SchedulerTask& t = state->Project.Tasks[1];
  t.EnableByBit = true;
  t.EnableReg = 300;
  t.EnableBit = 5;
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 75);
  EXPECT_EQ(state->Compiler.ControllerImage[21], 0x33);
  EXPECT_EQ(state->Compiler.ControllerImage[23], 0x02);
  EXPECT_EQ(ImageSlice(*state, 71, 4), (Bytes{0x2C, 0x01, 0x05, 0x00}));
}

// Parameter bytes by kind: each case builds its task with the add defaults and checks the
// block code, L and byte runs.
struct ParamCase {
  std::string name;
  TaskButton button;
  int position;
  int maxVariables;
  void (*edit)(SchedulerTask&);
  int code;
  int length;
  std::vector<std::pair<int, Bytes>> runs;  // P offset, bytes
};

class TaskParams : public ::testing::TestWithParam<ParamCase> {};

TEST_P(TaskParams, Bytes) {
  const ParamCase& c = GetParam();
  ProjectTables p;
  DeviceType device;
  device.MaxTasks = 36;
  device.MaxVariables = static_cast<std::int16_t>(c.maxVariables);
  device.HasSchedule = true;
  for (int i = 1; i < c.position; ++i) AddTask(p, device, TaskButton::Schedule);
  ASSERT_EQ(AddTask(p, device, c.button), c.position);
  SchedulerTask& t = p.Tasks[static_cast<std::size_t>(c.position)];
  if (c.edit) c.edit(t);
  CompileTasks(p, device);
  EXPECT_EQ(t.BlockHeader.Funzione, 3);
  EXPECT_EQ(t.BlockHeader.TipoFunz, c.code);
  EXPECT_EQ(t.BlockHeader.EncodedLength, c.length);
  for (const auto& [at, bytes] : c.runs) {
    EXPECT_EQ(ParamRange(t, at, at + static_cast<int>(bytes.size()) - 1), bytes) << "P" << at;
  }
}

Bytes Zeros(int n) { return Bytes(static_cast<std::size_t>(n), 0); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, TaskParams,
    ::testing::Values(
        ParamCase{"EmailAtPosition2", TaskButton::Email, 2, 255, nullptr, 0x8F, 42,
                  {{0, {0, 1, 1, 0, 0, 0, 99, 12, 31, 23, 59, 59, 0, 0, 1, 0, 0, 0}},
                   {18, Zeros(18)},
                   // Repeat number 0 as the add left it: only a store gives it the place.
                   {36, {0x00, 0x02, 0x08, 0x00, 0x01, 0x00}},
                   {42, Zeros(42)}}},
        ParamCase{"ScheduleActionWord", TaskButton::Schedule, 1, 255,
                  [](SchedulerTask& task) {
                    task.ActionReg = 300;
                    task.ActionValue = -1;
                  },
                  0x91, 0, {{24, {0x2C, 0x01, 0xFF, 0xFF}}, {28, Zeros(8)}}},
        ParamCase{"FormatLoggerItems", TaskButton::LoggerCsvFormat, 1, 255,
                  [](SchedulerTask& task) {
                    task.Items[0] = 1;
                    task.Items[1] = 2;
                  },
                  0x90, 9, {{42, {0x2A, 0x30, 0x30, 0x31, 0x2A, 0x30, 0x30, 0x32}}, {50, {0}}}},
        ParamCase{"XmlLoggerItems", TaskButton::LoggerXml, 1, 255,
                  [](SchedulerTask& task) {
                    task.Items[0] = 3;
                    task.Items[1] = 12;
                  },
                  0x92, 9, {{42, {0x2A, 0x30, 0x30, 0x33, 0x2A, 0x30, 0x31, 0x32}}}},
        ParamCase{"FortyItemsCutTo32", TaskButton::LoggerCsv, 1, 32,
                  [](SchedulerTask& task) {
                    task.ItemCount = 40;
                    for (int i = 0; i < 40; ++i) task.Items[static_cast<std::size_t>(i)] = 5;
                  },
                  0x8A, 33, {{72, {5, 5, 0x20, 0}}}},
        ParamCase{"NoItems", TaskButton::LoggerCsv, 1, 255, nullptr, 0x8A, 1, {{42, {0xFF, 0}}}},
        ParamCase{"TriggerBit15", TaskButton::LoggerCsv, 1, 255,
                  [](SchedulerTask& task) { task.TriggerBit = 15; }, 0x8A, 1, {{40, {0x80, 0x00}}}},
        ParamCase{"TriggerBit16NoMask", TaskButton::LoggerCsv, 1, 255,
                  [](SchedulerTask& task) { task.TriggerBit = 16; }, 0x8A, 1, {{40, {0x00, 0x00}}}},
        ParamCase{"DirectoryStopsAt12", TaskButton::LoggerCsv, 1, 255,
                  [](SchedulerTask& task) { task.Directory = "ABCDEFGHIJKLMNOP"; }, 0x8A, 1,
                  {{24, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}},
                   {36, {0x00, 0x88}}}},
        // Stored at place 8 with a count of 2, now at 3: the compile takes it as it stands.
        ParamCase{"RepeatNumberAsStored", TaskButton::LoggerCsv, 3, 255,
                  [](SchedulerTask& task) { task.RepeatNumber = 16 * 2 + 7; }, 0x8A, 1,
                  {{36, {2 * 16 + 7, 0x88}}}}),
    ByName());

// A logger of more items than a type takes is cut in its compiled record only: the project keeps
// every item, and a type that takes them all compiles them all again.
TEST(TaskCompiler, ALoggerCutForASmallerTypeKeepsItsItems) {
  ProjectTables p;
  DeviceType small;
  small.MaxTasks = 16;
  small.MaxVariables = 32;
  AddTask(p, small, TaskButton::LoggerCsv);
  SchedulerTask& t = p.Tasks[1];
  t.ItemCount = 40;
  for (int i = 0; i < 40; ++i) t.Items[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);

  CompileTasks(p, small);
  Bytes cut;
  for (int i = 0; i < 32; ++i) cut.push_back(static_cast<std::uint8_t>(i));
  cut.push_back(32);  // the end marker, MaxVariables
  EXPECT_EQ(ParamRange(t, 42, 74), cut);
  EXPECT_EQ(t.BlockHeader.EncodedLength, 33);
  EXPECT_EQ(t.ItemCount, 40);

  DeviceType large = small;
  large.MaxVariables = 255;
  CompileTasks(p, large);
  Bytes whole;
  for (int i = 0; i < 40; ++i) whole.push_back(static_cast<std::uint8_t>(i));
  whole.push_back(255);
  EXPECT_EQ(ParamRange(t, 42, 82), whole);
  EXPECT_EQ(t.BlockHeader.EncodedLength, 41);
}

// Items above MaxVariables are copied unchanged.
TEST(TaskCompiler, ItemsAboveMaxVariablesCompileUnchanged) {
  ProjectTables p;
  DeviceType device;
  device.MaxTasks = 16;
  device.MaxVariables = 32;
  AddTask(p, device, TaskButton::LoggerCsv);
  p.Tasks[1].ItemCount = 2;
  p.Tasks[1].Items[0] = 200;
  p.Tasks[1].Items[1] = 4;
  CompileTasks(p, device);
  EXPECT_EQ(ParamRange(p.Tasks[1], 42, 44), (Bytes{200, 4, 32}));
  EXPECT_EQ(p.Tasks[1].ItemCount, 2);
}

// Records are reused after deletes; nothing of the task that was there may reach the new one.
TEST(TaskCompiler, StaleRecords) {
  ProjectTables p;
  DeviceType device;
  device.MaxTasks = 16;
  device.MaxVariables = 255;
  device.HasSchedule = true;

  AddTask(p, device, TaskButton::Schedule);
  p.Tasks[1].ActionReg = 300;
  p.Tasks[1].ActionValue = 7;
  p.Tasks[1].EnableByBit = true;
  p.Tasks[1].EnableReg = 12;
  CompileTasks(p, device);
  DeleteTask(p, 1, 1);
  AddTask(p, device, TaskButton::Schedule);
  CompileTasks(p, device);
  EXPECT_FALSE(p.Tasks[1].EnableByBit);
  EXPECT_EQ(p.Tasks[1].EnableReg, 0);
  EXPECT_EQ(p.Tasks[1].ActionReg, 0);
  EXPECT_EQ(ParamRange(p.Tasks[1], 24, 27), Zeros(4));

  // The last task, a compiled logger of 10 items, gives way to an e-mail task.
  AddTask(p, device, TaskButton::LoggerCsv);
  p.Tasks[2].ItemCount = 10;
  for (int i = 0; i < 10; ++i) p.Tasks[2].Items[static_cast<std::size_t>(i)] = 9;
  CompileTasks(p, device);
  EXPECT_EQ(p.Tasks[2].Params[51], 9);
  DeleteTask(p, 2, 2);
  AddTask(p, device, TaskButton::Email);
  CompileTasks(p, device);
  EXPECT_EQ(ParamRange(p.Tasks[2], 42, 83), Zeros(42));
  EXPECT_EQ(ParamRange(p.Tasks[2], 24, 35), Zeros(12));

  // Task 2, stored at its place, moves to position 1 when task 1 goes; its repeat number
  // stays until its panel is stored again.
  TaskPanel panel;
  ShowTask(p.Tasks[2], panel);
  ASSERT_EQ(StoreTask(panel, p.Tasks[2], 2), "");
  CompileTasks(p, device);
  EXPECT_EQ(p.Tasks[2].Params[36], 1);
  DeleteTask(p, 1, 1);
  CompileTasks(p, device);
  EXPECT_EQ(p.Tasks[1].Params[36], 1);
  ShowTask(p.Tasks[1], panel);
  ASSERT_EQ(StoreTask(panel, p.Tasks[1], 1), "");
  CompileTasks(p, device);
  EXPECT_EQ(p.Tasks[1].Params[36], 0);
}

// Each task stored at its place, as the window stores the shown task before every list
// operation and on close: task n at place n with `counts` n's repeat text, else "0".
void StoreEveryTaskAtItsPlace(ProjectTables& p, const std::map<int, std::string>& counts = {}) {
  for (int n = 1; n <= p.TaskCount; ++n) {
    SchedulerTask& task = p.Tasks[static_cast<std::size_t>(n)];
    TaskPanel panel;
    ShowTask(task, panel);
    if (const auto c = counts.find(n); c != counts.end()) panel.repeat = c->second;
    ASSERT_EQ(StoreTask(panel, task, n), "") << "task " << n;
  }
}

// An unchanged project compiles to the same image every time, on a 32-task type too: the
// repeat number of task n stored at its place is n - 1 (tasks 17..32: 16..31), however often
// it is compiled.
TEST(TaskImage, ThirtyTwoTasksCompileToTheSameBytesEveryTime) {
  auto state = LoggerProject();
  DeviceType& device = TestDevice(*state);
  device.MaxTasks = 32;
  ProjectTables& p = state->Project;
  for (int n = 2; n <= 32; ++n) ASSERT_EQ(AddTask(p, device, TaskButton::Email), n);
  StoreEveryTaskAtItsPlace(p);

  RecordingUi first;
  const std::int32_t size = CompileProject(*state, first);
  ASSERT_GT(size, 0);
  const Bytes image = ImageSlice(*state, 0, size);
  // Header 4, the rung 10 and 32 task records of 10: the task blocks start at 334, the logger's
  // 2 + 45 bytes first, then the e-mail tasks of 2 + 84; P36 lies 38 bytes into a block.
  ASSERT_EQ(size, 334 + 47 + 31 * 86);
  const auto repeatNumber = [&](int n) {
    const int block = n == 1 ? 334 : 334 + 47 + 86 * (n - 2);
    return state->Compiler.ControllerImage[static_cast<std::size_t>(block + 38)];
  };
  EXPECT_EQ(repeatNumber(1), 0);
  EXPECT_EQ(repeatNumber(2), 1);
  EXPECT_EQ(repeatNumber(16), 15);
  EXPECT_EQ(repeatNumber(17), 16);
  EXPECT_EQ(repeatNumber(32), 31);
  for (int again = 2; again <= 5; ++again) {
    RecordingUi ui;
    ASSERT_EQ(CompileProject(*state, ui), size) << "compile " << again;
    EXPECT_EQ(ImageSlice(*state, 0, size), image) << "compile " << again;
  }
}

// The compile writes the repeat number as the panel last stored it. Tasks moved by a move or a
// delete keep theirs until their own panel is stored again, and compiling again changes
// nothing, at every place 1..36.
TEST(TaskCompiler, MovedTasksKeepTheirStoredRepeatNumber) {
  ProjectTables p;
  DeviceType device;
  device.MaxTasks = 36;
  device.MaxVariables = 255;
  for (int n = 1; n <= 36; ++n) ASSERT_EQ(AddTask(p, device, TaskButton::Email), n);
  StoreEveryTaskAtItsPlace(p, {{20, "1"}, {36, "13"}});
  for (int n = 1; n <= 36; ++n) p.Tasks[static_cast<std::size_t>(n)].TriggerReg = static_cast<std::int16_t>(n);
  CompileTasks(p, device);
  EXPECT_EQ(p.Tasks[20].Params[36], 19 + 16);
  EXPECT_EQ(p.Tasks[36].Params[36], 35 + 16 * 13);

  // Task 20 up to place 3: tasks 3..19 move down to 4..20.
  int n = 20;
  while (n > 3) n = MoveTaskUp(p, n);
  for (int pass = 1; pass <= 3; ++pass) {
    CompileTasks(p, device);
    for (int k = 1; k <= 36; ++k) {
      const SchedulerTask& t = p.Tasks[static_cast<std::size_t>(k)];
      const int was = k == 3 ? 20 : k >= 4 && k <= 20 ? k - 1 : k;
      ASSERT_EQ(t.TriggerReg, was) << "place " << k;
      const int stored = was == 20 ? 19 + 16 : was == 36 ? 35 + 16 * 13 : was - 1;
      EXPECT_EQ(t.Params[36], stored) << "pass " << pass << ", place " << k;
      EXPECT_EQ(t.RepeatNumber, stored) << "pass " << pass << ", place " << k;
    }
  }

  // A delete before it moves it to place 2, its number still with it; its own store at place 2
  // gives it 1.
  DeleteTask(p, 1, 0);
  CompileTasks(p, device);
  EXPECT_EQ(p.Tasks[2].Params[36], 19 + 16);
  EXPECT_EQ(p.Tasks[35].Params[36], 35 + 16 * 13);
  TaskPanel panel;
  ShowTask(p.Tasks[2], panel);
  ASSERT_EQ(StoreTask(panel, p.Tasks[2], 2), "");
  CompileTasks(p, device);
  EXPECT_EQ(p.Tasks[2].Params[36], 1);
}

// Trend and SMS tasks keep their record, as an empty block with block code 0.
TEST(TaskCompiler, TrendAndSmsGetEmptyBlocks) {
  auto state = LoggerProject();
  ProjectTables& p = state->Project;
  p.TaskCount = 3;
  p.Tasks[1].Kind = TaskTrend;
  p.Tasks[1].Params.fill(0x55);
  p.Tasks[1].BlockHeader.TipoFunz = 138;
  p.Tasks[1].BlockHeader.EncodedLength = 3;
  p.Tasks[2].Kind = TaskSms;
  p.Tasks[3] = SchedulerTask{};
  p.Tasks[3].Kind = TaskEmail;
  RecordingUi ui;
  ASSERT_EQ(CompileProject(*state, ui), 44 + 44 + 44 + 86);
  // Tasks 1 and 2: 44 zero bytes each at 44 and 88; task 3 after them.
  EXPECT_EQ(ImageSlice(*state, 14 + 10 * 0, 10), (Bytes{3, 1, 0, 44, 0, 0, 0, 44, 0, 0}));
  EXPECT_EQ(ImageSlice(*state, 44, 88), Zeros(88));
  EXPECT_EQ(ImageSlice(*state, 34, 10), (Bytes{3, 3, 0, 132, 0, 0, 0, 86, 0, 0}));
  EXPECT_EQ(state->Compiler.ControllerImage[132], 0x8F);
}

TEST(TaskCompiler, ErrorsNameTheTask) {
  // More tasks than the device type takes.
  auto state = LoggerProject();
  TestDevice(*state).MaxTasks = 1;
  state->Project.TaskCount = 2;
  state->Project.Tasks[2] = state->Project.Tasks[1];
  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  ASSERT_FALSE(ui.log.empty());
  EXPECT_EQ(ui.log.back(), " - Task 2 : more tasks than the device type takes (1)");
  EXPECT_NE(std::find(ui.log.begin(), ui.log.end(), "Impossible to compile"), ui.log.end());

  // A 512-character CSV header on a USB type; 511 still compiles.
  auto usb = LoggerProject();
  TestDevice(*usb).HasUsb = true;
  usb->Project.Variables[3].CsvHeader = std::string(255, 'a');
  usb->Project.Variables[7].CsvHeader = std::string(254, 'b');
  RecordingUi fits;
  EXPECT_EQ(CompileProject(*usb, fits), 71);
  EXPECT_EQ(usb->Project.Tasks[1].CsvHeader.size(), 511u);

  usb->Project.Variables[7].CsvHeader = std::string(255, 'b');
  RecordingUi over;
  EXPECT_EQ(CompileProject(*usb, over), 0);
  EXPECT_EQ(over.log.back(), " - Task 1 : CSV header line of 512 characters (at most 511)");
}

}  // namespace
}  // namespace qvr::test
