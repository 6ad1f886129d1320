// The preview widget offscreen: clicks, pointer position, "Remove All", the object list and the
// picture-id selector.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "display/page_preview.h"

namespace qvr {
namespace {

// QImage::pixel returns the colour with its alpha byte and the tests compare whole values, so both
// constants carry the alpha FF.
constexpr QRgb kAmber = 0xFFFFB000;
constexpr QRgb kBlack = 0xFF000000;

// A rectangle with a small picture over its middle, and a number beside them.
DisplayPage OverlappingPage() {
  // Objects count from 1: ObjectCount 3 means slots 1 to 3, and slot 0 stays out of use.
  DisplayPage page;
  page.ObjectCount = 3;
  DisplayObject& frame = page.Objects[1];
  frame.Kind = KindRectangle;
  frame.Width = 16;
  frame.Height = 16;
  frame.Border = 1;
  DisplayObject& led = page.Objects[2];
  led.Kind = KindPictureSmall;
  // The picture covers pixels 4 to 11 each way inside the 16 x 16 frame, so (6, 6) lies on both
  // objects and (1, 1) on the frame alone.
  led.X = 4;
  led.Y = 4;
  led.Width = 8;
  led.Height = 8;
  DisplayObject& number = page.Objects[3];
  number.Kind = KindNumberSmall;
  number.X = 40;
  number.Y = 2;
  number.Register = 26;
  return page;
}

// Display pixel (x, y) as a point of the widget.
QPoint At(int x, int y) { return {static_cast<int>((x + 0.5) * 41 / 15), static_cast<int>((y + 0.5) * 3)}; }

// The preview reads the page again when it redraws after "Remove All", so the page is declared
// first and is destroyed last.
struct PagePreviewTest : testing::Test {
  DisplayPage page = OverlappingPage();
  PagePreview preview;
  QListWidget list;

  void SetUp() override {
    DrawDisplay(preview, list, page);
    preview.show();
  }
  // Grabbing renders the widget afresh, so the result shows its present state. At aims at the
  // middle of a display pixel: (0, 14) becomes widget point (1, 43).
  QRgb Shown(int x, int y) { return preview.grab().toImage().pixel(At(x, y)); }
};

TEST_F(PagePreviewTest, ClickSelectsTheTopmostObject) {
  QSignalSpy clicked(&preview, &PagePreview::ObjectClicked);
  struct Case {
    int x, y, expected;
  };
  // The picture ends before pixel 12, so (14, 14) falls through to the frame; (41, 2) is on the
  // number and (100, 20) on nothing.
  const Case cases[] = {{6, 6, 2}, {1, 1, 1}, {14, 14, 1}, {41, 2, 3}, {100, 20, 0}};
  for (const Case& c : cases) {
    clicked.clear();
    QTest::mouseClick(&preview, Qt::LeftButton, {}, At(c.x, c.y));
    if (c.expected == 0) {
      EXPECT_TRUE(clicked.isEmpty()) << c.x << "," << c.y;
    } else {
      // This has to be an ASSERT, because at(0) below needs a recorded signal.
      ASSERT_EQ(clicked.size(), 1) << c.x << "," << c.y;
      EXPECT_EQ(clicked.at(0).at(0).toInt(), c.expected);
      EXPECT_EQ(preview.SelectedObject(), c.expected);
    }
  }
}

TEST_F(PagePreviewTest, PointerPositionInTwips) {
  QSignalSpy moved(&preview, &PagePreview::PointerMoved);
  // A widget pixel is 15 twips: 100 * 15 = 1500 and 40 * 15 = 600.
  QTest::mouseMove(&preview, QPoint(100, 40));
  ASSERT_FALSE(moved.isEmpty());
  EXPECT_EQ(moved.last().at(0).toString(), "1500,600");
  EXPECT_EQ(preview.PointerText(), "1500,600");
}

TEST_F(PagePreviewTest, ObjectListLines) {
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.item(0)->text(), "[1] Rect");
  EXPECT_EQ(list.item(1)->text(), "[2] Picture");
  EXPECT_EQ(list.item(2)->text(), "[3] %R26");

  DisplayPage empty;
  DrawDisplay(preview, list, empty);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(Shown(0, 0), kAmber);
}

// "Remove All" clears the drawing; a later selection draws the page as it now stands first.
TEST_F(PagePreviewTest, RemoveAllThenSelectRedraws) {
  // Pixel (0, 14) lies on the frame's left band. Checking it black first proves that the amber
  // below comes from RemoveAll.
  ASSERT_EQ(Shown(0, 14), kBlack);
  preview.RemoveAll();
  EXPECT_EQ(Shown(0, 14), kAmber);
  EXPECT_FALSE(preview.BoxesShown());
  QSignalSpy clicked(&preview, &PagePreview::ObjectClicked);
  QTest::mouseClick(&preview, Qt::LeftButton, {}, At(1, 1));
  EXPECT_TRUE(clicked.isEmpty()) << "no box to click";
  EXPECT_EQ(list.count(), 3) << "the list keeps its lines";

  // The frame goes from column 0 to column 50, so the two pixels checked below tell a fresh
  // drawing from the old one.
  page.Objects[1].X = 50;  // changed while the boxes were gone
  preview.SelectObject(1);
  EXPECT_TRUE(preview.BoxesShown());
  EXPECT_EQ(preview.SelectedObject(), 1);
  EXPECT_EQ(Shown(0, 14), kAmber);
  EXPECT_EQ(Shown(50, 14), kBlack);
}

// Small, id 0: up gives 1 and picture 401, up again keeps 1; down gives 0 and 400, again keeps 0.
TEST(PictureIdSelector, StepsWithinZeroAndOne) {
  PictureIdSelector selector(1);
  selector.SetSizePosition(0);
  selector.show();
  auto buttons = selector.findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // The buttons are told apart by their arrows, so the test does not depend on the order of the
  // children.
  QToolButton* up = buttons[0]->arrowType() == Qt::UpArrow ? buttons[0] : buttons[1];
  QToolButton* down = up == buttons[0] ? buttons[1] : buttons[0];
  struct Step {
    QToolButton* button;
    int id, bitmap;
  };
  const Step steps[] = {{up, 1, 401}, {up, 1, 401}, {down, 0, 400}, {down, 0, 400}};
  for (const Step& s : steps) {
    QTest::mouseClick(s.button, Qt::LeftButton);
    EXPECT_EQ(selector.Id(), s.id);
    EXPECT_EQ(selector.ShownBitmap(), s.bitmap);
  }
  // Direction 0 shows the picture without changing the id: the large pair starts at 404, and id 1
  // gives 405.
  selector.SetSizePosition(2);
  selector.SetId(1);
  selector.StepPictureId(0);
  EXPECT_EQ(selector.ShownBitmap(), 405);

  PictureIdSelector unsized(0);
  unsized.StepPictureId(1);
  EXPECT_EQ(unsized.Id(), 0) << "no size: the id does not go up";
  EXPECT_EQ(unsized.ShownBitmap(), 0);
}

}  // namespace
}  // namespace qvr
