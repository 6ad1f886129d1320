/*
 * Works out what the page preview shows as plain numbers and bitmaps, keeping nothing between
 * calls. An object's kind picks its layout: text kinds get a box measured from their text, while
 * the other known kinds take theirs from the object's width and height, scaled from display pixels
 * to twips. The hit test runs the same layout, so a click is judged by the very box the layout
 * gives. The built-in lamps, bars and graph are computed pixel by pixel, and picture-id stepping
 * picks among the lamps.
 */
#include "display/preview_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qvr {
namespace {

// The size of a kind drawn as text; None for the rest.
DisplaySize TextSizeOf(std::uint8_t kind) {
  const DisplayKindInfo* info = DisplayKindOf(kind);
  if (info == nullptr || !IsTextFamily(info->Family)) return DisplaySize::None;
  return info->Size;
}

// X and Y are display pixels and are scaled here; the width and height must already be in twips.
TwipRect DotBox(const DisplayObject& o, double width_twips, double height_twips) {
  return {static_cast<double>(o.X) * kTwipsPerDotX, static_cast<double>(o.Y) * kTwipsPerDotY, width_twips,
          height_twips};
}

MonoBitmap Blank(int width, int height) {
  return {width, height, std::vector<bool>(static_cast<std::size_t>(width * height), false)};
}

// Points outside the bitmap are ignored, so the drawing loops need no clipping of their own.
void Set(MonoBitmap& b, int x, int y, bool black = true) {
  if (x >= 0 && y >= 0 && x < b.Width && y < b.Height) b.Black[static_cast<std::size_t>(y * b.Width + x)] = black;
}

// Tests each pixel's distance from the centre. At size 8 the centre is 3.5 and the radius 3.75;
// the unlit lamp keeps only the ring from 2.75 outward.
MonoBitmap Lamp(int size, bool lit) {
  MonoBitmap b = Blank(size, size);
  const double centre = (size - 1) / 2.0;
  const double outer = size / 2.0 - 0.25;
  const double ring = std::max(1.0, size / 8.0);
  // A lit lamp is solid except for a white spot up and left of the centre: at size 8, the pixels
  // less than 1 away from 1.9, 1.9.
  const double glint = centre - size / 5.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - centre, y - centre);
      if (d > outer) continue;
      if (!lit) {
        Set(b, x, y, d >= outer - ring);
      } else {
        Set(b, x, y, std::hypot(x - glint, y - glint) >= size / 8.0);
      }
    }
  }
  return b;
}

// A frame with its inside filled over 60 %: from the left, or from the bottom when vertical.
MonoBitmap Bar(int width, int height, bool vertical) {
  MonoBitmap b = Blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      const bool inside = x >= 2 && y >= 2 && x < width - 2 && y < height - 2;
      // The inside starts 2 pixels in, which leaves a white gap to the frame. In integers, a 45 x
      // 16 bar fills 41 * 6 / 10 = 24 columns, 2 to 25; a vertical 16 x 45 one fills rows 19 to
      // 42.
      const bool filled = vertical ? y >= height - 2 - (height - 4) * 6 / 10 : x < 2 + (width - 4) * 6 / 10;
      Set(b, x, y, edge || (inside && filled));
    }
  }
  return b;
}

// Two axes and one full sine period. At 88 x 39 the axes lie on column 1 and row 37, and the curve
// runs from column 3 to 86.
MonoBitmap Graph(int width, int height) {
  MonoBitmap b = Blank(width, height);
  const int axis_x = 1;
  const int axis_y = height - 2;
  for (int y = 0; y <= axis_y; ++y) Set(b, axis_x, y);
  for (int x = axis_x; x < width; ++x) Set(b, x, axis_y);
  const int first = axis_x + 2;
  const int last = width - 2;
  int previous = -1;
  for (int x = first; x <= last; ++x) {
    // Divides by last - first, so the picture must be wider than 5 pixels.
    const double phase = 2.0 * std::numbers::pi * (x - first) / (last - first);
    // Rows grow downward, so the sine is subtracted to make it rise first. With the axis on row 37
    // the curve stays within rows 3 to 34, clear of it.
    const int y = static_cast<int>(std::lround(axis_y / 2.0 - (axis_y / 2.0 - 3) * std::sin(phase)));
    // Join steep parts so the curve has no gaps.
    const int from = previous < 0 ? y : std::min(previous, y);
    const int to = previous < 0 ? y : std::max(previous, y);
    for (int yy = from; yy <= to; ++yy) Set(b, x, yy);
    previous = y;
  }
  return b;
}

}  // namespace

