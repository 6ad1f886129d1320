/*
 * Keeps the project's task table: names and list lines, adding with defaults per kind, deleting
 * and reordering. Tasks sit in records 1 to TaskCount without gaps, and every change keeps them
 * packed. Deleting and moving go through CopyTask, which checks both record numbers. The functions
 * that change the list return the task to select.
 */
#include "scheduler/tasks.h"

#include <algorithm>

namespace qvr {
namespace {

SchedulerTask& Task(ProjectTables& project, int n) {
  return project.Tasks[static_cast<std::size_t>(n)];
}

// TaskKindOf uses the kind as a row index without comparing it, so a row out of place must stop
// the build.
consteval bool TaskKindsInOrder() {
  for (std::size_t i = 0; i < kTaskKinds.size(); ++i) {
    if (kTaskKinds[i].Kind != i) return false;
  }
  return true;
}
static_assert(TaskKindsInOrder(), "kTaskKinds rows must follow the kind values");

}  // namespace

const TaskKindInfo* TaskKindOf(std::uint8_t kind) {
  return kind < kTaskKinds.size() ? &kTaskKinds[kind] : nullptr;
}

std::string TaskKindName(std::uint8_t kind) {
  const TaskKindInfo* info = TaskKindOf(kind);
  return info == nullptr ? std::string() : info->ListName;
}

std::string TaskListLine(const ProjectTables& project, int n) {
  return "[" + std::to_string(n) + "] " +
         TaskKindName(project.Tasks[static_cast<std::size_t>(n)].Kind);
}

int AddTask(ProjectTables& project, const DeviceType& device, TaskButton button) {
  const auto row = std::find_if(kTaskKinds.begin(), kTaskKinds.end(),
                                [button](const TaskKindInfo& k) { return k.Button == button; });
  // The hidden SMS button adds nothing.
  if (row == kTaskKinds.end()) return 0;
  const int limit = std::min<int>(device.MaxTasks, kMaxTaskCount);
  if (project.TaskCount >= limit) return 0;
  const int n = ++project.TaskCount;
  SchedulerTask& t = Task(project, n);
  // A vacated record still holds the last task there; none of it may leak into the new one.
  t = SchedulerTask{};
  // Fields run from year to second, so the window opens on 1 January 2000 and closes at the last
  // second of 2099.
  t.ValidFrom = {0, 1, 1, 0, 0, 0};
  t.ValidTo = {99, 12, 31, 23, 59, 59};
  t.Kind = row->Kind;
  switch (row->Kind) {
    case TaskLoggerCsv:
    case TaskLoggerCsvFormat:
    case TaskLoggerXml:
      // Field 4 is the minute: one record a minute, with a new file every hour.
      t.Period = {0, 0, 0, 0, 1, 0};
      t.NewFileEvery = {0, 0, 0, 1};
      t.Directory = "\\Dir0\\";
      t.TriggerFlags = TrigTimed | TrigOnFlag;
      t.TriggerReg = 26;
      break;
    case TaskEmail:
      // Field 2 is the day. TrigTimed is not set here; the trigger is the rising edge of register
      // 8, bit 8.
      t.Period = {0, 0, 1, 0, 0, 0};
      t.NewFileEvery = {0, 0, 0, 1};
      t.TriggerFlags = TrigRising;
      t.TriggerReg = 8;
      t.TriggerBit = 8;
      break;
    default:
      break;
  }
  return n;
}

void CopyTask(ProjectTables& project, int from, int to) {
  if (from < 0 || from > kMaxTaskCount || to < 0 || to > kMaxTaskCount) return;
  Task(project, to) = Task(project, from);
}

int DeleteTask(ProjectTables& project, int n, int selected) {
  const int count = std::min<int>(project.TaskCount, kMaxTaskCount);
  if (count == 0 || n < 1 || n > count) return std::min(selected, count);
  // Copying upward from the gap reads each record before it is overwritten. Deleting 2 of 5 moves
  // 3, 4 and 5 down one place, and a selection of 5 becomes 4. Record 5 keeps its old content
  // until AddTask clears it.
  for (int i = n; i < count; ++i) CopyTask(project, i + 1, i);
  project.TaskCount = static_cast<std::uint8_t>(count - 1);
  return std::min<int>(selected, project.TaskCount);
}

int MoveTaskUp(ProjectTables& project, int n) {
  if (n < 2 || n > project.TaskCount) return n;
  // The upper task waits in the scratch record, since the next copy overwrites its place.
  CopyTask(project, n - 1, kScratchTask);
  CopyTask(project, n, n - 1);
  CopyTask(project, kScratchTask, n);
  return n - 1;
}

int MoveTaskDown(ProjectTables& project, int n) {
  // The second limit keeps n + 1 inside the table even if TaskCount is too large.
  if (n < 1 || n >= project.TaskCount || n >= kMaxTaskCount) return n;
  CopyTask(project, n, kScratchTask);
  CopyTask(project, n + 1, n);
  CopyTask(project, kScratchTask, n + 1);
  return n + 1;
}

}  // namespace qvr
