// The page designer's logic: the parameter panel shown and stored, the keypad, the grid and the
// close rule.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/designer_logic.h"
#include "display/pages.h"

namespace qvr {
namespace {

// Tests the designer on plain values: ShowObject turns a display object into a panel of text
// boxes, a case edits the boxes, and StorePanel either writes them back or names the field it
// refuses. The store, show and paging rules are tables of cases run by parameterised tests, so a
// new rule is usually one more row. Single tests cover what works through a selection, the picture
// selector, the image list, the grid and the rebuild on close. Each test builds its own project
// tables and the case tables are const, so tests can run in any order. Captions come from the text
// table filled here.
LanguageTexts EnglishTexts() {
  LanguageTexts texts;
  texts.UiText[158] = "Reg";
  texts.UiText[159] = "Type";
  texts.UiText[160] = "Format";
  texts.UiText[161] = "Label";
  texts.UiText[169] = "Bit [0÷15]";
  texts.UiText[170] = "Picture";
  texts.UiText[207] = "Alternative";
  texts.UiText[208] = "Lenght";
  texts.UiText[209] = "Width";
  texts.UiText[210] = "Line Width";
  return texts;
}

// Takes the object by value and returns it, so a table row can build a variant inside its
// initializer. Only Kind changes: the size, texts and register stay those of the object passed in.
DisplayObject WithKind(DisplayObject o, std::uint8_t kind) {
  o.Kind = kind;
  return o;
}

// Two loaded images for the image object's choice.
std::unique_ptr<ProjectTables> TwoImages() {
  auto project = std::make_unique<ProjectTables>();
  // With a count of two, choice 1 is the last valid one; the row ImageChoicePastTheList uses 2,
  // the first index beyond it.
  project->ImageCount = 2;
  // Width is cut to 8 bits and the address to signed 16 bits, so the arguments must stay within
  // 255 and 32767. The height is 8 for both images.
  const auto set = [&](int i, const char* path, const char* name, int width, int address) {
    ImageRecord& image = project->Images[static_cast<std::size_t>(i)];
    image.Path = path;
    image.Name = name;
    image.Width = static_cast<std::uint8_t>(width);
    image.Height = 8;
    image.DeviceAddress = static_cast<std::int16_t>(address);
  };
  set(0, "a.bmp", "a", 8, 5626);
  set(1, "logo.bmp", "logo", 20, 5606);
  return project;
}

// An image object whose path and register match neither image of TwoImages, so a store that takes
// an image and one that leaves the fields alone give different objects.
DisplayObject ImageObject() {
  DisplayObject o = NewObject(ObjectButton::Image);
  o.Texts[0] = "old.bmp";
  o.Register = 1234;
  return o;
}

// One row of the store table: the object is shown, the panel edited, the result stored and
// compared. Rows are braced lists in this member order, so a new member belongs at the end or in
// each row.
struct StoreCase {
  const char* name;
  DisplayObject object;
  // Gets the panel as ShowObject filled it, so a box the edit leaves alone still holds the
  // object's own value.
  std::function<void(ParameterPanel&)> edit;
  // Empty, written {} in the rows, means the store must accept the panel.
  std::optional<PanelField> refused;
  std::function<void(DisplayObject&)> expected;  // from the object before; unused when refused
};

// GoogleTest finds this overload by the parameter's type and prints the case name on a failure;
// without it the struct would be dumped as raw bytes.
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

// Test names from the cases' own names.
struct CaseName {
  // A template because the three case tables have different parameter types; a type only needs a
  // name member to be used here.
  template <typename Info>
  std::string operator()(const Info& test) const {
    // GoogleTest accepts only letters, digits and underscores here and wants each name once per
    // suite, so the case names must be plain, distinct identifiers.
    return test.param.name;
  }
};

// Expects no change. Accepted rows use it when the edit must not reach the object; in refused rows
// it only fills the place, as the test does not call it there.
auto Keep = [](DisplayObject&) {};

// NewObject runs here during static initialisation, so it must not depend on globals another
// source file initialises dynamically. The rows fix two ways of reading a register: Label, Picture
// and Bar take the leading number, so "12abc" gives 12, while Number needs the whole box to be one
// number and refuses it. Both round halves to even, 12.5 to 12 and 13.5 to 14, and both refuse
// what does not fit in signed 16 bits.
const StoreCase kStoreCases[] = {
    // Register box by kind.
    {"DateKeepsRegister24", NewObject(ObjectButton::Date), [](auto& p) { p.Register = "99"; }, {},
     Keep},
    {"TimeKeepsRegister22", NewObject(ObjectButton::Time), [](auto& p) { p.Register = "7"; }, {},
     Keep},
    {"LabelLeadingNumber", NewObject(ObjectButton::Label), [](auto& p) { p.Register = "12abc"; },
     {}, [](auto& o) { o.Register = 12; }},
    {"PictureLeadingNumber", NewObject(ObjectButton::Picture),
     [](auto& p) { p.Register = "12abc"; }, {}, [](auto& o) { o.Register = 12; }},
    {"BarLeadingNumber", NewObject(ObjectButton::ProgressBar),
     [](auto& p) { p.Register = "12abc"; }, {}, [](auto& o) { o.Register = 12; }},
    {"NumberRefusesTrailingLetters", NewObject(ObjectButton::Number),
     [](auto& p) { p.Register = "12abc"; }, PanelField::Register, Keep},
    {"NumberWholeBox", NewObject(ObjectButton::Number), [](auto& p) { p.Register = " -300 "; },
     {}, [](auto& o) { o.Register = -300; }},
    {"NumberRoundsAFractionHalvesToEven", NewObject(ObjectButton::Number), [](auto& p) { p.Register = "12.5"; },
     {}, [](auto& o) { o.Register = 12; }},
    {"NumberRefusesTwoNumbers", NewObject(ObjectButton::Number), [](auto& p) { p.Register = "1,5"; },
     PanelField::Register, Keep},
    {"NumberRefusesEmpty", NewObject(ObjectButton::Number), [](auto& p) { p.Register = ""; },
     PanelField::Register, Keep},
    {"NumberRefusesPast16Bits", NewObject(ObjectButton::Number),
     [](auto& p) { p.Register = "32768"; }, PanelField::Register, Keep},
    {"NumberTakesLowest16Bit", NewObject(ObjectButton::Number),
     [](auto& p) { p.Register = "-32768"; }, {}, [](auto& o) { o.Register = -32768; }},
    {"LabelRefusesPast16Bits", NewObject(ObjectButton::Label),
     [](auto& p) { p.Register = "40000xyz"; }, PanelField::Register, Keep},
    {"BarRefusesPast16Bits", NewObject(ObjectButton::ProgressBar),
     [](auto& p) { p.Register = "-32769"; }, PanelField::Register, Keep},
    {"LabelHalfToEven", NewObject(ObjectButton::Label), [](auto& p) { p.Register = "12.5"; }, {},
     [](auto& o) { o.Register = 12; }},
    {"PictureHalfToEvenUp", NewObject(ObjectButton::Picture), [](auto& p) { p.Register = "13.5"; },
     {}, [](auto& o) { o.Register = 14; }},
    {"LabelNonNumericIsZero", NewObject(ObjectButton::Label), [](auto& p) { p.Register = "abc"; },
     {}, [](auto& o) { o.Register = 0; }},
    // A number that goes on with another separator and a digit: which one was meant is unknown.
    {"LabelRefusesRegisterGoingOn", NewObject(ObjectButton::Label),
     [](auto& p) { p.Register = "1,000"; }, PanelField::Register, Keep},
    {"BarRefusesRegisterGoingOn", NewObject(ObjectButton::ProgressBar),
     [](auto& p) { p.Register = "1.000,5"; }, PanelField::Register, Keep},
    {"PictureRefusesBitGoingOn", NewObject(ObjectButton::Picture), [](auto& p) { p.Bit = "1.5.1"; },
     PanelField::Bit, Keep},
    {"RectangleRefusesLineWidthGoingOn", NewObject(ObjectButton::Rectangle),
     [](auto& p) { p.LineWidth = "2,5"; }, PanelField::LineWidth, Keep},
    {"LabelRegisterEndsAtALoneSeparator", NewObject(ObjectButton::Label),
     [](auto& p) { p.Register = "12,"; }, {}, [](auto& o) { o.Register = 12; }},
    {"BarRefusesMaxGoingOn", NewObject(ObjectButton::ProgressBar), [](auto& p) { p.Max = "0,75"; },
     PanelField::Max, Keep},
    {"BarRefusesMinGoingOn", NewObject(ObjectButton::ProgressBar),
     [](auto& p) { p.Min = "-1.234,5"; }, PanelField::Min, Keep},
    {"BarMaxAndMinLeadingNumbers", NewObject(ObjectButton::ProgressBar),
     [](auto& p) {
       // The exponent belongs to the number, 1.5 times 100 being 150. The comma is ignored because
       // no digit follows it; with a digit behind it, as in "0,75", the box is refused.
       p.Max = "1.5e2,";
       // Reading stops at the space, so a unit after the number does no harm.
       p.Min = "-2.5 V";
     },
     {},
     [](auto& o) {
       o.Max = 150;
       o.Min = -2.5;
     }},

    // Bit.
    {"LabelBit15", NewObject(ObjectButton::Label), [](auto& p) { p.Bit = "15"; }, {},
     [](auto& o) { o.Bit = 15; }},
    {"LabelRefusesBit16", NewObject(ObjectButton::Label), [](auto& p) { p.Bit = "16"; },
     PanelField::Bit, Keep},
    {"PictureRefusesNegativeBit", NewObject(ObjectButton::Picture), [](auto& p) { p.Bit = "-1"; },
     PanelField::Bit, Keep},
    {"NumberIgnoresBitBox", NewObject(ObjectButton::Number), [](auto& p) { p.Bit = "99"; }, {},
     Keep},

    // Position and size: whole numbers 0..255.
    {"Position", NewObject(ObjectButton::Rectangle),
     [](auto& p) {
       // 131 and 31 lie just inside the 132 by 32 area that the grid spans.
       p.X = "131";
       p.Y = "31";
       // 255 and 0 are the two ends of the accepted range. At X 131 a width of 255 runs far past
       // the grid and is still stored: the boxes are checked one by one, not for whether the
       // object fits the page.
       p.Width = "255";
       p.Height = "0";
     },
     {},
     [](auto& o) {
       o.X = 131;
       o.Y = 31;
       o.Width = 255;
       o.Height = 0;
     }},
    {"RefusesX256", NewObject(ObjectButton::Label), [](auto& p) { p.X = "256"; }, PanelField::X,
     Keep},
    {"RefusesNegativeY", NewObject(ObjectButton::Label), [](auto& p) { p.Y = "-1"; },
     PanelField::Y, Keep},
    {"RefusesEmptyWidth", NewObject(ObjectButton::Rectangle), [](auto& p) { p.Width = ""; },
     PanelField::Width, Keep},
    {"RefusesLettersInHeight", NewObject(ObjectButton::Rectangle),
     [](auto& p) { p.Height = "12abc"; }, PanelField::Height, Keep},
    {"LineWidth", NewObject(ObjectButton::Rectangle), [](auto& p) { p.LineWidth = "3"; }, {},
     [](auto& o) { o.Border = 3; }},
    {"LineWidthLeadingNumber", NewObject(ObjectButton::Rectangle),
     [](auto& p) { p.LineWidth = "2px"; }, {}, [](auto& o) { o.Border = 2; }},
    {"RefusesLineWidth256", NewObject(ObjectButton::Rectangle),
     [](auto& p) { p.LineWidth = "256"; }, PanelField::LineWidth, Keep},
    // A refusal late in the panel leaves the fields checked earlier unstored.
    {"RefusalStoresNothing", NewObject(ObjectButton::Label),
     [](auto& p) {
       p.X = "5";
       p.Texts[0] = "changed";
       p.Register = "30";
       // 16 is the first value past bit 15. The three edits above it would be accepted alone, so
       // an X of 5 left in the object would show up against the untouched default.
       p.Bit = "16";
     },
     PanelField::Bit, Keep},

    // Kind by size position: Small, Medium, Large are base + 1, + 2, + 0.
    {"LabelSmall", WithKind(NewObject(ObjectButton::Label), KindLabelLarge),
     [](auto& p) { p.SizePosition = 0; }, {}, [](auto& o) { o.Kind = KindLabelSmall; }},
    {"LabelMedium", NewObject(ObjectButton::Label), [](auto& p) { p.SizePosition = 1; }, {},
     [](auto& o) { o.Kind = KindLabelMedium; }},
    {"LabelLarge", NewObject(ObjectButton::Label), [](auto& p) { p.SizePosition = 2; }, {},
     [](auto& o) { o.Kind = KindLabelLarge; }},
    {"NumberLarge", NewObject(ObjectButton::Number), [](auto& p) { p.SizePosition = 2; }, {},
     [](auto& o) { o.Kind = KindNumberLarge; }},
    {"DateMedium", NewObject(ObjectButton::Date), [](auto& p) { p.SizePosition = 1; }, {},
     [](auto& o) { o.Kind = KindDateMedium; }},
    {"TimeLarge", NewObject(ObjectButton::Time), [](auto& p) { p.SizePosition = 2; }, {},
     [](auto& o) { o.Kind = KindTimeLarge; }},
    {"NoSizeKeepsKind", NewObject(ObjectButton::Label), [](auto& p) { p.SizePosition = -1; }, {},
     Keep},
    {"PictureLargeIs32", NewObject(ObjectButton::Picture), [](auto& p) { p.SizePosition = 2; }, {},
     [](auto& o) {
       o.Kind = KindPictureLarge;
       // A picture's size follows from its size position: Width and Height change with Kind
       // although no size box was edited.
       o.Width = 32;
       o.Height = 32;
     }},
    {"PictureMediumIs16", NewObject(ObjectButton::Picture),
     [](auto& p) {
       p.SizePosition = 1;
       // The typed 3 must lose: for a picture the size position decides, and position 1 gives 16
       // by 16.
       p.Width = "3";
     },
     {},
     [](auto& o) {
       o.Kind = KindPictureMedium;
       o.Width = 16;
       o.Height = 16;
     }},

    // Pictures keep on 1 and off 0 whatever the selector showed.
    {"PictureAfterSteppingIds", NewObject(ObjectButton::Picture),
     [](auto& p) {
       // Moves both selectors of the panel. The object must still come back unchanged, so the ids
       // shown in the panel are not what the store writes.
       StepPictureId(p, 1, -1);
       StepPictureId(p, 0, +1);
     },
     {}, Keep},
    {"PictureFromFileGetsOneAndZero",
     [] {
       // Built by a lambda called on the spot, with the two ids swapped from the 1 and 0 the store
       // writes. The edit is empty, so merely storing such an object changes it.
       DisplayObject o = NewObject(ObjectButton::Picture);
       o.PictureOn = 0;
       o.PictureOff = 1;
       return o;
     }(),
     [](auto&) {}, {},
     [](auto& o) {
       o.PictureOn = 1;
       o.PictureOff = 0;
     }},

    // Label fields.
    {"LabelAltText", NewObject(ObjectButton::Label),
     [](auto& p) {
       // Sets the label's fields together, with distinct texts and numbers, so that a value lost
       // or stored in another field's place shows in the comparison.
       p.AltText = true;
       p.Texts = {"ON", "OFF"};
       p.Register = "300";
       p.Bit = "3";
       p.Negated = true;
       p.Vertical = true;
     },
     {},
     [](auto& o) {
       o.AltText = true;
       o.Texts = {"ON", "OFF"};
       o.Register = 300;
       o.Bit = 3;
       o.Negated = true;
       o.Vertical = true;
     }},
    {"LabelRegisterTypeZero", WithKind([] {
       DisplayObject o = NewObject(ObjectButton::Label);
       // The panel hides the register type for a label, so a 3 that came with the object cannot be
       // seen or edited there; the store sets it to 0 even without an edit.
       o.RegisterType = 3;
       return o;
     }(), KindLabelSmall),
     [](auto&) {}, {}, [](auto& o) { o.RegisterType = 0; }},

    // Number and bar.
    {"NumberRegisterType", NewObject(ObjectButton::Number),
     [](auto& p) { p.RegisterTypePosition = 4; }, {}, [](auto& o) { o.RegisterType = 4; }},
    {"BarLimits", NewObject(ObjectButton::ProgressBar),
     [](auto& p) {
       p.Max = "100";
       // Letters straight after the digits end the number just as a space does, so this reads as
       // -2.5.
       p.Min = "-2.5kg";
       p.RegisterTypePosition = 2;
     },
     {},
     [](auto& o) {
       o.Max = 100.0;
       o.Min = -2.5;
       o.RegisterType = 2;
     }},

    // Texts: no longer than the page program carries (number format P4..P10, a label with an
    // alternate text P8..P18 and P20..P30, without one P8..P30, date and time P4..P30).
    {"NumberFormatOfSeven", NewObject(ObjectButton::Number), [](auto& p) { p.Texts[0] = "%6.2f k"; }, {},
     [](auto& o) { o.Texts[0] = "%6.2f k"; }},
    {"NumberRefusesFormatOfEight", NewObject(ObjectButton::Number),
     [](auto& p) { p.Texts[0] = "%6.2f kW"; }, PanelField::Text, Keep},
    {"LabelOf23WithoutAltText", NewObject(ObjectButton::Label),
     [](auto& p) { p.Texts[0] = std::string(23, 'a'); }, {}, [](auto& o) { o.Texts[0] = std::string(23, 'a'); }},
    {"LabelRefuses24", NewObject(ObjectButton::Label), [](auto& p) { p.Texts[0] = std::string(24, 'a'); },
     PanelField::Text, Keep},
    {"AltTextRefusesLabelOf12", NewObject(ObjectButton::Label),
     [](auto& p) {
       p.AltText = true;
       // P8..P18 holds 11 bytes. The default "New Label 0" is exactly 11 long and fits; the extra
       // zero makes 12.
       p.Texts[0] = "New Label 00";
     },
     PanelField::Text, Keep},
    {"AltTextRefusesAlternativeOf12", NewObject(ObjectButton::Label),
     [](auto& p) {
       p.AltText = true;
       // The first text is still the 11-character default and passes, so the refusal must name the
       // alternative's own box.
       p.Texts[1] = "New Label 11";
     },
     PanelField::AltText, Keep},
    {"AltTextOfElevenEach", NewObject(ObjectButton::Label),
     [](auto& p) {
       p.AltText = true;
       // Both texts sit at the limit of 11, and their different letters would reveal a swap.
       p.Texts = {std::string(11, 'a'), std::string(11, 'b')};
     },
     {},
     [](auto& o) {
       o.AltText = true;
       o.Texts = {std::string(11, 'a'), std::string(11, 'b')};
     }},
    {"WithoutAltTextTheAlternativeIsNotCompiled", NewObject(ObjectButton::Label),
     [](auto& p) { p.Texts[1] = std::string(30, 'b'); }, {}, [](auto& o) { o.Texts[1] = std::string(30, 'b'); }},
    {"DateRefusesFormatOf28", NewObject(ObjectButton::Date), [](auto& p) { p.Texts[0] = std::string(28, 'd'); },
     PanelField::Text, Keep},
    // One byte per character in the code page, "€" included.
    {"NumberFormatOfSevenCodePageBytes", NewObject(ObjectButton::Number),
     [](auto& p) { p.Texts[0] = "%5.1f \u20AC"; }, {}, [](auto& o) { o.Texts[0] = "%5.1f \u20AC"; }},

    // Image: the bitmap from the list of loaded images; without a choice its fields stay.
    {"ImageChosen", ImageObject(), [](auto& p) { p.ImageChoice = 1; }, {},
     [](auto& o) {
       // These are the values of image 1 in TwoImages: its size, its path rather than its name as
       // the text, and its device address as the register.
       o.Width = 20;
       o.Height = 8;
       o.Texts[0] = "logo.bmp";
       o.Register = 5606;
     }},
    {"ImageWithoutChoice", ImageObject(), [](auto& p) { p.ImageChoice = -1; }, {}, Keep},
    {"ImageChoicePastTheList", ImageObject(), [](auto& p) { p.ImageChoice = 2; }, {}, Keep},
    {"ImageIgnoresRegisterBox", ImageObject(), [](auto& p) { p.Register = "abc"; }, {}, Keep},
};

// Only ties the suite to its parameter type. The plain tests below can share the name because the
// parameterised ones run under the prefix Panel.
class StoreRules : public ::testing::TestWithParam<StoreCase> {};

// Follows the path of a real edit: show, change boxes, store. The object is compared whole, so a
// row also fails when the store touches a field the row does not mention.
TEST_P(StoreRules, Store) {
  const StoreCase& c = GetParam();
  const auto project = TwoImages();
  ParameterPanel panel = ShowObject(c.object, EnglishTexts());
  c.edit(panel);
  // A copy, since the store writes into its argument while the row is const and is needed again
  // for the expected value.
  DisplayObject object = c.object;

  const std::optional<PanelField> refused = StorePanel(panel, object, *project);

  EXPECT_EQ(refused, c.refused);
  DisplayObject expected = c.object;
  // After a refusal the expected object stays as it was before, which makes the comparison below
  // prove that nothing was partly stored.
  if (!c.refused) c.expected(expected);
  EXPECT_EQ(object, expected);
}
INSTANTIATE_TEST_SUITE_P(Panel, StoreRules, ::testing::ValuesIn(kStoreCases),
                         CaseName());

// The refused field is named by the caption the panel shows beside it.
TEST(StoreRules, RefusalCaptions) {
  const LanguageTexts texts = EnglishTexts();
  // EnglishTexts sets no text for X, Y, MAX and MIN, so these four captions must come out without
  // its help.
  EXPECT_EQ(PanelFieldCaption(PanelField::X, texts), "X");
  EXPECT_EQ(PanelFieldCaption(PanelField::Y, texts), "Y");
  // Width shows text 208 and Height text 209. The caption "Width" therefore stands for the Height
  // field, and a refused height is reported under that word.
  EXPECT_EQ(PanelFieldCaption(PanelField::Width, texts), "Lenght");
  EXPECT_EQ(PanelFieldCaption(PanelField::Height, texts), "Width");
  EXPECT_EQ(PanelFieldCaption(PanelField::LineWidth, texts), "Line Width");
  EXPECT_EQ(PanelFieldCaption(PanelField::Register, texts), "Reg");
  EXPECT_EQ(PanelFieldCaption(PanelField::Bit, texts), "Bit [0÷15]");
  // The caption depends on the field alone, as no object kind is passed: a number or date format
  // that is refused is also reported as "Label".
  EXPECT_EQ(PanelFieldCaption(PanelField::Text, texts), "Label");
  EXPECT_EQ(PanelFieldCaption(PanelField::AltText, texts), "Alternative");
  EXPECT_EQ(PanelFieldCaption(PanelField::Max, texts), "MAX");
  EXPECT_EQ(PanelFieldCaption(PanelField::Min, texts), "MIN");
}

// Every default object comes back unchanged from its own panel.
TEST(StoreRules, DefaultsSurviveShowAndStore) {
  const auto project = TwoImages();
  // The buttons are listed by hand and nothing checks the list, so a new kind of object has to be
  // added here to be covered.
  for (ObjectButton b : {ObjectButton::Label, ObjectButton::Number, ObjectButton::Date,
                         ObjectButton::Time, ObjectButton::ProgressBar, ObjectButton::Rectangle,
                         ObjectButton::Picture, ObjectButton::Image, ObjectButton::Graph}) {
    const DisplayObject before = NewObject(b);
    DisplayObject object = before;
    // The panel is complete before StorePanel starts to write, so the same object can serve as
    // source and target. An empty result means that no field was refused.
    EXPECT_EQ(StorePanel(ShowObject(object, EnglishTexts()), object, *project), std::nullopt);
    EXPECT_EQ(object, before) << "button " << static_cast<int>(b);
  }
}

// One flag runs through the three attempts and is not reset between them, so the order matters:
// the two that must leave it false come before the one that sets it.
TEST(StoreRules, StoreSelectedMarksModified) {
  auto project = std::make_unique<ProjectTables>();
  project->DisplayPageCount = 1;
  DesignerSelection selection;
  bool modified = false;
  const ParameterPanel panel = ShowObject(NewObject(ObjectButton::Label), EnglishTexts());

  // The page has no object yet, so there is nothing to store into.
  EXPECT_FALSE(StoreSelected(panel, *project, selection, modified).Stored);
  EXPECT_FALSE(modified);

  // Appending also selects the new object: the stores below reach it although the test sets no
  // selection itself. The first object is number 1.
  ASSERT_TRUE(AppendObject(*project, selection, NewObject(ObjectButton::Rectangle)));
  ParameterPanel refusedPanel = ShowObject(project->DisplayPages[0].Objects[1], EnglishTexts());
  // Above the limit of 255 for a position.
  refusedPanel.X = "300";
  const PanelStoreOutcome refused = StoreSelected(refusedPanel, *project, selection, modified);
  EXPECT_FALSE(refused.Stored);
  EXPECT_EQ(refused.Refused, PanelField::X);
  EXPECT_FALSE(modified);

  // Only X is corrected; the other boxes stay as shown, so X alone decides between the refusal
  // above and the success here.
  ParameterPanel moved = refusedPanel;
  moved.X = "40";
  EXPECT_TRUE(StoreSelected(moved, *project, selection, modified).Stored);
  EXPECT_TRUE(modified);
  EXPECT_EQ(project->DisplayPages[0].Objects[1].X, 40);
}

struct ShowCase {
  const char* name;
  DisplayObject object;
  const char* kindName;
  // Position in the size list: 0 small, 1 medium, 2 large, and -1 for a kind that has no sizes.
  int sizePosition;
  // Type, register, register type, bit, text, alternate, picture, size, max/min, line width.
  std::array<bool, 10> shown;
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

// The 1s and 0s are the flags in the order given in ShowCase. Number, Date and Time show the text
// group as well, since their format is kept in the first text. An image shows none of the ten
// groups and has an empty kind name.
const ShowCase kShowCases[] = {
    {"Label", NewObject(ObjectButton::Label), "Label", 0, {1, 1, 0, 1, 1, 1, 0, 0, 0, 0}},
    {"LabelLarge", WithKind(NewObject(ObjectButton::Label), KindLabelLarge), "Label", 2,
     {1, 1, 0, 1, 1, 1, 0, 0, 0, 0}},
    {"Number", WithKind(NewObject(ObjectButton::Number), KindNumberMedium), "Number", 1,
     {1, 1, 1, 0, 1, 0, 0, 0, 0, 0}},
    {"Date", WithKind(NewObject(ObjectButton::Date), KindDateLarge), "dd/mm/yy", 2,
     {1, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"Time", NewObject(ObjectButton::Time), "hh/mm/ss", 0, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"Picture", WithKind(NewObject(ObjectButton::Picture), KindPictureMedium), "Picture", 1,
     {1, 1, 0, 1, 0, 0, 1, 0, 0, 0}},
    {"ProgressBar", NewObject(ObjectButton::ProgressBar), "Progress Bar", -1,
     {0, 1, 1, 0, 0, 0, 0, 1, 1, 0}},
    {"Rectangle", NewObject(ObjectButton::Rectangle), "Rectangle", -1,
     {0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
    {"Graph", NewObject(ObjectButton::Graph), "Graph", -1, {0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
    {"Image", NewObject(ObjectButton::Image), "", -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

class PanelShown : public ::testing::TestWithParam<ShowCase> {};

TEST_P(PanelShown, GroupsByKind) {
  const ShowCase& c = GetParam();
  const ParameterPanel p = ShowObject(c.object, EnglishTexts());
  EXPECT_EQ(p.KindName, c.kindName);
  EXPECT_EQ(p.SizePosition, c.sizePosition);
  // The order must match the comment on ShowCase::shown. Swapping two entries still compiles and
  // would only appear as failures in rows where the two differ.
  const std::array<bool, 10> shown = {p.TypeGroupVisible,    p.RegisterGroupVisible,
                                      p.RegisterTypeVisible, p.BitVisible,
                                      p.TextGroupVisible,    p.AltTextVisible,
                                      p.PictureGroupVisible, p.SizeGroupVisible,
                                      p.MaxMinVisible,       p.LineWidthVisible};
  EXPECT_EQ(shown, c.shown);
}
INSTANTIATE_TEST_SUITE_P(Kinds, PanelShown, ::testing::ValuesIn(kShowCases),
                         CaseName());

TEST(PanelShown, BoxesFilledFromObject) {
  DisplayObject o = NewObject(ObjectButton::ProgressBar);
  o.X = 10;
  o.Y = 2;
  o.Max = 100.0;
  o.Min = -2.5;
  o.RegisterType = 4;
  o.Negated = true;
  const ParameterPanel p = ShowObject(o, EnglishTexts());
  EXPECT_EQ(p.X, "10");
  EXPECT_EQ(p.Y, "2");
  // Width, Height and Register were not set above: 32, 8 and 26 are what NewObject gives a
  // progress bar.
  EXPECT_EQ(p.Width, "32");
  EXPECT_EQ(p.Height, "8");
  EXPECT_EQ(p.Register, "26");
  EXPECT_EQ(p.RegisterTypePosition, 4);
  // Limits are written without trailing zeros, 100.0 as "100", in a form the store can read back.
  EXPECT_EQ(p.Max, "100");
  EXPECT_EQ(p.Min, "-2.5");
  EXPECT_TRUE(p.Negated);
  EXPECT_FALSE(p.Vertical);
  EXPECT_EQ(p.RegisterCaption, "Reg");
  EXPECT_EQ(p.BitCaption, "Bit [0÷15]");
  EXPECT_EQ(p.WidthCaption, "Lenght");
  EXPECT_EQ(p.HeightCaption, "Width");
  // No image is chosen in a freshly shown panel, and -1 is the value with which the store leaves
  // an image's fields alone.
  EXPECT_EQ(p.ImageChoice, -1);
}

TEST(PanelShown, NewLabelTextsAndLimits) {
  ParameterPanel p = ShowObject(NewObject(ObjectButton::Label), EnglishTexts());
  EXPECT_EQ(p.Texts[0], "New Label 0");
  EXPECT_EQ(p.Texts[1], "New Label 1");
  EXPECT_FALSE(p.AltText);
  // The box limit and the store's limit are separate: the box takes 22 characters, while the store
  // still accepts a label of 23.
  EXPECT_EQ(TextBoxLimit(p, 0), 22);
  p.AltText = true;
  // The limit follows the panel's current AltText, not the object's, so it changes as soon as the
  // option is ticked.
  EXPECT_EQ(TextBoxLimit(p, 0), 11);
  EXPECT_EQ(TextBoxLimit(p, 1), 11);
  EXPECT_EQ(p.Texts[0], "New Label 0");  // not shortened

  // A number format: what the page program carries of it, P4..P10.
  ParameterPanel number = ShowObject(NewObject(ObjectButton::Number), EnglishTexts());
  EXPECT_EQ(TextBoxLimit(number, 0), 7);
  ParameterPanel date = ShowObject(NewObject(ObjectButton::Date), EnglishTexts());
  EXPECT_EQ(TextBoxLimit(date, 0), 22);
}

TEST(PanelShown, HiddenWithoutObject) {
  auto project = std::make_unique<ProjectTables>();
  project->DisplayPageCount = 1;
  DesignerSelection selection;
  ASSERT_TRUE(AppendObject(*project, selection, NewObject(ObjectButton::Number)));
  // Objects count from 1: number 0 stands for no object and 2 is past the single one appended, so
  // neither gives a panel.
  EXPECT_FALSE(ViewPar(*project, 0, 0, EnglishTexts()));
  EXPECT_FALSE(ViewPar(*project, 0, 2, EnglishTexts()));
  const auto shown = ViewPar(*project, 0, 1, EnglishTexts());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->KindName, "Number");
}

TEST(PictureSelector, StepsWithinZeroAndOne) {
  ParameterPanel p = ShowObject(NewObject(ObjectButton::Picture), EnglishTexts());
  ASSERT_EQ(p.SizePosition, 0);
  ASSERT_EQ(p.PictureIds[0], 0);
  StepPictureId(p, 0, +1);
  EXPECT_EQ(p.PictureIds[0], 1);
  EXPECT_EQ(PictureBitmapId(p.SizePosition, p.PictureIds[0]), 401);
  // Already at 1, so the step is dropped; it neither wraps to 0 nor goes on to 2. The second step
  // down below is held at 0 in the same way.
  StepPictureId(p, 0, +1);
  EXPECT_EQ(p.PictureIds[0], 1);
  StepPictureId(p, 0, -1);
  EXPECT_EQ(p.PictureIds[0], 0);
  EXPECT_EQ(PictureBitmapId(p.SizePosition, p.PictureIds[0]), 400);
  StepPictureId(p, 0, -1);
  EXPECT_EQ(p.PictureIds[0], 0);
  // The ids run in pairs by size: 400 plus twice the size position plus the picture id. Here that
  // is 400 + 2 + 1 = 403, and for the large picture with id 0 it is 400 + 4 + 0 = 404.
  EXPECT_EQ(PictureBitmapId(1, 1), 403);
  EXPECT_EQ(PictureBitmapId(2, 0), 404);

  p.SizePosition = -1;  // no size: the id does not go up
  StepPictureId(p, 0, +1);
  EXPECT_EQ(p.PictureIds[0], 0);
  EXPECT_EQ(PictureBitmapId(-1, 0), std::nullopt);
}

TEST(ImageChoices, OneEntryPerLoadedImage) {
  const auto project = TwoImages();
  // The list shows names, not paths, in table order, so a position in it can be used directly as
  // ImageChoice.
  EXPECT_EQ(ImageChoices(*project), (std::vector<std::string>{"a", "logo"}));
  EXPECT_TRUE(ImageChoices(ProjectTables{}).empty());
}

struct KeyCase {
  const char* name;
  // 4 pages up and 5 pages down; the table's other keys, 0 and 7, must be left unhandled.
  int key;
  int pageCount;
  // Pages count from 0, so with three pages the last one is 2.
  int page;
  bool handled;
  int pageAfter;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Paging wraps at both ends: from page 0 of 3, up goes to 2, and from 2, down goes to 0. With a
// single page the key leads back to the same page but still counts as handled.
const KeyCase kKeyCases[] = {
    {"UpFromFirstGoesToLast", 4, 3, 0, true, 2},
    {"UpGoesBack", 4, 3, 2, true, 1},
    {"DownFromLastGoesToFirst", 5, 3, 2, true, 0},
    {"DownGoesOn", 5, 3, 0, true, 1},
    {"OnePage", 5, 1, 0, true, 0},
    {"F1DoesNothing", 0, 3, 1, false, 1},
    {"RightDoesNothing", 7, 3, 1, false, 1},
};

class Keypad : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keypad, Paging) {
  const KeyCase& c = GetParam();
  // Starts with object 3 selected, so that clearing the selection can be told from leaving it
  // alone.
  DesignerSelection selection{static_cast<std::uint8_t>(c.page), 3};
  EXPECT_EQ(PressKey(c.key, c.pageCount, selection), c.handled);
  EXPECT_EQ(selection.PaginaAttiva, c.pageAfter);
  // A handled key drops the selected object, even when the page stays the same as in OnePage,
  // because an object number only has meaning within its page. An unhandled key leaves it.
  EXPECT_EQ(selection.OggettoAttivo, c.handled ? 0 : 3);
}
INSTANTIATE_TEST_SUITE_P(Keys, Keypad, ::testing::ValuesIn(kKeyCases),
                         CaseName());

TEST(Grid, CellsOfSixByEight) {
  const GridLines grid = DesignerGrid();
  // 132 / 6 gives 22 cells, and the closing line at 132 makes 23 columns. The rows follow the same
  // rule: 32 / 8 gives 4 cells and 5 lines.
  ASSERT_EQ(grid.Columns.size(), 23u);
  EXPECT_EQ(grid.Columns.front(), 0);
  EXPECT_EQ(grid.Columns[1], 6);
  EXPECT_EQ(grid.Columns.back(), 132);
  EXPECT_EQ(grid.Rows, (std::vector<int>{0, 8, 16, 24, 32}));
}

// Closing rebuilds the page programs from what the designer shows, whatever they held.
TEST(CloseDesigner, RebuildsPagePrograms) {
  auto project = std::make_unique<ProjectTables>();
  project->DisplayPageCount = 1;
  DesignerSelection selection;
  ASSERT_TRUE(AppendObject(*project, selection, NewObject(ObjectButton::Label)));
  ASSERT_TRUE(AppendObject(*project, selection, NewObject(ObjectButton::Rectangle)));
  // 7 differs from the 3 expected below, so a count left alone or added to would be noticed.
  project->Programs[1].RungCount = 7;  // stale
  bool modified = false;

  CloseDesigner(*project, modified);

  EXPECT_EQ(project->Programs[1].RungCount, 3);  // two objects and the return
  // Rungs count from 1, and the first one carries the page's label.
  EXPECT_EQ(project->Programs[1].Rungs[1].Label, "PAG1");
  // The flag is passed to nothing but the close, so it is the close itself that marks the project
  // modified.
  EXPECT_TRUE(modified);
}

}  // namespace
}  // namespace qvr
