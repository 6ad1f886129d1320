#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/display.h"
#include "model/project.h"

// The page compiler: display page p becomes the page program in program slot p + 1, one
// display block per object and a closing return, its first rung labelled "PAG" and p + 1.
namespace qvr {

// The 36 parameter bytes of an object's rung, P0..P35 (P0..P31 reach the controller).
using ObjectOperands = std::array<std::uint8_t, 36>;

// The operand bytes of one object. Texts are cut so that their closing 0 lies inside
// P4..P31, and a bit number outside 0..15 gives the mask 00 00.
ObjectOperands EncodeObject(const DisplayObject& object);

// The characters (code-page bytes) of text entry `entry` that the page program carries for an
// object of `kind`, with or without its alternate text; nothing for a text it does not carry.
std::optional<int> CompiledTextRoom(std::uint8_t kind, bool altText, int entry);

// A text that the page program carries cut: the part that fits is what the display shows.
struct CutText {
  int Page = 0;    // 1-based, as the page list counts
  int Object = 0;  // 1-based
  int Entry = 0;   // 0 the text or format, 1 the alternate text
  std::string Text;   // as the object holds it
  std::string Shown;  // the part the page program carries
  int Room = 0;       // characters the page program carries of it
};

// Every text of pages 0 .. DisplayPageCount - 1 (at most four) that CompilaOggetti cuts, in
// page and object order. Texts from older files or edited elsewhere can be longer than the
// designer takes.
std::vector<CutText> CutTexts(const ProjectTables& project);

// Rebuilds the page programs of pages 0 .. DisplayPageCount - 1 (at most four). Every rung is
// written whole, so nothing of what the slot held before survives except each rung's
// breakpoint. Slots past the page count are left as they are.
void CompilaOggetti(ProjectTables& project);

}  // namespace qvr
