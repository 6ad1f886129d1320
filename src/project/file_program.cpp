// The program file (".prj"): version, device-type code, the rungs of the current program.
#include <algorithm>
#include <cstdint>

#include "project/project_files.h"

namespace qvr {
namespace {

// Saves the rungs of the current program as tagged text and reads them back, from that layout or
// from an older one without tags. The first value, the version, decides which reader runs. Either
// one collects rungs in file order, each with its line and the problem count after it, and returns
// them without touching the project. The layout found on the way, including the older record
// length, is the kind of information ReadPageFile needs, so this file has to be read first.
constexpr std::string_view kFunc = "<FUNC>";
constexpr std::string_view kEndFunc = "</FUNC>";

// Lines of a program-file record the reader takes (description to second trigger value).
constexpr int kRungFields = 48;
// A longer older record length would only mean a damaged header.
constexpr std::int64_t kMaxRecordLength = 1000;

// Null when the editor's program number is outside 0..4; the file then holds only the version and
// the device code.
const ProgramSlot* CurrentSlot(const AppState& state) {
  const int program = state.Editor.CurrentProgram;
  if (program < 0 || program >= kProgramSlots) return nullptr;
  return &state.Project.Programs[static_cast<std::size_t>(program)];
}

// Takes 48 values: 5 to start with, 8 arguments of one text and 4 bytes each (40), and 3 for the
// trigger. The ninth argument slot is not stored and keeps its defaults. WriteProgramFile must
// keep the same order.
bool ReadRungFields(ValueReader& r, Rung& rung) {
  bool ok = r.Text(rung.Description) && r.Text(rung.Label) && r.Int(rung.Funzione, kInt16Min, kInt16Max) &&
            r.Int(rung.Sottofunzione, 0, 255) && r.Int(rung.TipoFunz, kInt16Min, kInt16Max);
  for (std::size_t i = 0; ok && i < 8; ++i) {
    ok = r.Text(rung.ArgTexts[i]);
    for (std::size_t b = 0; ok && b < 4; ++b) ok = r.Int(rung.Params[i][b], 0, 255);
  }
  return ok && r.Flag(rung.TriggerEnabled) && r.Int(rung.TriggerValue1, kInt16Min, kInt16Max) &&
         r.Int(rung.TriggerValue2, kInt16Min, kInt16Max);
}

void ReadTaggedRungs(ValueReader& r, ProgramFile& file, FileReport& report) {
  StrayValues stray(r, kFunc);
  while (auto v = r.Next()) {
    if (v->quoted || v->text != kFunc) {
      stray.Found(*v);
      continue;
    }
    stray.Structure();
    // Unlike surplus pages, surplus rungs are not read at all: the 257th opening tag is reported
    // and ends the read.
    if (file.rungs.size() >= kMaxRungs) {
      report.Problem(v->line, report.Text(kTooManyRungsText));
      return;
    }
    // The reference holds only until the next rung is added, which may move the list's storage.
    // The first entry is rung 1, so the size after adding is the rung's number.
    StoredRung& stored = file.rungs.emplace_back();
    stored.line = v->line;
    const std::string number = std::to_string(file.rungs.size());
    if (!ReadRungFields(r, stored.rung))
      report.Problem(r.Line(), FillIn(report.Text(kRungEndsEarlyText), {number}));
    if (!SkipToClosingTag(r, kEndFunc)) report.Problem(v->line, FillIn(report.Text(kRungNotClosedText), {number}));
    // Taken last, so that problems found in this rung are included in the count.
    stored.reportMark = report.ProblemCount();
  }
}

void ReadOlderRungs(ValueReader& r, ProgramFile& file, FileReport& report) {
  r.Skip();  // a value the older layout never used
  std::int64_t length = 0;
  const int lengthLine = r.Line();
  if (!r.Count(length, kMaxRecordLength, kRecordLinesText)) return;
  if (length < kRungFields || length > kMaxRecordLength) {
    if (length < kRungFields) {
      report.Problem(lengthLine,
                     FillIn(report.Text(kRungRecordShortText), {std::to_string(length), std::to_string(kRungFields)}));
    }
    // Keeps the later subtraction of kRungFields from going negative: 40 becomes 48 with nothing
    // to skip, 1200 becomes 1000.
    length = std::clamp<std::int64_t>(length, kRungFields, kMaxRecordLength);
  }
  // Stored before the rung count is read, so it is kept even if that count fails.
  file.info.layout.recordLength = length;
  std::int64_t count = 0;
  if (!r.Count(count, kMaxRungs, kRungsText)) return;

  for (std::int64_t i = 0; i < std::min<std::int64_t>(count, kMaxRungs); ++i) {
    if (r.AtEnd()) return EndsEarly(r, i, count, kRungsText);
    StoredRung& stored = file.rungs.emplace_back();
    stored.line = r.Line();
    // An incomplete rung is reported but stays in the list, and the test for the end of the file
    // decides whether another follows.
    if (!ReadRungFields(r, stored.rung)) {
      report.Problem(r.Line(), FillIn(report.Text(kRungEndsEarlyText), {std::to_string(file.rungs.size())}));
    }
    // With a record length of 60, the 12 values after the 48 known ones are passed over to reach
    // the next rung.
    SkipValues(r, length - kRungFields);
    stored.reportMark = report.ProblemCount();
  }
}

}  // namespace

std::string WriteProgramFile(const AppState& state) {
  ProjectWriter w({kFunc, kEndFunc});
  // ReadProgramFile chooses the layout by this value, so a saved file is read as tagged only if
  // AppVersion equals kTaggedLayoutVersion.
  w.Text(state.Build.AppVersion);
  w.Text(state.CurrentDeviceType().Code);
  if (const ProgramSlot* slot = CurrentSlot(state)) {
    const int count = ClampCount(slot->RungCount, kMaxRungs);
    // Starts at 1 because rung 0 is the copy buffer, which is not saved.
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

// Looks at no more than the first 4096 bytes and gives an empty string when they hold no value.
std::string ProgramFileVersion(std::string_view bytes) {
  static const LanguageTexts kUnsaid;  // nothing of this read is shown
  FileReport quiet("", kUnsaid);
  ValueReader r(bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096)), quiet);
  auto v = r.Next();
  return v ? v->text : std::string();
}

ProgramFile ReadProgramFile(std::string_view bytes, FileReport& report) {
  ProgramFile file;
  ProgramFileInfo& info = file.info;
  ValueReader r(bytes, report);
  if (auto v = r.Next()) info.version = v->text;
  info.layout.tagged = info.version == kTaggedLayoutVersion;

  if (info.layout.tagged) {
    r.SetStopTags({kFunc, kEndFunc});
    // A file that simply stops after the version is not reported here; the problem is for a file
    // that goes on without a device code.
    if (!r.Text(info.deviceCode) && !r.AtEnd()) report.Problem(r.Line(), report.Text(kNoDeviceTypeLineText));
    ReadTaggedRungs(r, file, report);
  } else {
    // This path leaves deviceCode unset.
    ReadOlderRungs(r, file, report);
  }
  return file;
}

}  // namespace qvr