int TextHeightDots(std::uint8_t kind) {
  switch (TextSizeOf(kind)) {
    case DisplaySize::Large: return 32;
    case DisplaySize::Small: return 8;
    case DisplaySize::Medium: return 16;
    case DisplaySize::None: return 0;
  }
  return 0;
}

// Gives 6, 12 or 24 for heights of 8, 16 or 32, and 0 for kinds without text.
int TextCellWidthDots(std::uint8_t kind) { return TextHeightDots(kind) * 6 / 8; }

// A number's first text is its format, such as "%+5.0f", so the register is shown instead:
// register 26 reads "%R26".
std::string PreviewText(const DisplayObject& object) {
  const DisplayKindInfo* info = DisplayKindOf(object.Kind);
  if (info != nullptr && info->Family == DisplayFamily::Number) {
    return "%R" + std::to_string(object.Register);
  }
  return object.Texts[0];
}

// Kinds without a list name, and unknown kinds, are listed by their preview text.
std::string ObjectListLine(int number, const DisplayObject& object) {
  const DisplayKindInfo* info = DisplayKindOf(object.Kind);
  const std::string name = info != nullptr && info->ListName != nullptr ? info->ListName : PreviewText(object);
  return "[" + std::to_string(number) + "] " + name;
}

ObjectBox LayoutObject(const DisplayObject& o) {
  ObjectBox box;
  const double width = static_cast<double>(o.Width) * kTwipsPerDotX;
  const double height = static_cast<double>(o.Height) * kTwipsPerDotY;
  // Text kinds return from this branch; their Width and Height play no part. "New Label 0" in the
  // small size has 11 cells of 246 twips, so its box is 2706 wide and 45 + 360 = 405 high.
  if (const int text_height = TextHeightDots(o.Kind); text_height > 0) {
    box.Text = PreviewText(o);
    box.TextHeight = text_height;
    box.CellWidth = TextCellWidthDots(o.Kind);
    const double cell_width = static_cast<double>(box.CellWidth) * kTwipsPerDotX;
    const double cell_height = static_cast<double>(text_height) * kTwipsPerDotY;
    const double count = static_cast<double>(box.Text.size());
    // The box stands one display row above the object (the glyphs start at row Y), so it is
    // that row taller than the text.
    if (o.Vertical) {
      box.Content = PreviewContent::VerticalText;
      // The last character needs its full height, the others only the step: 3 small ones take 2 *
      // 328 + 360 = 1016 twips. Empty text is set apart because count - 1 would be negative.
      const double tall = box.Text.empty() ? 0 : (count - 1) * kVerticalTextStepTwips + cell_height;
      box.Box = DotBox(o, cell_height, kTwipsPerDotY + tall);
    } else {
      box.Content = PreviewContent::Text;
      box.Box = DotBox(o, count * cell_width, kTwipsPerDotY + cell_height);
    }
    // An object at Y 0 therefore gets a box that starts at -45, above the panel.
    box.Box.Y -= kTwipsPerDotY;
    return box;
  }
  const DisplayKindInfo* info = DisplayKindOf(o.Kind);
  if (info == nullptr) {
    box.Box = DotBox(o, 0, 0);
    return box;
  }
  switch (info->Family) {
    case DisplayFamily::Image:
      box.Content = PreviewContent::ImageFile;
      box.Box = DotBox(o, width, height);
      break;
    case DisplayFamily::Picture:
      // Always the unlit picture of the size: the preview shows no bit states.
      box.Content = PreviewContent::BuiltIn;
      // The even ids are the unlit lamps; a size other than Large or Small falls to the medium
      // one.
      box.BuiltInId = info->Size == DisplaySize::Large ? 404 : info->Size == DisplaySize::Small ? 400 : 402;
      box.Box = DotBox(o, width, height);
      break;
    case DisplayFamily::ProgressBar:
      box.Content = PreviewContent::BuiltIn;
      // Width is the bar's long side either way: 32 x 8 gives 1312 x 381.6 twips lying and 360 x
      // 1390.72 standing.
      if (o.Vertical) {
        box.BuiltInId = 407;
        box.Box = DotBox(o, height, width * 1.06);
      } else {
        box.BuiltInId = 406;
        box.Box = DotBox(o, width, height * 1.06);
      }
      break;
    case DisplayFamily::Rectangle:
      box.Content = PreviewContent::RectangleFrame;
      box.Border = o.Border;
      box.Box = DotBox(o, width, height);
      break;
    case DisplayFamily::Graph:
      box.Content = PreviewContent::BuiltIn;
      box.BuiltInId = 409;
      box.Box = DotBox(o, width, height);
      break;
    default:
      // Text kinds were laid out above.
      box.Box = DotBox(o, 0, 0);
      break;
  }
  return box;
}

