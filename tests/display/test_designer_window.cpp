// The page designer window offscreen: designing a page through its controls, the panel's
// refusals, the text boxes' limits, the keypad, and the Tools menu item that opens it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/shown_frame_fixture.h"
#include "app/language.h"
#include "app/log_window.h"
#include "app/startup.h"
#include "display/designer_window.h"
#include "project/project_lifecycle.h"
#include "support/recording_ui.h"
#include "support/typed_text.h"

namespace qvr::test {
namespace {

// Operand byte k of a rung: the parameter slots one after the other.
std::uint8_t Operand(const Rung& rung, int k) { return rung.Params[k / 4][k % 4]; }

struct DesignerFixture : ::testing::Test {
  void SetUp() override {
    state = std::make_unique<AppState>();
    SetStartValues(*state, BuildSwitches{});
    LoadLanguage(*state, LangEnglish);
    state->Project.DisplayPageCount = 0;
    designer = std::make_unique<frm_display>(state->Project, state->Editor.ProjectModified, state->Texts, ui);
    designer->show();
  }
  // A page with one new object (a label unless said), selected in the panel.
  void AddPageWithObject(ObjectButton kind = ObjectButton::Label) {
    designer->cmd_page_Click(0);
    designer->opt_Type_Click(kind);
    designer->cmd_Ogg_Click(0);
  }
  const DisplayObject& Object(int page, int number) const {
    return state->Project.DisplayPages[static_cast<std::size_t>(page)].Objects[static_cast<std::size_t>(number)];
  }

  std::unique_ptr<AppState> state;
  RecordingUi ui;
  std::unique_ptr<frm_display> designer;
};

TEST_F(DesignerFixture, PanelEditStoredAndCompiledIntoSlotOneOnClose) {
  EXPECT_FALSE(designer->Frame2()->isVisible());
  AddPageWithObject();
  ASSERT_EQ(state->Project.DisplayPageCount, 1);
  ASSERT_EQ(state->Project.DisplayPages[0].ObjectCount, 1);
  ASSERT_EQ(designer->Selection().OggettoAttivo, 1);
  ASSERT_TRUE(designer->Frame2()->isVisible());
  EXPECT_EQ(designer->txt_format(0)->text(), "New Label 0");
  EXPECT_EQ(designer->txt_format(1)->text(), "New Label 1");
  EXPECT_FALSE(designer->chk_altern()->isChecked());
  EXPECT_EQ(designer->lst_Ogg()->count(), 1);

  designer->txt_PosX()->setText("12");
  designer->txt_PosY()->setText("8");
  designer->chk_altern()->click();
  designer->txt_format(0)->setText("ON");
  designer->txt_format(1)->setText("OFF");
  designer->txt_reg()->setText("300");
  designer->txt_bit()->setText("3");
  state->Editor.ProjectModified = false;
  designer->cmd_Set()->click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_EQ(Object(0, 1).X, 12);
  EXPECT_EQ(Object(0, 1).Texts[0], "ON");
  EXPECT_TRUE(Object(0, 1).AltText);
  // Nothing reaches the page program until the window closes.
  EXPECT_EQ(state->Project.Programs[1].RungCount, 0);

  designer->Command4()->click();
  EXPECT_FALSE(designer->isVisible());
  const ProgramSlot& slot = state->Project.Programs[1];
  ASSERT_EQ(slot.RungCount, 2);  // the label and the closing return
  const Rung& label = slot.Rungs[1];
  EXPECT_EQ(label.Label, "PAG1");
  EXPECT_EQ(label.Funzione, 3);
  EXPECT_EQ(label.TipoFunz, 3);
  EXPECT_EQ(label.EncodedLength, 34);
  // Kind 1 (small label) at 12, 8; register 300 = 2C 01 and the mask of bit 3 = 00 08; the
  // texts from P8 and P20, each with its NUL.
  std::vector<int> expected = {1, 12, 8, -1, 0x2C, 0x01, 0x00, 0x08, 'O', 'N', 0};
  expected.resize(20, -1);
  expected.insert(expected.end(), {'O', 'F', 'F', 0});
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (expected[k] >= 0) {
      EXPECT_EQ(Operand(label, static_cast<int>(k)), expected[k]) << "P" << k;
    }
  }
}

TEST_F(DesignerFixture, RefusedFieldIsNamedAndNothingIsStored) {
  struct Case {
    const char* name;
    ObjectButton kind;
    QLineEdit* (frm_display::*box)() const;
    const char* input;
    std::string message;
  };
  const Case cases[] = {
      {"X past a byte", ObjectButton::Label, &frm_display::txt_PosX, "256", "X: 256"},
      {"Y not a number", ObjectButton::Label, &frm_display::txt_PosY, "top", "Y: top"},
      {"bit 16", ObjectButton::Label, &frm_display::txt_bit, "16", "Bit [0\u00F715]: 16"},
      {"number register with letters", ObjectButton::Number, &frm_display::txt_reg, "12abc", "Reg: 12abc"},
      {"label register past 16 bits", ObjectButton::Label, &frm_display::txt_reg, "70000", "Reg: 70000"},
      {"label register going on with a comma", ObjectButton::Label, &frm_display::txt_reg, "1,000",
       "Reg: 1,000"},
      {"bit going on with a point", ObjectButton::Label, &frm_display::txt_bit, "1.5.1",
       "Bit [0\u00F715]: 1.5.1"},
      {"bar maximum going on with a comma", ObjectButton::ProgressBar, &frm_display::txt_max, "0,75",
       "MAX: 0,75"},
      {"bar minimum going on", ObjectButton::ProgressBar, &frm_display::txt_min, "1.000,5", "MIN: 1.000,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ui.messages.clear();
    AddPageWithObject(c.kind);
    const DisplayObject before = Object(0, 1);
    state->Editor.ProjectModified = false;
    // A good edit beside the refused one is not stored either.
    designer->txt_format(0)->setText("Changed");
    (designer.get()->*c.box)()->setText(QString::fromUtf8(c.input));
    designer->cmd_Set()->click();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{c.message}));
    EXPECT_EQ(Object(0, 1), before);
    EXPECT_FALSE(state->Editor.ProjectModified);
  }
}

