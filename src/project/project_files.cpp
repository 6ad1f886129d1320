/*
 * Turns the project tables held in AppState into the bytes of the project's files and back.
 * ReadProgramFile has to run before the page, task and text-block readers, because the FileLayout
 * it returns tells them whether records stand between tags or follow each other by position. In
 * tagged files a damaged record is reported and reading goes on at a later tag; in older ones
 * position is all there is, so surplus values are read and dropped. Register, string and
 * text-block files carry no count, so the device type must be set in the state first.
 */
#include "project/project_files.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "blocks/block_form.h"
#include "blocks/catalogue.h"
#include "blocks/encoder.h"
#include "project/program_rows.h"

namespace qvr {
namespace {

// Writers and readers share these tags, and a value counts as a tag only when it is unquoted.
// Changing one makes files written earlier unreadable.
constexpr std::string_view kFunc = "<FUNC>";
constexpr std::string_view kEndFunc = "</FUNC>";
constexpr std::string_view kPag = "<PAG>";
constexpr std::string_view kEndPag = "</PAG>";
constexpr std::string_view kObj = "<OBJ>";
constexpr std::string_view kEndObj = "</OBJ>";
constexpr std::string_view kTask = "<TASK>";
constexpr std::string_view kEndTask = "</TASK>";
constexpr std::string_view kText = "<TEXT>";
constexpr std::string_view kEndText = "</TEXT>";
constexpr std::string_view kEndTextStart = "</TEXT";  // what the reader looks for
constexpr std::string_view kCrLf = "\r\n";

// Lines of a program-file record the reader takes (description to second trigger value).
constexpr int kRungFields = 48;
// A longer older record length would only mean a damaged header.
constexpr std::int64_t kMaxRecordLength = 1000;
constexpr int kOlderObjectFields = 19;  // an older object record before its L - 18 extra lines
constexpr int kOlderTaskValues = 98;    // an older task record before its L - 97 extra values
constexpr int kMinItemLines = 64;       // item lines a task record always holds

constexpr std::int64_t kInt16Min = INT16_MIN;
constexpr std::int64_t kInt16Max = INT16_MAX;
constexpr std::int64_t kInt32Min = INT32_MIN;
constexpr std::int64_t kInt32Max = INT32_MAX;
// Formats are numbered from 0, so the highest is one below the number of names. It bounds the
// formats of registers, variables and display objects alike.
constexpr std::int64_t kMaxFormat = kValueFormatNameCount - 1;

// Brings a stored count into 0 to max, so a negative or oversized count in memory cannot lead a
// writer past its array. The writers put out the clamped count, which keeps it equal to the number
// of records that follow.
int Clamp(std::int64_t value, int max) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, max)); }

// Null when no program is selected; WriteProgramFile then writes its two head lines and no rungs.
const ProgramSlot* CurrentSlot(const AppState& state) {
  const int program = state.Editor.CurrentProgram;
  if (program < 0 || program >= kProgramSlots) return nullptr;
  return &state.Project.Programs[static_cast<std::size_t>(program)];
}

// A text shorter than the prefix gives false: substr cuts at the end of the text and does not
// throw for a start of 0.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Reports, once per run of them, values that stand where the file's structure wants a tag.
class StrayValues {
 public:
  StrayValues(ValueReader& r, std::string_view expected) : r_(r), expected_(expected) {}
  // Ten stray lines between two rungs give one problem, reported at the first of them and quoting
  // at most 40 characters of it.
  void Found(const FileValue& v) {
    if (!inRun_)
      r_.Report().Problem(v.line,
                          "expected " + std::string(expected_) + ", found \"" + v.text.substr(0, 40) + "\"");
    inRun_ = true;
  }
  // Has to be called for each tag that is recognised; without it a second run of stray values
  // later in the file would go unreported.
  void Structure() { inRun_ = false; }

 private:
  ValueReader& r_;
  std::string_view expected_;
  bool inRun_ = false;
};

// Here `done` is the number of complete records, not counting the one that was cut off. It returns
// nothing, so a void reader can report and leave in one return statement.
void EndsEarly(ValueReader& r, std::int64_t done, std::int64_t count, std::string_view what) {
  r.Report().Problem(r.Line(), "the file ends after " + std::to_string(done) + " of " +
                                   std::to_string(count) + " " + std::string(what));
}

// Passes over up to `count` values of a record (an older layout's lines past the known ones).
void SkipValues(ValueReader& r, std::int64_t count) {
  // The loop also stops when Skip fails, so a large count on a short file does not keep it
  // running.
  for (std::int64_t k = 0; k < count && r.Skip();) ++k;
}

// Passes over the values of a record up to its closing tag; false when the tag is missing
// (the file ended, or the next record's opening tag came first).
bool SkipToClosingTag(ValueReader& r, std::string_view closing) {
  while (!r.AtEnd()) {
    // The closing tag is tested before the stop tags because it is one of them; the other way
    // round, a complete record would be taken for one without its end.
    if (r.AtTag(closing)) {
      r.Next();
      return true;
    }
    // The stop tag is left unread, so the caller's loop meets it next and starts the following
    // record there.
    if (r.AtStopTag()) return false;
    r.Next();
  }
  return false;
}

// ---- Program file

bool ReadRungFields(ValueReader& r, Rung& rung) {
  // Takes 48 values in file order: 5 before the arguments, 8 times a text with its 4 bytes, and 3
  // for the trigger, so 5 + 40 + 3. The first value that fails ends the reading, and the fields
  // after it keep what they held. WriteProgramFile has to put the same fields out in the same
  // order.
  bool ok = r.Text(rung.Description) && r.Text(rung.Label) && r.Int(rung.Funzione, kInt16Min, kInt16Max) &&
            r.Int(rung.Sottofunzione, 0, 255) && r.Int(rung.TipoFunz, kInt16Min, kInt16Max);
  for (std::size_t i = 0; ok && i < 8; ++i) {
    ok = r.Text(rung.ArgTexts[i]);
    for (std::size_t b = 0; ok && b < 4; ++b) ok = r.Int(rung.Params[i][b], 0, 255);
  }
  return ok && r.Flag(rung.TriggerEnabled) && r.Int(rung.TriggerValue1, kInt16Min, kInt16Max) &&
         r.Int(rung.TriggerValue2, kInt16Min, kInt16Max);
}

