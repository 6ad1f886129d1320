#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/display.h"
#include "model/project_notice.h"
#include "model/variables.h"

namespace qvr {

inline constexpr int kMaxRungs = 256;
inline constexpr int kProgramSlots = 5;  // 0 main program, 1..4 compiled display pages
inline constexpr const char* kEmptyRungDescription = "<...>";

// One function block in a program.
struct Rung {
  std::string Description = kEmptyRungDescription;
  std::string Label;
  std::int16_t Funzione = 0;
  std::uint8_t Sottofunzione = 0;
  std::int16_t TipoFunz = 0;
  // Params[j][i]: byte i of parameter slot j; slots follow each other in memory.
  std::array<std::array<std::uint8_t, 4>, 9> Params{};
  std::array<std::string, 9> ArgTexts{};
  std::int16_t Delay = 0;
  bool Breakpoint = false;
  bool Valid = false;
  std::int16_t EncodedLength = 0;
  bool TriggerEnabled = false;
  std::int16_t TriggerValue1 = 0;
  std::int16_t TriggerValue2 = 0;

  bool operator==(const Rung&) const = default;
};

// What the Program view shows for one rung besides the rung record itself. The block
// encoder, the rung editor and the project loader write it; the view and the printout read
// it. Texts a block does not write keep what an earlier block left.
struct ProgramViewRow {
  std::string Comment = kEmptyRungDescription;  // as typed; Description is this without commas
  std::string Label;
  std::string BlockName;
  std::uint32_t BlockColour = 0xE0E0E0;  // #RRGGBB; the family's colour once encoded
  std::string Summary;                   // "[ a , b ]"
  std::int16_t Icon = 0;                 // block picture id
  bool IconVisible = false;
  std::array<std::string, 8> ArgCaptions{};
  std::array<bool, 8> CaptionVisible{};
  std::array<std::string, 8> ArgValues{};
  std::array<bool, 8> ValueVisible{};
  bool Executing = false;  // the debugger's mark on the row number
  // The debugger's mark of the rung executed last, on devices that say how it ended:
  // 0 none, 1 ended well, 2 ended in error.
  std::uint8_t LastRunMark = 0;

  bool operator==(const ProgramViewRow&) const = default;
};

// One program: rung 0 is the copy/paste buffer and swap slot, rungs 1..RungCount are used.
// Rows[n] is the Program view row of rung n (row 0 belongs to the copy buffer).
struct ProgramSlot {
  std::int16_t RungCount = 0;
  std::array<Rung, kMaxRungs + 1> Rungs{};
  std::uint8_t ViewFormat = 0;  // 0 full rows, 1 compact rows
  std::array<ProgramViewRow, kMaxRungs + 1> Rows{};
};

// A rung kept before a delete or paste, for the one-step undo.
struct RungSnapshot {
  std::int16_t RungNumber = 0;
  Rung Saved;
};

// Kind of a scheduler task.
enum TaskKind : std::uint8_t {
  TaskLoggerCsv = 0,
  TaskTrend = 1,  // only ever read from project files; not compiled
  TaskSms = 2,    // never created; not compiled
  TaskEmail = 3,
  TaskSchedule = 4,
  TaskLoggerCsvFormat = 5,  // CSV logger with header and record text blocks
  TaskLoggerXml = 6,
};

// Bits of SchedulerTask.TriggerFlags; the other bits stay 0.
enum TriggerFlags : std::uint8_t {
  TrigRising = 2,
  TrigFalling = 4,
  TrigOnFlag = 8,  // set by the logger defaults, not user-editable
  TrigReset = 16,
  TrigTimed = 128,
};

// Choice of the schedule task's action list; not stored in the task.
enum ScheduleAction : std::uint8_t {
  ActionSetBit = 0,
  ActionSetRtc = 1,
};

inline constexpr int kTaskItemSlots = 257;   // 0..256
inline constexpr int kTaskParamBytes = 301;  // 0..300

// One scheduler task. Field order is the order of the task's bytes and of its file lines.
struct SchedulerTask {
  std::uint8_t Kind = TaskLoggerCsv;  // TaskKind
  std::array<std::uint8_t, 6> ValidFrom{};    // year - 2000, month, day, hour, minute, second
  std::array<std::uint8_t, 6> ValidTo{};      // same layout
  std::array<std::uint8_t, 6> Period{};       // years, months, days, hours, minutes, seconds
  std::array<std::uint8_t, 4> NewFileEvery{};  // year, month, day, hour: 1 in the chosen unit
  std::array<std::uint8_t, 2> Spare{};         // always 0
  std::string Directory;
  // (position - 1) + 16 x repeat count, as the panel last stored it; a task moved by another
  // task's delete or move keeps it until its own panel is stored again.
  std::uint8_t RepeatNumber = 0;
  std::uint8_t TriggerFlags = 0;  // TriggerFlags bits
  std::int16_t TriggerReg = 0;
  std::int16_t TriggerBit = 0;
  std::int16_t ActionReg = 0;    // register a schedule task writes
  std::int16_t ActionValue = 0;  // value it writes
  // Loggers: variable indices, or header and record text-block numbers in items 0 and 1.
  // A trend keeps its X size in ItemCount and its Y size in item 0.
  std::uint8_t ItemCount = 0;
  std::array<std::uint8_t, kTaskItemSlots> Items{};
  Rung BlockHeader;  // compiled: only Funzione, TipoFunz and EncodedLength are set
  std::int16_t TrendReg = 0;
  std::array<std::uint8_t, kTaskParamBytes> Params{};  // compiled parameter bytes
  double TrendMax = 0.0;
  double TrendMin = 0.0;
  std::string CsvHeader;  // built by the image compiler on USB device types
  bool EnableByBit = false;
  std::int16_t EnableReg = 0;
  std::int16_t EnableBit = 0;

