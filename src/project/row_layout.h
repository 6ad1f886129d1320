#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/project.h"

// What one row of the Program view shows and where, in twips, independent of any widget:
// the view paints these items and hit-tests clicks against them, the printout can read them.
namespace qvr {

enum ViewFormat : std::uint8_t { ViewFull = 0, ViewCompact = 1 };

struct RowGeometry {
  int panelHeight;
  int frameHeight;
  int pitch;
};
// Sizes of a row in the format of the program (a format other than 0 and 1 counts as full).
RowGeometry GeometryOf(std::uint8_t viewFormat);

inline constexpr int kFrameWidth = 7515;
inline constexpr int kPanelWidth = 7395;
inline constexpr int kFrameMargin = 60;  // the frame shows 60 twips around the panel
inline constexpr int kFirstRowTop = 200;

enum class RowPart : std::uint8_t {
  None,
  Frame,
  Panel,
  Number,
  Label,
  BlockName,
  Summary,
  Break,
  Picture,
  Caption,  // index: the argument 0..7
  Value,    // index: the argument 0..7
  Comment,
};

enum class SystemColour : std::uint8_t { None, ButtonFace, Window, WindowText };

struct RowColour {
  SystemColour system = SystemColour::None;
  std::uint32_t rgb = 0;  // #RRGGBB when `system` is None
  bool operator==(const RowColour&) const = default;
};

enum class RowAlign : std::uint8_t { Left, Centre, Right };

struct RowRect {
  int x = 0, y = 0, width = 0, height = 0;  // twips from the frame's top-left corner
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

struct RowItem {
  RowPart part = RowPart::None;
  int index = 0;
  RowRect rect;
  std::string text;
  std::int16_t icon = 0;  // Picture
  RowColour back;
  RowColour fore{SystemColour::WindowText, 0};
  RowAlign align = RowAlign::Left;
  bool border = false;
  bool bold = false;
};

// Where a full row's comment box is: the item's place, and the place of its editor.
RowRect CommentRect();

// The visible items of rung `rung`'s row, back to front, in the slot's view format.
std::vector<RowItem> LayoutRow(const ProgramSlot& slot, int rung, bool selected);

// The frontmost visible part under a point (twips from the frame's top-left corner), and its
// argument index for captions and values.
RowPart HitTestRow(const ProgramSlot& slot, int rung, int x, int y, int* index = nullptr);

}  // namespace qvr