// The rung just read (CurrentRung) is encoded again from its texts, as the block editor would.
void EncodeAgain(AppState& state, BlockForm& form, bool tagged, int line, FileReport& report) {
  // The rung is found through CurrentProgram and CurrentRung, so both rung readers set CurrentRung
  // before they call. CurrentProgram is used as an index without a check here, since
  // ReadProgramFile has already returned when there is no current program.
  ProgramSlot& slot = state.Project.Programs[static_cast<std::size_t>(state.Editor.CurrentProgram)];
  const int n = state.Editor.CurrentRung;
  Rung& rung = slot.Rungs[static_cast<std::size_t>(n)];
  rung.Valid = true;

  const BlockCatalogueEntry first = FbCatalogue(0);
  const std::uint8_t code = FunzToOpt(rung.Funzione, rung.TipoFunz, rung.Sottofunzione);
  // A code of 0 is ambiguous: it belongs to catalogue entry 0 and is also what an unknown block
  // gives. Only a rung whose three numbers all equal those of entry 0 is accepted with that code.
  const bool named = code != 0 || (rung.Funzione == first.Funzione && rung.TipoFunz == first.TipoFunz &&
                                   rung.Sottofunzione == first.Sottofunzione);
  if (rung.Funzione == ClassNone || !named) {
    // An empty rung stays empty, and a block this program does not know is not made into
    // another: both keep what the file holds and are not compiled.
    if (rung.Funzione != ClassNone) {
      report.Problem(line, "rung " + std::to_string(n) + ": class " + std::to_string(rung.Funzione) +
                               ", opcode " + std::to_string(rung.TipoFunz) + ", sub-operation " +
                               std::to_string(rung.Sottofunzione) + " name no function block");
    }
    rung.Valid = false;
    // This path returns without ReencodeStoredRung, so the row's comment and label are filled in
    // here from the rung's own texts.
    CommentChanged(state, n, rung.Description);
    slot.Rows[static_cast<std::size_t>(n)].Label = rung.Label;
    return;
  }
  // The `tagged` argument passes on which layout the rung came from: true from ReadTaggedRungs,
  // false from ReadOlderRungs.
  const EncodeStatus status = ReencodeStoredRung(form, state, {state.Editor.CurrentProgram, n}, tagged);
  if (status == EncodeStatus::Encoded) return;
  // The general wording stays for a failure that none of the three tests below names.
  std::string why = "its arguments cannot be encoded";
  if (status == EncodeStatus::BadRegisterText) why = "a register argument cannot be read";
  if (status == EncodeStatus::OutOfRange) why = "a value is out of range";
  if (status == EncodeStatus::ChannelCheckFailed) why = "the channels are outside the module's range";
  report.Problem(line, "rung " + std::to_string(n) + " (" + BlockName(state, code) + "): " + why +
                           "; the rung keeps the encoding stored in the file");
}

void ReadTaggedRungs(ValueReader& r, AppState& state, Ui& ui, ProgramSlot& slot, FileReport& report) {
  BlockForm form;
  StrayValues stray(r, kFunc);
  while (auto v = r.Next()) {
    // A quoted "<FUNC>" is text, not the start of a rung, and is reported as a stray value.
    if (v->quoted || v->text != kFunc) {
      stray.Found(*v);
      continue;
    }
    stray.Structure();
    // Tested before AddRungRow, so a full program gets no further row. The number in the message
    // is written out and has to change together with kMaxRungs.
    if (slot.RungCount >= kMaxRungs) {
      report.Problem(v->line, "more than 256 rungs: the rest of the file is not read");
      return;
    }
    if (!AddRungRow(state, ui)) return;
    // Read after AddRungRow, because the new rung is the one at index RungCount. Rungs are
    // numbered from 1, as in WriteProgramFile, so the last possible index is kMaxRungs itself.
    state.Editor.CurrentRung = slot.RungCount;
    Rung& rung = slot.Rungs[static_cast<std::size_t>(slot.RungCount)];
    const std::string number = std::to_string(slot.RungCount);
    if (!ReadRungFields(r, rung)) report.Problem(r.Line(), "rung " + number + " ends before its last line");
    // Runs even when the fields were cut short, so a damaged rung does not shift the ones behind
    // it. Lines between the last known field and the closing tag are passed over.
    if (!SkipToClosingTag(r, kEndFunc)) report.Problem(v->line, "rung " + number + " has no </FUNC>");
    EncodeAgain(state, form, true, v->line, report);
  }
}

