#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <array>

#include "blocks/block_dialog.h"
#include "blocks/block_state_fixture.h"
#include "blocks/catalogue.h"
#include "blocks/encoder.h"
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

// OK refuses a register or constant typed without a number in it, which would be read as 0
// (register 0 is the controller's command register, node 0 no device of its own), and one whose
// number goes on with another separator and a digit ("1.234,5" is 1.234 once its comma is a
// point); an empty box, a number with letters or a lone separator after it and the names a row
// takes (rung labels) go through.
TEST(BlockDialogOk, ArgumentsWithoutANumberAreRefused) {
  constexpr int kReadInput = 0;  // rows: Address 0, Register 1, Number 2, Dest 4
  constexpr int kGoto = 11;      // row 4: the target rung's label
  using Slot = std::array<std::uint8_t, 4>;
  struct Case {
    int code;
    int row;
    const char* text;
    bool accepted;
    int slot;      // Read Input: 0 Address, 1 Register, 3 Dest; -1 none
    Slot bytes;    // that slot once encoded (Trasf format 0: low byte first)
  } cases[] = {
      {kReadInput, 4, "%Rxyz", false, -1, {}},
      {kReadInput, 0, "abc", false, -1, {}},
      {kReadInput, 4, "%R", false, -1, {}},
      {kReadInput, 1, "&H", false, -1, {}},
      {kReadInput, 1, "-", false, -1, {}},
      {kReadInput, 1, "1.234,5", false, -1, {}},
      {kReadInput, 1, "1,234.5", false, -1, {}},
      {kReadInput, 0, "1,2,3", false, -1, {}},
      {kReadInput, 4, "%R1,000", false, -1, {}},
      {kReadInput, 4, "%R12.5.1", false, -1, {}},
      {kReadInput, 4, "", true, 3, {0, 0, 0, 0}},
      {kReadInput, 0, "12abc", true, 0, {12, 0, 0, 0}},
      {kReadInput, 4, "%R12", true, 3, {12, 0, 0, 0}},
      {kReadInput, 4, "%R 300", true, 3, {44, 1, 0, 0}},
      {kReadInput, 1, "&H1F", true, 1, {31, 0, 0, 0}},
      {kReadInput, 1, ",5e1", true, 1, {5, 0, 0, 0}},
      {kReadInput, 1, "7,5.", true, 1, {8, 0, 0, 0}},  // 7.5 to the even 8
      {kGoto, 4, "loop", true, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("row ") + std::to_string(c.row) + " \"" + c.text + "\"");
    auto state = test::MakeBlockState();
    test::AddRungs(*state, 1);
    test::RecordingUi ui;
    comandi dialog(*state, ui, {});
    dialog.EditRung(1);
    dialog.ChooseBlock(c.code);
    auto* box = dialog.findChild<QComboBox*>(QString("txt_Var_%1").arg(c.row));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(box->lineEdit(), c.text);
    // The rung's own label is a name, whatever its letters.
    QTest::keyClicks(dialog.findChild<QLineEdit*>("txt_Label"), "start");
    const Rung before = state->Project.Programs[0].Rungs[1];
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmd_AddFunc"), Qt::LeftButton);

    const Rung& rung = state->Project.Programs[0].Rungs[1];
    if (!c.accepted) {
      EXPECT_EQ(ui.messages, std::vector<std::string>{kCheckValuesMessage});
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(rung, before);
      EXPECT_FALSE(state->Editor.ProjectModified);
      continue;
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(rung.Valid);
    EXPECT_EQ(rung.Label, "start");
    std::string stored = c.text;
    if (stored.empty() || stored[0] != '%') std::replace(stored.begin(), stored.end(), ',', '.');
    EXPECT_EQ(rung.ArgTexts[static_cast<std::size_t>(c.row)], stored);
    if (c.slot >= 0) {
      EXPECT_EQ(rung.Params[static_cast<std::size_t>(c.slot)], c.bytes);
    }
  }
}

}  // namespace
}  // namespace qvr
