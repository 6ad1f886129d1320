/*
 * Moves a scheduler task between its stored record and the panel's plain values, and builds the
 * texts and edits of the lists beside it. ShowTask turns record fields into texts and list
 * positions, and StoreTask reverses this, checking the fields through one Checker that remembers
 * the first refusal. StoreTask fills a copy and replaces the task only when nothing was refused.
 * The list builders keep line numbers equal to variable or block numbers, so a chosen position can
 * be stored as it is. The record-item functions edit the working list and return the line to
 * select.
 */
#include "scheduler/task_panel_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "blocks/number_text.h"
#include "scheduler/task_compiler.h"
#include "util/codepage.h"

namespace qvr {
namespace {

std::string TwoDigits(int v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

// Reads the panel's numbers one by one, each converted to an integer as the desktop converts a
// typed text; the first that fails names itself.
struct Checker {
  NumberSeparators separators;
  std::string refused;
  // After a refusal the later calls return 0 without reading their text, so the first refused name
  // is kept. Callers may go on using the result, because StoreTask drops its copy in the end.
  int Take(const std::string& text, int lo, int hi, const char* name) {
    if (!refused.empty()) return 0;
    if (const auto v = ReadWholeNumber(text, separators, lo, hi)) return static_cast<int>(*v);
    refused = name;
    return 0;
  }
  // The leading number of the text, read with a point whatever the desktop; 0 when it has none.
  int TakeLeading(const std::string& text, int lo, int hi, const char* name) {
    if (!refused.empty()) return 0;
    // A fraction is rounded to a whole number before the range test; under the default rounding
    // mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const double v = std::nearbyint(ReadNumber(text));
    if (v >= lo && v <= hi) return static_cast<int>(v);
    refused = name;
    return 0;
  }
  // A bad position is returned unchanged, so a caller that uses it as an index must look at
  // `refused` first.
  int Chosen(int position, int count, const char* name) {
    if (refused.empty() && (position < 0 || position >= count)) refused = name;
    return position;
  }
};

constexpr int kWordMin = -32768;
constexpr int kWordMax = 32767;

}  // namespace

void ShowTask(const SchedulerTask& t, TaskPanel& p, char decimal) {
  const std::array<const std::array<std::uint8_t, 6>*, 2> rows{&t.ValidFrom, &t.ValidTo};
  for (std::size_t r = 0; r < 2; ++r) {
    // The bytes run year, month, day, hour, minute, second. Days and months count from 1 but list
    // positions from 0: day 31 is position 30 and month 0 becomes -1, while a year is its own
    // position.
    const auto& v = *rows[r];
    // Beyond its list a value leaves the list as it was; 0 leaves no choice.
    if (v[2] <= 31) p.day[r] = v[2] - 1;
    if (v[1] <= 12) p.month[r] = v[1] - 1;
    if (v[0] <= 99) p.year[r] = v[0];
    p.hour[r] = TwoDigits(v[3]);
    p.minute[r] = TwoDigits(v[4]);
    p.second[r] = TwoDigits(v[5]);
  }
  p.enable = t.EnableByBit;
  // With the enable off, the register and bit texts keep what the panel held before.
  if (t.EnableByBit) {
    p.enableReg = std::to_string(t.EnableReg);
    p.enableBit = std::to_string(t.EnableBit);
  }
  p.repeat = "0";
  p.timed = (t.TriggerFlags & TrigTimed) != 0;
  p.count = "0";
  p.unit = UnitSecond;
  // Years first: the smallest unit that is set wins.
  for (int field = 0; field < 6; ++field) {
    // Period {0, 0, 0, 0, 1, 0} is set at field 4, so the count is "1" and the unit is 5 - 4 = 1,
    // the minute. With no field set, the count stays "0" in seconds.
    if (t.Period[static_cast<std::size_t>(field)] != 0) {
      p.count = std::to_string(t.Period[static_cast<std::size_t>(field)]);
      p.unit = UnitYear - field;
    }
  }
  p.rising = (t.TriggerFlags & TrigRising) != 0;
  p.falling = (t.TriggerFlags & TrigFalling) != 0;
  p.reset = (t.TriggerFlags & TrigReset) != 0;
  p.onFlag = (t.TriggerFlags & TrigOnFlag) != 0;
  p.triggerReg = std::to_string(t.TriggerReg);
  p.triggerBit = std::to_string(t.TriggerBit);

  switch (t.Kind) {
    case TaskLoggerCsv:
    case TaskLoggerCsvFormat:
    case TaskLoggerXml:
      p.directory = t.Directory;
      // Hour, day, month, year: the last one set wins.
      if (t.NewFileEvery[3]) p.newFile = FileHour;
      if (t.NewFileEvery[2]) p.newFile = FileDay;
      if (t.NewFileEvery[1]) p.newFile = FileMonth;
      if (t.NewFileEvery[0]) p.newFile = FileYear;
      // Only the first ItemCount entries are in use. The two format kinds keep their format
      // numbers in the first two of them, hence the positions read next.
      p.items.assign(t.Items.begin(), t.Items.begin() + t.ItemCount);
      p.headerFormat = t.ItemCount > 0 ? t.Items[0] : -1;
      p.recordFormat = t.ItemCount > 1 ? t.Items[1] : -1;
      break;
    case TaskTrend:
      p.trendReg = std::to_string(t.TrendReg);
      p.trendMax = NumberText(t.TrendMax, decimal);
      p.trendMin = NumberText(t.TrendMin, decimal);
      // A trend has no record list: its two dimensions are kept in ItemCount and the first item.
      p.trendX = std::to_string(t.ItemCount);
      p.trendY = std::to_string(t.Items[0]);
      break;
    case TaskSchedule:
      p.actionReg = std::to_string(t.ActionReg);
      p.actionValue = std::to_string(t.ActionValue);
      break;
    default:
      break;
  }
}

std::string StoreTask(const TaskPanel& p, SchedulerTask& t, int position, char decimal,
                      std::string_view group) {
  Checker c{{decimal, std::string(group)}, {}};
  // The copy also carries over what the panel does not hold, such as the kind and the fields of
  // other kinds.
  SchedulerTask s = t;  // written back only when every field passed
  const std::array<std::array<std::uint8_t, 6>*, 2> rows{&s.ValidFrom, &s.ValidTo};
  const std::array<std::array<const char*, 6>, 2> names{
      {{"From day", "From month", "From year", "From hour", "From minute", "From second"},
       {"To day", "To month", "To year", "To hour", "To minute", "To second"}}};
  for (std::size_t r = 0; r < 2; ++r) {
    auto& v = *rows[r];
    // The + 1 undoes the shift made by ShowTask. A list without a choice is refused, so a task
    // that was shown with day 0 cannot be stored until a day is picked.
    v[2] = static_cast<std::uint8_t>(c.Chosen(p.day[r], 31, names[r][0]) + 1);
    v[1] = static_cast<std::uint8_t>(c.Chosen(p.month[r], 12, names[r][1]) + 1);
    v[0] = static_cast<std::uint8_t>(c.Chosen(p.year[r], 100, names[r][2]));
    v[3] = static_cast<std::uint8_t>(c.Take(p.hour[r], 0, 23, names[r][3]));
    v[4] = static_cast<std::uint8_t>(c.Take(p.minute[r], 0, 59, names[r][4]));
    v[5] = static_cast<std::uint8_t>(c.Take(p.second[r], 0, 59, names[r][5]));
  }
  s.EnableByBit = p.enable;
  // With the enable off, both texts go unchecked and zeros are stored, so a leftover bad text
  // cannot block the store.
  s.EnableReg =
      p.enable ? static_cast<std::int16_t>(c.TakeLeading(p.enableReg, kWordMin, kWordMax, "Enable register")) : 0;
  s.EnableBit = p.enable ? static_cast<std::int16_t>(c.TakeLeading(p.enableBit, 0, 15, "Enable bit")) : 0;

  s.Period.fill(0);
  const int unit = c.Chosen(p.unit, 6, "Period unit");
  const int count = c.Take(p.count, 0, 255, "Period");
  // Period runs from years to seconds and the unit list the other way: the minute, unit 1, lands
  // in field 4. The test matters because a refused unit could index outside the array.
  if (c.refused.empty()) s.Period[static_cast<std::size_t>(UnitYear - unit)] = static_cast<std::uint8_t>(count);
  // The place the task has at this store; a count the byte cannot hold there is refused.
  const int repeat = c.Take(p.repeat, 0, std::min(15, (255 - (position - 1)) / 16), "Rep");
  // Position 3 with repeat 2 gives 2 + 32 = 34. Up to position 16 a repeat of 15 still fits the
  // byte; at position 17 the limit falls to (255 - 16) / 16 = 14.
  s.RepeatNumber = static_cast<std::uint8_t>((position - 1) + 16 * repeat);
  s.TriggerFlags = static_cast<std::uint8_t>((p.timed ? TrigTimed : 0) | (p.rising ? TrigRising : 0) |
                                             (p.falling ? TrigFalling : 0) | (p.reset ? TrigReset : 0) |
                                             (p.onFlag ? TrigOnFlag : 0));
  s.TriggerReg = static_cast<std::int16_t>(c.Take(p.triggerReg, kWordMin, kWordMax, "Trigger register"));
  s.TriggerBit = static_cast<std::int16_t>(c.Take(p.triggerBit, 0, 15, "Trigger bit"));

  // Shared by the loggers and the e-mail task. Exactly one new-file field is set, in reverse of
  // the button order: FileDay, 1, sets field 2. As with the period, a refused choice must not be
  // used as an index.
  const auto filePart = [&] {
    s.NewFileEvery.fill(0);
    s.Spare.fill(0);
    const int unitFile = c.Chosen(p.newFile, 4, "New file");
    if (c.refused.empty()) s.NewFileEvery[static_cast<std::size_t>(3 - unitFile)] = 1;
    // The length is measured after the conversion, on the same bytes that PutDirectory later cuts,
    // so an accepted directory is compiled whole.
    if (Utf8ToCp1252(p.directory).size() > static_cast<std::size_t>(kTaskDirectoryChars) &&
        c.refused.empty()) {
      c.refused = "Directory";
    }
    s.Directory = p.directory;
  };
  switch (s.Kind) {
    case TaskLoggerCsv:
      filePart();
      // ItemCount is a byte, so the cap must come before the cast; 256 items would otherwise count
      // as 0.
      s.ItemCount = static_cast<std::uint8_t>(std::min<std::size_t>(p.items.size(), kMaxRecordItems));
      std::copy_n(p.items.begin(), s.ItemCount, s.Items.begin());
      break;
    case TaskTrend: {
      s.TrendReg = static_cast<std::int16_t>(c.Take(p.trendReg, kWordMin, kWordMax, "Trend register"));
      // Doubles typed as arithmetic takes them: the desktop's separators.
      const auto max = ReadTypedNumber(p.trendMax, decimal, group);
      const auto min = ReadTypedNumber(p.trendMin, decimal, group);
      if (!max && c.refused.empty()) c.refused = "Max";
      if (!min && c.refused.empty()) c.refused = "Min";
      // After a refused text the old value only fills the copy, which is then dropped.
      s.TrendMax = max.value_or(s.TrendMax);
      s.TrendMin = min.value_or(s.TrendMin);
      s.ItemCount = static_cast<std::uint8_t>(c.Take(p.trendX, 0, 255, "Dim X"));
      s.Items[0] = static_cast<std::uint8_t>(c.Take(p.trendY, 0, 255, "Dim Y"));
      break;
    }
    case TaskEmail:
      filePart();
      break;
    case TaskSchedule:
      // The action value that follows may be typed signed or unsigned: 65535 is stored as -1, the
      // same 16 bits, and ShowTask later shows it as "-1".
      s.ActionReg = static_cast<std::int16_t>(c.Take(p.actionReg, kWordMin, kWordMax, "Reg"));
      // The bit-pattern input may give the word unsigned.
      s.ActionValue = static_cast<std::int16_t>(c.Take(p.actionValue, kWordMin, 65535, "Mask"));
      break;
    case TaskLoggerCsvFormat:
    case TaskLoggerXml:
      filePart();
      s.ItemCount = 2;
      // Without a choice the format number already in the task stays, and the store is not
      // refused.
      if (p.headerFormat >= 0) s.Items[0] = static_cast<std::uint8_t>(p.headerFormat);
      if (p.recordFormat >= 0) s.Items[1] = static_cast<std::uint8_t>(p.recordFormat);
      break;
    default:
      break;
  }
  if (!c.refused.empty()) return c.refused;
  t = std::move(s);
  return {};
}

// Each variable gets a line, even one without a label, so line i is variable i. RecordLines relies
// on this.
std::vector<std::string> VariableChoices(const ProjectTables& project, const LanguageTexts& texts) {
  std::vector<std::string> lines;
  for (int i = 0; i < project.VariableCount; ++i) {
    const VariableRecord& v = project.Variables[static_cast<std::size_t>(i)];
    char head[16];
    std::snprintf(head, sizeof head, "[#%03d] ", i);
    const bool named = v.Format == 16 || v.Format == 17 || v.Format == 18;
    lines.push_back(head + (named ? texts.ValueFormatNames[v.Format] : v.Label));
  }
  return lines;
}

std::vector<std::string> RecordLines(const std::vector<std::uint8_t>& items,
                                     const ProjectTables& project, const LanguageTexts& texts) {
  const std::vector<std::string> choices = VariableChoices(project, texts);
  std::vector<std::string> lines;
  for (std::uint8_t v : items) {
    // An item can outlast its variable: with four variables, item 7 has no line and is shown
    // through the marked text with "007".
    if (v < choices.size()) {
      lines.push_back(choices[v]);
    } else {
      char number[8];
      std::snprintf(number, sizeof number, "%03d", v);
      lines.push_back(FillIn(texts.UiText[kNoVariableText], {number}));
    }
  }
  return lines;
}

std::vector<std::string> FormatChoices(const ProjectTables& project, const DeviceType& device) {
  std::vector<std::string> lines;
  // The clamp keeps the index inside TextBlocks whatever count the device type gives.
  const int count = std::clamp<int>(device.BlockCount, 0, kTextBlocks);
  for (int i = 0; i < count; ++i) {
    lines.push_back("*00" + std::to_string(i) + " " +
                    project.TextBlocks[static_cast<std::size_t>(i)].Description);
  }
  return lines;
}

int AddRecordItem(std::vector<std::uint8_t>& items, int variable) {
  // A variable already in the list may be added again. A list with no line chosen, -1, adds
  // nothing.
  if (variable < 0 || variable > 255 || items.size() >= kMaxRecordItems) return -1;
  items.push_back(static_cast<std::uint8_t>(variable));
  return static_cast<int>(items.size()) - 1;
}

int RemoveRecordItem(std::vector<std::uint8_t>& items, int line) {
  if (line < 0 || line >= static_cast<int>(items.size())) return -1;
  items.erase(items.begin() + line);
  // Removing leaves no line selected, whether or not an item went.
  return -1;
}

int RecordItemUp(std::vector<std::uint8_t>& items, int line) {
  if (line < 1 || line >= static_cast<int>(items.size())) return line;
  std::swap(items[static_cast<std::size_t>(line - 1)], items[static_cast<std::size_t>(line)]);
  return line - 1;
}

int RecordItemDown(std::vector<std::uint8_t>& items, int line) {
  // The last line has nothing below it to swap with and is returned as it is.
  if (line < 0 || line + 1 >= static_cast<int>(items.size())) return line;
  std::swap(items[static_cast<std::size_t>(line)], items[static_cast<std::size_t>(line + 1)]);
  return line + 1;
}

}  // namespace qvr