void ReadOlderRungs(ValueReader& r, AppState& state, Ui& ui, ProgramSlot& slot, ProgramFileInfo& info,
                    FileReport& report) {
  r.Skip();  // a value the older layout never used
  std::int64_t length = 0;
  // Taken before the length is read, so that the problem below points at the line holding it.
  const int lengthLine = r.Line();
  if (!r.Count(length, kMaxRecordLength, "lines per rung record")) return;
  if (length < kRungFields || length > kMaxRecordLength) {
    if (length < kRungFields) {
      report.Problem(lengthLine, "a rung record of " + std::to_string(length) + " lines is shorter than " +
                                     std::to_string(kRungFields));
    }
    // A length of 40 becomes 48 and one of 5000 becomes 1000. Below 48, the skip after each rung
    // would have a negative count, though the 48 fields are read in any case.
    length = std::clamp<std::int64_t>(length, kRungFields, kMaxRecordLength);
  }
  // The page and task readers work out the size of their own older records from this number. It
  // stays unset when the length cannot be read, and they then skip no extra values.
  info.layout.recordLength = length;
  std::int64_t count = 0;
  if (!r.Count(count, kMaxRungs, "rungs")) return;

  BlockForm form;
  // Rungs past the limit are not read over, unlike surplus pages or tasks, since nothing is read
  // from this file after them.
  for (std::int64_t i = 0; i < std::min<std::int64_t>(count, kMaxRungs); ++i) {
    if (r.AtEnd()) return EndsEarly(r, i, count, "rungs");
    const int line = r.Line();
    if (!AddRungRow(state, ui)) return;
    state.Editor.CurrentRung = slot.RungCount;
    if (!ReadRungFields(r, slot.Rungs[static_cast<std::size_t>(slot.RungCount)])) {
      report.Problem(r.Line(), "rung " + std::to_string(slot.RungCount) + " ends before its last line");
    }
    // With a record length of 60, the 48 known fields are followed by 12 values to pass over;
    // without this the next rung would begin in the middle of this one.
    SkipValues(r, length - kRungFields);
    EncodeAgain(state, form, false, line, report);
  }
}

// ---- Display pages

bool ReadObjectFields(ValueReader& r, DisplayObject& o, bool tagged) {
  // The 19 values both layouts share, in the order WriteObject puts them out. The chain stops at
  // the first one that fails, leaving the later fields as they were.
  const bool ok = r.Int(o.Kind, 0, 255) && r.Int(o.X, 0, 255) && r.Int(o.Y, 0, 255) &&
                  r.Int(o.Width, 0, 255) && r.Int(o.Height, 0, 255) && r.Int(o.Border, 0, 255) &&
                  r.Text(o.Texts[0]) && r.Text(o.Texts[1]) && r.Int(o.Register, kInt16Min, kInt16Max) &&
                  r.Int(o.RegisterType, 0, kMaxFormat) && r.Int(o.Bit, kInt16Min, kInt16Max) &&
                  r.Decimal(o.Max) && r.Decimal(o.Min) && r.Int(o.PictureOn, 0, 255) &&
                  r.Int(o.PictureOff, 0, 255) && r.Flag(o.Negated) && r.Flag(o.Bit1Flag) &&
                  r.Flag(o.Bit2Flag) && r.Flag(o.Vertical);
  // AltText is the twentieth value and exists only in tagged files; reading it from an older one
  // would take a value that belongs to what follows.
  return ok && (!tagged || r.Flag(o.AltText));
}

// The order of lines has to match ReadObjectFields, since nothing in the record names its fields.
void WriteObject(ProjectWriter& w, const DisplayObject& o) {
  w.Line(kObj);
  w.Number(o.Kind);
  w.Number(o.X);
  w.Number(o.Y);
  w.Number(o.Width);
  w.Number(o.Height);
  w.Number(o.Border);
  w.Text(o.Texts[0]);
  w.Text(o.Texts[1]);
  w.Number(o.Register);
  w.Number(o.RegisterType);
  w.Number(o.Bit);
  w.DecimalNumber(o.Max);
  w.DecimalNumber(o.Min);
  w.Number(o.PictureOn);
  w.Number(o.PictureOff);
  w.Flag(o.Negated);
  w.Flag(o.Bit1Flag);
  w.Flag(o.Bit2Flag);
  w.Flag(o.Vertical);
  w.Flag(o.AltText);
  w.Line(kEndObj);
}

void ReadTaggedPages(ValueReader& r, AppState& state, FileReport& report) {
  ProjectTables& p = state.Project;
  // All four tags are stop tags, so an object without its closing tag ends at the next tag of any
  // of these kinds, including the end of its page.
  r.SetStopTags({kPag, kEndPag, kObj, kEndObj});
  StrayValues stray(r, kPag);
  // Both counters run on past their limits. That is how the problem is reported once, at limit +
  // 1, and how surplus records are told apart; the stored counts are cut down with std::min.
  int pages = 0;
  int objects = 0;
  bool open = false;
  int openLine = 0;
  DisplayObject spare;
  // Runs only while a page is open, so `pages` is at least 1 and the index cannot be negative. A
  // page past the limit has no slot, and only its open state is cleared.
  auto closePage = [&] {
    if (pages <= kMaxDisplayPages) {
      p.DisplayPages[static_cast<std::size_t>(pages - 1)].ObjectCount =
          static_cast<std::uint8_t>(std::min(objects, kMaxDisplayObjects));
    }
    open = false;
  };
  while (auto v = r.Next()) {
    if (v->quoted || !(v->text == kPag || v->text == kEndPag || v->text == kObj || v->text == kEndObj)) {
      stray.Found(*v);
      continue;
    }
    stray.Structure();
    if (v->text == kPag) {
      // A new page while one is still open means the closing tag was left out. The earlier page is
      // closed first, because its object count would be lost when `objects` goes back to 0.
      if (open) {
        report.Problem(openLine, "page " + std::to_string(pages) + " has no </PAG>");
        closePage();
      }
      ++pages;
      objects = 0;
      open = true;
      openLine = v->line;
      if (pages == kMaxDisplayPages + 1) report.Problem(v->line, "more than 4 pages: the rest are not read");
    } else if (v->text == kEndPag) {
      if (open) {
        closePage();
      } else {
        report.Problem(v->line, "</PAG> without <PAG>");
      }
    } else if (v->text == kObj) {
      // An object that cannot be kept is still read in full, into the spare, so that its values
      // are not met by the outer loop as stray ones.
      DisplayObject* target = &spare;
      if (!open) {
        report.Problem(v->line, "an object outside a page is not read");
      } else {
        ++objects;
        if (objects == kMaxDisplayObjects + 1) {
          report.Problem(
              v->line, "page " + std::to_string(pages) + " has more than 32 objects: the rest are not read");
        }
        // Pages are stored from index 0 but objects from index 1, hence `pages - 1` beside plain
        // `objects`.
        if (pages <= kMaxDisplayPages && objects <= kMaxDisplayObjects) {
          target =
              &p.DisplayPages[static_cast<std::size_t>(pages - 1)].Objects[static_cast<std::size_t>(objects)];
        }
      }
      *target = DisplayObject{};
      // The target was cleared just before, so a record that is cut short leaves defaults in its
      // remaining fields, not those of an object read earlier.
      if (!ReadObjectFields(r, *target, true))
        report.Problem(r.Line(), "an object ends before its last line");
      if (!SkipToClosingTag(r, kEndObj)) report.Problem(v->line, "an object has no </OBJ>");
    } else {
      report.Problem(v->line, "</OBJ> without <OBJ>");
    }
  }
  // The end of the file closes an open page as well, so the objects read so far are counted and
  // kept.
  if (open) {
    report.Problem(openLine, "page " + std::to_string(pages) + " has no </PAG>");
    closePage();
  }
  p.DisplayPageCount = static_cast<std::uint8_t>(std::min(pages, kMaxDisplayPages));
}