  bool operator==(const SchedulerTask&) const = default;
};

inline constexpr int kTaskSlots = 37;  // 0..36
inline constexpr int kMaxTaskCount = 36;
inline constexpr int kScratchTask = 0;

// The project's tables, sized once at start.
struct ProjectTables {
  std::array<ProgramSlot, kProgramSlots> Programs{};

  // Variables 0..VariableCount-1 in use, numbered from 0 (#000); no scratch record.
  std::array<VariableRecord, kVariableRecords> Variables{};
  std::uint8_t VariableCount = 0;
  // No counts of their own: the device type's StringCount and BlockCount say how many are
  // shown and downloaded, from entry 0.
  std::array<StringEntry, kStringEntries> StringTable{};
  std::array<TextBlock, kTextBlocks> TextBlocks{};
  // How many strings, text blocks and register-file records the project holds beyond what the
  // device type in force shows: what the opened files held, or what a type shown before a
  // change to a smaller one showed. The save writes at least these back.
  std::uint8_t KeptStringCount = 0;
  std::uint8_t KeptTextBlockCount = 0;
  std::uint16_t KeptRegisterRecords = 0;

  // Pages 0..DisplayPageCount-1 in use (page p compiles into program slot p + 1);
  // page 8 is the swap slot.
  std::array<DisplayPage, kDisplayPageSlots> DisplayPages{};
  std::uint8_t DisplayPageCount = 0;

  // Images 0..ImageCount-1 in use, no scratch entry. Kept across projects: no project
  // file carries them, and new, open and close leave them alone.
  std::array<ImageRecord, kImageSlots> Images{};
  std::uint8_t ImageCount = 0;

  // Tables 0..LinTableCount-1 in use, no scratch entry; a Table argument holds the number.
  std::array<LinTable, kLinTableSlots> LinTables{};
  std::uint8_t LinTableCount = 0;

  // Tasks 1..TaskCount in use; record 0 is the swap slot.
  std::array<SchedulerTask, kTaskSlots> Tasks{};
  std::uint8_t TaskCount = 0;

  // Element 0 is the count (0..100), elements 1..count the watched registers.
  WatchListTable WatchList{};

  // Heard by every window that shows these tables when they change underneath it.
  ProjectNotice Changes;
};

}  // namespace qvr
