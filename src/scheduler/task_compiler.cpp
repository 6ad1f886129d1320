/*
 * Turns each scheduler task into the block header and parameter bytes held in the same task
 * record. CompileTasks walks the tasks in use, and CompileTask picks a byte layout by kind,
 * filling it through small helpers that each write a fixed range of the shared parameter array.
 * The array is cleared first, so a byte that no helper writes stays zero. SetHeader closes each
 * layout with the length that goes with it.
 */
#include "scheduler/task_compiler.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "blocks/catalogue.h"
#include "scheduler/tasks.h"
#include "util/codepage.h"

namespace qvr {
namespace {

constexpr int kDirectoryAt = 24;
constexpr int kItemsAt = 42;
constexpr int kEmailLength = 42;
constexpr int kFormatLength = 9;  // "*hhh*rrr" and one byte counted but not written

using Params = std::array<std::uint8_t, kTaskParamBytes>;

// Low byte first: 300 (0x012C) is stored as 2C 01. Going through the unsigned type keeps the shift
// free of sign extension, so -1 becomes FF FF.
void PutWord(Params& p, int at, std::int16_t value) {
  const auto w = static_cast<std::uint16_t>(value);
  p[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(w & 0xFF);
  p[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(w >> 8);
}

// P0..P23: validity window, period, new-file unit and spare, in the task's field order.
void PutTimes(Params& p, const SchedulerTask& t, bool withFile) {
  std::copy(t.ValidFrom.begin(), t.ValidFrom.end(), p.begin());
  std::copy(t.ValidTo.begin(), t.ValidTo.end(), p.begin() + 6);
  std::copy(t.Period.begin(), t.Period.end(), p.begin() + 12);
  if (!withFile) return;
  std::copy(t.NewFileEvery.begin(), t.NewFileEvery.end(), p.begin() + 18);
  std::copy(t.Spare.begin(), t.Spare.end(), p.begin() + 22);
}

void PutDirectory(Params& p, const SchedulerTask& t) {
  const std::string bytes = Utf8ToCp1252(t.Directory);
  // The cut is made on the converted bytes. Twelve of them fill P24..P35 and stop just short of
  // the repeat number at P36.
  const std::size_t n = std::min<std::size_t>(bytes.size(), kTaskDirectoryChars);
  for (std::size_t i = 0; i < n; ++i) p[kDirectoryAt + i] = static_cast<std::uint8_t>(bytes[i]);
}

// P36..P41: repeat number, trigger flags, trigger register, and the trigger mask high byte
// first; a bit outside 0..15 has no mask.
void PutTrigger(Params& p, const SchedulerTask& t) {
  p[36] = t.RepeatNumber;
  p[37] = t.TriggerFlags;
  PutWord(p, 38, t.TriggerReg);
  // Bit 8 gives 0x0100, so P40 is 1 and P41 is 0.
  const std::uint16_t mask =
      t.TriggerBit >= 0 && t.TriggerBit <= 15 ? static_cast<std::uint16_t>(1u << t.TriggerBit) : 0;
  p[40] = static_cast<std::uint8_t>(mask >> 8);
  p[41] = static_cast<std::uint8_t>(mask & 0xFF);
}

// The kind's block code, class 3, and the length; an empty block for a kind not compiled.
void SetHeader(SchedulerTask& t, int length) {
  const TaskKindInfo* info = TaskKindOf(t.Kind);
  const std::int16_t code = info == nullptr ? 0 : info->BlockCode;
  t.BlockHeader.Funzione = code == 0 ? 0 : ClassLocal;
  t.BlockHeader.TipoFunz = code;
  t.BlockHeader.EncodedLength = static_cast<std::int16_t>(length);
}

}  // namespace

int CompiledItemCount(const SchedulerTask& task, const DeviceType& device) {
  // A task of 40 items on a device taking 32 compiles 32. The clamp turns a negative limit into 0
  // and keeps a large one within a byte.
  return std::min<int>(task.ItemCount, std::clamp<int>(device.MaxVariables, 0, 255));
}

void CompileTask(SchedulerTask& t, const DeviceType& device) {
  Params& p = t.Params;
  p.fill(0);

  switch (t.Kind) {
    case TaskLoggerCsv: {
      PutTimes(p, t, true);
      PutDirectory(p, t);
      PutTrigger(p, t);
      const int maxVariables = std::clamp<int>(device.MaxVariables, 0, 255);
      const int n = CompiledItemCount(t, device);
      std::copy_n(t.Items.begin(), n, p.begin() + kItemsAt);
      // The device's limit follows the last item and is counted in the length: three items with a
      // limit of 32 fill P42..P44, P45 holds 32 and the length is 4.
      p[static_cast<std::size_t>(kItemsAt + n)] = static_cast<std::uint8_t>(maxVariables);
      SetHeader(t, n + 1);
      break;
    }
    case TaskEmail:
      PutTimes(p, t, false);
      PutTrigger(p, t);
      SetHeader(t, kEmailLength);
      break;
    case TaskSchedule:
      PutTimes(p, t, true);
      // The action's two words take P24..P27, bytes that the loggers use for the directory.
      PutWord(p, 24, t.ActionReg);
      PutWord(p, 26, t.ActionValue);
      PutTrigger(p, t);
      SetHeader(t, 0);
      break;
    case TaskLoggerCsvFormat:
    case TaskLoggerXml: {
      PutTimes(p, t, true);
      PutDirectory(p, t);
      PutTrigger(p, t);
      // This changes the task itself, not only its bytes. Formats 3 and 12 give "*003*012", eight
      // characters that fill the buffer together with the terminator.
      t.ItemCount = 2;
      char text[9];
      std::snprintf(text, sizeof text, "*%03u*%03u", static_cast<unsigned>(t.Items[0]),
                    static_cast<unsigned>(t.Items[1]));
      std::copy_n(text, 8, p.begin() + kItemsAt);
      SetHeader(t, kFormatLength);
      break;
    }
    default:
      // Trend, SMS and unknown kinds: an empty block, so the task keeps its place.
      SetHeader(t, 0);
      break;
  }
}

void CompileTasks(ProjectTables& project, const DeviceType& device) {
  const int count = std::min<int>(project.TaskCount, kMaxTaskCount);
  for (int n = 1; n <= count; ++n) {
    CompileTask(project.Tasks[static_cast<std::size_t>(n)], device);
  }
}

}  // namespace qvr