void ReadOlderPages(ValueReader& r, const FileLayout& layout, AppState& state) {
  ProjectTables& p = state.Project;
  // An older object takes one value more than the record length L: 19 known ones and L - 18 extra.
  // For L = 48 that is 19 + 30 = 49. With no length known, nothing extra is skipped.
  const std::int64_t extra = layout.recordLength ? std::max<std::int64_t>(0, *layout.recordLength - 18) : 0;
  std::int64_t pages = 0;
  if (!r.Count(pages, kMaxDisplayPages, "pages")) return;
  p.DisplayPageCount = static_cast<std::uint8_t>(std::min<std::int64_t>(pages, kMaxDisplayPages));
  DisplayPage spare;
  for (std::int64_t page = 0; page < pages; ++page) {
    if (r.AtEnd()) return EndsEarly(r, page, pages, "pages");
    // Surplus pages are read into the spare, because without tags the only way past a page is to
    // read all its values.
    DisplayPage& target = page < kMaxDisplayPages ? p.DisplayPages[static_cast<std::size_t>(page)] : spare;
    std::int64_t objects = 0;
    r.Count(objects, kMaxDisplayObjects, "objects");
    // Stored before the objects are read, so the count stays at the number the file announced even
    // if the file ends early.
    target.ObjectCount = static_cast<std::uint8_t>(std::min<std::int64_t>(objects, kMaxDisplayObjects));
    for (std::int64_t o = 1; o <= objects; ++o) {
      if (r.AtEnd()) return EndsEarly(r, o - 1, objects, "objects");
      DisplayObject dropped;
      // Objects start at index 1. Those past the limit go into a throwaway object, which keeps the
      // reading position right for the next page.
      DisplayObject& obj = o <= kMaxDisplayObjects ? target.Objects[static_cast<std::size_t>(o)] : dropped;
      obj = DisplayObject{};
      if (!ReadObjectFields(r, obj, false)) return EndsEarly(r, o - 1, objects, "objects");
      SkipValues(r, extra);
    }
  }
}

// ---- Scheduler tasks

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
    // Every position after this one depends on this value: a count of 10 still means 64 item
    // lines, a count of 70 means 70.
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
    // Lines past the known fields are read and dropped, so a longer record still reaches its
    // closing tag.
    r.Skip();
  }
}

void ReadTaggedTasks(ValueReader& r, AppState& state, FileReport& report) {
  ProjectTables& p = state.Project;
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
    // Reported only for the first task too many. Later ones still go through the loop, into the
    // spare, so their lines are not taken for stray values.
    if (tasks == kMaxTaskCount + 1) report.Problem(v->line, "more than 36 tasks: the rest are not read");
    SchedulerTask& task = tasks <= kMaxTaskCount ? p.Tasks[static_cast<std::size_t>(tasks)] : spare;
    // The spare is used again for each surplus task, and its old ItemCount would otherwise shift
    // the line numbers of the next.
    task = SchedulerTask{};
    int k = 0;
    bool closed = false;
    while (!r.AtEnd()) {
      if (r.AtTag(kEndTask)) {
        r.Next();
        closed = true;
        break;
      }
      // The opening tag is left unread: the outer loop takes it as the start of the next task, and
      // this one is reported as not closed.
      if (r.AtTag(kTask)) break;
      // `k` counts the lines of the record and selects the field, so it goes up for lines past the
      // known ones too.
      ReadTaskLine(r, task, k++);
    }
    const std::string name = "task " + std::to_string(tasks);
    if (!closed) report.Problem(v->line, name + " has no </TASK>");
    // 31 lines before the items and 5 after them make 36, so the shortest complete record has 36 +
    // 64 = 100 lines.
    if (k < 36 + ItemLines(task)) report.Problem(v->line, name + " ends before its last line");
  }
  p.TaskCount = static_cast<std::uint8_t>(std::min(tasks, kMaxTaskCount));
}

