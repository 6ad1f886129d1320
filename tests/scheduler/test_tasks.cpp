// The scheduler's task list and the parameter panel's show and store rules, without windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scheduler/task_panel_logic.h"
#include "scheduler/tasks.h"
#include "support/ui_texts.h"

namespace qvr {
namespace {

// Drives the task list and the panel logic directly on in-memory tables, with a device type built
// here whose MaxTasks bounds the list. Task numbers start at 1: the first task lands in Tasks[1],
// and 0 from AddTask means nothing was added. The panel tests share one path: a SchedulerTask is
// filled, ShowTask copies it into a TaskPanel, fields are edited there as text, and StoreTask
// reads them back. StoreTask returns an empty string on success, otherwise the name of the refused
// field.
DeviceType Device(int maxTasks) {
  DeviceType d;
  d.MaxTasks = static_cast<std::int16_t>(maxTasks);
  d.MaxVariables = 255;
  d.BlockCount = 12;
  d.HasSchedule = true;
  return d;
}

TEST(TaskList, AddDefaults) {
  ProjectTables p;
  const DeviceType d = Device(16);
  ASSERT_EQ(AddTask(p, d, TaskButton::LoggerCsv), 1);
  const SchedulerTask& t = p.Tasks[1];
  EXPECT_EQ(TaskListLine(p, 1), "[1] Logger CSV");
  // The six bytes run year, month, day, hour, minute, second, so the default validity spans the
  // whole range the fields can hold.
  EXPECT_EQ(t.ValidFrom, (std::array<std::uint8_t, 6>{0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(t.ValidTo, (std::array<std::uint8_t, 6>{99, 12, 31, 23, 59, 59}));
  // Same byte order as the validity: a 1 in the fifth place is one minute. The e-mail task below
  // has its 1 in the third place, one day.
  EXPECT_EQ(t.Period, (std::array<std::uint8_t, 6>{0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(t.NewFileEvery, (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
  EXPECT_EQ(t.Directory, "\\Dir0\\");
  EXPECT_EQ(t.TriggerFlags, 136);
  EXPECT_EQ(t.TriggerReg, 26);
  EXPECT_EQ(t.TriggerBit, 0);
  EXPECT_EQ(t.ItemCount, 0);

  ASSERT_EQ(AddTask(p, d, TaskButton::Email), 2);
  EXPECT_EQ(TaskListLine(p, 2), "[2] E-Mail");
  EXPECT_EQ(p.Tasks[2].Period, (std::array<std::uint8_t, 6>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(p.Tasks[2].TriggerFlags, 2);
  EXPECT_EQ(p.Tasks[2].TriggerReg, 8);
  EXPECT_EQ(p.Tasks[2].TriggerBit, 8);

  // Only 2 of 16 places are taken, so this refusal comes from the SMS kind and not from the limit;
  // the count must stay as it was.
  EXPECT_EQ(AddTask(p, d, TaskButton::Sms), 0);
  EXPECT_EQ(p.TaskCount, 2);
}

// The kind box and the frames the panel shows beside the validity and trigger frames.
TEST(TaskKinds, PanelNameAndFramesOfEachKind) {
  struct Case {
    std::uint8_t kind;
    const char* panelName;
    // A set of Frame bits; 0 means the kind adds no frame of its own.
    std::uint8_t frames;
  };
  const Case cases[] = {
      {TaskLoggerCsv, "Logger", FrameFile | FrameVariables},
      {TaskTrend, "Trend", FrameTrend},
      {TaskSms, "SMS", FrameSms},
      {TaskEmail, "E-MAIL", 0},
      {TaskSchedule, "Logger", FrameSchedule},
      {TaskLoggerCsvFormat, "Logger", FrameFile | FrameFormats},
      {TaskLoggerXml, "Logger", FrameFile | FrameFormats},
  };
  for (const Case& c : cases) {
    // The cast makes a failure print the kind as a number; a std::uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(static_cast<int>(c.kind));
    const TaskKindInfo* info = TaskKindOf(c.kind);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->PanelName, c.panelName);
    EXPECT_EQ(info->Frames, c.frames);
  }
  // An unknown kind gives a null entry but an empty name, so only users of TaskKindOf have to
  // check for null.
  EXPECT_EQ(TaskKindOf(7), nullptr);
  EXPECT_EQ(TaskKindName(7), "");
}

TEST(TaskList, LimitOfTheDeviceType) {
  ProjectTables p;
  // AddTask returns the new task's number, 1 to 16 here; the seventeenth call returns 0 and leaves
  // the count alone.
  for (int i = 0; i < 16; ++i) ASSERT_EQ(AddTask(p, Device(16), TaskButton::Email), i + 1);
  EXPECT_EQ(AddTask(p, Device(16), TaskButton::Email), 0);
  EXPECT_EQ(p.TaskCount, 16);
  ProjectTables none;
  EXPECT_EQ(AddTask(none, Device(0), TaskButton::Email), 0);
}

TEST(TaskList, DeleteAndMove) {
  ProjectTables p;
  const DeviceType d = Device(16);
  AddTask(p, d, TaskButton::LoggerCsv);
  AddTask(p, d, TaskButton::Email);
  AddTask(p, d, TaskButton::Schedule);
  p.Tasks[2].Params[0] = 0x42;  // compiled bytes travel with the task

  // Moving the first task up or the last one down returns its own number and changes nothing.
  EXPECT_EQ(MoveTaskUp(p, 1), 1);
  EXPECT_EQ(MoveTaskDown(p, 3), 3);
  // The result is the task's new number: the e-mail task goes from 2 to 1 and the CSV logger takes
  // place 2.
  EXPECT_EQ(MoveTaskUp(p, 2), 1);
  EXPECT_EQ(p.Tasks[1].Kind, TaskEmail);
  EXPECT_EQ(p.Tasks[1].Params[0], 0x42);
  EXPECT_EQ(p.Tasks[2].Kind, TaskLoggerCsv);
  EXPECT_EQ(MoveTaskDown(p, 1), 2);
  EXPECT_EQ(p.Tasks[2].Kind, TaskEmail);

  // Deleting task 2 of 3 shows the former task 3 there.
  EXPECT_EQ(DeleteTask(p, 2, 2), 2);
  EXPECT_EQ(p.TaskCount, 2);
  EXPECT_EQ(p.Tasks[2].Kind, TaskSchedule);
  // With the last entry deleted the result steps back to the task before it, and to 0 once the
  // list is empty.
  EXPECT_EQ(DeleteTask(p, 2, 2), 1);
  EXPECT_EQ(DeleteTask(p, 1, 1), 0);
  EXPECT_EQ(p.TaskCount, 0);
}

// Panel rules: shown, stored back, and what a store refuses.
TEST(TaskPanel, PeriodShowsTheSmallestUnit) {
  SchedulerTask t;
  t.Kind = TaskLoggerCsv;
  t.ValidFrom = {0, 1, 1, 0, 0, 0};
  t.ValidTo = {99, 12, 31, 23, 59, 59};
  // Two hours and 30 seconds: the panel has one count and one unit, so it shows 30 seconds, and
  // storing it back drops the hours.
  t.Period = {0, 0, 0, 2, 0, 30};
  TaskPanel panel;
  ShowTask(t, panel);
  EXPECT_EQ(panel.count, "30");
  EXPECT_EQ(panel.unit, UnitSecond);
  EXPECT_EQ(panel.hour[1], "23");
  EXPECT_EQ(StoreTask(panel, t, 1), "");
  EXPECT_EQ(t.Period, (std::array<std::uint8_t, 6>{0, 0, 0, 0, 0, 30}));
}

TEST(TaskPanel, RefusedFieldsStoreNothing) {
  struct Case {
    const char* field;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*edit)(TaskPanel&);
  };
  const std::vector<Case> cases = {
      {"From hour", [](TaskPanel& p) { p.hour[0] = "25"; }},
      {"To minute", [](TaskPanel& p) { p.minute[1] = "60"; }},
      {"From second", [](TaskPanel& p) { p.second[0] = "x"; }},
      {"To month", [](TaskPanel& p) { p.month[1] = -1; }},
      {"From day", [](TaskPanel& p) { p.day[0] = -1; }},
      {"Trigger register", [](TaskPanel& p) { p.triggerReg = "40000"; }},
      {"Trigger bit", [](TaskPanel& p) { p.triggerBit = "16"; }},
      {"Enable bit",
       [](TaskPanel& p) {
         // The enable register gets a value as well, so that the bit is the field named in the
         // refusal.
         p.enable = true;
         p.enableReg = "300";
         p.enableBit = "-1";
       }},
      {"Period", [](TaskPanel& p) { p.count = "256"; }},
      {"Directory", [](TaskPanel& p) { p.directory = "\\ABCDEFGHIJK\\"; }},
  };
  for (const Case& c : cases) {
    SchedulerTask t;
    t.Kind = TaskLoggerCsv;
    t.ValidFrom = {0, 1, 1, 0, 0, 0};
    t.ValidTo = {99, 12, 31, 23, 59, 59};
    t.TriggerReg = 26;
    TaskPanel panel;
    ShowTask(t, panel);
    panel.items = {1};
    c.edit(panel);
    // Copied after the edit and compared whole, so a store that wrote some fields before reaching
    // the bad one would fail here.
    const SchedulerTask before = t;
    EXPECT_EQ(StoreTask(panel, t, 1), c.field);
    EXPECT_EQ(t, before) << c.field;
  }
}

TEST(TaskPanel, ScheduleAndFormats) {
  SchedulerTask t;
  t.Kind = TaskSchedule;
  t.ValidFrom = {0, 1, 1, 0, 0, 0};
  t.ValidTo = {0, 1, 1, 0, 0, 0};
  TaskPanel panel;
  ShowTask(t, panel);
  panel.actionReg = "300";
  panel.actionValue = "65535";
  EXPECT_EQ(StoreTask(panel, t, 3), "");
  EXPECT_EQ(t.ActionReg, 300);
  // 65535 and -1 are the same 16 bits; the value is entered unsigned and kept signed.
  EXPECT_EQ(t.ActionValue, -1);
  EXPECT_EQ(t.RepeatNumber, 2);

  SchedulerTask f;
  f.Kind = TaskLoggerCsvFormat;
  f.ValidFrom = {0, 1, 1, 0, 0, 0};
  f.ValidTo = {0, 1, 1, 0, 0, 0};
  ShowTask(f, panel);
  panel.headerFormat = 3;
  panel.recordFormat = 0;
  EXPECT_EQ(StoreTask(panel, f, 1), "");
  // A format task keeps its two choices as items, header first and record second.
  EXPECT_EQ(f.ItemCount, 2);
  EXPECT_EQ(f.Items[0], 3);
  EXPECT_EQ(f.Items[1], 0);

  ProjectTables p;
  p.TextBlocks[10].Description = "Daily";
  const auto formats = FormatChoices(p, Device(1));
  // One choice per block, from the BlockCount of 12 set in Device.
  ASSERT_EQ(formats.size(), 12u);
  // The number follows a fixed "*00" without padding, so 3 gives "*003" and 10 gives "*0010"; the
  // blank stays even without a description.
  EXPECT_EQ(formats[3], "*003 ");
  EXPECT_EQ(formats[10], "*0010 Daily");
}

TEST(TaskPanel, RecordListShowsEveryItem) {
  ProjectTables p;
  LanguageTexts texts = test::UiTextsOf(LangEnglish);
  texts.ValueFormatNames[16] = "Date";
  p.VariableCount = 5;
  p.Variables[4].Label = "Temperature";
  // Variable 2 has no label, so its line falls back to the name of its format.
  p.Variables[2].Format = 16;
  std::vector<std::uint8_t> items;
  EXPECT_EQ(AddRecordItem(items, 4), 0);
  // Adding returns the zero-based index of the new entry, and the same variable may be listed
  // twice.
  EXPECT_EQ(AddRecordItem(items, 4), 1);
  // Pushed directly, since 200 lies beyond the five variables of this project.
  items.push_back(200);  // from a project of another device type
  AddRecordItem(items, 2);
  EXPECT_EQ(RecordLines(items, p, texts),
            (std::vector<std::string>{"[#004] Temperature", "[#004] Temperature",
                                      "[#200] ? (no variable)", "[#002] Date"}));
  // Remove and move act on the line shown, including the unnamed one.
  EXPECT_EQ(RecordItemDown(items, 2), 3);
  EXPECT_EQ(items, (std::vector<std::uint8_t>{4, 4, 2, 200}));
  RemoveRecordItem(items, 3);
  EXPECT_EQ(items, (std::vector<std::uint8_t>{4, 4, 2}));
  EXPECT_EQ(RecordItemUp(items, 0), 0);

  std::vector<std::uint8_t> full(255, 1);
  // 255 entries are the most a list takes; a further one is refused with -1.
  EXPECT_EQ(AddRecordItem(full, 1), -1);
}

TEST(TaskPanel, TrendNumbersFollowTheLocale) {
  SchedulerTask t;
  t.Kind = TaskTrend;
  t.ValidFrom = {0, 1, 1, 0, 0, 0};
  t.ValidTo = {0, 1, 1, 0, 0, 0};
  t.TrendMax = 2.5;
  TaskPanel panel;
  // The last argument is the decimal separator, used both for showing and for storing.
  ShowTask(t, panel, ',');
  EXPECT_EQ(panel.trendMax, "2,5");
  panel.trendMin = "-1,25";
  EXPECT_EQ(StoreTask(panel, t, 1, ','), "");
  EXPECT_EQ(t.TrendMin, -1.25);
  // Not a number under any separator, so the store names the field.
  panel.trendMin = "1.2.3";
  EXPECT_EQ(StoreTask(panel, t, 1, ','), "Min");
}

}  // namespace
}  // namespace qvr
