/*
 * Drives the program window and its block dialog through Qt mouse and key events and reads the
 * results back, mostly from the AppState. ProgramEditor ties the two windows together and reaches
 * its surroundings through hooks, which the tests fill with counters or stubs. Rungs are added
 * straight to the state, so RowsChanged() has to follow before the list knows them. An accepted
 * dialog writes the rung and its row, and LayoutRow builds the drawn items from that row. The last
 * two tests build their own editor with other hooks wired.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "blocks/block_dialog.h"
#include "blocks/block_widgets.h"
#include "blocks/block_state_fixture.h"
#include "project/program_editor.h"
#include "project/program_rows.h"
#include "project/program_view.h"
#include "project/row_layout.h"
#include "support/recording_ui.h"

namespace qvr {
namespace {

using test::MakeBlockState;

// A point of rung `rung`'s row, given in twips from the row's frame corner.
QPoint RowPoint(Program& view, int rung, int x, int y) {
  // A pixel is 15 twips, and the frame starts 60 twips right of the list row. For x = 600, y = 100
  // the offset is 660 / 15 = 44 and 100 / 15 = 6 pixels.
  const QRect row = view.RowRect(rung);
  return row.topLeft() + QPoint((60 + x) / 15, y / 15);
}

std::vector<std::string> ShownTexts(const AppState& state, int rung, RowPart part) {
  std::vector<std::string> texts;
  for (const RowItem& item : LayoutRow(state.Project.Programs[0], rung, false)) {
    // Empty texts are kept, so the size of the result counts the items: a picture has no text but
    // still adds one entry.
    if (item.part == part) texts.push_back(item.text);
  }
  return texts;
}

class ProgramViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramEditorHooks hooks;
    hooks.rungPopupMenu = [this](const QPoint&) { ++popups; };
    hooks.repaintRegisters = [this] { ++repaints; };
    // The hooks are moved into the editor, so they must be complete before this line. addChild
    // stays unset, which leaves the view outside any MDI area.
    editor = std::make_unique<ProgramEditor>(*state, ui, std::move(hooks));
    view = editor->OpenProgramView();
    view->resize(view->width(), 600);
  }
  void AddRungs(int count) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    for (int i = 0; i < count; ++i) ASSERT_TRUE(AddRungRow(*state, ui));
    editor->RowsChanged();
  }
  QWidget* Viewport() { return view->List()->viewport(); }

  std::unique_ptr<AppState> state = MakeBlockState();
  test::RecordingUi ui;
  // Declared after state and ui, which it is built on, so that it is destroyed before them.
  std::unique_ptr<ProgramEditor> editor;
  Program* view = nullptr;
  int popups = 0;
  int repaints = 0;
};

TEST_F(ProgramViewTest, AddRungDoubleClickChooseBlockFillArgumentsOk) {
  AddRungs(1);
  SelectRung(*state, 1);
  editor->RowsChanged();

  // A double click on the row's panel opens the dialog on the rung.
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, RowPoint(*view, 1, 5000, 700));
  comandi* dialog = editor->Dialog();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->Loaded());
  EXPECT_EQ(dialog->Form().SelectedCode, 0);  // an empty rung opens as Read Input

  auto* tabs = dialog->findChild<QTabBar*>("Tab_Funzioni");
  // The tab constants count from 1, the tab bar from 0. The timer button shows only on its own
  // tab, so the tab has to change before the click.
  tabs->setCurrentIndex(TabTimers - 1);
  auto* timer = dialog->findChild<QPushButton*>("opt_Funzione_16");
  ASSERT_TRUE(timer->isVisible());
  QTest::mouseClick(timer, Qt::LeftButton);
  EXPECT_EQ(dialog->Form().SelectedCode, 16);

  auto type = [dialog](int row, const QString& text) {
    auto* box = dialog->findChild<QComboBox*>(QString("txt_Var_%1").arg(row));
    // A value box may already hold a preset, so its text is selected first and the typed keys
    // replace it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
  };
  type(0, "3");
  // Row 1 is not typed into; the 1000 expected below for mSec is what the dialog fills in itself.
  type(2, "%R40");
  auto* label = dialog->findChild<QLineEdit*>("txt_Label");
  QTest::keyClicks(label, "T1");
  QTest::mouseClick(dialog->findChild<QPushButton*>("cmd_AddFunc"), Qt::LeftButton);

  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->Loaded());
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_EQ(repaints, 1);
  const Rung& rung = state->Project.Programs[0].Rungs[1];
  EXPECT_TRUE(rung.Valid);
  EXPECT_EQ(rung.TipoFunz, OpTimer);
  EXPECT_EQ(rung.Label, "T1");

  // Full rows: captions and values in the grid, the block's picture.
  EXPECT_EQ(ShownTexts(*state, 1, RowPart::Caption), (std::vector<std::string>{"Timer", "mSec", "Reg"}));
  EXPECT_EQ(ShownTexts(*state, 1, RowPart::Value), (std::vector<std::string>{"3", "1000", "%R40"}));
  EXPECT_EQ(ShownTexts(*state, 1, RowPart::Label), (std::vector<std::string>{"T1"}));
  EXPECT_EQ(ShownTexts(*state, 1, RowPart::Picture).size(), 1u);
  // grab() renders the viewport into a pixmap, so the painting of a full row really runs here.
  EXPECT_FALSE(Viewport()->grab().isNull());

  // Compact rows: the name and the summary.
  QTest::mouseClick(view->findChild<QWidget*>("cmd_Formato"), Qt::LeftButton);
  EXPECT_EQ(state->Project.Programs[0].ViewFormat, ViewCompact);
  EXPECT_EQ(ShownTexts(*state, 1, RowPart::BlockName), (std::vector<std::string>{"Timer"}));
  EXPECT_EQ(ShownTexts(*state, 1, RowPart::Summary), (std::vector<std::string>{"[ 3 , 1000 , %R40 ]"}));
  EXPECT_TRUE(ShownTexts(*state, 1, RowPart::Caption).empty());
  // A list row is as high as the pitch (565), not the frame (520), so the gap between two rungs
  // belongs to the row.
  EXPECT_EQ(view->RowRect(1).height(), TwipsToPixels(565));
  EXPECT_FALSE(Viewport()->grab().isNull());
}

TEST_F(ProgramViewTest, RefusedOkKeepsTheDialogOpenAndTheRung) {
  AddRungs(1);
  editor->ModifyRung(1);
  comandi* dialog = editor->Dialog();
  dialog->ChooseBlock(16);
  auto* box = dialog->findChild<QComboBox*>("txt_Var_2");
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "%");
  // A bare "%" is refused as a value. Copying the rung before Enter makes any partial write by the
  // refused OK show up in the comparison.
  const Rung before = state->Project.Programs[0].Rungs[1];
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);  // Enter in a value box is OK
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Error: Check Values"});
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(state->Project.Programs[0].Rungs[1], before);
  EXPECT_FALSE(state->Editor.ProjectModified);
}

TEST_F(ProgramViewTest, ClicksSelectOpenTheMenuOrDoNothing) {
  AddRungs(3);
  SelectRung(*state, 1);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, RowPoint(*view, 2, 600, 100));  // label
  EXPECT_EQ(state->Editor.CurrentRung, 2);
  // Clicks on the number and the frame are ignored, so rung 2 stays selected although both hit
  // rung 3.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, RowPoint(*view, 3, 100, 100));  // number
  EXPECT_EQ(state->Editor.CurrentRung, 2);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, RowPoint(*view, 3, 20, 600));  // frame
  EXPECT_EQ(state->Editor.CurrentRung, 2);
  // Only the press is sent: selecting the rung and opening the menu must not wait for the release.
  QTest::mousePress(Viewport(), Qt::RightButton, {}, RowPoint(*view, 3, 3500, 600));
  EXPECT_EQ(state->Editor.CurrentRung, 3);
  EXPECT_EQ(popups, 1);
}

TEST_F(ProgramViewTest, CommentIsTypedInPlace) {
  AddRungs(2);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, RowPoint(*view, 2, 500, 1300));
  EXPECT_EQ(state->Editor.CurrentRung, 2);
  // Clicking the comment puts a line edit into the viewport. It starts empty because the same
  // click has already emptied the "<...>" placeholder.
  auto* editorBox = Viewport()->findChild<QLineEdit*>("txt_desc");
  ASSERT_NE(editorBox, nullptr);
  EXPECT_EQ(editorBox->text(), "");
  QTest::keyClicks(editorBox, "a,b");
  // Neither Enter nor a change of focus was sent, so the typing alone has to reach the state.
  EXPECT_EQ(state->Project.Programs[0].Rows[2].Comment, "a,b");
  EXPECT_EQ(state->Project.Programs[0].Rungs[2].Description, "ab");
}

TEST_F(ProgramViewTest, FormatSwitchShowsTheSelectedRungFirst) {
  AddRungs(20);
  SelectRung(*state, 7);
  view->SwitchFormat();
  EXPECT_EQ(view->FirstShownRung(), 7);
  view->SwitchFormat();
  EXPECT_EQ(state->Project.Programs[0].ViewFormat, ViewFull);
  EXPECT_EQ(view->FirstShownRung(), 7);
  // Laying out for rung 0 puts the list back at its top, although rung 7 is still the selected
  // one.
  view->LayoutProgramView(0);
  EXPECT_EQ(view->FirstShownRung(), 1);
  // Full rows are 1800 / 15 = 120 pixels high. Rungs 15 to 20 need 720 pixels, more than the 600
  // of the window, so rung 15 can scroll to the top.
  view->ShowRung(15);
  EXPECT_EQ(view->FirstShownRung(), 15);
}

TEST_F(ProgramViewTest, AFullProgramRefusesTheNextRung) {
  AddRungs(kMaxRungs);
  // The copy buffer at entry 0 is no list row: the model has one row for each of the rungs 1 to
  // 256.
  EXPECT_EQ(view->List()->model()->rowCount(), 256);
  EXPECT_FALSE(AddRungRow(*state, ui));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"A program holds at most 256 rungs"});
  editor->RowsChanged();
  EXPECT_EQ(view->List()->model()->rowCount(), 256);
}

TEST_F(ProgramViewTest, ClosingAsksFirst) {
  ui.defaultAnswer = Answer::Cancel;
  view->close();
  EXPECT_EQ(ui.questions, std::vector<std::string>{"Close Project?"});
  EXPECT_TRUE(view->isVisible());
  // The answer is still Cancel, yet the view goes: closing through the editor is not held up by
  // the question. The view pointer must not be used after this.
  editor->CloseView();
  EXPECT_EQ(editor->View(), nullptr);
}

TEST_F(ProgramViewTest, ModifyDoesNothingWithoutARung) {
  // Entry 0 is the copy buffer and rung 1 lies past the end of an empty program. Dialog() still
  // returns an object, only hidden.
  editor->ModifyRung(0);
  editor->ModifyRung(1);
  EXPECT_FALSE(editor->Dialog()->isVisible());
}

}  // namespace
}  // namespace qvr

namespace qvr {
namespace {

TEST(ProgramEditorInFrameTest, WindowsLiveInTheFramesSubWindows) {
  auto state = test::MakeBlockState();
  test::RecordingUi ui;
  QMdiArea area;
  area.resize(1200, 900);
  area.show();
  int closed = 0;
  ProgramEditorHooks hooks;
  // addSubWindow wraps the widget in a QMdiSubWindow that becomes its parent; the casts of
  // parentWidget() below depend on that.
  hooks.addChild = [&area](QWidget* w) { area.addSubWindow(w); };
  hooks.closeProject = [&closed] {
    ++closed;
    return true;
  };
  ProgramEditor editor(*state, ui, std::move(hooks));
  Program* view = editor.OpenProgramView();
  auto* viewWindow = qobject_cast<QMdiSubWindow*>(view->parentWidget());
  ASSERT_NE(viewWindow, nullptr);
  ASSERT_TRUE(AddRungRow(*state, ui));
  editor.RowsChanged();

  editor.ModifyRung(1);
  comandi* dialog = editor.Dialog();
  auto* dialogWindow = qobject_cast<QMdiSubWindow*>(dialog->parentWidget());
  ASSERT_NE(dialogWindow, nullptr);
  EXPECT_TRUE(dialogWindow->isVisible());
  EXPECT_TRUE(dialog->Loaded());
  dialog->ChooseBlock(15);  // Return
  ASSERT_TRUE(dialog->Ok());
  // The subwindow has to be hidden together with the dialog, or an empty frame would stay behind
  // in the area.
  EXPECT_FALSE(dialogWindow->isVisible());
  EXPECT_FALSE(dialog->Loaded());
  EXPECT_EQ(state->Project.Programs[0].Rows[1].BlockName, "Return");

  editor.ModifyRung(1);  // the same dialog comes back
  EXPECT_EQ(editor.Dialog(), dialog);
  EXPECT_TRUE(dialogWindow->isVisible());
  // The form is filled from the stored rung again, so it shows the block that OK wrote before.
  EXPECT_EQ(dialog->Form().SelectedCode, 15);

  ui.defaultAnswer = Answer::Ok;
  viewWindow->close();
  // Deferred deletes wait for an event loop, which this test does not run, so they are delivered
  // by hand before View() is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(ui.questions, std::vector<std::string>{"Close Project?"});
  EXPECT_EQ(editor.View(), nullptr);
}

// A Set button shows only where a window answers it: the bit-pattern editor is wired, the
// table editor is not (a table is picked from its row's list of the project's tables).
TEST(BlockDialogSetButtons, ShowOnlyWhereAWindowAnswers) {
  auto state = MakeBlockState();
  state->Project.LinTableCount = 1;
  state->Project.LinTables[0].Nome = "PT100";
  test::RecordingUi ui;
  ProgramEditorHooks hooks;
  // The stub just returns its text; what counts for this test is that the hook is set at all.
  hooks.editBitPattern = [](const std::string& text) { return std::optional<std::string>(text); };
  ProgramEditor editor(*state, ui, std::move(hooks));
  editor.OpenProgramView();
  ASSERT_TRUE(AddRungRow(*state, ui));
  editor.RowsChanged();
  editor.ModifyRung(1);
  comandi* dialog = editor.Dialog();

  dialog->ChooseBlock(21);  // AND(word): the mask is entered through the bit pattern
  // isHidden() reports the button's own state, whatever its parents do, so the check does not
  // depend on the dialog being on screen.
  EXPECT_FALSE(dialog->findChild<QPushButton*>("cmd_Set_5")->isHidden());
  dialog->ChooseBlock(30);  // Linearization
  EXPECT_TRUE(dialog->findChild<QPushButton*>("cmd_Set_1")->isHidden());
  // With no Set button the row still gets a usable value: the name of the project's only table.
  EXPECT_EQ(dialog->Form().Rows[1].Text, "PT100");
}

}  // namespace
}  // namespace qvr