void ReadOlderTasks(ValueReader& r, const FileLayout& layout, AppState& state) {
  ProjectTables& p = state.Project;
  // A task has 98 known values and L - 97 extra ones, again L + 1 in all: for L = 100, 98 + 3 =
  // 101. A length below 97 gives no extra values.
  const std::int64_t extra = layout.recordLength ? std::max<std::int64_t>(0, *layout.recordLength - 97) : 0;
  std::int64_t tasks = 0;
  if (!r.Count(tasks, kMaxTaskCount, "tasks")) return;
  p.TaskCount = static_cast<std::uint8_t>(std::min<std::int64_t>(tasks, kMaxTaskCount));
  SchedulerTask spare;
  for (std::int64_t i = 1; i <= tasks; ++i) {
    // A task record begins with a number, so empty values in front of it belong to no field and
    // would push every later one out of place.
    r.SkipEmptyValues();
    if (r.AtEnd()) return EndsEarly(r, i - 1, tasks, "tasks");
    SchedulerTask& task = i <= kMaxTaskCount ? p.Tasks[static_cast<std::size_t>(i)] : spare;
    task = SchedulerTask{};
    // Up to ItemCount both layouts agree, so ReadTaskLine serves here as well. After that they
    // part, and the rest is read below.
    for (int k = 0; k <= 30; ++k) ReadTaskLine(r, task, k);
    // The older record holds exactly 64 item lines whatever ItemCount says, so the count must not
    // set the length here as it does in tagged files.
    for (std::size_t item = 0; item < kMinItemLines; ++item) r.Int(task.Items[item], 0, 255);
    r.Flag(task.EnableByBit);
    r.Int(task.EnableReg, kInt16Min, kInt16Max);
    // Only the last known value is tested: if the file ended anywhere earlier in the record, this
    // read fails too. ActionReg and ActionValue are not part of this layout and keep their
    // defaults.
    if (!r.Int(task.EnableBit, kInt16Min, kInt16Max)) return EndsEarly(r, i - 1, tasks, "tasks");
    SkipValues(r, extra);
  }
}

// ---- Variables

std::string AlternateLocationText(const VariableRecord& v) {
  // AltLocation 100, TriggerReg 5, Mask 255 and a set Swap give "100.5.255.-1";
  // ReadAlternateLocation takes the same four parts apart again.
  return std::to_string(v.AltLocation) + "." + std::to_string(v.TriggerReg) + "." + std::to_string(v.Mask) +
         "." + (v.Swap != 0 ? "-1" : "0");
}

// Decides what the third line of a variable record means: an alternate location for these formats,
// an output format for the others.
bool IsStringFormat(std::uint8_t format) {
  return format == FmtStringRam || format == FmtStringEprom || format == FmtStringFlash;
}

// The four period-separated parts of an alternate-location text; a part that is empty or not a
// number leaves its field.
void ReadAlternateLocation(const std::string& text, VariableRecord& v, int line, FileReport& report) {
  // From "100..255.-1" come AltLocation 100, Mask 255 and Swap 1, while TriggerReg keeps its value
  // because its part is empty.
  std::array<std::string, 4> parts;
  std::size_t part = 0;
  for (char c : text) {
    if (c == '.') {
      // A fourth period ends the scan before `part` could index past the array; whatever follows
      // it is dropped.
      if (++part == parts.size()) break;
    } else {
      parts[part] += c;
    }
  }
  auto take = [&](const std::string& s, std::int64_t min, std::int64_t max) -> std::optional<std::int64_t> {
    // A blank part is passed over without a message; only a part that holds something unusable is
    // reported.
    if (s.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    const std::optional<double> number = ParseNumber(s);
    // The limits are tested on the truncated number and before the cast, because converting a
    // double that does not fit the integer type is undefined behaviour.
    if (!number || std::trunc(*number) < static_cast<double>(min) ||
        std::trunc(*number) > static_cast<double>(max)) {
      report.Problem(line, "alternate location \"" + text + "\": \"" + s + "\" is not a usable number");
      return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(*number));
  };
  if (auto n = take(parts[0], kInt32Min, kInt32Max)) v.AltLocation = static_cast<std::int32_t>(*n);
  if (auto n = take(parts[1], kInt32Min, kInt32Max)) v.TriggerReg = static_cast<std::int32_t>(*n);
  if (auto n = take(parts[2], kInt16Min, kInt16Max)) v.Mask = static_cast<std::int16_t>(*n);
  // The file holds the box as -1/0; the record keeps the box's 1/0.
  if (auto n = take(parts[3], kInt16Min, kInt16Max)) v.Swap = *n != 0 ? 1 : 0;
}

// Gives one line more than there are CR LF pairs: an empty text is one empty line, and "a" with a
// CR LF behind it is "a" and an empty line. ReadTextBlockFile relies on this to restore the text
// exactly. The views point into the caller's text, which has to outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(kCrLf, start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + kCrLf.size();
  }
}

// A text-block line the reader would take for a head or an end, or split, is quoted.
std::string TextBlockLine(std::string_view line) {
  // The end is matched by "</TEXT" without its bracket, so a line such as "</TEXTURE" has to be
  // quoted too, or the reader would close the block there.
  return StartsWith(line, kText) || StartsWith(line, kEndTextStart) ? Quoted(line) : TextValue(line);
}

}  // namespace

// RegisterCount is the highest register number, not a quantity: 100 means registers 0 to 100, so
// 101 records. A negative value gives none, and the result does not exceed kRegisterEntries.
int RegisterRecordCount(const AppState& state) {
  const int count = state.CurrentDeviceType().RegisterCount;
  return count < 0 ? 0 : std::min(count, kRegisterEntries - 1) + 1;
}

// A plain quantity, unlike the register count, so nothing is added. WriteStringFile and
// ReadStringFile both use it, as the file does not say how many strings it holds.
int StringRecordCount(const AppState& state) {
  return std::clamp<int>(state.CurrentDeviceType().StringCount, 0, kStringEntries);
}

// Sets how many blocks are written and, when reading, from which index on blocks are dropped.
int TextBlockRecordCount(const AppState& state) {
  return std::clamp<int>(state.CurrentDeviceType().BlockCount, 0, kTextBlocks);
}

// ---- Writers

