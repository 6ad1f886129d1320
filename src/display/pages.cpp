#include "display/pages.h"

#include <algorithm>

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
  const int count = std::min<int>(project.DisplayPageCount, kMaxDisplayPages);
  if (selection.PaginaAttiva >= count) return nullptr;
  return &Page(project, selection.PaginaAttiva);
}

int ObjectsInUse(const DisplayPage& page) {
  return std::min<int>(page.ObjectCount, kMaxDisplayObjects);
}

// Swaps two pages through the scratch page, as the designer always has.
void SwapPages(ProjectTables& project, int a, int b) {
  CopyPage(project, a, kScratchPage);
  CopyPage(project, b, a);
  CopyPage(project, kScratchPage, b);
}

void SwapObjects(DisplayPage& page, int a, int b) {
  CopiaOggetto(page, a, kScratchObject);
  CopiaOggetto(page, b, a);
  CopiaOggetto(page, kScratchObject, b);
}

}  // namespace

DisplayObject NewObject(ObjectButton button) {
  DisplayObject o;
  o.Bit1Flag = true;
  o.Bit2Flag = true;
  switch (button) {
    case ObjectButton::Label:
      o.Kind = KindLabelSmall;
      o.Texts = {"New Label 0", "New Label 1"};
      o.Register = 21;
      break;
    case ObjectButton::Number:
      o.Kind = KindNumberSmall;
      o.Texts[0] = "%+5.0f";
      o.Register = 26;
      o.RegisterType = 1;
      break;
    case ObjectButton::Date:
      o.Kind = KindDateSmall;
      o.Texts[0] = "dd/mm/yy";
      o.Register = 24;
      break;
    case ObjectButton::Time:
      o.Kind = KindTimeSmall;
      o.Texts[0] = "hh/mm/ss";
      o.Register = 22;
      break;
    case ObjectButton::ProgressBar:
      o.Kind = KindProgressBar;
      o.Texts[0] = "Progress Bar";
      o.Register = 26;
      o.Width = 32;
      o.Height = 8;
      break;
    case ObjectButton::Rectangle:
      o.Kind = KindRectangle;
      o.Texts[0] = "Rectangle";
      o.Width = 16;
      o.Height = 16;
      o.Border = 1;
      break;
    case ObjectButton::Picture:
      o.Kind = KindPictureSmall;
      o.Texts[0] = "Led";
      o.Register = 26;
      o.Bit = 1;
      o.Width = 8;
      o.Height = 8;
      o.PictureOn = 1;
      break;
    case ObjectButton::Image:
      o.Kind = KindImage;
      o.Width = 16;
      o.Height = 16;
      break;
    case ObjectButton::Graph:
      o.Kind = KindGraph;
      o.Width = 16;
      o.Height = 16;
      break;
  }
  return o;
}

std::vector<std::string> PageListEntries(int pageCount) {
  std::vector<std::string> entries;
  for (int n = 1; n <= pageCount; ++n) entries.push_back("PAGE [" + std::to_string(n) + "]");
  return entries;
}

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

void CopiaOggetto(DisplayPage& page, int from, int to) {
  if (from < 0 || to < 0 || from >= kDisplayObjectSlots || to >= kDisplayObjectSlots) return;
  Object(page, to) = Object(page, from);
}

bool AddPage(ProjectTables& project, DesignerSelection& selection) {
  selection.OggettoAttivo = 0;
  if (project.DisplayPageCount >= kMaxDisplayPages) return false;
  // A fresh page, not what the slot held before a delete.
  Page(project, project.DisplayPageCount) = DisplayPage{};
  ++project.DisplayPageCount;
  selection.PaginaAttiva = static_cast<std::uint8_t>(project.DisplayPageCount - 1);
  return true;
}

bool DeletePage(ProjectTables& project, DesignerSelection& selection) {
  selection.OggettoAttivo = 0;
  const int count = std::min<int>(project.DisplayPageCount, kMaxDisplayPages);
  if (count < 2 || selection.PaginaAttiva >= count) return false;
  for (int i = selection.PaginaAttiva; i < count - 1; ++i) CopyPage(project, i + 1, i);
  project.DisplayPageCount = static_cast<std::uint8_t>(count - 1);
  if (selection.PaginaAttiva > count - 2) selection.PaginaAttiva = static_cast<std::uint8_t>(count - 2);
  return true;
}

bool MovePageUp(ProjectTables& project, DesignerSelection& selection) {
  selection.OggettoAttivo = 0;
  const int p = selection.PaginaAttiva;
  if (p < 1 || p >= std::min<int>(project.DisplayPageCount, kMaxDisplayPages)) return false;
  SwapPages(project, p - 1, p);
  selection.PaginaAttiva = static_cast<std::uint8_t>(p - 1);
  return true;
}

bool MovePageDown(ProjectTables& project, DesignerSelection& selection) {
  selection.OggettoAttivo = 0;
  const int p = selection.PaginaAttiva;
  if (p + 1 >= std::min<int>(project.DisplayPageCount, kMaxDisplayPages)) return false;
  SwapPages(project, p + 1, p);
  selection.PaginaAttiva = static_cast<std::uint8_t>(p + 1);
  return true;
}

bool AppendObject(ProjectTables& project, DesignerSelection& selection, const DisplayObject& object) {
  DisplayPage* page = ActivePage(project, selection);
  if (!page || page->ObjectCount >= kMaxDisplayObjects) return false;
  ++page->ObjectCount;
  selection.OggettoAttivo = page->ObjectCount;
  DisplayObject& added = Object(*page, page->ObjectCount);
  added = object;
  added.AltText = false;
  return true;
}

bool DeleteObject(ProjectTables& project, DesignerSelection& selection, int ind) {
  DisplayPage* page = ActivePage(project, selection);
  if (!page) return false;
  const int count = ObjectsInUse(*page);
  if (ind < 1 || ind > count) return false;
  for (int i = ind; i < count; ++i) CopiaOggetto(*page, i + 1, i);
  page->ObjectCount = static_cast<std::uint8_t>(count - 1);
  if (selection.OggettoAttivo > page->ObjectCount) selection.OggettoAttivo = page->ObjectCount;
  return true;
}

bool SendObjectBack(ProjectTables& project, DesignerSelection& selection) {
  DisplayPage* page = ActivePage(project, selection);
  const int o = selection.OggettoAttivo;
  if (!page || o < 2 || o > ObjectsInUse(*page)) return false;
  SwapObjects(*page, o - 1, o);
  selection.OggettoAttivo = static_cast<std::uint8_t>(o - 1);
  return true;
}

bool BringObjectFront(ProjectTables& project, DesignerSelection& selection) {
  DisplayPage* page = ActivePage(project, selection);
  const int o = selection.OggettoAttivo;
  if (!page || o < 1 || o >= ObjectsInUse(*page)) return false;
  SwapObjects(*page, o + 1, o);
  selection.OggettoAttivo = static_cast<std::uint8_t>(o + 1);
  return true;
}

}  // namespace qvr