std::vector<TwipRect> RectangleBands(const DisplayObject& o) {
  // Lines 1 twip apart from the edge inward, both ends included; the far edges sit one display
  // pixel in from the box's right and bottom.
  const double right = static_cast<double>(o.Width) * kTwipsPerDotX - kTwipsPerDotX;
  const double bottom = static_cast<double>(o.Height) * kTwipsPerDotY - kTwipsPerDotY;
  const double across = static_cast<double>(o.Border) * kTwipsPerDotY;
  const double down = static_cast<double>(o.Border) * kTwipsPerDotX;
  // The + 1 counts both end lines. For 16 x 16 with border 1, right is 615 and bottom 675, so the
  // lower band starts at 630 and is 616 wide and 46 high.
  return {
      {0, 0, right + 1, across + 1},
      {0, bottom - across, right + 1, across + 1},
      {0, 0, down + 1, bottom + 1},
      {right - down, 0, down + 1, bottom + 1},
  };
}

int HitTest(const DisplayPage& page, double x_twips, double y_twips) {
  const int count = std::min<int>(page.ObjectCount, kMaxDisplayObjects);
  // Later objects lie on top, so the search starts with the last. A box without width or height,
  // as an unknown kind gets, is never hit.
  for (int n = count; n >= 1; --n) {
    if (LayoutObject(page.Objects[static_cast<std::size_t>(n)]).Box.Contains(x_twips, y_twips)) return n;
  }
  return 0;
}

std::string PointerPositionText(int x_pixels, int y_pixels) {
  return std::to_string(x_pixels * kTwipsPerScreenPixel) + "," + std::to_string(y_pixels * kTwipsPerScreenPixel);
}

std::vector<int> GridColumns() {
  std::vector<int> columns;
  // The end is included so that the grid closes at the right edge: 0, 6, up to 132.
  for (int x = 0; x <= kDisplayWidth; x += 6) columns.push_back(x);
  return columns;
}

std::vector<int> GridRows() {
  std::vector<int> rows;
  for (int y = 0; y <= kDisplayHeight; y += 8) rows.push_back(y);
  return rows;
}

// Must name the same ids as the cases of BuiltInPicture; 408 is in neither.
bool IsBuiltInPicture(int id) { return (id >= 400 && id <= 407) || id == 409; }

MonoBitmap BuiltInPicture(int id) {
  switch (id) {
    case 400: return Lamp(8, false);
    case 401: return Lamp(8, true);
    case 402: return Lamp(16, false);
    case 403: return Lamp(16, true);
    case 404: return Lamp(32, false);
    case 405: return Lamp(32, true);
    case 406: return Bar(45, 16, false);
    case 407: return Bar(16, 45, true);
    case 409: return Graph(88, 39);
    default: return {};
  }
}

// Up needs a chosen size and stops at id 1; down works without one and stops at 0. Medium with id
// 0 stepped up gives id 1, bitmap 403 and 656 x 720 twips.
PictureSelection StepPictureId(int size_position, int id, int direction) {
  const bool sized = size_position >= 0 && size_position <= 2;
  PictureSelection s;
  s.Id = id;
  if (direction == -1 && id > 0) s.Id = id - 1;
  if (sized && direction == 1 && id < kPicturesPerSize - 1) s.Id = id + 1;
  if (!sized) return s;
  // Small, Medium, Large: 8, 16, 32 display pixels square.
  const int dots = 8 << size_position;
  s.WidthTwips = dots * kTwipsPerDotX;
  s.HeightTwips = dots * kTwipsPerDotY;
  // Each size owns two neighbouring ids, unlit then lit: Large with id 1 is 400 + 4 + 1 = 405.
  s.BitmapId = 400 + 2 * size_position + s.Id;
  return s;
}

}  // namespace qvr
