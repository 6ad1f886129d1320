#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "blocks/catalogue.h"
#include "model/device_type.h"
#include "model/project.h"

// The scheduler's task list: adding a task of a kind with that kind's defaults, deleting and
// moving tasks, and the list lines. Tasks 1..TaskCount; record 0 is the swap slot.
namespace qvr {

// The kind buttons of the scheduler, in their order on the window.
enum class TaskButton : std::uint8_t {
  LoggerCsv = 0,
  LoggerXml = 1,
  Sms = 2,  // hidden: it sets no kind
  Email = 3,
  Schedule = 4,
  LoggerCsvFormat = 5,
};

// The panel's frames besides the validity and trigger frames that every kind shows.
enum TaskFrame : std::uint8_t {
  FrameFile = 1,       // new-file unit and directory
  FrameVariables = 2,  // record items of a CSV logger
  FrameFormats = 4,    // header and record formats
  FrameTrend = 8,
  FrameSms = 16,
  FrameSchedule = 32,  // the set action
};

// One row per task kind: the button that adds it, its names in the task list and in the
// panel's kind box, the frames the panel shows for it and the block code it compiles to
// (0: not compiled).
struct TaskKindInfo {
  TaskKind Kind;
  std::optional<TaskButton> Button;
  const char* ListName;
  const char* PanelName;
  std::uint8_t Frames;
  std::uint8_t BlockCode;
};

// clang-format off
inline constexpr std::array<TaskKindInfo, 7> kTaskKinds = {{
    {TaskLoggerCsv,       TaskButton::LoggerCsv,       "Logger CSV", "Logger", FrameFile | FrameVariables, OpLogWrite},
    {TaskTrend,           std::nullopt,                "Trend",      "Trend",  FrameTrend,                 0},
    {TaskSms,             std::nullopt,                "SMS",        "SMS",    FrameSms,                   0},
    {TaskEmail,           TaskButton::Email,           "E-Mail",     "E-MAIL", 0,                          OpEmail},
    {TaskSchedule,        TaskButton::Schedule,        "Schedule",   "Logger", FrameSchedule,              OpSchedule},
    {TaskLoggerCsvFormat, TaskButton::LoggerCsvFormat, "Logger CSV", "Logger", FrameFile | FrameFormats,   OpLogFormat},
    {TaskLoggerXml,       TaskButton::LoggerXml,       "Logger XML", "Logger", FrameFile | FrameFormats,   OpLogXml},
}};
// clang-format on

// The row of a kind; nullptr for a byte that names no kind.
const TaskKindInfo* TaskKindOf(std::uint8_t kind);

// Name of a kind in the task list; empty for a byte that names no kind.
std::string TaskKindName(std::uint8_t kind);

// List line of task n (1-based): "[n] " and the kind's name.
std::string TaskListLine(const ProjectTables& project, int n);

// Appends a task of the button's kind, cleared and then given the kind's defaults. Returns
// its number, or 0 when the device type's task limit (or the table) is reached.
int AddTask(ProjectTables& project, const DeviceType& device, TaskButton button);

// Copies record `from` whole onto record `to` (both 0..36).
void CopyTask(ProjectTables& project, int from, int to);

// Deletes task `n`, moving the later ones up. Returns the task to select afterwards: `selected`
// clamped to the new count (0 when none is left).
int DeleteTask(ProjectTables& project, int n, int selected);

// Swap task n with the one before (up) or after (down) through the swap slot. Returns the
// moved task's new number, or n when it is at the list's edge.
int MoveTaskUp(ProjectTables& project, int n);
int MoveTaskDown(ProjectTables& project, int n);

}  // namespace qvr
