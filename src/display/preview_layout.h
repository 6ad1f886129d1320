#pragma once

// What the page preview draws, worked out without a window: the box of every object in twips,
// the text it shows, the built-in pictures, the hit test and the picture-id stepping.

#include <cstdint>
#include <string>
#include <vector>

#include "model/display.h"

namespace qvr {

// The designer shows one display pixel as 41 x 45 twips; the screen has 15 twips to a pixel.
inline constexpr int kTwipsPerDotX = 41;
inline constexpr int kTwipsPerDotY = 45;
inline constexpr int kTwipsPerScreenPixel = 15;
inline constexpr int kPreviewWidthTwips = kDisplayWidth * kTwipsPerDotX;    // 5412
inline constexpr int kPreviewHeightTwips = kDisplayHeight * kTwipsPerDotY;  // 1440
// Vertical text puts each next character this much lower, whatever its size.
inline constexpr int kVerticalTextStepTwips = 8 * kTwipsPerDotX;

struct TwipRect {
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;

  bool Contains(double x, double y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  bool operator==(const TwipRect&) const = default;
};

enum class PreviewContent : std::uint8_t {
  None,           // a kind the preview does not know: an empty box
  Text,           // one line of text
  VerticalText,   // characters one below the other
  ImageFile,      // the picture file named by the object's first text
  BuiltIn,        // one of the program's own pictures
  RectangleFrame, // black bands along the edges
};

// The box of one object on the panel, in twips from the panel's top left.
struct ObjectBox {
  PreviewContent Content = PreviewContent::None;
  TwipRect Box;
  std::string Text;      // text kinds
  int TextHeight = 0;    // text kinds: glyph height in display pixels
  int CellWidth = 0;     // text kinds: width of one character in display pixels
  int BuiltInId = 0;     // BuiltIn
  int Border = 0;        // RectangleFrame: line thickness in display pixels
};

// Glyph height in display pixels: 8, 16 or 32 for the Small, Medium and Large text kinds;
// 0 for kinds without text.
int TextHeightDots(std::uint8_t kind);
// Width of one character in display pixels: the display's grid cell of 6 x 8, scaled by size.
int TextCellWidthDots(std::uint8_t kind);

// The text a text kind shows: a number shows its register, the others their first text.
std::string PreviewText(const DisplayObject& object);

// Object list line "[n] name".
std::string ObjectListLine(int number, const DisplayObject& object);

ObjectBox LayoutObject(const DisplayObject& object);

// The four black bands of a rectangle, in twips from its box's top left.
std::vector<TwipRect> RectangleBands(const DisplayObject& object);

// Object number (1-based) of the topmost box under the point, 0 when none.
int HitTest(const DisplayPage& page, double x_twips, double y_twips);

// The pointer position shown beside the designer: the pixel position in twips, "x,y".
std::string PointerPositionText(int x_pixels, int y_pixels);

// The designer's grid: 23 vertical lines every 6 display pixels, 5 horizontal every 8.
std::vector<int> GridColumns();
std::vector<int> GridRows();

// A one-bit picture, black = true, row by row from the top left.
struct MonoBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<bool> Black;

  bool At(int x, int y) const { return Black[static_cast<std::size_t>(y * Width + x)]; }
};

// Ids of the program's own pictures: lamps 400..405, bars 406 and 407, graph 409.
bool IsBuiltInPicture(int id);
// The picture drawn at its own size; empty (0 x 0) for an unknown id.
MonoBitmap BuiltInPicture(int id);

// Picture-id selector: ids 0 and 1 in each size; the size position is the designer's size list
// ("Small", "Medium", "Large" = 0, 1, 2), -1 when nothing is chosen.
inline constexpr int kPicturesPerSize = 2;
struct PictureSelection {
  int Id = 0;
  int BitmapId = 0;     // built-in picture shown; 0 when no size is chosen
  int WidthTwips = 0;   // size of the shown picture
  int HeightTwips = 0;
};
PictureSelection StepPictureId(int size_position, int id, int direction);

}  // namespace qvr