std::string WriteProgramFile(const AppState& state) {
  // The tags are handed to the writer so that it knows which words the file's structure uses.
  ProjectWriter w({kFunc, kEndFunc});
  // ReadProgramFile picks the layout by comparing this first line with kTaggedLayoutVersion, so it
  // has to come first.
  w.Text(state.Build.AppVersion);
  w.Text(state.CurrentDeviceType().Code);
  if (const ProgramSlot* slot = CurrentSlot(state)) {
    const int count = Clamp(slot->RungCount, kMaxRungs);
    // Rungs are held from index 1 on; index 0 is not written.
    for (int n = 1; n <= count; ++n) {
      const Rung& r = slot->Rungs[static_cast<std::size_t>(n)];
      w.Line(kFunc);
      w.Text(r.Description);
      w.Text(r.Label);
      w.Number(r.Funzione);
      w.Number(r.Sottofunzione);
      w.Number(r.TipoFunz);
      for (std::size_t i = 0; i < 8; ++i) {
        w.Text(r.ArgTexts[i]);
        for (std::uint8_t b : r.Params[i]) w.Number(b);
      }
      w.Flag(r.TriggerEnabled);
      w.Number(r.TriggerValue1);
      w.Number(r.TriggerValue2);
      w.Line(kEndFunc);
    }
  }
  return w.Bytes();
}

// Two lines per register and no count. The reader works the number out from the device type again,
// so a file fits only a state with the same register count.
std::string WriteRegisterFile(const AppState& state) {
  ProjectWriter w;
  const int count = RegisterRecordCount(state);
  for (int n = 0; n < count; ++n) {
    const RegisterRecord& reg = state.Device.Registers[static_cast<std::size_t>(n)];
    w.Text(reg.Label);
    w.Number(reg.Format);
  }
  return w.Bytes();
}

// Entry 0 of the list is its count and the registers follow from entry 1, in the file as in
// memory.
std::string WriteWatchFile(const AppState& state) {
  ProjectWriter w;
  const WatchListTable& list = state.Project.WatchList;
  const int count = Clamp(list[0], kMaxWatched);
  w.Number(count);
  for (int k = 1; k <= count; ++k) w.Number(list[static_cast<std::size_t>(k)]);
  return w.Bytes();
}

std::string WriteTableFile(const AppState& state) {
  ProjectWriter w;
  const ProjectTables& p = state.Project;
  const int count = Clamp(p.LinTableCount, kLinTableSlots);
  w.Number(count);
  for (int i = 0; i < count; ++i) {
    const LinTable& t = p.LinTables[static_cast<std::size_t>(i)];
    const int points = Clamp(t.Npunti, kLinTablePointSlots);
    w.Text(t.Nome);
    w.Number(points);
    // All inputs come first and then all outputs, not pairs: three points give in, in, in, out,
    // out, out. ReadTableFile fills the two columns in the same order.
    for (int j = 0; j < points; ++j) w.Decimal(t.Ingresso[static_cast<std::size_t>(j)]);
    for (int j = 0; j < points; ++j) w.Decimal(t.Uscita[static_cast<std::size_t>(j)]);
  }
  return w.Bytes();
}

// No page count is written; ReadTaggedPages counts the opening tags instead.
std::string WritePageFile(const AppState& state) {
  ProjectWriter w({kPag, kEndPag, kObj, kEndObj});
  const ProjectTables& p = state.Project;
  const int pages = Clamp(p.DisplayPageCount, kMaxDisplayPages);
  for (int i = 0; i < pages; ++i) {
    const DisplayPage& page = p.DisplayPages[static_cast<std::size_t>(i)];
    w.Line(kPag);
    const int objects = Clamp(page.ObjectCount, kMaxDisplayObjects);
    for (int o = 1; o <= objects; ++o) WriteObject(w, page.Objects[static_cast<std::size_t>(o)]);
    w.Line(kEndPag);
  }
  return w.Bytes();
}

// Tasks are held from index 1 on. The order of lines has to match the positions in ReadTaskLine,
// which knows the fields by line number alone.
std::string WriteTaskFile(const AppState& state) {
  ProjectWriter w({kTask, kEndTask});
  const ProjectTables& p = state.Project;
  const int tasks = Clamp(p.TaskCount, kMaxTaskCount);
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
    // At least 64 item lines are written, including those past ItemCount with whatever they hold,
    // so the lines after the items stay where the reader looks for them.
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

std::string WriteVariableFile(const AppState& state) {
  ProjectWriter w;
  const ProjectTables& p = state.Project;
  const int count = Clamp(p.VariableCount, kMaxVariableCount);
  w.Number(count);
  for (int i = 0; i < count; ++i) {
    const VariableRecord& v = p.Variables[static_cast<std::size_t>(i)];
    w.Number(v.Location);
    w.Number(v.Format);
    w.Text(IsStringFormat(v.Format) ? AlternateLocationText(v) : v.OutputFormat);
    // Label and header share one line, and the reader splits it at the first tab. A tab inside the
    // label would therefore move the rest of it into the header.
    w.Text(v.Label + "\t" + v.CsvHeader);
  }
  return w.Bytes();
}

std::string WriteStringFile(const AppState& state) {
  ProjectWriter w;
  const int count = StringRecordCount(state);
  for (int s = 0; s < count; ++s) w.Text(state.Project.StringTable[static_cast<std::size_t>(s)].Text);
  return w.Bytes();
}

std::string WriteTextBlockFile(const AppState& state) {
  ProjectWriter w;
  const int count = TextBlockRecordCount(state);
  for (int b = 0; b < count; ++b) {
    const TextBlock& block = state.Project.TextBlocks[static_cast<std::size_t>(b)];
    // The head is read as one value: a description that would split it is quoted after the tag.
    w.Line(std::string(kText) + TextValue(block.Description));
    // An empty block still gets one empty line between its tags, which the reader turns back into
    // an empty text.
    for (std::string_view line : SplitLines(block.Text)) w.Line(TextBlockLine(line));
    w.Line(kEndText);
  }
  return w.Bytes();
}

// ---- Readers

std::string ProgramFileVersion(std::string_view bytes) {
  // Messages go to a report that nobody sees, so looking at the version of a file leaves no trace
  // in the caller's report.
  FileReport quiet("");
  // Only the first value is wanted, so the first 4096 bytes are enough however large the file is.
  // An empty file gives an empty version.
  ValueReader r(bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096)), quiet);
  auto v = r.Next();
  return v ? v->text : std::string();
}

