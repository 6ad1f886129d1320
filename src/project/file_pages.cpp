// The page file (".dsp"): the display pages and their objects.
#include <algorithm>

#include "project/project_files.h"

namespace qvr {
namespace {

// Turns the project's display pages into tagged text and back. Writing puts each page and each
// object between its own pair of tags, with the object's values in a fixed order. Reading starts
// from a copy of the project's pages and takes one of two paths, chosen by the caller's layout:
// the tagged path counts pages and objects as their tags go by, the older one relies on counts
// stored ahead of the data. Both paths share one field reader, so its order and the writer's must
// stay the same.
constexpr std::string_view kPag = "<PAG>";
constexpr std::string_view kEndPag = "</PAG>";
constexpr std::string_view kObj = "<OBJ>";
constexpr std::string_view kEndObj = "</OBJ>";

// The chain stops at the first field that fails, so the fields after it keep their values; both
// callers reset the object beforehand, which leaves defaults there. AltText is read last and only
// from tagged files.
bool ReadObjectFields(ValueReader& r, DisplayObject& o, bool tagged) {
  const bool ok = r.Int(o.Kind, 0, 255) && r.Int(o.X, 0, 255) && r.Int(o.Y, 0, 255) &&
                  r.Int(o.Width, 0, 255) && r.Int(o.Height, 0, 255) && r.Int(o.Border, 0, 255) &&
                  r.Text(o.Texts[0]) && r.Text(o.Texts[1]) && r.Int(o.Register, kInt16Min, kInt16Max) &&
                  r.Int(o.RegisterType, 0, kMaxValueFormat) && r.Int(o.Bit, kInt16Min, kInt16Max) &&
                  r.Decimal(o.Max) && r.Decimal(o.Min) && r.Int(o.PictureOn, 0, 255) &&
                  r.Int(o.PictureOff, 0, 255) && r.Flag(o.Negated) && r.Flag(o.Bit1Flag) &&
                  r.Flag(o.Bit2Flag) && r.Flag(o.Vertical);
  return ok && (!tagged || r.Flag(o.AltText));
}

// Values carry no names, so a field added or moved here must be added or moved in ReadObjectFields
// too, or the values after it land in the wrong members.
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

// Page and object numbers run from 1. Two objects after a first page tag, then a second page tag,
// one object and a page close give page 1 two objects and a "not closed" problem at its opening
// line, page 2 one object, and a count of 2.
void ReadTaggedPages(ValueReader& r, PageFile& file, FileReport& report) {
  r.SetStopTags({kPag, kEndPag, kObj, kEndObj});
  StrayValues stray(r, kPag);
  int pages = 0;
  int objects = 0;
  bool open = false;
  int openLine = 0;
  DisplayObject spare;
  // Runs only while a page is open, so pages is at least 1 and the index cannot go negative.
  auto closePage = [&] {
    if (pages <= kMaxDisplayPages) {
      file.pages[static_cast<std::size_t>(pages - 1)].ObjectCount =
          static_cast<std::uint8_t>(std::min(objects, kMaxDisplayObjects));
    }
    open = false;
  };
  while (auto v = r.Next()) {
    // A quoted value is data even when its text equals a tag.
    if (v->quoted || !(v->text == kPag || v->text == kEndPag || v->text == kObj || v->text == kEndObj)) {
      stray.Found(*v);
      continue;
    }
    stray.Structure();
    if (v->text == kPag) {
      if (open) {
        report.Problem(openLine, FillIn(report.Text(kPageNotClosedText), {std::to_string(pages)}));
        closePage();
      }
      ++pages;
      objects = 0;
      open = true;
      openLine = v->line;
      // Tested for equality so that the problem is reported once, however many surplus pages
      // follow.
      if (pages == kMaxDisplayPages + 1) report.Problem(v->line, report.Text(kTooManyPagesText));
    } else if (v->text == kEndPag) {
      if (open) {
        closePage();
      } else {
        report.Problem(v->line, report.Text(kPageCloseWithoutOpenText));
      }
    } else if (v->text == kObj) {
      // Objects outside a page or beyond a limit are read into the spare, so their fields are
      // still checked but nothing is stored.
      DisplayObject* target = &spare;
      if (!open) {
        report.Problem(v->line, report.Text(kObjectOutsidePageText));
      } else {
        ++objects;
        if (objects == kMaxDisplayObjects + 1) {
          report.Problem(v->line, FillIn(report.Text(kTooManyObjectsText), {std::to_string(pages)}));
        }
        if (pages <= kMaxDisplayPages && objects <= kMaxDisplayObjects) {
          target =
              &file.pages[static_cast<std::size_t>(pages - 1)].Objects[static_cast<std::size_t>(objects)];
        }
      }
      *target = DisplayObject{};
      if (!ReadObjectFields(r, *target, true))
        report.Problem(r.Line(), report.Text(kObjectEndsEarlyText));
      // Done even after incomplete fields, so that the loop does not take the rest of this object
      // for stray values.
      if (!SkipToClosingTag(r, kEndObj)) report.Problem(v->line, report.Text(kObjectNotClosedText));
    } else {
      report.Problem(v->line, report.Text(kObjectCloseWithoutOpenText));
    }
  }
  // A page still open at the end of the file keeps the objects read so far.
  if (open) {
    report.Problem(openLine, FillIn(report.Text(kPageNotClosedText), {std::to_string(pages)}));
    closePage();
  }
  file.count = static_cast<std::uint8_t>(std::min(pages, kMaxDisplayPages));
}

// Nothing marks where a page or object begins here, so every stored object must be consumed,
// surplus ones included, for the next page's count to be found.
void ReadOlderPages(ValueReader& r, const FileLayout& layout, PageFile& file) {
  const std::int64_t extra = layout.recordLength ? std::max<std::int64_t>(0, *layout.recordLength - 18) : 0;
  std::int64_t pages = 0;
  // Leaving here keeps the count and pages copied from the project.
  if (!r.Count(pages, kMaxDisplayPages, kPagesText)) return;
  file.count = static_cast<std::uint8_t>(std::min<std::int64_t>(pages, kMaxDisplayPages));
  DisplayPage spare;
  for (std::int64_t page = 0; page < pages; ++page) {
    if (r.AtEnd()) return EndsEarly(r, page, pages, kPagesText);
    DisplayPage& target = page < kMaxDisplayPages ? file.pages[static_cast<std::size_t>(page)] : spare;
    std::int64_t objects = 0;
    r.Count(objects, kMaxDisplayObjects, kObjectsText);
    target.ObjectCount = static_cast<std::uint8_t>(std::min<std::int64_t>(objects, kMaxDisplayObjects));
    for (std::int64_t o = 1; o <= objects; ++o) {
      // Passes the number of whole objects before this one: a file ending ahead of object 3 of 5
      // gives 2 and 5.
      if (r.AtEnd()) return EndsEarly(r, o - 1, objects, kObjectsText);
      DisplayObject dropped;
      DisplayObject& obj = o <= kMaxDisplayObjects ? target.Objects[static_cast<std::size_t>(o)] : dropped;
      obj = DisplayObject{};
      if (!ReadObjectFields(r, obj, false)) return EndsEarly(r, o - 1, objects, kObjectsText);
      SkipValues(r, extra);
    }
  }
}

}  // namespace

// Neither a version nor a page count is written, which is why ReadPageFile has to be told the
// layout.
std::string WritePageFile(const AppState& state) {
  ProjectWriter w({kPag, kEndPag, kObj, kEndObj});
  const ProjectTables& p = state.Project;
  const int pages = ClampCount(p.DisplayPageCount, kMaxDisplayPages);
  for (int i = 0; i < pages; ++i) {
    const DisplayPage& page = p.DisplayPages[static_cast<std::size_t>(i)];
    w.Line(kPag);
    const int objects = ClampCount(page.ObjectCount, kMaxDisplayObjects);
    for (int o = 1; o <= objects; ++o) WriteObject(w, page.Objects[static_cast<std::size_t>(o)]);
    w.Line(kEndPag);
  }
  return w.Bytes();
}

PageFile ReadPageFile(std::string_view bytes, const FileLayout& layout, const AppState& state,
                      FileReport& report) {
  // Pages the file does not reach keep the project's content, but lie beyond the new count once
  // that is set.
  PageFile file{state.Project.DisplayPageCount, state.Project.DisplayPages};
  ValueReader r(bytes, report);
  if (layout.tagged) {
    ReadTaggedPages(r, file, report);
  } else {
    ReadOlderPages(r, layout, file);
  }
  return file;
}

}  // namespace qvr
