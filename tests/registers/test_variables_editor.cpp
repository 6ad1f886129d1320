/*
 * Operates the variables editor frm_variabili through its widgets and checks both the project data
 * it writes and what its lists and boxes show afterwards. A type choice decides which boxes are
 * visible, a store button moves their contents into the record of the selected row, and the list
 * line is rebuilt from that record. Language, device type and build switches live in the shared
 * AppState; an open editor takes up a change there through SetRes or Refresh. The picker tests
 * cover a callback that must run once however the window ends.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

#include "app/language.h"
#include "registers/variables_editor.h"
#include "support/device_rows.h"
#include "support/recording_ui.h"
#include "support/typed_numbers.h"
#include "support/typed_text.h"
#include "support/user_number.h"

namespace qvr {
namespace {

using test::kRowZlv9000;
using test::kRowZlv9000UsbB2;
using test::kRowUsb32;

// The whole row as one tab-separated text, kept in the item's user data. The row must exist, since
// topLevelItem returns null for one that does not.
QString Line(QTreeWidget* list, int row) { return list->topLevelItem(row)->data(0, Qt::UserRole).toString(); }

class VariablesEditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    state = std::make_unique<AppState>();
    LoadLanguage(*state, LangEnglish);
    SetStartUpDeviceType(*state, kRowUsb32);
  }

  // Replaces an earlier editor, so a reference from a previous call is no longer valid. State that
  // the editor should start with, such as the device type, is set before this call.
  frm_variabili& Open() {
    editor = std::make_unique<frm_variabili>(*state, ui);
    return *editor;
  }
  // Register 1220, alternate location 1230, trigger 40 and mask 8, stored.
  static void StoreAlternateLocation(frm_variabili& e) {
    // Callers first choose a string type and tick ChkAltern, which brings the boxes for the
    // alternate location and the mask into view.
    e.TxtWebReg(1)->setText("1220");
    e.TxtWebReg(3)->setText("1230");
    e.TxtWebReg(4)->setText("40");
    e.TxtWebReg(5)->setText("8");
    e.CmdStoreVariable()->click();
  }

  // Declared before the editor, as ui is, and therefore destroyed after it: the editor is built on
  // references to both.
  std::unique_ptr<AppState> state;
  test::RecordingUi ui;
  std::unique_ptr<frm_variabili> editor;
};

TEST_F(VariablesEditorWindow, EditsAVariableAStringAndATextBlock) {
  frm_variabili& e = Open();
  state->Editor.ProjectModified = false;

  // "+" on an empty table creates #000 and shows it.
  e.CmdAdd()->click();
  ASSERT_EQ(state->Project.VariableCount, 1);
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_EQ(e.TxtWebReg(0)->text(), "0");
  // A new variable starts at the device type's first user register, which is 35 for this type.
  EXPECT_EQ(e.TxtWebReg(1)->text(), "35");
  EXPECT_EQ(e.TxtLabel()->text(), "Var0");
  EXPECT_EQ(e.CmbType()->currentText(), "uInt");
  EXPECT_EQ(e.RegisterCaption()->text(), "Input Reg");
  EXPECT_FALSE(e.FrmFormat()->isHidden());
  EXPECT_TRUE(e.FrmAlt()->isHidden());
  EXPECT_EQ(Line(e.List1(), 0), "#000 \t35\tuInt\t%+5.0f\tVar0\t\tVar0");

  // A Float shown in hexadecimal, 3 digits and 1 decimal, unsigned.
  state->Editor.ProjectModified = false;
  // Choosing the type comes first because it sets up which fields the panel offers. The record
  // itself changes at the store button.
  e.CmbType()->setCurrentIndex(4);
  e.TxtWebReg(1)->setText("300");
  e.TxtLabel()->setText("Temp");
  e.TxtNomeCampo()->setText("TempCsv");
  e.ChkSign()->setChecked(false);
  e.TxtScroll(0)->setValue(3);
  e.TxtScroll(1)->setValue(1);
  e.CmbOutFormat()->setCurrentIndex(2);
  e.ChkSwap()->setChecked(true);
  e.CmdStoreVariable()->click();
  // Without the sign a space stands where the plus was, followed by 3 digits, 1 decimal and the x
  // of the third format choice. The alternate location 35, trigger 0 and mask 1 are still those
  // that the new variable started with.
  const VariableRecord expected{300, 4, "% 3.1x", "Temp", 35, 0, 1, 1, "TempCsv"};
  EXPECT_EQ(state->Project.Variables[0], expected);
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_EQ(Line(e.List1(), 0), "#000 \t300\tFloat\t% 3.1x\tTemp\t\tTempCsv");
  EXPECT_EQ(e.List1()->currentItem(), e.List1()->topLevelItem(0));

  // A string.
  e.TabStrip1()->setCurrentIndex(1);
  ASSERT_FALSE(e.StringsPage()->isHidden());
  ASSERT_EQ(e.LstStrings()->topLevelItemCount(), 128);
  // Written behind the editor's back after the list was filled. The box must then show Old, which
  // proves that selecting a row reads the project and not the list's text.
  state->Project.StringTable[2].Text = "Old";
  e.LstStrings()->setCurrentItem(e.LstStrings()->topLevelItem(2));
  EXPECT_EQ(e.TxtStringa()->text(), "Old");
  state->Editor.ProjectModified = false;
  e.TxtStringa()->setText("Hello");
  e.CmdSetString()->click();
  EXPECT_EQ(state->Project.StringTable[2].Text, "Hello");
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_EQ(Line(e.LstStrings(), 2), "$002\tHello");
  // Storing a string clears the selection, unlike storing a variable or a text block, where the
  // row stays current.
  EXPECT_TRUE(e.LstStrings()->selectedItems().isEmpty());

  // A text block with its description.
  e.TabStrip1()->setCurrentIndex(2);
  ASSERT_FALSE(e.TextPage()->isHidden());
  ASSERT_EQ(e.LstBlock()->topLevelItemCount(), 32);
  e.LstBlock()->setCurrentItem(e.LstBlock()->topLevelItem(3));
  state->Editor.ProjectModified = false;
  e.TxtBlockDesc()->setText("Alarm");
  e.TxtBlock()->setPlainText("line 1\nline 2");
  e.CmdStoreBlock()->click();
  // Line ends are stored as carriage return and line feed and turned back into a single line feed
  // for the box, as the last check of this test shows.
  EXPECT_EQ(state->Project.TextBlocks[3].Text, "line 1\r\nline 2");
  EXPECT_EQ(state->Project.TextBlocks[3].Description, "Alarm");
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_EQ(Line(e.LstBlock(), 3), "*003 Alarm");
  EXPECT_EQ(e.LstBlock()->currentItem(), e.LstBlock()->topLevelItem(3));
  EXPECT_EQ(e.TxtBlock()->toPlainText(), "line 1\nline 2");
}

TEST_F(VariablesEditorWindow, StringVariableWithAlternateLocation) {
  frm_variabili& e = Open();
  e.CmdAdd()->click();
  e.CmbType()->setCurrentIndex(13);
  EXPECT_EQ(e.RegisterCaption()->text(), "Location Reg (Default)");
  EXPECT_EQ(e.AlternateCaption()->text(), "Location Reg (Alt)");
  EXPECT_TRUE(e.FrmFormat()->isHidden());
  EXPECT_FALSE(e.FrmAlt()->isHidden());
  EXPECT_TRUE(e.ChkAltern()->isChecked());  // the new variable's mask is 1
  EXPECT_FALSE(e.TxtWebReg(5)->isHidden());

  // Unticking hides the alternate location and its mask; ticking again brings them back for the
  // store that follows.
  e.ChkAltern()->setChecked(false);
  EXPECT_TRUE(e.TxtWebReg(3)->isHidden());
  EXPECT_TRUE(e.TxtWebReg(5)->isHidden());
  e.ChkAltern()->setChecked(true);
  StoreAlternateLocation(e);
  // For a string variable the output format field carries the alternate location as text, here
  // 1230, next to the numeric field with the same value. The list line below therefore has no
  // format column.
  const VariableRecord expected{1220, 13, "1230", "Var0", 1230, 40, 8, 0, "Var0"};
  EXPECT_EQ(state->Project.Variables[0], expected);
  EXPECT_EQ(Line(e.List1(), 0), "#000 \t1220\tString (Ram)\tVar0\t\tVar0");

  e.CmbType()->setCurrentIndex(14);
  EXPECT_EQ(e.RegisterCaption()->text(), "String ID (Default)");
  EXPECT_EQ(e.AlternateCaption()->text(), "String ID (Alt)");
}

TEST_F(VariablesEditorWindow, ZeroMaskIsRefusedWithAMessage) {
  frm_variabili& e = Open();
  e.CmdAdd()->click();
  // A copy, so that the comparison after the refused store covers the whole record.
  const VariableRecord before = state->Project.Variables[0];
  state->Editor.ProjectModified = false;
  e.CmbType()->setCurrentIndex(13);
  e.ChkAltern()->setChecked(true);
  e.TxtWebReg(5)->setText("0");
  // A second, valid change. It must be refused together with the mask, so the check has to come
  // before the first field is written.
  e.TxtLabel()->setText("Changed");
  e.CmdStoreVariable()->click();
  ASSERT_EQ(ui.messages, std::vector<std::string>{"Check values (Mask)"});
  EXPECT_EQ(ui.lastTitle, "Error");
  EXPECT_EQ(ui.lastIcon, MessageIcon::Critical);
  EXPECT_EQ(state->Project.Variables[0], before);
  EXPECT_FALSE(state->Editor.ProjectModified);
}

TEST_F(VariablesEditorWindow, RemovingTheShownFirstVariableLeavesNothingToStoreInto) {
  frm_variabili& e = Open();
  e.CmdAdd()->click();
  e.CmdAdd()->click();
  // Adding leaves the newest row selected, so the first one has to be selected by hand.
  e.SelectVariable(0);
  EXPECT_EQ(e.TxtLabel()->text(), "Var0");
  e.CmdRemove()->click();
  EXPECT_EQ(state->Project.VariableCount, 1);
  // After a removal the selection goes to the row above. Row 0 has none above it, so nothing is
  // selected and the ID box is empty, although Var1 has moved up into row 0.
  EXPECT_TRUE(e.List1()->selectedItems().isEmpty());
  EXPECT_EQ(e.TxtWebReg(0)->text(), "");
  // The panel still shows the removed variable; storing it must not overwrite Var1.
  e.CmdStoreVariable()->click();
  EXPECT_EQ(state->Project.Variables[0].Label, "Var1");
}

TEST_F(VariablesEditorWindow, ButtonsMoveAndRemove) {
  frm_variabili& e = Open();
  EXPECT_FALSE(e.CmdRemove()->isEnabled());
  EXPECT_FALSE(e.CmdUp()->isEnabled());
  // Each added row becomes the current one, so the moves below start from row 2.
  for (int i = 0; i < 3; ++i) e.CmdAdd()->click();
  EXPECT_TRUE(e.CmdDown()->isEnabled());
  EXPECT_EQ(e.List1()->currentItem(), e.List1()->topLevelItem(2));

  // Moving swaps the two records and the selection goes along, so the panel keeps showing Var2
  // under its new ID 1.
  e.CmdUp()->click();
  EXPECT_EQ(state->Project.Variables[1].Label, "Var2");
  EXPECT_EQ(state->Project.Variables[2].Label, "Var1");
  EXPECT_EQ(e.TxtWebReg(0)->text(), "1");
  EXPECT_EQ(e.TxtLabel()->text(), "Var2");

  e.CmdDown()->click();
  e.CmdDown()->click();  // on the last row: stays
  EXPECT_EQ(state->Project.Variables[2].Label, "Var2");
  EXPECT_EQ(e.List1()->selectedItems().value(0), e.List1()->topLevelItem(2));

  // The last row is removed, so the selection falls back to row 1, which holds Var1 again after
  // the moves.
  e.CmdRemove()->click();
  EXPECT_EQ(state->Project.VariableCount, 2);
  EXPECT_EQ(e.List1()->selectedItems().value(0), e.List1()->topLevelItem(1));
  EXPECT_EQ(e.TxtLabel()->text(), "Var1");
}

TEST_F(VariablesEditorWindow, AddStopsAtTheDeviceTypesLimit) {
  SetStartUpDeviceType(*state, kRowZlv9000);
  frm_variabili& e = Open();
  // Eight more clicks than the 32 variables this type allows; the surplus ones must change neither
  // the count nor the list.
  for (int i = 0; i < 40; ++i) e.CmdAdd()->click();
  EXPECT_EQ(state->Project.VariableCount, 32);
  EXPECT_EQ(e.List1()->topLevelItemCount(), 32);
}

TEST_F(VariablesEditorWindow, SetResInBothLanguages) {
  frm_variabili& e = Open();
  // Collects the headings of columns 0 to 4 and 6, passing over column 5.
  auto heads = [&e] {
    QStringList h;
    for (int c = 0; c < 5; ++c) h << e.List1()->headerItem()->text(c);
    h << e.List1()->headerItem()->text(6);
    return h;
  };
  EXPECT_EQ(e.windowTitle(), "Variables");
  EXPECT_EQ(heads(), (QStringList{"ID", "Reg", "Type", "Format", "Label", "CSV Header"}));
  EXPECT_EQ(e.IdCaption()->text(), "ID");
  EXPECT_EQ(e.TypeCaption()->text(), "Type");
  EXPECT_EQ(e.RegisterCaption()->text(), "Input Reg");

  LoadLanguage(*state, LangItalian);
  e.SetRes();
  EXPECT_EQ(e.windowTitle(), "Variabili");
  EXPECT_EQ(heads(), (QStringList{"ID", "Reg", "Tipo", "Formato", "Label", "CSV Header"}));
  EXPECT_EQ(e.TypeCaption()->text(), "Tipo");
  // The field captions go back to the language texts until the next type choice.
  EXPECT_EQ(e.RegisterCaption()->text(), "Reg");
  EXPECT_EQ(e.AlternateCaption()->text(), "Formato");
  // The index really changes here, from 0 to 13. Setting a combo box to the index it already has
  // sends no change signal, and the caption would stay as SetRes left it.
  e.CmbType()->setCurrentIndex(13);
  EXPECT_EQ(e.RegisterCaption()->text(), "Location Reg (Default)");

  LoadLanguage(*state, LangEnglish);
  e.SetRes();
  EXPECT_EQ(e.windowTitle(), "Variables");
  EXPECT_EQ(e.TypeCaption()->text(), "Type");
  EXPECT_EQ(e.AlternateCaption()->text(), "Format");
}

TEST_F(VariablesEditorWindow, StringAndTextPagesOnlyOnTheUsbControllers) {
  SetStartUpDeviceType(*state, kRowZlv9000);
  frm_variabili& e = Open();
  EXPECT_TRUE(e.StringsPage()->isHidden());
  EXPECT_TRUE(e.TextPage()->isHidden());

  // The type changes while the editor is open, so Refresh has to show the pages and refill both
  // lists to the new sizes, 64 strings and 2 blocks.
  SetStartUpDeviceType(*state, kRowZlv9000UsbB2);
  e.Refresh();
  EXPECT_FALSE(e.StringsPage()->isHidden());
  EXPECT_FALSE(e.TextPage()->isHidden());
  EXPECT_EQ(e.LstStrings()->topLevelItemCount(), 64);
  EXPECT_EQ(e.LstBlock()->topLevelItemCount(), 2);
  EXPECT_TRUE(e.TxtBlockDesc()->isHidden());  // no block names on this type
}

TEST_F(VariablesEditorWindow, BlockTextStopsAt512Characters) {
  frm_variabili& e = Open();
  e.TxtBlock()->setPlainText(QString(600, 'x'));
  EXPECT_EQ(e.TxtBlock()->toPlainText().size(), 512);
  // The line break counts as two characters, as it is stored: 300 + 2 + 210 = 512. Counted as one,
  // 211 of the second letter would remain.
  e.TxtBlock()->setPlainText(QString(300, 'x') + "\n" + QString(300, 'y'));
  EXPECT_EQ(e.TxtBlock()->toPlainText(), QString(300, 'x') + "\n" + QString(210, 'y'));
}

TEST_F(VariablesEditorWindow, OkEndsThePicker) {
  frm_variabili& e = Open();
  e.show();
  int closed = 0;
  e.BeginPicker([&closed] { ++closed; });
  EXPECT_TRUE(e.PickerPending());
  // Cleared so that the flag checked below can come from OK alone. OK marks the project as
  // modified; the close box does not.
  state->Editor.ProjectModified = false;
  e.CmdOk()->click();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(e.PickerPending());
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_TRUE(e.isHidden());
}

TEST_F(VariablesEditorWindow, TheCloseBoxEndsThePicker) {
  QMdiArea area;
  auto* e = new frm_variabili(*state, ui);
  // The child window takes ownership of the editor and the area that of the child window, so
  // nothing here deletes either of them.
  QMdiSubWindow* sub = area.addSubWindow(e);
  sub->show();
  int closed = 0;
  e->BeginPicker([&closed] { ++closed; });
  // Closes the frame around the editor and not the editor itself; the picker has to notice that
  // too.
  sub->close();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(state->Editor.ProjectModified);
}

TEST_F(VariablesEditorWindow, UnloadEndsThePickerAndClosesTheChildWindow) {
  QMdiArea area;
  auto* e = new frm_variabili(*state, ui);
  QMdiSubWindow* sub = area.addSubWindow(e);
  sub->show();
  int closed = 0;
  e->BeginPicker([&closed] { ++closed; });
  // Has to act on two levels: it runs the callback once and also closes the surrounding child
  // window, which would otherwise stay behind empty.
  e->Unload();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(sub->isHidden());
}

TEST_F(VariablesEditorWindow, DestroyingOrReopeningEndsThePicker) {
  int closed = 0;
  auto other = std::make_unique<frm_variabili>(*state, ui);
  other->BeginPicker([&closed] { ++closed; });
  // The destructor ends a pending picker as well, so a caller is told even when the editor goes
  // away without being closed.
  other.reset();
  EXPECT_EQ(closed, 1);

  frm_variabili& e = Open();
  int first = 0;
  int second = 0;
  e.BeginPicker([&first] { ++first; });
  // A second picker ends the first at once, before its own turn. The callback of the first must
  // not run again when Ok ends the second.
  e.BeginPicker([&second] { ++second; });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  e.Ok();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(VariablesEditorWindow, PresetButtonsOnlyWithSomethingBehindThem) {
  frm_variabili& e = Open();
  EXPECT_TRUE(e.CmdSysVar()->isHidden());
  EXPECT_TRUE(e.Command1()->isHidden());

  int systemVar = 0;
  // Both handlers are given, so what hides Command1 afterwards is the build and not a missing
  // handler.
  e.SetPresetHandlers(
      [this, &systemVar] {
        ++systemVar;
        // The handler writes straight into the project and does not touch the editor. The row
        // expected below shows that the button rebuilds the list after the handler returns.
        state->Project.VariableCount = 1;
        state->Project.Variables[0].Label = "Preset";
      },
      [] {});
  // The standard build offers "Set System Var" only.
  EXPECT_FALSE(e.CmdSysVar()->isHidden());
  EXPECT_TRUE(e.Command1()->isHidden());
  e.CmdSysVar()->click();
  EXPECT_EQ(systemVar, 1);
  ASSERT_EQ(e.List1()->topLevelItemCount(), 1);
  EXPECT_EQ(Line(e.List1(), 0), "#000 \t0\tuInt\t%+5.0f\tPreset\t\t");

  state->Build.Switches.EditionBrandA = false;
  state->Build.Switches.EditionCustomerRQ = true;
  // Changing the switches alone leaves the open window as it is; SetRes decides again which of the
  // two buttons to show.
  e.SetRes();
  EXPECT_TRUE(e.CmdSysVar()->isHidden());
  EXPECT_FALSE(e.Command1()->isHidden());
}

// The number boxes read a number as the desktop does and convert it to an integer, rounded
// (halves to even): a text that could mean two numbers there ("0,75" where the decimal separator
// is a point, "10.000" where it is a comma) leaves the stored field as it was, and the box shows
// it again.
TEST_F(VariablesEditorWindow, NumberBoxesKeepTheFieldForATextThatCouldMeanTwoNumbers) {
  frm_variabili& e = Open();
  e.CmdAdd()->click();
  e.CmbType()->setCurrentIndex(13);  // String (Ram): every number box shown
  e.ChkAltern()->setChecked(true);
  StoreAlternateLocation(e);
  // A copy of the stored values, against which each refused text is compared.
  const VariableRecord stored = state->Project.Variables[0];
  ASSERT_EQ(stored.Location, 1220);

  struct Box {
    int index;
    const char* shown;  // what the box shows again after the store
  };
  const Box boxes[] = {{1, "1220"}, {3, "1230"}, {4, "40"}, {5, "8"}};
  for (const Box& b : boxes) {
    for (const char* text : test::TwoNumberTexts()) {
      SCOPED_TRACE(std::string("box ") + std::to_string(b.index) + " \"" + text + "\"");
      // Each text is typed into one box while the others keep valid numbers, so the comparison of
      // all four fields also shows that a refused text disturbs no neighbour.
      test::TypeInto(e.TxtWebReg(b.index), QString::fromLatin1(text));
      e.CmdStoreVariable()->click();
      const VariableRecord& v = state->Project.Variables[0];
      EXPECT_EQ(v.Location, stored.Location);
      EXPECT_EQ(v.AltLocation, stored.AltLocation);
      EXPECT_EQ(v.TriggerReg, stored.TriggerReg);
      EXPECT_EQ(v.Mask, stored.Mask);
      EXPECT_EQ(e.TxtWebReg(b.index)->text(), b.shown);
      // A text that is not taken is no error for the user: the old number returns without a
      // message, unlike the zero mask, which has one.
      EXPECT_TRUE(ui.messages.empty());
    }
  }

  // A whole number is taken in each box.
  test::TypeInto(e.TxtWebReg(1), "10000");
  test::TypeInto(e.TxtWebReg(3), "2500");
  test::TypeInto(e.TxtWebReg(4), "15");
  test::TypeInto(e.TxtWebReg(5), "12");
  e.CmdStoreVariable()->click();
  // A reference into the table, so the checks after the next store read the new values through it.
  const VariableRecord& v = state->Project.Variables[0];
  EXPECT_EQ(v.Location, 10000);
  EXPECT_EQ(v.AltLocation, 2500);
  EXPECT_EQ(v.TriggerReg, 15);
  EXPECT_EQ(v.Mask, 12);
  EXPECT_EQ(e.TxtWebReg(1)->text(), "10000");

  // So is a number the desktop converts to one: "5." (or "5," where the decimal separator is
  // a comma), an exponent, a plus sign, a fraction rounded.
  test::TypeInto(e.TxtWebReg(1), test::UserNumber("1220."));
  test::TypeInto(e.TxtWebReg(3), "1.23e3");
  // Halfway between 40 and 41, and 40 is the even one. Rounding halves upwards would store 41.
  test::TypeInto(e.TxtWebReg(4), test::UserNumber("40.5"));
  test::TypeInto(e.TxtWebReg(5), "+8");
  e.CmdStoreVariable()->click();
  EXPECT_EQ(v.Location, 1220);
  EXPECT_EQ(v.AltLocation, 1230);
  EXPECT_EQ(v.TriggerReg, 40);
  EXPECT_EQ(v.Mask, 8);
  EXPECT_EQ(e.TxtWebReg(1)->text(), "1220");
  EXPECT_EQ(e.TxtWebReg(4)->text(), "40");
  EXPECT_TRUE(ui.messages.empty());
}

// The digits and decimals boxes of the output format: whatever is typed, the format stored
// carries the digit the box shows once the typing is done.
TEST_F(VariablesEditorWindow, FormatDigitBoxesStoreWhatTheyShow) {
  frm_variabili& e = Open();
  e.CmdAdd()->click();
  for (int box : {0, 1}) {
    for (const char* text : {"10.000", "2.500", "1,5", "0,75", "19,000", "1.234,5", "7"}) {
      SCOPED_TRACE(std::string("box ") + std::to_string(box) + " \"" + text + "\"");
      QSpinBox* spin = e.TxtScroll(box);
      // The line edit inside the spin box receives the keys, so the text goes through the same
      // checks as real typing, which setValue would bypass.
      auto* line = spin->findChild<QLineEdit*>();
      ASSERT_NE(line, nullptr);
      test::TypeInto(line, QString::fromLatin1(text));
      QTest::keyClick(line, Qt::Key_Return);  // the typing ends
      bool digits = false;
      // Read before the store, as the box decides what a text such as 1,5 becomes. The test does
      // not fix that result but requires the format to agree with it.
      const int shown = spin->text().toInt(&digits);
      ASSERT_TRUE(digits) << spin->text().toStdString();
      e.CmdStoreVariable()->click();
      // "%+5.0f": the digits at position 3, the decimals at position 5.
      const std::string& format = state->Project.Variables[0].OutputFormat;
      // Six characters mean one digit for each box. A second digit would shift the decimals away
      // from the position read below.
      ASSERT_EQ(format.size(), 6u);
      EXPECT_EQ(format[box == 0 ? 2 : 4] - '0', shown);
      // A single plain digit has one possible reading, so here the value itself is checked as well
      // as the agreement.
      if (std::string(text) == "7") {
        EXPECT_EQ(shown, 7);
      }
    }
  }
}

}  // namespace
}  // namespace qvr