// The place and size boxes and the Number kind's register are converted to integers as the
// desktop converts a number, rounded (halves to even), and refuse a text that could mean two
// numbers there. The register, bit, line width, maximum and minimum of the other kinds take the
// leading number with a point whatever the desktop, as the panel shows its maximum and minimum,
// and refuse one that goes on with a separator and a digit.
TEST_F(DesignerFixture, NumberBoxesReadTheDesktopsNumbersOrALeadingNumber) {
  using Value = std::optional<double>;  // nothing: refused and named
  struct Box {
    ObjectButton kind;
    const char* name;
    const char* caption;
    double (*field)(const DisplayObject&);
    // "10.000", "2.500", "1,5", "0,75", "19,000", "1.234,5", then the plain text and its value
    std::array<Value, 6> ambiguous;
    const char* plain;
    double plainValue;
  };
  const Value no;
  // 2.5 to the even 2; on a comma desktop 1,5 to 2, 0,75 to 1.
  const bool decimalComma = QLocale().decimalPoint() == QLatin1String(",");
  const std::array<Value, 6> whole = decimalComma ? std::array<Value, 6>{no, no, 2.0, 1.0, 19.0, no}
                                                  : std::array<Value, 6>{10.0, 2.0, no, no, no, no};
  const std::array<Value, 6> leadingWhole = {10.0, 2.0, no, no, no, no};
  const Box boxes[] = {
      {ObjectButton::Label, "txt_PosX", "X", [](const DisplayObject& o) { return double(o.X); }, whole, "120", 120},
      {ObjectButton::Label, "txt_PosY", "Y", [](const DisplayObject& o) { return double(o.Y); }, whole, "40", 40},
      {ObjectButton::Rectangle, "txt_DimX", "Lenght", [](const DisplayObject& o) { return double(o.Width); },
       whole, "100", 100},
      {ObjectButton::Rectangle, "txt_DimY", "Width", [](const DisplayObject& o) { return double(o.Height); },
       whole, "25", 25},
      {ObjectButton::Number, "txt_reg", "Reg", [](const DisplayObject& o) { return double(o.Register); }, whole,
       "10000", 10000},
      {ObjectButton::Label, "txt_reg", "Reg", [](const DisplayObject& o) { return double(o.Register); },
       leadingWhole, "2500", 2500},
      {ObjectButton::Label, "txt_bit", "Bit [0\u00F715]", [](const DisplayObject& o) { return double(o.Bit); },
       leadingWhole, "7", 7},
      {ObjectButton::Rectangle, "txt_Spess", "Line Width", [](const DisplayObject& o) { return double(o.Border); },
       leadingWhole, "3", 3},
      {ObjectButton::ProgressBar, "txt_max", "MAX", [](const DisplayObject& o) { return o.Max; },
       {10.0, 2.5, no, no, no, no}, "12.75", 12.75},
      {ObjectButton::ProgressBar, "txt_min", "MIN", [](const DisplayObject& o) { return o.Min; },
       {10.0, 2.5, no, no, no, no}, "0.5", 0.5},
  };
  const std::array<const char*, 6> texts = {"10.000", "2.500", "1,5", "0,75", "19,000", "1.234,5"};
  for (const Box& b : boxes) {
    for (std::size_t k = 0; k <= texts.size(); ++k) {
      const bool plain = k == texts.size();
      const char* text = plain ? b.plain : texts[k];
      const Value expected = plain ? Value(b.plainValue) : b.ambiguous[k];
      SCOPED_TRACE(std::string(b.name) + " \"" + text + "\"");
      SetUp();
      ui.messages.clear();
      AddPageWithObject(b.kind);
      const DisplayObject before = Object(0, 1);
      auto* box = designer->findChild<QLineEdit*>(b.name);
      ASSERT_NE(box, nullptr);
      TypeInto(box, QString::fromLatin1(text));
      designer->cmd_Set()->click();
      if (expected) {
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(b.field(Object(0, 1)), *expected);
      } else {
        EXPECT_EQ(ui.messages, (std::vector<std::string>{std::string(b.caption) + ": " + text}));
        EXPECT_EQ(Object(0, 1), before);
      }
    }
  }
}