ProgramFileInfo ReadProgramFile(std::string_view bytes, AppState& state, Ui& ui, FileReport& report) {
  ProgramFileInfo info;
  ValueReader r(bytes, report);
  if (auto v = r.Next()) info.version = v->text;
  // The comparison is exact: any other version text, an empty one included, means the older
  // layout.
  info.layout.tagged = info.version == kTaggedLayoutVersion;

  // Without a current program there is nowhere to put rungs. The caller then gets the version and
  // the tagged flag, but no record length and no device code.
  ProgramSlot* current = CurrentProgramSlot(state);
  if (!current) return info;
  ProgramSlot& slot = *current;
  // The program holds the file's rungs only: the new project's empty rung goes.
  slot.RungCount = 0;
  // The view's row count and the current rung are reset with it, as both would otherwise still
  // refer to the rung just removed.
  state.Editor.ProgramViewRows = 0;
  state.Editor.CurrentRung = 0;

  if (info.layout.tagged) {
    // Set before the device code is read, so that in a file where the first rung stands in its
    // place, the tag is not taken for the code.
    r.SetStopTags({kFunc, kEndFunc});
    // A file that simply ends after its version is not reported here; it is a program with no
    // rungs.
    if (!r.Text(info.deviceCode) && !r.AtEnd()) report.Problem(r.Line(), "the device-type line is missing");
    ReadTaggedRungs(r, state, ui, slot, report);
  } else {
    ReadOlderRungs(r, state, ui, slot, info, report);
  }
  return info;
}

void ReadRegisterFile(std::string_view bytes, AppState& state, FileReport& report) {
  ValueReader r(bytes, report);
  const int count = RegisterRecordCount(state);
  // Registers below this number are read like the others and then dropped, as each one's label and
  // format have to be consumed to reach the next.
  const int first = state.CurrentDeviceType().FirstUserRegister;
  for (int n = 0; n < count; ++n) {
    RegisterRecord& reg = state.Device.Registers[static_cast<std::size_t>(n)];
    // System registers keep what the register map gave them.
    const bool keep = n >= first;
    // Read into copies, so a register whose format cannot be read does not end up with a new label
    // and its old format. The first failure ends the reading, and the registers after it stay as
    // they are.
    std::string label = reg.Label;
    std::uint8_t format = reg.Format;
    if (!r.Text(label) || !r.Int(format, 0, kMaxFormat)) return;
    if (keep) {
      reg.Label = std::move(label);
      reg.Format = format;
    }
  }
}

void ReadWatchFile(std::string_view bytes, AppState& state, FileReport& report) {
  ValueReader r(bytes, report);
  WatchListTable& list = state.Project.WatchList;
  // Emptied before the count is read, so a file without a usable count leaves an empty list, not
  // the previous one.
  list.fill(0);
  std::int64_t count = 0;
  if (!r.Count(count, kMaxWatched, "watched registers")) return;
  int stored = 0;
  for (std::int64_t k = 0; k < count; ++k) {
    const int line = r.Line();
    std::int64_t reg = 0;
    // The widest range is allowed here so that a register number out of bounds is reported below
    // under its own message and does not end the reading.
    if (!r.Integer(reg, INT64_MIN, INT64_MAX)) return EndsEarly(r, k, count, "watched registers");
    // Once the list is full, the remaining values are still read, which shows whether the file
    // holds as many as it announced.
    if (stored == kMaxWatched) continue;
    if (reg < 0 || reg >= kRegisterEntries) {
      report.Problem(line, "register " + std::to_string(reg) + " does not exist");
      continue;
    }
    // Entries are packed without gaps and the count follows them: registers 5, -1 and 7 give a
    // count of 2 with 5 and 7 in entries 1 and 2.
    list[static_cast<std::size_t>(++stored)] = static_cast<std::int16_t>(reg);
    list[0] = static_cast<std::int16_t>(stored);
  }
}

void ReadTableFile(std::string_view bytes, AppState& state, FileReport& report) {
  ValueReader r(bytes, report);
  ProjectTables& p = state.Project;
  std::int64_t count = 0;
  if (!r.Count(count, kLinTableSlots, "tables")) return;
  p.LinTableCount = static_cast<std::uint8_t>(std::min<std::int64_t>(count, kLinTableSlots));
  for (std::int64_t i = 0; i < count; ++i) {
    LinTable spare;
    // Tables past the limit are read into the spare, since the only way to the end of a table is
    // through its points.
    LinTable& t = i < kLinTableSlots ? p.LinTables[static_cast<std::size_t>(i)] : spare;
    t = LinTable{};
    std::int64_t points = 0;
    if (!r.Text(t.Nome) || !r.Count(points, kLinTableMaxPoints, "points"))
      return EndsEarly(r, i, count, "tables");
    t.Npunti = static_cast<std::uint8_t>(std::min<std::int64_t>(points, kLinTableMaxPoints));
    // The loop runs over the number of points in the file, not the number kept. Otherwise the
    // surplus inputs would be read as outputs.
    for (auto* column : {&t.Ingresso, &t.Uscita}) {
      for (std::int64_t j = 0; j < points; ++j) {
        double value = 0.0;
        if (!r.Decimal(value)) return EndsEarly(r, i, count, "tables");
        if (j < t.Npunti) (*column)[static_cast<std::size_t>(j)] = value;
      }
    }
  }
}

