// The task file (".skd"): the scheduler tasks.
#include <algorithm>

#include "project/project_files.h"

namespace qvr {
namespace {

constexpr std::string_view kTask = "<TASK>";
constexpr std::string_view kEndTask = "</TASK>";

constexpr int kMinItemLines = 64;  // item lines a task record always holds

// With 3 items a record has 64 item lines, with 70 items it has 70. Writer and reader both take
// the number from here, so they agree on where the fields after the items stand.
int ItemLines(const SchedulerTask& t) { return std::max<int>(t.ItemCount, kMinItemLines); }

// Line `k` of a tagged task record (numbered from 0 after "<TASK>").
void ReadTaskLine(ValueReader& r, SchedulerTask& t, int k) {
  const int m = ItemLines(t);
  if (k < 6) {
    r.Int(t.ValidFrom[static_cast<std::size_t>(k)], 0, 255);
  } else if (k < 12) {
    r.Int(t.ValidTo[static_cast<std::size_t>(k - 6)], 0, 255);
  } else if (k == 12) {
    r.Int(t.Kind, 0, 255);
  } else if (k < 19) {
    r.Int(t.Period[static_cast<std::size_t>(k - 13)], 0, 255);
  } else if (k < 23) {
    r.Int(t.NewFileEvery[static_cast<std::size_t>(k - 19)], 0, 255);
  } else if (k < 25) {
    r.Int(t.Spare[static_cast<std::size_t>(k - 23)], 0, 255);
  } else if (k == 25) {
    r.Text(t.Directory);
  } else if (k == 26) {
    r.Int(t.RepeatNumber, 0, 255);
  } else if (k == 27) {
    r.Int(t.TriggerFlags, 0, 255);
  } else if (k == 28) {
    r.Int(t.TriggerReg, kInt16Min, kInt16Max);
  } else if (k == 29) {
    r.Int(t.TriggerBit, kInt16Min, kInt16Max);
  } else if (k == 30) {
    r.Int(t.ItemCount, 0, 255);
  } else if (k < 31 + m) {
    // Item lines past the count were written as held and come back as held.
    r.Int(t.Items[static_cast<std::size_t>(k - 31)], 0, 255);
  } else if (k == 31 + m) {
    r.Flag(t.EnableByBit);
  } else if (k == 32 + m) {
    r.Int(t.EnableReg, kInt16Min, kInt16Max);
  } else if (k == 33 + m) {
    r.Int(t.EnableBit, kInt16Min, kInt16Max);
  } else if (k == 34 + m) {
    r.Int(t.ActionReg, kInt16Min, kInt16Max);
  } else if (k == 35 + m) {
    r.Int(t.ActionValue, kInt16Min, kInt16Max);
  } else {
    // Surplus lines are passed over, so a longer record can still be followed to its end tag.
    r.Skip();
  }
}

// Counts the records by their head tags, as this layout has no leading count. Slots are filled
// from 1, so the n-th record goes to tasks[n], and slot 0 is left alone.
void ReadTaggedTasks(ValueReader& r, TaskFile& file, FileReport& report) {
  r.SetStopTags({kTask, kEndTask});
  StrayValues stray(r, kTask);
  int tasks = 0;
  SchedulerTask spare;
  while (auto v = r.Next()) {
    if (v->quoted || v->text != kTask) {
      stray.Found(*v);
      continue;
    }
    stray.Structure();
    ++tasks;
    // Reported once, at the first surplus record; later ones go to spare without another message.
    if (tasks == kMaxTaskCount + 1) report.Problem(v->line, report.Text(kTooManyTasksText));
    SchedulerTask& task = tasks <= kMaxTaskCount ? file.tasks[static_cast<std::size_t>(tasks)] : spare;
    task = SchedulerTask{};
    int k = 0;
    bool closed = false;
    while (!r.AtEnd()) {
      if (r.AtTag(kEndTask)) {
        r.Next();
        closed = true;
        break;
      }
      // The next head is left unread, so the outer loop takes it as a new record and a missing end
      // tag costs no more than a message.
      if (r.AtTag(kTask)) break;
      ReadTaskLine(r, task, k++);
    }
    const std::string number = std::to_string(tasks);
    if (!closed) report.Problem(v->line, FillIn(report.Text(kTaskNotClosedText), {number}));
    // A whole record has 36 lines besides its items: 31 before them and 5 after. With up to 64
    // items that makes 100 lines.
    if (k < 36 + ItemLines(task)) report.Problem(v->line, FillIn(report.Text(kTaskEndsEarlyText), {number}));
  }
  file.count = static_cast<std::uint8_t>(std::min(tasks, kMaxTaskCount));
}

void ReadOlderTasks(ValueReader& r, const FileLayout& layout, TaskFile& file) {
  const std::int64_t extra = layout.recordLength ? std::max<std::int64_t>(0, *layout.recordLength - 97) : 0;
  std::int64_t tasks = 0;
  if (!r.Count(tasks, kMaxTaskCount, kTasksText)) return;
  file.count = static_cast<std::uint8_t>(std::min<std::int64_t>(tasks, kMaxTaskCount));
  SchedulerTask spare;
  for (std::int64_t i = 1; i <= tasks; ++i) {
    r.SkipEmptyValues();
    if (r.AtEnd()) return EndsEarly(r, i - 1, tasks, kTasksText);
    SchedulerTask& task = i <= kMaxTaskCount ? file.tasks[static_cast<std::size_t>(i)] : spare;
    // ActionReg and ActionValue are not read in this layout, so they keep the defaults set here.
    task = SchedulerTask{};
    for (int k = 0; k <= 30; ++k) ReadTaskLine(r, task, k);
    for (std::size_t item = 0; item < kMinItemLines; ++item) r.Int(task.Items[item], 0, 255);
    r.Flag(task.EnableByBit);
    r.Int(task.EnableReg, kInt16Min, kInt16Max);
    // The results of the earlier reads are not looked at: a file that ran out during the record
    // shows up at this last one too.
    if (!r.Int(task.EnableBit, kInt16Min, kInt16Max)) return EndsEarly(r, i - 1, tasks, kTasksText);
    SkipValues(r, extra);
  }
}

}  // namespace

// The order of these lines is the numbering ReadTaskLine goes by; a field added or moved here must
// move there as well, along with the 36 in ReadTaggedTasks.
std::string WriteTaskFile(const AppState& state) {
  ProjectWriter w({kTask, kEndTask});
  const ProjectTables& p = state.Project;
  const int tasks = ClampCount(p.TaskCount, kMaxTaskCount);
  for (int i = 1; i <= tasks; ++i) {
    const SchedulerTask& t = p.Tasks[static_cast<std::size_t>(i)];
    w.Line(kTask);
    for (std::uint8_t b : t.ValidFrom) w.Number(b);
    for (std::uint8_t b : t.ValidTo) w.Number(b);
    w.Number(t.Kind);
    for (std::uint8_t b : t.Period) w.Number(b);
    for (std::uint8_t b : t.NewFileEvery) w.Number(b);
    for (std::uint8_t b : t.Spare) w.Number(b);
    w.Text(t.Directory);
    w.Number(t.RepeatNumber);
    w.Number(t.TriggerFlags);
    w.Number(t.TriggerReg);
    w.Number(t.TriggerBit);
    w.Number(t.ItemCount);
    const int m = ItemLines(t);
    for (int k = 0; k < m; ++k) w.Number(t.Items[static_cast<std::size_t>(k)]);
    w.Flag(t.EnableByBit);
    w.Number(t.EnableReg);
    w.Number(t.EnableBit);
    w.Number(t.ActionReg);
    w.Number(t.ActionValue);
    w.Line(kEndTask);
  }
  return w.Bytes();
}

TaskFile ReadTaskFile(std::string_view bytes, const FileLayout& layout, const AppState& state,
                      FileReport& report) {
  // The project's tasks are the starting point, so slots past those in the file keep their
  // content, and an older file whose count cannot be read changes nothing.
  TaskFile file{state.Project.TaskCount, state.Project.Tasks};
  ValueReader r(bytes, report);
  if (layout.tagged) {
    ReadTaggedTasks(r, file, report);
  } else {
    ReadOlderTasks(r, layout, file);
  }
  return file;
}

}  // namespace qvr