TEST_F(DesignerFixture, AlternateTextLimitsNewInputButKeepsLongerText) {
  AddPageWithObject();
  QLineEdit* text = designer->txt_format(0);
  text->setText("");
  QTest::keyClicks(text, QString(25, 'a'));
  EXPECT_EQ(text->text(), QString(22, 'a'));

  designer->chk_altern()->click();
  EXPECT_TRUE(designer->txt_format(1)->isEnabled());
  EXPECT_EQ(text->text(), QString(22, 'a'));  // kept, though past 11
  QTest::keyClicks(text, "b");
  EXPECT_EQ(text->text(), QString(22, 'a'));
  QTest::keyClick(text, Qt::Key_Backspace);
  EXPECT_EQ(text->text(), QString(21, 'a'));

  text->setText("");
  QTest::keyClicks(text, QString(15, 'c'));
  EXPECT_EQ(text->text(), QString(11, 'c'));
}

// The boxes take no more than the page program carries; a longer text already there is named
// by the store, never cut on the way to the controller.
TEST_F(DesignerFixture, TextsLongerThanTheirCompiledSlotAreNotTakenSilently) {
  AddPageWithObject(ObjectButton::Number);
  QLineEdit* format = designer->txt_format(0);
  format->setText("");
  QTest::keyClicks(format, "%6.2f kW");
  EXPECT_EQ(format->text(), "%6.2f k");

  // A label of 22 characters with the alternate text ticked afterwards: kept in the box,
  // refused by the store under its caption.
  designer->opt_Type_Click(ObjectButton::Label);
  designer->cmd_Ogg_Click(0);
  ASSERT_EQ(designer->Selection().OggettoAttivo, 2);
  designer->txt_format(0)->setText(QString(22, 'a'));
  designer->chk_altern()->click();
  const DisplayObject before = Object(0, 2);
  state->Editor.ProjectModified = false;
  designer->cmd_Set()->click();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Label: " + std::string(22, 'a') +
                                                    " is too long (at most 11 characters)"}));
  EXPECT_EQ(Object(0, 2), before);
  EXPECT_FALSE(state->Editor.ProjectModified);
}