// The layout has to come from the program file of the same project, because the page file does not
// say which one it uses.
void ReadPageFile(std::string_view bytes, const FileLayout& layout, AppState& state, FileReport& report) {
  ValueReader r(bytes, report);
  if (layout.tagged) {
    ReadTaggedPages(r, state, report);
  } else {
    ReadOlderPages(r, layout, state);
  }
}

// As with pages, the layout is decided by the program file. For an older project its record length
// also sets the size of each task.
void ReadTaskFile(std::string_view bytes, const FileLayout& layout, AppState& state, FileReport& report) {
  ValueReader r(bytes, report);
  if (layout.tagged) {
    ReadTaggedTasks(r, state, report);
  } else {
    ReadOlderTasks(r, layout, state);
  }
}

void ReadVariableFile(std::string_view bytes, AppState& state, FileReport& report) {
  ValueReader r(bytes, report);
  ProjectTables& p = state.Project;
  std::int64_t count = 0;
  if (!r.Count(count, kMaxVariableCount, "variables")) return;
  p.VariableCount = static_cast<std::uint8_t>(std::min<std::int64_t>(count, kMaxVariableCount));
  for (std::int64_t i = 0; i < count; ++i) {
    VariableRecord spare;
    VariableRecord& v = i < kMaxVariableCount ? p.Variables[static_cast<std::size_t>(i)] : spare;
    if (!r.Int(v.Location, kInt32Min, kInt32Max) || !r.Int(v.Format, 0, kMaxFormat)) {
      return EndsEarly(r, i, count, "variables");
    }
    // Noted before the text is read, so that a problem with the alternate location points at its
    // own line.
    const int line = r.Line();
    std::string labelLine;
    if (!r.Text(v.OutputFormat) || !r.Text(labelLine)) return EndsEarly(r, i, count, "variables");
    // The format has to be known by now, because it alone tells what this text is. OutputFormat
    // keeps the raw text as well.
    if (IsStringFormat(v.Format)) ReadAlternateLocation(v.OutputFormat, v, line, report);
    const std::size_t tab = labelLine.find('\t');
    // Without a tab, `tab` is npos and substr gives the whole line: the label is everything and
    // the header is empty.
    v.Label = labelLine.substr(0, tab);
    v.CsvHeader = tab == std::string::npos ? std::string() : labelLine.substr(tab + 1);
  }
}

void ReadStringFile(std::string_view bytes, AppState& state, FileReport& report) {
  ValueReader r(bytes, report);
  const int count = StringRecordCount(state);
  for (int s = 0; s < count; ++s) {
    // A file that ends early raises no problem at this point; the strings it did not reach keep
    // their text.
    if (!r.Text(state.Project.StringTable[static_cast<std::size_t>(s)].Text)) return;
  }
}

void ReadTextBlockFile(std::string_view bytes, const FileLayout& layout, AppState& state,
                       FileReport& report) {
  ValueReader r(bytes, report);
  ProjectTables& p = state.Project;
  const int limit = TextBlockRecordCount(state);
  if (!layout.tagged) {
    // The older file is block 0's text, one line per text line.
    if (limit == 0) return;
    // An older file replaces the text of block 0 only. Its description and the other blocks stay
    // as they are.
    std::string& text = p.TextBlocks[0].Text;
    text.clear();
    while (auto v = r.Next()) text += v->text + std::string(kCrLf);
    return;
  }

  // For a device type without block names, the description in the file is ignored and the one in
  // the state stays.
  const bool names = state.CurrentDeviceType().HasBlockNames;
  StrayValues stray(r, kText);
  int index = -1;
  // Null while no block is open for storing, and also inside a block past the limit, whose lines
  // are then dropped.
  std::string* text = nullptr;
  bool open = false;
  int openLine = 0;
  int beyond = 0;
  // Undoes one CR LF, as each line was stored with its own: lines "a" and "b" are held as two
  // terminated lines and end up with a CR LF only between them. A block without lines is empty and
  // is left alone.
  auto close = [&] {
    // The CR LF added after the block's last line is not part of the text.
    if (text && text->size() >= kCrLf.size()) text->resize(text->size() - kCrLf.size());
    open = false;
  };
  // The prefix lets a head come back as one value together with the description behind its tag.
  // Quoted values are not taken for heads or ends, so text that looks like a tag stays text.
  while (auto v = r.NextWithPrefix(kText)) {
    if (!v->quoted && StartsWith(v->text, kText)) {
      stray.Structure();
      if (open) {
        report.Problem(openLine, "text block " + std::to_string(index) + " has no </TEXT>");
        close();
      }
      ++index;
      open = true;
      openLine = v->line;
      // Cleared before the limit is tested; otherwise the lines of a surplus block would be added
      // to the block before it.
      text = nullptr;
      if (index < limit) {
        TextBlock& block = p.TextBlocks[static_cast<std::size_t>(index)];
        block.Text.clear();
        if (names) block.Description = v->text.substr(kText.size());
        text = &block.Text;
      } else {
        // Surplus blocks are only counted here and mentioned once at the end, as a note and not as
        // a problem.
        ++beyond;
      }
    } else if (!v->quoted && StartsWith(v->text, kEndTextStart)) {
      stray.Structure();
      if (open) {
        close();
      } else {
        report.Problem(v->line, "</TEXT> without <TEXT>");
      }
    } else if (open) {
      if (text) *text += v->text + std::string(kCrLf);
    } else {
      stray.Found(*v);
    }
  }
  // A last block without its end tag keeps its text and still has to lose the final CR LF.
  if (open) {
    report.Problem(openLine, "text block " + std::to_string(index) + " has no </TEXT>");
    close();
  }
  if (beyond > 0) {
    report.Note(std::to_string(beyond) + " text blocks beyond the device type's " + std::to_string(limit) +
                " were not read");
  }
}

}  // namespace qvr
