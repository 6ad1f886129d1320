#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/device_type.h"
#include "model/language_texts.h"
#include "model/project.h"

// The scheduler's parameter panel without its widgets: what the controls hold, how a task is
// shown into them and how they are stored back, with every number checked first.
namespace qvr {

// Units of the period list, in list order.
enum PeriodUnit : int { UnitSecond = 0, UnitMinute, UnitHour, UnitDay, UnitMonth, UnitYear };
// New-file choices, in button order.
enum NewFileUnit : int { FileHour = 0, FileDay, FileMonth, FileYear };

inline constexpr int kMaxRecordItems = 255;

// The panel's controls. List positions are -1 when nothing is chosen. Controls a kind does not
// show keep what the last task that showed them left.
struct TaskPanel {
  // Row 0 "from", row 1 "to": day position 0..30, month 0..11, year 0..99 (2000..2099).
  std::array<int, 2> day{0, 0};
  std::array<int, 2> month{0, 0};
  std::array<int, 2> year{0, 0};
  std::array<std::string, 2> hour{"00", "00"};
  std::array<std::string, 2> minute{"00", "00"};
  std::array<std::string, 2> second{"00", "00"};

  bool enable = false;
  std::string enableReg;
  std::string enableBit;

  bool timed = false;
  std::string count = "0";
  int unit = UnitSecond;
  bool rising = false;
  bool falling = false;
  bool reset = false;
  bool onFlag = false;
  std::string triggerReg;
  std::string triggerBit;
  std::string repeat = "0";

  int newFile = FileDay;
  std::string directory = "\\\\";

  std::vector<std::uint8_t> items;  // the working record list of a CSV logger
  int headerFormat = -1;
  int recordFormat = -1;

  std::string trendReg, trendMax, trendMin, trendX, trendY;
  std::string actionReg, actionValue;
};

// Fills the panel from a task. `decimal` is the locale's decimal separator for the trend scale.
void ShowTask(const SchedulerTask& task, TaskPanel& panel, char decimal = '.');

// Stores the panel into task `position` (1-based). Every field the kind takes is checked
// first; on a refused field nothing is stored and its name is returned, else an empty text.
// Its numbers are read with the desktop's decimal separator `decimal` and grouping mark `group`:
// the trend scale as numbers, every other field converted to an integer (ReadWholeNumber).
std::string StoreTask(const TaskPanel& panel, SchedulerTask& task, int position,
                      char decimal = '.', std::string_view group = {});

// Lines of the variable choice list: "[#004] Temperature", or the format's name for dates,
// times and firmware.
std::vector<std::string> VariableChoices(const ProjectTables& project, const LanguageTexts& texts);

// UiText of a record item that names no variable ("%1" its number in three digits).
inline constexpr int kNoVariableText = 359;
// Lines of the record list, one per working item; an item naming no variable is marked.
std::vector<std::string> RecordLines(const std::vector<std::uint8_t>& items,
                                     const ProjectTables& project, const LanguageTexts& texts);

// Entries of the header and record format lists: "*00", the block number and its description.
std::vector<std::string> FormatChoices(const ProjectTables& project, const DeviceType& device);

// The record-item buttons. Each returns the line to select afterwards (-1 for none) and does
// nothing out of range.
int AddRecordItem(std::vector<std::uint8_t>& items, int variable);
int RemoveRecordItem(std::vector<std::uint8_t>& items, int line);
int RecordItemUp(std::vector<std::uint8_t>& items, int line);
int RecordItemDown(std::vector<std::uint8_t>& items, int line);

}  // namespace qvr
