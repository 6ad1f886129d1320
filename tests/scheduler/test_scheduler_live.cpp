#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "scheduler/task_compiler.h"
#include "scheduler/task_panel_logic.h"
#include "scheduler/tasks.h"
#include "support/live_fixture.h"
#include "transfer/download.h"

// A CSV logger of two variables and an e-mail task made as the scheduler makes them, the
// scheduler closed, then a download with verify to the simulated USB controller: its memory
// holds both task records, their blocks and the logger's CSV header line.
namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SchedulerLive : public ConnectedSimulatorLive {
 protected:
  SchedulerLive() : ConnectedSimulatorLive(1) {}

  // Adds a task of `kind` and stores its panel as shown, with `items` added to its record.
  void AddStored(TaskButton kind, const std::vector<int>& items) {
    const int n = AddTask(state.Project, state.CurrentDeviceType(), kind);
    ASSERT_GT(n, 0);
    TaskPanel panel;
    ShowTask(state.Project.Tasks[static_cast<std::size_t>(n)], panel);
    for (int v : items) AddRecordItem(panel.items, v);
    ASSERT_EQ(StoreTask(panel, state.Project.Tasks[static_cast<std::size_t>(n)], n), "");
  }
};

TEST_P(SchedulerLive, LoggerAndMailRecordsAndTheCsvHeaderReachTheDevice) {
  DeviceType& device = state.Device.DeviceTypes[kRowUsb32];
  ASSERT_TRUE(device.HasUsb);
  ASSERT_GE(device.MaxTasks, 2);
  device.MaxVariables = 255;
  device.HasEnableFlag = false;

  // One class-9 rung without slots: three records, the blocks from image offset 34.
  ProgramSlot& main = state.Project.Programs[0];
  main.RungCount = 1;
  main.Rungs[1].Funzione = ClassWriteSingle;
  main.Rungs[1].Valid = true;
  ProjectTables& project = state.Project;
  project.VariableCount = 8;
  project.Variables[3].Label = "Temperature";
  project.Variables[3].CsvHeader = "Temp";
  project.Variables[7].Label = "Pressure";
  project.Variables[7].CsvHeader = "Press";

  AddStored(TaskButton::LoggerCsv, {3, 7});
  AddStored(TaskButton::Email, {});
  CompileTasks(project, device);  // as the scheduler's close does

  DownloadChoices choices;
  choices.verify = true;
  DownloadHooks hooks;
  hooks.framePauseSeconds = 0.01;
  hooks.runDelaySeconds = 0.1;
  ASSERT_EQ(RunDownloadSequence(*link, state, choices, hooks), DownloadStep::Done) << ::testing::PrintToString(ui.log);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Verified ! -> OK"), 1);

  // Program base 512: one program record, two task records.
  EXPECT_EQ(sim->ReadMemory(512, 4), (Bytes{0x01, 0x00, 0x02, 0x00}));
  EXPECT_EQ(sim->ReadMemory(512 + 4, 10), (Bytes{0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The logger: block 1 at 34, L 3 (two items and the closing count), 47 bytes.
  EXPECT_EQ(sim->ReadMemory(512 + 14, 10), (Bytes{0x03, 0x01, 0x00, 0x22, 0x00, 0x00, 0x00, 0x2F, 0x00, 0x00}));
  // The e-mail: block 2 after it at 81, L 42, 86 bytes.
  EXPECT_EQ(sim->ReadMemory(512 + 24, 10), (Bytes{0x03, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0x56, 0x00, 0x00}));

  const Bytes logger = {0x8A, 0x00,
                        // 2000-01-01 00:00:00 .. 2099-12-31 23:59:59, every minute, a file an hour
                        0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x63, 0x0C, 0x1F, 0x17, 0x3B, 0x3B,
                        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                        // "\Dir0\" in 12 bytes
                        0x5C, 0x44, 0x69, 0x72, 0x30, 0x5C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        // position 1, timed on flag, register 26, bit 0; items 3 and 7; 255
                        0x00, 0x88, 0x1A, 0x00, 0x00, 0x01, 0x03, 0x07, 0xFF};
  EXPECT_EQ(sim->ReadMemory(512 + 34, 47), logger);

  Bytes mail = {0x8F, 0x00,
                0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x63, 0x0C, 0x1F, 0x17, 0x3B, 0x3B,
                0x00, 0x00, 0x01, 0x00, 0x00, 0x00};  // every day
  mail.insert(mail.end(), 18, 0x00);                 // P18..P35: no file part
  mail.insert(mail.end(), {0x01, 0x02, 0x08, 0x00, 0x01, 0x00});  // position 2, rising, reg 8, bit 8
  mail.insert(mail.end(), 42, 0x00);                 // P42..P83
  ASSERT_EQ(mail.size(), 86u);
  EXPECT_EQ(sim->ReadMemory(512 + 81, 86), mail);

  // Task 1's CSV header line and its NUL in the first header area.
  const std::string line = "Temp;Press;";
  Bytes header(line.begin(), line.end());
  header.push_back(0x00);
  EXPECT_EQ(sim->ReadMemory(0x9E00, static_cast<int>(header.size())), header);
}

INSTANTIATE_TEST_SUITE_P(Links, SchedulerLive, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

}  // namespace
}  // namespace qvr::test
