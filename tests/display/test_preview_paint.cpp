// Pixels of the preview painted into an image at the designer's scale: one display pixel is
// 41 / 15 screen pixels wide and 3 tall.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "display/preview_paint.h"

namespace qvr {
namespace {

constexpr QRgb kAmber = 0xFFFFB000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

QImage Paint(const DisplayPage& page, PreviewState state = {}) {
  QImage image(PreviewPixelSize(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  PreviewPainter painter;
  QPainter p(&image);
  painter.Paint(p, page, state);
  return image;
}

// Colour at the middle of display pixel (x, y).
QRgb Dot(const QImage& image, int x, int y) {
  return image.pixel(static_cast<int>((x + 0.5) * 41 / 15), static_cast<int>((y + 0.5) * 3));
}

int BlackIn(const QImage& image, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) count += image.pixel(x, y) == kBlack;
  return count;
}

DisplayObject Object(std::uint8_t kind, std::uint8_t x, std::uint8_t y, std::uint8_t w = 0, std::uint8_t h = 0) {
  DisplayObject o;
  o.Kind = kind;
  o.X = x;
  o.Y = y;
  o.Width = w;
  o.Height = h;
  return o;
}

TEST(PreviewPaint, EmptyPageIsAmberAllOver) {
  DisplayPage page;
  const QImage image = Paint(page);
  for (const int x : {0, 131})
    for (const int y : {0, 31}) EXPECT_EQ(Dot(image, x, y), kAmber);
  EXPECT_EQ(BlackIn(image, 0, 0, image.width(), image.height()), 0);
}

// Small label "HHHH" at X 10, Y 10: box x 410..1394 twips (27.3..92.9 px), y 405..810 twips
// (27..54 px); the glyphs stand in rows 10..17 (30..54 px).
TEST(PreviewPaint, LabelAtItsPlace) {
  DisplayPage page;
  page.ObjectCount = 1;
  page.Objects[1] = Object(KindLabelSmall, 10, 10);
  page.Objects[1].Texts[0] = "HHHH";
  const QImage image = Paint(page);
  EXPECT_GT(BlackIn(image, 28, 30, 92, 54), 40) << "glyphs in the label's rows";
  EXPECT_EQ(BlackIn(image, 28, 27, 92, 30), 0) << "nothing in the row above";
  EXPECT_EQ(BlackIn(image, 0, 0, image.width(), 27), 0);
  EXPECT_EQ(BlackIn(image, 0, 55, image.width(), image.height()), 0);
  EXPECT_EQ(BlackIn(image, 94, 0, image.width(), image.height()), 0);
  EXPECT_EQ(Dot(image, 10, 9), kWhite) << "box background in the row above";
  EXPECT_EQ(Dot(image, 9, 12), kAmber);
  EXPECT_EQ(Dot(image, 34, 12), kAmber);
}

// Large text is four times the Small height: 32 rows from its Y.
TEST(PreviewPaint, LargeTextFillsFourTimesTheHeight) {
  DisplayPage page;
  page.ObjectCount = 1;
  page.Objects[1] = Object(KindLabelLarge, 0, 0);
  page.Objects[1].Texts[0] = "H";
  const QImage image = Paint(page);
  // Cell x 0..984 twips (0..65.6 px), rows 0..31 (0..96 px): an H has black near its top and bottom.
  EXPECT_GT(BlackIn(image, 0, 0, 66, 24), 0);
  EXPECT_GT(BlackIn(image, 0, 60, 66, 96), 0);
  EXPECT_EQ(BlackIn(image, 67, 0, image.width(), image.height()), 0);
}

// 16 x 16 rectangle of thickness 1 at X 20, Y 8: black at columns 0 and 14, rows 0 and 14 of the
// box, white inside and in the box's last column and row, amber beyond.
TEST(PreviewPaint, RectangleBorder) {
  DisplayPage page;
  page.ObjectCount = 1;
  page.Objects[1] = Object(KindRectangle, 20, 8, 16, 16);
  page.Objects[1].Border = 1;
  const QImage image = Paint(page);
  EXPECT_EQ(Dot(image, 20, 15), kBlack);
  EXPECT_EQ(Dot(image, 34, 15), kBlack);
  EXPECT_EQ(Dot(image, 27, 8), kBlack);
  EXPECT_EQ(Dot(image, 27, 22), kBlack);
  EXPECT_EQ(Dot(image, 27, 15), kWhite);
  EXPECT_EQ(Dot(image, 21, 9), kWhite);
  EXPECT_EQ(Dot(image, 35, 15), kWhite);
  EXPECT_EQ(Dot(image, 27, 23), kWhite);
  EXPECT_EQ(Dot(image, 36, 15), kAmber);
  EXPECT_EQ(Dot(image, 27, 24), kAmber);
  EXPECT_EQ(Dot(image, 19, 15), kAmber);
  EXPECT_EQ(Dot(image, 27, 7), kAmber);
}

// A picture file that cannot be read: a framed empty box of the object's size.
TEST(PreviewPaint, MissingImageFileDrawsAFrame) {
  QTemporaryDir dir;
  DisplayPage page;
  page.ObjectCount = 1;
  page.Objects[1] = Object(KindImage, 40, 4, 16, 16);
  page.Objects[1].Texts[0] = dir.filePath("missing.bmp").toStdString();
  const QImage image = Paint(page);
  // Box x 1640..2296 twips (pixels 109..152), y 180..900 twips (pixels 12..59).
  EXPECT_EQ(image.pixel(109, 30), kBlack) << "left edge";
  EXPECT_EQ(image.pixel(110, 30), kWhite);
  EXPECT_EQ(image.pixel(152, 30), kBlack) << "right edge";
  EXPECT_EQ(image.pixel(153, 30), kAmber);
  EXPECT_EQ(image.pixel(130, 12), kBlack) << "top edge";
  EXPECT_EQ(image.pixel(130, 59), kBlack) << "bottom edge";
  EXPECT_EQ(Dot(image, 48, 12), kWhite);
  EXPECT_EQ(Dot(image, 39, 12), kAmber);
  EXPECT_EQ(Dot(image, 56, 12), kAmber);
}

TEST(PreviewPaint, ImageFileStretchedToTheObject) {
  QTemporaryDir dir;
  QImage black(4, 4, QImage::Format_RGB32);
  black.fill(Qt::black);
  ASSERT_TRUE(black.save(dir.filePath("black.png")));
  DisplayPage page;
  page.ObjectCount = 1;
  page.Objects[1] = Object(KindImage, 60, 0, 8, 8);
  page.Objects[1].Texts[0] = dir.filePath("black.png").toStdString();
  const QImage image = Paint(page);
  EXPECT_EQ(Dot(image, 60, 0), kBlack);
  EXPECT_EQ(Dot(image, 67, 7), kBlack);
  EXPECT_EQ(Dot(image, 68, 7), kAmber);
  EXPECT_EQ(Dot(image, 67, 8), kAmber);
}

// Objects in drawing order: a later box covers an earlier one; a Large picture is the unlit ring.
TEST(PreviewPaint, LaterObjectsCoverEarlierOnes) {
  DisplayPage page;
  page.ObjectCount = 2;
  page.Objects[1] = Object(KindLabelSmall, 0, 10);
  page.Objects[1].Texts[0] = "HHHHHHHHHH";
  page.Objects[2] = Object(KindPictureLarge, 2, 0, 32, 32);
  page.Objects[2].PictureOn = 1;
  page.Objects[2].PictureOff = 1;
  const QImage image = Paint(page);
  EXPECT_EQ(Dot(image, 17, 12), kWhite) << "the ring's hollow hides the label";
  EXPECT_EQ(Dot(image, 2, 16), kBlack) << "ring edge";
  EXPECT_GT(BlackIn(image, 0, 30, 5, 54), 0) << "the label left of the picture";

  std::swap(page.Objects[1], page.Objects[2]);
  EXPECT_GT(BlackIn(Paint(page), 50, 30, 60, 54), 0) << "the label now over the ring's hollow";
}

TEST(PreviewPaint, RemovedBoxesLeaveThePanel) {
  DisplayPage page;
  page.ObjectCount = 1;
  page.Objects[1] = Object(KindRectangle, 0, 0, 16, 16);
  page.Objects[1].Border = 2;
  const QImage image = Paint(page, {.Boxes = false});
  EXPECT_EQ(BlackIn(image, 0, 0, image.width(), image.height()), 0);
  EXPECT_EQ(Dot(image, 5, 5), kAmber);
}

TEST(PreviewPaint, BuiltInPictureImages) {
  const QImage lit = BuiltInPictureImage(401);
  ASSERT_EQ(lit.size(), QSize(8, 8));
  EXPECT_EQ(lit.pixel(4, 4), kBlack);
  EXPECT_EQ(lit.pixel(0, 0), kWhite);
  EXPECT_EQ(BuiltInPictureImage(409).size(), QSize(88, 39));
  EXPECT_TRUE(BuiltInPictureImage(408).isNull());
}

}  // namespace
}  // namespace qvr
