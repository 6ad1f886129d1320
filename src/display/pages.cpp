/*
 * Edits the display pages and their objects in the project tables and keeps the designer's
 * selection in step. Pages count from 0 and objects from 1, and an object's number is also its
 * place in the drawing order. Deleting closes the gap by copying later entries down one place;
 * moving swaps two neighbours through a scratch slot, and the selection follows. The page
 * operations clear the object selection before their checks, so even a refused call changes it,
 * while a refused object operation leaves the selection alone.
 */
#include "display/pages.h"

#include <algorithm>
#include <array>

namespace qvr {
namespace {

DisplayPage& Page(ProjectTables& project, int page) {
  return project.DisplayPages[static_cast<std::size_t>(page)];
}

DisplayObject& Object(DisplayPage& page, int object) {
  return page.Objects[static_cast<std::size_t>(object)];
}

// The active page, or nothing when the selection lies outside the pages in use.
DisplayPage* ActivePage(ProjectTables& project, const DesignerSelection& selection) {
  // Capped, so that a stored count above the maximum cannot let a selection past the last page
  // through.
  const int count = std::min<int>(project.DisplayPageCount, kMaxDisplayPages);
  if (selection.PaginaAttiva >= count) return nullptr;
  return &Page(project, selection.PaginaAttiva);
}

// The end of the loops over objects: a stored count above the maximum cannot lead them past the
// last object.
int ObjectsInUse(const DisplayPage& page) {
  return std::min<int>(page.ObjectCount, kMaxDisplayObjects);
}

// Swaps two pages through the scratch page, as the designer always has.
void SwapPages(ProjectTables& project, int a, int b) {
  // Page a has to be saved before b overwrites it; what the scratch page held is lost.
  CopyPage(project, a, kScratchPage);
  CopyPage(project, b, a);
  CopyPage(project, kScratchPage, b);
}

// Objects are copied whole, so the two trade only their places in the drawing order.
void SwapObjects(DisplayPage& page, int a, int b) {
  CopiaOggetto(page, a, kScratchObject);
  CopiaOggetto(page, b, a);
  CopiaOggetto(page, kScratchObject, b);
}

// What a kind button gives a new object beyond its place at 0, 0.
struct NewObjectDefaults {
  ObjectButton Button;
  DisplayObjectKind Kind;
  const char* Text0;
  const char* Text1;
  std::int16_t Register;
  std::uint8_t RegisterType;
  std::int16_t Bit;
  std::uint8_t Width;
  std::uint8_t Height;
  std::uint8_t Border;
  std::uint8_t PictureOn;
};

// clang-format off
constexpr std::array<NewObjectDefaults, 9> kNewObjects = {{
    // button                    kind              text 0          text 1         reg type bit   w   h border on
    {ObjectButton::Label,       KindLabelSmall,   "New Label 0",  "New Label 1",  21,  0,  0,  0,  0,  0,  0},
    {ObjectButton::Number,      KindNumberSmall,  "%+5.0f",       "",             26,  1,  0,  0,  0,  0,  0},
    {ObjectButton::Date,        KindDateSmall,    "dd/mm/yy",     "",             24,  0,  0,  0,  0,  0,  0},
    {ObjectButton::Time,        KindTimeSmall,    "hh/mm/ss",     "",             22,  0,  0,  0,  0,  0,  0},
    {ObjectButton::ProgressBar, KindProgressBar,  "Progress Bar", "",             26,  0,  0, 32,  8,  0,  0},
    {ObjectButton::Rectangle,   KindRectangle,    "Rectangle",    "",              0,  0,  0, 16, 16,  1,  0},
    {ObjectButton::Picture,     KindPictureSmall, "Led",          "",             26,  0,  1,  8,  8,  0,  1},
    {ObjectButton::Image,       KindImage,        "",             "",              0,  0,  0, 16, 16,  0,  0},
    {ObjectButton::Graph,       KindGraph,        "",             "",              0,  0,  0, 16, 16,  0,  0},
}};
// clang-format on

consteval bool NewObjectsInButtonOrder() {
  for (std::size_t i = 0; i < kNewObjects.size(); ++i) {
    // NewObject takes the button's value as the row index, so Number, value 1, must be row 1. A
    // row or enumerator out of place stops the build.
    if (static_cast<std::size_t>(kNewObjects[i].Button) != i) return false;
  }
  return true;
}
static_assert(NewObjectsInButtonOrder(), "kNewObjects rows must follow the ObjectButton order");

}  // namespace

// The position is not set here and keeps its starting value. A Picture, for example, comes out
// small, with the text "Led", register 26, bit 1, 8 x 8 in size and PictureOn 1.
DisplayObject NewObject(ObjectButton button) {
  const NewObjectDefaults& d = kNewObjects[static_cast<std::size_t>(button)];
  DisplayObject o;
  o.Kind = d.Kind;
  o.Texts = {d.Text0, d.Text1};
  o.Register = d.Register;
  o.RegisterType = d.RegisterType;
  o.Bit = d.Bit;
  o.Width = d.Width;
  o.Height = d.Height;
  o.Border = d.Border;
  o.PictureOn = d.PictureOn;
  o.Bit1Flag = true;
  o.Bit2Flag = true;
  return o;
}

std::vector<std::string> PageListEntries(int pageCount) {
  std::vector<std::string> entries;
  for (int n = 1; n <= pageCount; ++n) entries.push_back("PAGE [" + std::to_string(n) + "]");
  return entries;
}

// A page number out of range makes the call do nothing, without a report. Target objects past the
// copied count keep their old contents, hidden by the count: a page of 2 objects copied over one
// of 5 replaces objects 1 and 2 only.
void CopyPage(ProjectTables& project, int from, int to) {
  if (from < 0 || to < 0 || from >= kDisplayPageSlots || to >= kDisplayPageSlots) return;
  const DisplayPage& source = Page(project, from);
  DisplayPage& target = Page(project, to);
  target.ObjectCount = source.ObjectCount;
  const int count = ObjectsInUse(source);
  for (int o = 1; o <= count; ++o) {
    target.Objects[static_cast<std::size_t>(o)] = source.Objects[static_cast<std::size_t>(o)];
  }
}

// Checked against the slots, not against ObjectCount, because SwapObjects also copies through the
// scratch slot.
void CopiaOggetto(DisplayPage& page, int from, int to) {
  if (from < 0 || to < 0 || from >= kDisplayObjectSlots || to >= kDisplayObjectSlots) return;
  Object(page, to) = Object(page, from);
}

bool AddPage(ProjectTables& project, DesignerSelection& selection) {
  selection.OggettoAttivo = 0;
  if (project.DisplayPageCount >= kMaxDisplayPages) return false;
  // A fresh page, not what the slot held before a delete.
  Page(project, project.DisplayPageCount) = DisplayPage{};
  // The old count is the new page's index: with 2 pages, slot 2 is filled, the count becomes 3 and
  // page 2 is selected.
  ++project.DisplayPageCount;
  selection.PaginaAttiva = static_cast<std::uint8_t>(project.DisplayPageCount - 1);
  return true;
}

bool DeletePage(ProjectTables& project, DesignerSelection& selection) {
  selection.OggettoAttivo = 0;
  const int count = std::min<int>(project.DisplayPageCount, kMaxDisplayPages);
  if (count < 2 || selection.PaginaAttiva >= count) return false;
  // Runs upward so that each page is read before it is overwritten: deleting page 1 of 4 copies 2
  // to 1, then 3 to 2.
  for (int i = selection.PaginaAttiva; i < count - 1; ++i) CopyPage(project, i + 1, i);
  project.DisplayPageCount = static_cast<std::uint8_t>(count - 1);
  // Usually the number stays and now means the page that moved in. Only deleting the last page
  // needs a step back: with 3 pages and page 2 selected, the selection becomes 1.
  if (selection.PaginaAttiva > count - 2) selection.PaginaAttiva = static_cast<std::uint8_t>(count - 2);
  return true;
}

bool MovePageUp(ProjectTables& project, DesignerSelection& selection) {
  selection.OggettoAttivo = 0;
  const int p = selection.PaginaAttiva;
  // Page 0 has no page above it to trade places with.
  if (p < 1 || p >= std::min<int>(project.DisplayPageCount, kMaxDisplayPages)) return false;
  SwapPages(project, p - 1, p);
  selection.PaginaAttiva = static_cast<std::uint8_t>(p - 1);
  return true;
}

bool MovePageDown(ProjectTables& project, DesignerSelection& selection) {
  selection.OggettoAttivo = 0;
  const int p = selection.PaginaAttiva;
  // Refuses the last page, and with it a selection that lies past the pages in use.
  if (p + 1 >= std::min<int>(project.DisplayPageCount, kMaxDisplayPages)) return false;
  SwapPages(project, p + 1, p);
  selection.PaginaAttiva = static_cast<std::uint8_t>(p + 1);
  return true;
}

bool AppendObject(ProjectTables& project, DesignerSelection& selection, const DisplayObject& object) {
  DisplayPage* page = ActivePage(project, selection);
  if (!page || page->ObjectCount >= kMaxDisplayObjects) return false;
  // Raised first because objects count from 1: the new count is the new object's number, so an
  // empty page gets object 1.
  ++page->ObjectCount;
  selection.OggettoAttivo = page->ObjectCount;
  DisplayObject& added = Object(*page, page->ObjectCount);
  added = object;
  // Cleared whatever the passed object held, so an appended copy of an object does not keep the
  // flag.
  added.AltText = false;
  return true;
}

bool DeleteObject(ProjectTables& project, DesignerSelection& selection, int ind) {
  DisplayPage* page = ActivePage(project, selection);
  if (!page) return false;
  const int count = ObjectsInUse(*page);
  if (ind < 1 || ind > count) return false;
  // With 5 objects, deleting 2 copies 3, 4 and 5 onto 2, 3 and 4. Slot 5 keeps its contents but is
  // no longer counted.
  for (int i = ind; i < count; ++i) CopiaOggetto(*page, i + 1, i);
  page->ObjectCount = static_cast<std::uint8_t>(count - 1);
  // Deleting the only object brings the selection to 0, which means none.
  if (selection.OggettoAttivo > page->ObjectCount) selection.OggettoAttivo = page->ObjectCount;
  return true;
}

bool SendObjectBack(ProjectTables& project, DesignerSelection& selection) {
  DisplayPage* page = ActivePage(project, selection);
  const int o = selection.OggettoAttivo;
  // Object 1 is already at the back and 0 is no selection, so 2 is the lowest number that can
  // move.
  if (!page || o < 2 || o > ObjectsInUse(*page)) return false;
  SwapObjects(*page, o - 1, o);
  selection.OggettoAttivo = static_cast<std::uint8_t>(o - 1);
  return true;
}

bool BringObjectFront(ProjectTables& project, DesignerSelection& selection) {
  DisplayPage* page = ActivePage(project, selection);
  const int o = selection.OggettoAttivo;
  // The last object is already in front: of 4 objects only 1 to 3 can move.
  if (!page || o < 1 || o >= ObjectsInUse(*page)) return false;
  SwapObjects(*page, o + 1, o);
  selection.OggettoAttivo = static_cast<std::uint8_t>(o + 1);
  return true;
}

}  // namespace qvr
