#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/display.h"
#include "model/project.h"

// Pages and objects as the page designer edits them. Every operation works on the tables it is
// given and says whether it changed them; marking the project modified is the caller's.
namespace qvr {

// What the designer has selected: the page (0-based) and its object (1-based, 0 none).
struct DesignerSelection {
  std::uint8_t PaginaAttiva = 0;
  std::uint8_t OggettoAttivo = 0;
};

// The kind buttons of the designer and the kinds only project files bring.
enum class ObjectButton { Label, Number, Date, Time, ProgressBar, Rectangle, Picture, Image, Graph };

// A new object as the button makes it, at 0, 0.
DisplayObject NewObject(ObjectButton button);

// "PAGE [1]" .. "PAGE [count]".
std::vector<std::string> PageListEntries(int pageCount);

// The object count and objects 1..count of page `from` over page `to` (pages 0..8).
void CopyPage(ProjectTables& project, int from, int to);
// Every field of object `from` over object `to` of the same page (objects 0..32).
void CopiaOggetto(DisplayPage& page, int from, int to);

// The page buttons. Each leaves no object selected, whether or not it changed anything.
// A fifth page is refused: only program slots 1..4 take page programs.
bool AddPage(ProjectTables& project, DesignerSelection& selection);
bool DeletePage(ProjectTables& project, DesignerSelection& selection);  // never the last one
bool MovePageUp(ProjectTables& project, DesignerSelection& selection);
bool MovePageDown(ProjectTables& project, DesignerSelection& selection);

// The object buttons on page `PaginaAttiva`. A 33rd object is refused.
bool AppendObject(ProjectTables& project, DesignerSelection& selection, const DisplayObject& object);
// Removes object `ind` (1-based); the selection moves back when it was past the new end.
bool DeleteObject(ProjectTables& project, DesignerSelection& selection, int ind);
// "Send to Back": the selected object one place earlier in the drawing order.
bool SendObjectBack(ProjectTables& project, DesignerSelection& selection);
// "Bring to Front": one place later.
bool BringObjectFront(ProjectTables& project, DesignerSelection& selection);

}  // namespace qvr