// A text too long for the page program is refused with the most its place holds, whatever
// put it in the box: a project file or the alternate text ticked afterwards.
TEST_F(DesignerFixture, TooLongTextSaysTheMostItsPlaceHolds) {
  struct Case {
    const char* name;
    ObjectButton kind;
    bool altText;
    std::array<const char*, 2> texts;
    std::string message;
  };
  const Case cases[] = {
      {"label beside an alternate text", ObjectButton::Label, true, {"ABCDEFGHIJKLMNOPQRST", "OFF"},
       "Label: ABCDEFGHIJKLMNOPQRST is too long (at most 11 characters)"},
      {"alternate text", ObjectButton::Label, true, {"ON", "ABCDEFGHIJKL"},
       "Alternative: ABCDEFGHIJKL is too long (at most 11 characters)"},
      {"label alone", ObjectButton::Label, false, {"ABCDEFGHIJKLMNOPQRSTUVWX", ""},
       "Label: ABCDEFGHIJKLMNOPQRSTUVWX is too long (at most 23 characters)"},
      {"number format", ObjectButton::Number, false, {"%6.2f kW", ""},
       "Label: %6.2f kW is too long (at most 7 characters)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ui.messages.clear();
    AddPageWithObject(c.kind);
    // As a project file holds it: shown in the panel, then stored unchanged.
    DisplayObject& object = state->Project.DisplayPages[0].Objects[1];
    object.AltText = c.altText;
    object.Texts = {c.texts[0], c.texts[1]};
    designer->SelectObject(1);
    const DisplayObject before = object;
    designer->cmd_Set()->click();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{c.message}));
    EXPECT_EQ(Object(0, 1), before);
  }
}

// Until a kind is chosen, "+" adds nothing.
TEST_F(DesignerFixture, FirstAddWithoutAKindAddsNothing) {
  designer->cmd_page_Click(0);
  state->Editor.ProjectModified = false;
  designer->findChild<QPushButton*>("cmd_Ogg_0")->click();
  EXPECT_EQ(state->Project.DisplayPages[0].ObjectCount, 0);
  EXPECT_EQ(designer->lst_Ogg()->count(), 0);
  EXPECT_FALSE(state->Editor.ProjectModified);
  EXPECT_FALSE(designer->Frame2()->isVisible());
}

TEST_F(DesignerFixture, PagesAndKeypadDeselectAndWrapAround) {
  AddPageWithObject();
  designer->cmd_page_Click(0);
  designer->cmd_page_Click(0);
  ASSERT_EQ(state->Project.DisplayPageCount, 3);
  EXPECT_FALSE(designer->Frame2()->isVisible());

  designer->lst_page_Click(0);
  designer->SelectObject(1);
  EXPECT_TRUE(designer->Frame2()->isVisible());
  struct Step {
    int key;
    int page;
  };
  const Step steps[] = {{4, 2}, {5, 0}, {5, 1}, {0, 1}, {7, 1}};
  for (const Step& s : steps) {
    designer->Command2_Click(s.key);
    EXPECT_EQ(designer->Selection().PaginaAttiva, s.page) << "key " << s.key;
    EXPECT_EQ(designer->lst_page()->currentRow(), s.page);
    EXPECT_EQ(designer->Selection().OggettoAttivo, 0);
    EXPECT_FALSE(designer->Frame2()->isVisible());
  }
}

// The Tools menu item, through the program's own wiring.
struct DisplayMenuFixture : ShownProgramFixture {};

