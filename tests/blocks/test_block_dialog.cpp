#include <gtest/gtest.h>

#include <QTabBar>
#include <QToolButton>

#include "blocks/block_dialog.h"
#include "blocks/block_state_fixture.h"
#include "blocks/catalogue.h"
#include "support/recording_ui.h"

namespace qvr {
namespace {

// The palette offers nine family tabs; the user must see every one of them at once, captions
// whole, without reaching them through scroll arrows.
TEST(BlockDialogPalette, EveryTabIsShownWhole) {
  auto state = test::MakeBlockState();
  test::RecordingUi ui;
  comandi dialog(*state, ui, {});
  dialog.show();
  auto* tabs = dialog.findChild<QTabBar*>("Tab_Funzioni");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), kPaletteTabs);

  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_EQ(tabs->tabText(i), TabCaption(i + 1));
    const QRect tab = tabs->tabRect(i);
    EXPECT_TRUE(tabs->rect().contains(tab)) << tabs->tabText(i).toStdString();
    // The tab bar itself lies inside the palette frame and the dialog.
    const QRect onDialog(tabs->mapTo(&dialog, tab.topLeft()), tab.size());
    EXPECT_TRUE(dialog.rect().contains(onDialog)) << tabs->tabText(i).toStdString();
    EXPECT_GE(tab.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
        << tabs->tabText(i).toStdString();
  }
  for (QToolButton* arrow : tabs->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible());

  // The argument side sits beside the palette, not under it.
  auto* palette = dialog.findChild<QWidget*>("f_Funzioni");
  auto* arguments = dialog.findChild<QWidget*>("f_argomenti");
  ASSERT_TRUE(palette && arguments);
  EXPECT_TRUE(palette->geometry().contains(tabs->geometry()));
  EXPECT_LT(palette->geometry().right(), arguments->geometry().left());
  EXPECT_TRUE(dialog.rect().contains(arguments->geometry()));
}

}  // namespace
}  // namespace qvr
