// The preview's geometry without a window: boxes in twips at 41 x 45 twips per display pixel.
#include <gtest/gtest.h>

#include "display/preview_layout.h"

namespace qvr {
namespace {

// Width and Height stay at their defaults, because the box of a text object follows from its
// characters and its kind.
DisplayObject Text(std::uint8_t kind, std::uint8_t x, std::uint8_t y, std::string text) {
  DisplayObject o;
  o.Kind = kind;
  o.X = x;
  o.Y = y;
  o.Texts[0] = std::move(text);
  return o;
}

// For kinds whose box comes from the stored Width and Height. These are display pixels, not twips,
// and are limited to a byte.
DisplayObject Sized(std::uint8_t kind, std::uint8_t x, std::uint8_t y, std::uint8_t w, std::uint8_t h) {
  DisplayObject o;
  o.Kind = kind;
  o.X = x;
  o.Y = y;
  o.Width = w;
  o.Height = h;
  return o;
}

// Height 8 / 16 / 32 and cell width 6 / 12 / 24 pixels for Small / Medium / Large; the box starts
// one row above the object and is that row taller than the glyphs.
TEST(PreviewLayout, TextBoxesBySize) {
  struct Case {
    std::uint8_t kind;
    std::uint8_t x, y;
    std::string text;
    int height, cell;
    TwipRect box;
  };
  // The first row traced: X 10 * 41 = 410, Y (2 - 1) * 45 = 45, width 11 characters * 6 * 41 =
  // 2706, height (8 + 1) * 45 = 405. The large label at row 0 gets Y -45: the extra row is not cut
  // off at the top edge of the display.
  const Case cases[] = {
      {KindLabelSmall, 10, 2, "New Label 0", 8, 6, {410, 45, 11 * 6 * 41, 9 * 45}},
      {KindLabelMedium, 0, 1, "AB", 16, 12, {0, 0, 984, 17 * 45}},
      {KindLabelLarge, 5, 0, "A", 32, 24, {205, -45, 984, 33 * 45}},
      {KindDateSmall, 0, 4, "dd/mm/yy", 8, 6, {0, 135, 8 * 246, 405}},
      {KindDateMedium, 0, 4, "x", 16, 12, {0, 135, 492, 765}},
      {KindDateLarge, 0, 4, "x", 32, 24, {0, 135, 984, 1485}},
      {KindTimeSmall, 1, 1, "x", 8, 6, {41, 0, 246, 405}},
      {KindTimeMedium, 1, 1, "x", 16, 12, {41, 0, 492, 765}},
      {KindTimeLarge, 1, 1, "x", 32, 24, {41, 0, 984, 1485}},
  };
  for (const Case& c : cases) {
    // Cast to int because a std::uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(TextHeightDots(c.kind), c.height);
    EXPECT_EQ(TextCellWidthDots(c.kind), c.cell);
    const ObjectBox box = LayoutObject(Text(c.kind, c.x, c.y, c.text));
    EXPECT_EQ(box.Content, PreviewContent::Text);
    EXPECT_EQ(box.Text, c.text);
    EXPECT_EQ(box.Box, c.box);
  }
  // Kinds without text have height 0.
  for (const std::uint8_t kind : {KindImage, KindPictureLarge, KindPictureSmall, KindPictureMedium, KindProgressBar,
                                  KindRectangle, KindGraph}) {
    EXPECT_EQ(TextHeightDots(kind), 0) << int(kind);
  }
}

// A number shows its register, not its format, in every size.
TEST(PreviewLayout, NumberShowsItsRegister) {
  struct Case {
    std::uint8_t kind;
    int height;
  };
  for (const Case c : {Case{KindNumberLarge, 32}, Case{KindNumberSmall, 8}, Case{KindNumberMedium, 16}}) {
    // The format has six characters and "%R26" has four, so the width check below would fail if
    // the box were measured by the format.
    DisplayObject o = Text(c.kind, 0, 1, "%+5.0f");
    o.Register = 26;
    const ObjectBox box = LayoutObject(o);
    EXPECT_EQ(box.Text, "%R26");
    EXPECT_EQ(box.TextHeight, c.height);
    // Cell width is 6/8 of the text height. For the small size that is 4 * 6 * 41 = 984 twips, for
    // the medium one 4 * 12 * 41 = 1968.
    EXPECT_EQ(box.Box.Width, 4.0 * c.height * 6 / 8 * 41);
  }
}

// Characters stand 328 twips apart; the box is as wide as the text is tall and holds them all.
TEST(PreviewLayout, VerticalTextStacksCharacters) {
  DisplayObject o = Text(KindLabelSmall, 2, 1, "AB");
  o.Vertical = true;
  const ObjectBox box = LayoutObject(o);
  EXPECT_EQ(box.Content, PreviewContent::VerticalText);
  // The width is 8 rows * 45 = 360. The height is the row above (45), one step to the second
  // character (328) and that character's full 360, because the last one needs its whole height
  // rather than a step.
  EXPECT_EQ(box.Box, (TwipRect{82, 0, 360, 45 + 328 + 360}));
}

TEST(PreviewLayout, ObjectListLines) {
  DisplayObject number = Text(KindNumberSmall, 0, 0, "%+5.0f");
  number.Register = 26;
  struct Case {
    int n;
    DisplayObject object;
    std::string line;
  };
  // Labels, dates and times show their text and numbers their register. The other kinds show a
  // fixed word, even where the object has text, as "a.bmp" does here.
  const Case cases[] = {
      {1, Text(KindLabelSmall, 10, 2, "New Label 0"), "[1] New Label 0"},
      {2, number, "[2] %R26"},
      {3, Text(KindDateMedium, 0, 0, "dd/mm/yy"), "[3] dd/mm/yy"},
      {4, Text(KindTimeLarge, 0, 0, "hh/mm/ss"), "[4] hh/mm/ss"},
      {5, Text(KindImage, 0, 0, "a.bmp"), "[5] Image"},
      {6, Text(KindPictureSmall, 0, 0, "Led"), "[6] Picture"},
      {7, Text(KindProgressBar, 0, 0, "Progress Bar"), "[7] ProgBar"},
      {8, Text(KindRectangle, 0, 0, "Rectangle"), "[8] Rect"},
      {32, Text(KindGraph, 0, 0, ""), "[32] Graph"},
  };
  for (const Case& c : cases) EXPECT_EQ(ObjectListLine(c.n, c.object), c.line);
}

TEST(PreviewLayout, PictureAndShapeBoxes) {
  DisplayObject lit_large = Sized(KindPictureLarge, 3, 0, 32, 32);
  // Both picture ids are 1, yet the unlit picture 404 is expected: the setting does not choose
  // what the preview shows.
  lit_large.PictureOn = 1;
  lit_large.PictureOff = 1;
  DisplayObject vertical_bar = Sized(KindProgressBar, 0, 0, 32, 8);
  vertical_bar.Vertical = true;
  struct Case {
    const char* what;
    DisplayObject object;
    PreviewContent content;
    int built_in;
    TwipRect box;
  };
  // Bars are drawn 1.06 times as high as their size: 8 * 45 * 1.06 = 381.6. A vertical bar swaps
  // its sides, so the stored Height gives the width, 8 * 45 = 360, and the stored Width the
  // height, 32 * 41 * 1.06. A kind without a preview keeps its position but gets a box of no size.
  const Case cases[] = {
      {"large picture shows the unlit lamp", lit_large, PreviewContent::BuiltIn, 404, {123, 0, 1312, 1440}},
      {"small picture", Sized(KindPictureSmall, 1, 2, 8, 8), PreviewContent::BuiltIn, 400, {41, 90, 328, 360}},
      {"medium picture", Sized(KindPictureMedium, 0, 0, 16, 16), PreviewContent::BuiltIn, 402, {0, 0, 656, 720}},
      {"horizontal bar", Sized(KindProgressBar, 0, 0, 32, 8), PreviewContent::BuiltIn, 406, {0, 0, 1312, 381.6}},
      {"vertical bar", vertical_bar, PreviewContent::BuiltIn, 407, {0, 0, 360, 32 * 41 * 1.06}},
      {"graph", Sized(KindGraph, 2, 2, 40, 20), PreviewContent::BuiltIn, 409, {82, 90, 1640, 900}},
      {"rectangle", Sized(KindRectangle, 0, 0, 16, 16), PreviewContent::RectangleFrame, 0, {0, 0, 656, 720}},
      {"image", Sized(KindImage, 1, 1, 16, 16), PreviewContent::ImageFile, 0, {41, 45, 656, 720}},
      {"unknown kind", Sized(19, 4, 4, 16, 16), PreviewContent::None, 0, {164, 180, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ObjectBox box = LayoutObject(c.object);
    EXPECT_EQ(box.Content, c.content);
    EXPECT_EQ(box.BuiltInId, c.built_in);
    // Compared with tolerance, since a product with 1.06 is not exact in binary. The text boxes
    // above are whole numbers and can be compared exactly.
    EXPECT_DOUBLE_EQ(box.Box.X, c.box.X);
    EXPECT_DOUBLE_EQ(box.Box.Y, c.box.Y);
    EXPECT_DOUBLE_EQ(box.Box.Width, c.box.Width);
    EXPECT_DOUBLE_EQ(box.Box.Height, c.box.Height);
  }
}

// A 16 x 16 rectangle of thickness 1: bands over y 0..45 and 630..675, x 0..41 and 574..615.
TEST(PreviewLayout, RectangleBands) {
  DisplayObject o = Sized(KindRectangle, 0, 0, 16, 16);
  o.Border = 1;
  // The order is top, bottom, left, right, and the checks below index into it. Both ends of a band
  // count, hence the extra twip: 15 * 41 + 1 = 616 long and 45 + 1 = 46 thick. The far bands start
  // at 14 * 45 = 630 and 14 * 41 = 574.
  const std::vector<TwipRect> expected{
      {0, 0, 616, 46}, {0, 630, 616, 46}, {0, 0, 42, 676}, {574, 0, 42, 676}};
  EXPECT_EQ(RectangleBands(o), expected);
  // Thickness 2 moves the far bands inwards by one display pixel, to 13 * 45 = 585 and 13 * 41 =
  // 533, and makes them 2 * 45 + 1 = 91 and 2 * 41 + 1 = 83 thick.
  o.Border = 2;
  EXPECT_EQ(RectangleBands(o)[1], (TwipRect{0, 585, 616, 91}));
  EXPECT_EQ(RectangleBands(o)[3], (TwipRect{533, 0, 83, 676}));
}

// Objects later in the list are drawn over earlier ones, so the click goes to the last box hit.
TEST(PreviewLayout, HitTestPicksTheTopmostObject) {
  DisplayPage page;
  page.ObjectCount = 3;
  page.Objects[1] = Sized(KindRectangle, 0, 0, 16, 16);     // twips 0..656 x 0..720
  page.Objects[2] = Sized(KindPictureSmall, 4, 4, 8, 8);    // 164..492 x 180..540
  page.Objects[3] = Text(KindLabelSmall, 40, 2, "Label");   // 1640..2870 x 45..450
  page.Objects[4] = Sized(KindRectangle, 0, 0, 132, 32);    // beyond the count: not on the page
  struct Case {
    double x, y;
    int hit;
  };
  // A box's right edge is outside it: the picture ends at 164 + 328 = 492, so 491 hits it and 492
  // does not.
  const Case cases[] = {
      {200, 200, 2},    // both rectangle and picture: the later one
      {491, 539, 2},    // picture's last twip
      {492, 300, 1},    // just right of the picture, still in the rectangle
      {10, 10, 1},
      {655, 719, 1},
      {656, 100, 0},    // right of the rectangle
      {1700, 50, 3},    // the row above the label belongs to its box
      {1700, 40, 0},
      {3000, 1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HitTest(page, c.x, c.y), c.hit) << c.x << "," << c.y;

  // The place in the array is the drawing order, so swapping two slots changes which object is on
  // top. The result is the slot number, hence 2 again.
  std::swap(page.Objects[1], page.Objects[2]);
  EXPECT_EQ(HitTest(page, 200, 200), 2) << "the rectangle now covers the picture";
  // The objects are still in their slots, but the count alone decides what can be hit.
  page.ObjectCount = 0;
  EXPECT_EQ(HitTest(page, 200, 200), 0);
}

TEST(PreviewLayout, PointerPositionInTwips) {
  // The input is in widget pixels of 15 twips, not display pixels of 41 x 45: 360 * 15 = 5400 and
  // 95 * 15 = 1425.
  EXPECT_EQ(PointerPositionText(0, 0), "0,0");
  EXPECT_EQ(PointerPositionText(10, 4), "150,60");
  EXPECT_EQ(PointerPositionText(360, 95), "5400,1425");
}

TEST(PreviewLayout, GridOfSixByEightCells) {
  const std::vector<int> columns = GridColumns();
  // Both edges are included, so 132 / 6 + 1 = 23 columns and 32 / 8 + 1 = 5 rows. It is an ASSERT
  // because the lines below index the vector.
  ASSERT_EQ(columns.size(), 23u);
  EXPECT_EQ(columns[1], 6);
  EXPECT_EQ(columns.back(), 132);
  EXPECT_EQ(GridRows(), (std::vector<int>{0, 8, 16, 24, 32}));
}

TEST(PreviewLayout, BuiltInPicturesAtTheirSizes) {
  struct Case {
    int id, width, height;
  };
  // These are the pictures' own pixels, separate from the twip boxes they are shown in. 407 has
  // the sides of 406 exchanged.
  const Case cases[] = {{400, 8, 8},   {401, 8, 8},   {402, 16, 16}, {403, 16, 16}, {404, 32, 32},
                        {405, 32, 32}, {406, 45, 16}, {407, 16, 45}, {409, 88, 39}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(IsBuiltInPicture(c.id));
    const MonoBitmap b = BuiltInPicture(c.id);
    EXPECT_EQ(b.Width, c.width);
    EXPECT_EQ(b.Height, c.height);
    // Black holds one entry per pixel, not packed bits.
    EXPECT_EQ(b.Black.size(), static_cast<std::size_t>(c.width * c.height));
  }
  // 408 is a gap inside the range, so a plain check for 400 to 409 would be wrong. An unknown id
  // yields a picture of width 0.
  for (const int id : {0, 399, 408, 410}) {
    EXPECT_FALSE(IsBuiltInPicture(id));
    EXPECT_EQ(BuiltInPicture(id).Width, 0);
  }
}

// Unlit lamps are rings, lit lamps discs; bars are filled from the left or from the bottom.
TEST(PreviewLayout, BuiltInPicturesShowWhatTheyStandFor) {
  for (const int size_class : {0, 1, 2}) {
    // The classes 0, 1, 2 give sides of 8, 16 and 32 pixels and the id pairs 400/401, 402/403 and
    // 404/405, unlit first.
    const int n = 8 << size_class;
    const MonoBitmap off = BuiltInPicture(400 + 2 * size_class);
    const MonoBitmap on = BuiltInPicture(401 + 2 * size_class);
    SCOPED_TRACE(n);
    EXPECT_TRUE(off.At(0, n / 2)) << "ring edge";
    EXPECT_FALSE(off.At(n / 2, n / 2)) << "ring hollow";
    EXPECT_FALSE(off.At(0, 0)) << "corner outside";
    EXPECT_TRUE(on.At(n / 2, n / 2));
    EXPECT_TRUE(on.At(n - 1, n / 2));
    EXPECT_FALSE(on.At(0, 0));
  }
  const MonoBitmap across = BuiltInPicture(406);
  // Row 8 is the middle of the 16 rows, away from the frame, so columns 5 and 40 tell the filled
  // part from the empty one.
  EXPECT_TRUE(across.At(0, 8));
  EXPECT_TRUE(across.At(5, 8));
  EXPECT_FALSE(across.At(40, 8));
  const MonoBitmap up = BuiltInPicture(407);
  // Y grows downwards, so row 40 of 45 is near the bottom, where the filling starts.
  EXPECT_TRUE(up.At(8, 40));
  EXPECT_FALSE(up.At(8, 5));
  EXPECT_TRUE(up.At(8, 0)) << "frame";
  const MonoBitmap graph = BuiltInPicture(409);
  EXPECT_TRUE(graph.At(1, 0)) << "left axis";
  EXPECT_TRUE(graph.At(87, 37)) << "bottom axis";
  EXPECT_FALSE(graph.At(87, 0));
}

// Ids 0 and 1 per size; bitmaps 400 + id, 402 + id, 404 + id; no size: no picture, no step up.
TEST(PreviewLayout, StepPictureId) {
  struct Case {
    int size, id, direction;
    PictureSelection expected;
  };
  // The id stops at 0 and 1 instead of wrapping, and direction 0 looks up the picture without a
  // step. The box follows the size: 8 pixels give 8 * 41 = 328 by 8 * 45 = 360 twips, doubled for
  // each larger size. Size -1 stands for no size and gives zeros throughout.
  const Case cases[] = {
      {0, 0, 1, {1, 401, 328, 360}},
      {0, 1, 1, {1, 401, 328, 360}},
      {0, 1, -1, {0, 400, 328, 360}},
      {0, 0, -1, {0, 400, 328, 360}},
      {0, 1, 0, {1, 401, 328, 360}},
      {1, 0, 1, {1, 403, 656, 720}},
      {1, 0, 0, {0, 402, 656, 720}},
      {2, 1, -1, {0, 404, 1312, 1440}},
      {2, 0, 1, {1, 405, 1312, 1440}},
      {-1, 0, 1, {0, 0, 0, 0}},
      {-1, 1, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PictureSelection s = StepPictureId(c.size, c.id, c.direction);
    SCOPED_TRACE(testing::Message() << c.size << " " << c.id << " " << c.direction);
    EXPECT_EQ(s.Id, c.expected.Id);
    EXPECT_EQ(s.BitmapId, c.expected.BitmapId);
    EXPECT_EQ(s.WidthTwips, c.expected.WidthTwips);
    EXPECT_EQ(s.HeightTwips, c.expected.HeightTwips);
  }
}

}  // namespace
}  // namespace qvr