TEST_F(DisplayMenuFixture, ToolsDisplayOpensTheDesignerAndAnyCloseCompilesThePages) {
  QAction* item = program->frame().MenuItem("mnu_display");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(program->designer(), nullptr);
  item->trigger();
  frm_display* designer = program->designer();
  ASSERT_NE(designer, nullptr);
  EXPECT_TRUE(designer->isVisible());
  auto* frame = qobject_cast<QMdiSubWindow*>(designer->parentWidget());
  ASSERT_NE(frame, nullptr);
  item->trigger();
  EXPECT_EQ(program->designer(), designer);

  state->Project.DisplayPageCount = 0;
  state->Project.Programs[1] = {};
  designer->cmd_page_Click(0);
  designer->opt_Type_Click(ObjectButton::Label);
  designer->cmd_Ogg_Click(0);
  state->Editor.ProjectModified = false;

  // Closed by the frame's own close, not the window's button: the pages are compiled all the same.
  frame->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(program->designer(), nullptr);
  EXPECT_TRUE(state->Editor.ProjectModified);
  ASSERT_EQ(state->Project.Programs[1].RungCount, 2);
  EXPECT_EQ(state->Project.Programs[1].Rungs[1].Label, "PAG1");
  EXPECT_EQ(Operand(state->Project.Programs[1].Rungs[1], 8), 'N');  // "New Label 0"

  item->trigger();
  ASSERT_NE(program->designer(), nullptr);
  EXPECT_TRUE(program->designer()->isVisible());
}

// A number format longer than the page program carries, in a project file of an older
// designer, compiled with the program in Italian: the Log window names it in Italian, and
// its first words, which the narrow window shows, say the page, the object and what shows.
TEST_F(DisplayMenuFixture, CompileKeyNamesACutTextInTheLogInTheUsersLanguage) {
  const auto& types = state->Device.DeviceTypes;
  const auto display =
      std::find_if(types.begin(), types.end(), [](const DeviceType& t) { return t.Code == "9550"; });
  ASSERT_NE(display, types.end());
  ASSERT_TRUE(display->HasDisplay);
  // The project is made on the display type, with the variables it takes.
  SetStartUpDeviceType(*state, static_cast<std::uint8_t>(display - types.begin()));
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  program->frame().Toolbar1_ButtonClick("rung_add_after");
  DisplayPage& page = state->Project.DisplayPages[0];
  state->Project.DisplayPageCount = 1;
  page.ObjectCount = 1;
  page.Objects[1].Kind = KindNumberSmall;
  page.Objects[1].Texts[0] = "%6.2f kW";  // 8 characters where 7 fit
  QTemporaryDir dir;
  const std::string name = dir.filePath("meter.prj").toStdString();
  ASSERT_TRUE(program->projectLifecycle().SaveProjectAs(name));
  ASSERT_TRUE(program->projectLifecycle().OpenProjectFrom(name));

  SetLanguage(*state, program->frame(), LangItalian);
  program->frame().Toolbar1_ButtonClick("proj_comp");
  Log* log = program->frame().LogForm();
  QStringList lines;
  for (int i = 0; i < log->LineCount(); ++i) lines << log->Line(i);
  const QString all = lines.join("\n");
  ASSERT_TRUE(lines.contains("  Compilato")) << all.toStdString();
  EXPECT_TRUE(lines.contains("  Pagina 1, oggetto 1 mostra \"%6.2f k\": formato numero tagliato a 7 caratteri"))
      << all.toStdString();
  EXPECT_FALSE(all.contains("Page")) << all.toStdString();

  // The window keeps its width: page, object and the start of what shows fit in it without
  // scrolling across (the tooltip shows the whole line).
  const QAbstractItemView* view = log->Testo();
  const int leading = view->fontMetrics().horizontalAdvance("  Pagina 1, oggetto 1 mostra \"%6");
  EXPECT_LE(leading, view->viewport()->width())
      << leading << " px of text in " << view->viewport()->width() << " px";
}

TEST_F(DisplayMenuFixture, LanguageSwitchRenamesTheOpenDesigner) {
  program->frame().MenuItem("mnu_display")->trigger();
  frm_display* designer = program->designer();
  ASSERT_NE(designer, nullptr);
  const auto frameTitles = [designer] {
    QStringList titles;
    for (const QGroupBox* box : designer->findChildren<QGroupBox*>()) titles << box->title();
    return titles;
  };
  EXPECT_FALSE(frameTitles().contains("Pagine"));
  SetLanguage(*state, program->frame(), LangItalian);
  EXPECT_TRUE(frameTitles().contains("Pagine"));
  EXPECT_TRUE(frameTitles().contains("Oggetti"));
  SetLanguage(*state, program->frame(), LangEnglish);
  EXPECT_FALSE(frameTitles().contains("Pagine"));
}

}  // namespace
}  // namespace qvr::test
