/*
 * Tests the functions behind a variables window: the texts of its lists, the panel shown for a
 * type, and the edits a user makes to variables, strings and text blocks. The main path runs from
 * a record in the project through ShowVariable into a VariableForm, then through a test's changes
 * and StoreVariable back into the record. The fixture holds one AppState that calls within a test
 * share, so a change made by one step is seen by the next. Most tests loop over a table of cases
 * and name the current case with SCOPED_TRACE. A test that needs independent cases calls SetUp
 * again inside its loop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/language.h"
#include "registers/variables_model.h"
#include "support/device_rows.h"

namespace qvr {
namespace {

using test::kRowZlv9000;
using test::kRowUsb16;
using test::kRowZlv9011Usb;
using test::kRowQvr500;
using test::kRowZlv9000UsbB2;
using test::kRowUsb32;
using test::kRowZlv8130;
using test::kRowParvo;

// GoogleTest builds a new fixture object for each test, so nothing carries over between tests.
// Within one test the state is kept until SetUp is called again.
class VariablesModel : public ::testing::Test {
 protected:
  // Calling this again in a loop destroys the old AppState and starts from a new one. A reference
  // obtained earlier from Var() or from the project then dangles and has to be taken again.
  void SetUp() override {
    state = std::make_unique<AppState>();
    LoadLanguage(*state, LangEnglish);
    Select(kRowUsb32);
  }

  // The row is narrowed to 8 bits, so it has to lie in 0..255; a larger number would wrap and
  // select another row.
  void Select(int row) { SetStartUpDeviceType(*state, static_cast<std::uint8_t>(row)); }

  // Gives direct access to the table without comparing the index with VariableCount, so a test can
  // also prepare a row that is not in use yet. Writing through the reference leaves
  // ProjectModified as it was.
  VariableRecord& Var(int i) { return state->Project.Variables[static_cast<std::size_t>(i)]; }

  // Variables with the labels given, each otherwise as "+" makes it.
  void Labels(const std::vector<std::string>& labels) {
    // With the count at zero the first AddVariable fills row 0, so labels land in the order given.
    // The list has to fit the limit of the selected device type: a refused add leaves the count
    // alone, and the label would overwrite the last row.
    state->Project.VariableCount = 0;
    for (const std::string& l : labels) {
      AddVariable(*state);
      // AddVariable appends, so the new row is the count minus one. Only the label is replaced;
      // the CSV header stays "Var0", "Var1" and so on.
      Var(state->Project.VariableCount - 1).Label = l;
    }
    // AddVariable marks the project as modified. Clearing the mark here lets a test see whether
    // the operation it examines sets it.
    state->Editor.ProjectModified = false;
  }

  // Reads only the rows in use, so what a removal leaves behind past the count does not appear in
  // the result.
  std::vector<std::string> CurrentLabels() const {
    std::vector<std::string> out;
    for (int i = 0; i < state->Project.VariableCount; ++i) {
      out.push_back(state->Project.Variables[static_cast<std::size_t>(i)].Label);
    }
    return out;
  }

  std::unique_ptr<AppState> state;
};

// ---- type list and panel ------------------------------------------------------------------

TEST_F(VariablesModel, TypeListEntriesAndStoredCodes) {
  struct Case {
    int position;
    const char* text;
    int code;
  };
  // An entry shown as "---" gives code 0, the same as "uInt". Codes 12 and 15 are such entries
  // here, although the variable list has names for them, "Swap" and "String (Flash)".
  const Case cases[] = {
      {0, "uInt", 0},           {1, "Int", 1},     {2, "uLong", 2},  {3, "Long", 3},
      {4, "Float", 4},          {5, "---", 0},     {9, "---", 0},    {12, "---", 0},
      {13, "String (Ram)", 13}, {14, "String (Eprom)", 14},          {15, "---", 0},
      {16, "Date", 16},         {17, "Time", 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(TypeEntryText(*state, c.position), c.text);
    // The unary plus promotes a narrow integer to int, so a failure prints a number and not a
    // character.
    EXPECT_EQ(+TypeCodeAt(c.position), c.code);
  }
}

TEST_F(VariablesModel, PanelByType) {
  struct Case {
    int code;
    bool reg;
    const char* regCaption;
    bool label;
    bool format;
    bool alt;
    const char* altCaption;
  };
  // Three layouts have a caption or frame to show: numbers get the format frame, codes 13 and 14
  // get the alternate frame instead, and 16 to 18 keep just the label. Codes 15 and 19 show
  // nothing. A caption is empty wherever its field is hidden.
  const Case cases[] = {
      {0, true, "Input Reg", true, true, false, ""},
      {4, true, "Input Reg", true, true, false, ""},
      {12, true, "Input Reg", true, true, false, ""},
      {13, true, "Location Reg (Default)", true, false, true, "Location Reg (Alt)"},
      {14, true, "String ID (Default)", true, false, true, "String ID (Alt)"},
      {15, false, "", false, false, false, ""},
      {16, false, "", true, false, false, ""},
      {17, false, "", true, false, false, ""},
      {18, false, "", true, false, false, ""},
      {19, false, "", false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const PanelLayout p = LayoutForType(c.code);
    EXPECT_EQ(p.RegisterField, c.reg);
    EXPECT_EQ(p.RegisterCaption, c.regCaption);
    EXPECT_EQ(p.LabelField, c.label);
    EXPECT_EQ(p.FormatFrame, c.format);
    EXPECT_EQ(p.AlternateFrame, c.alt);
    EXPECT_EQ(p.AlternateCaption, c.altCaption);
  }
}

TEST_F(VariablesModel, ChoosingAStringTypeTicksSetAlternFromTheMask) {
  struct Case {
    int position;
    const char* mask;
    bool alternBefore;
    bool alternAfter;
  };
  // For positions 13 and 14 the box is cleared when the mask reads as zero and ticked otherwise,
  // so an empty mask ticks it too. The starting value is the opposite of the expected one in these
  // rows, which proves that the box was written.
  const Case cases[] = {
      {13, "0", true, false}, {13, "4", false, true}, {14, "", false, true},
      {14, "00", true, false},  // reads as no mask
      {0, "4", false, false},   // other types leave the box alone
      {16, "0", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " mask '" + c.mask + "'");
    VariableForm f;
    f.TypePosition = c.position;
    f.Mask = c.mask;
    f.Altern = c.alternBefore;
    ApplyTypeChoice(f);
    EXPECT_EQ(f.Altern, c.alternAfter);
  }
}

// ---- output format --------------------------------------------------------------------------

TEST_F(VariablesModel, OutputFormatIsBuiltFromTheFrame) {
  struct Case {
    bool isSigned;
    int digits;
    int decimals;
    Conversion conversion;
    const char* text;
  };
  // The text is "%", then "+" or a space, the digits, a point, the decimals and a letter. Not
  // signed, 3 digits, 1 decimal and Hex give "% 3.1x". None and Decimal both write "f", so None
  // cannot be recovered from the text: "%+5.0f" reads back as Decimal.
  const Case cases[] = {
      {true, 5, 0, Conversion::None, "%+5.0f"},   {true, 5, 0, Conversion::Decimal, "%+5.0f"},
      {false, 3, 1, Conversion::Hex, "% 3.1x"},   {true, 9, 9, Conversion::Exp, "%+9.9e"},
      {false, 1, 0, Conversion::Decimal, "% 1.0f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildOutputFormat(c.isSigned, c.digits, c.decimals, c.conversion), c.text);
  }
}

// The reader looks at fixed places and does not parse the number. Counting from 1, the sign is in
// position 2, the digits in 3, the decimals in 5 and the letter in 6. In "%+12.0f" position 3
// holds "1", position 5 the point and position 6 "0", which gives 1 digit, the old 6 decimals and
// no conversion.
TEST_F(VariablesModel, OutputFormatIsReadBackByPosition) {
  struct Case {
    const char* text;
    bool isSigned;
    int digits;
    int decimals;
    Conversion conversion;
  };
  // Before each read the frame shows: not signed, 7 digits, 6 decimals, no conversion.
  const Case cases[] = {
      {"%+5.0f", true, 5, 0, Conversion::Decimal},
      {"% 3.1x", false, 3, 1, Conversion::Hex},
      {"%+8.2e", true, 8, 2, Conversion::Exp},
      {"%+A.2g", true, 7, 2, Conversion::None},   // no digit in position 3, unknown letter
      {"% 0.3f", false, 7, 3, Conversion::Decimal},  // 0 digits is outside the box's range
      {"%+12.0f", true, 1, 6, Conversion::None},  // a typed wide text reads back wrong
      {"", true, 7, 6, Conversion::None},
      {"% ", false, 7, 6, Conversion::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VariableForm f;
    // The start values 7 and 6 turn up in the expected results wherever the text supplies no
    // usable digit, so a kept value can be told from a read one. Signed starts false, yet an empty
    // text makes it true: the sign is set even then.
    f.Signed = false;
    f.Digits = 7;
    f.Decimals = 6;
    f.Format = Conversion::None;
    ReadOutputFormat(c.text, f);
    EXPECT_EQ(f.Signed, c.isSigned);
    EXPECT_EQ(f.Digits, c.digits);
    EXPECT_EQ(f.Decimals, c.decimals);
    EXPECT_EQ(f.Format, c.conversion);
  }
}

// A field's number converted to an integer as the desktop converts a text, rounded halves to
// even; here a desktop whose decimal separator is a point.
TEST_F(VariablesModel, WholeNumbers) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // Halves go to the even neighbour, so 1.5 and 2.5 both give 2. 2147483647 is the largest 32-bit
  // signed value and one more gives no value. A text that cannot be converted yields nullopt,
  // which callers can tell from a real 0.
  const Case cases[] = {
      {"12", 12},          {" 7 ", 7},          {"-3", -3},          {"+4", 4},
      {"0", 0},            {"", std::nullopt},  {"  ", std::nullopt}, {"abc", std::nullopt},
      {"1.5", 2},          {"2.5", 2},          {"5.", 5},           {"1e2", 100},
      {"1,5", std::nullopt}, {"1 2", std::nullopt}, {"+-1", std::nullopt}, {"--1", std::nullopt},
      {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"%+5.0f", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The separators are passed in, so the result does not depend on the settings of the machine
    // that runs the test. The comma is the second separator here, and "1,5" is still refused.
    EXPECT_EQ(ParseWhole(c.text, NumberSeparators{'.', ","}), c.value);
  }
}

// ---- lists ---------------------------------------------------------------------------------

TEST_F(VariablesModel, VariableListLinesByType) {
  state->Project.VariableCount = 12;
  // The values stand in this order: location, type code, output format, label, alternate location,
  // trigger, mask, swap, CSV header. The records below and in later tests follow it too.
  Var(0) = {40, 0, "%+5.0f", "Temp", 0, 0, 1, 0, "T"};
  Var(1) = {1220, 13, "1230", "Dir", 1230, 0, 0, 0, "D"};
  Var(2) = {0, 16, "%+5.0f", "Day", 0, 0, 0, 0, "Dt"};
  Var(3) = {5, 20, "%+5.0f", "Odd", 0, 0, 0, 0, "O"};
  Var(4) = {7, 14, "", "Model", 3, 0, 0, 0, "Model"};
  Var(5) = {300, 4, "% 3.1e", "Thd", 0, 0, 0, 0, ""};
  Var(6) = {-1, 15, "", "Fl", 0, 0, 0, 0, "F"};
  Var(7) = {0, 18, "", "Fw", 0, 0, 0, 0, "W"};
  Var(11) = {9, 12, "%+5.0f", "Last", 0, 0, 0, 0, "L"};
  const std::vector<std::string> lines = VariableListLines(*state);
  ASSERT_EQ(lines.size(), 12u);
  // The tabs separate columns. A number fills location, type, format and label, then leaves an
  // empty column before the CSV header. A string has no format column at all, so its label and
  // header sit one column further left.
  EXPECT_EQ(lines[0], "#000 \t40\tuInt\t%+5.0f\tTemp\t\tT");
  EXPECT_EQ(lines[1], "#001 \t1220\tString (Ram)\tDir\t\tD");
  // Date leaves the location, format and label columns empty, so neither "%+5.0f" nor "Day"
  // appears, but the header keeps the column it has for a number.
  EXPECT_EQ(lines[2], "#002 \t\tDate\t\t\t\tDt");
  // Code 20 has no type name, so the line ends after the row number.
  EXPECT_EQ(lines[3], "#003 \t");
  EXPECT_EQ(lines[4], "#004 \t7\tString (Eprom)\tModel\t\tModel");
  EXPECT_EQ(lines[5], "#005 \t300\tFloat\t% 3.1e\tThd\t\t");
  EXPECT_EQ(lines[6], "#006 \t-1\tString (Flash)\tFl\t\tF");
  EXPECT_EQ(lines[7], "#007 \t\tFirmware\t\t\t\tW");
  EXPECT_EQ(lines[11], "#011 \t9\tSwap\t%+5.0f\tLast\t\tL");
}

TEST_F(VariablesModel, StringListShowsTheDeviceTypesCount) {
  state->Project.StringTable[0].Text = "Hello";
  state->Project.StringTable[63].Text = "End";
  state->Project.StringTable[64].Text = "Beyond";
  struct Case {
    int row;
    std::size_t lines;
  };
  // The device type decides how many lines are listed, whatever the table holds. Zero is a valid
  // count and gives an empty list, hence the check before lines[0] is read.
  const Case cases[] = {{kRowUsb32, 128}, {kRowZlv9000UsbB2, 64}, {kRowZlv9011Usb, 0}, {kRowParvo, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Select(c.row);
    const auto lines = StringListLines(*state);
    ASSERT_EQ(lines.size(), c.lines);
    if (!lines.empty()) {
      EXPECT_EQ(lines[0], "$000\tHello");
    }
  }
  Select(kRowZlv9000UsbB2);
  EXPECT_EQ(StringListLines(*state)[63], "$063\tEnd");
  Select(kRowUsb32);
  // The text in row 64 was out of reach while the 64-string type was selected and is back now:
  // choosing a device type hides entries but does not erase them.
  EXPECT_EQ(StringListLines(*state)[64], "$064\tBeyond");
  EXPECT_EQ(StringListLines(*state)[127], "$127\t");
}

TEST_F(VariablesModel, BlockListLines) {
  state->Project.TextBlocks[0].Description = "Head";
  state->Project.TextBlocks[3].Description = "Alarm";
  state->Project.TextBlocks[12].Description = "Twelve";
  const auto named = BlockListLines(*state);
  ASSERT_EQ(named.size(), 32u);
  EXPECT_EQ(named[0], "*000 Head");
  EXPECT_EQ(named[3], "*003 Alarm");
  // The prefix "*00" is put before the plain number without padding to a fixed width, so 3 gives
  // "*003" and 12 gives "*0012". The string list differs: it pads to three digits, as in "$063".
  EXPECT_EQ(named[12], "*0012 Twelve");
  EXPECT_EQ(named[31], "*0031 ");

  // Without block names the project keeps no description, so none is shown.
  Select(kRowZlv9000UsbB2);
  EXPECT_EQ(BlockListLines(*state), (std::vector<std::string>{"*000 ", "*001 "}));
  Select(kRowZlv9011Usb);
  EXPECT_TRUE(BlockListLines(*state).empty());
}

TEST_F(VariablesModel, StringAndTextPagesOnTheUsbControllersOnly) {
  struct Case {
    int row;
    bool pages;
  };
  // The number of strings or blocks is no guide to the answer. kRowZlv9011Usb lists none of either
  // and still has the pages, while kRowParvo lists one string and has no pages.
  const Case cases[] = {{kRowUsb16, true},  {kRowZlv9011Usb, true}, {kRowUsb32, true},
                        {kRowZlv9000, false},    {kRowQvr500, false},     {kRowZlv8130, false},
                        {kRowParvo, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Select(c.row);
    EXPECT_EQ(HasTextPages(*state), c.pages);
  }
}

TEST_F(VariablesModel, TextPagesFollowTheRowNotItsShownName) {
  // Brand block 700 shows a ZLV9011 and the ZLV9011-USB by the one text "---".
  state->Build.BrandOffset = 100;
  // SetUp loaded the texts with the earlier offset, so they are loaded again after the offset
  // changes.
  LoadLanguage(*state, LangEnglish);
  Select(6);
  // This is the precondition of the test: unless both names are equal, the two checks below would
  // not show that the row, and not the name, decides.
  ASSERT_EQ(state->CurrentDeviceType().Name, state->Texts.ModelNames[ModelId::Model9011USB]);
  EXPECT_FALSE(HasTextPages(*state));
  Select(kRowZlv9011Usb);
  EXPECT_TRUE(HasTextPages(*state));
}

// ---- adding, removing, moving ----------------------------------------------------------------

TEST_F(VariablesModel, AddOnAnEmptyTable) {
  state->Project.VariableCount = 0;
  // Row 0 is filled with leftovers although the count is zero. Comparing the whole record
  // afterwards proves that an add overwrites all nine fields and does not rely on a blank row.
  Var(0) = {1, 4, "x", "old", 2, 3, 0, 1, "old"};
  EXPECT_EQ(AddVariable(*state), RowChoice(0));
  EXPECT_EQ(state->Project.VariableCount, 1);
  const VariableRecord expected{35, 0, "%+5.0f", "Var0", 35, 0, 1, 0, "Var0"};
  EXPECT_EQ(Var(0), expected);
  EXPECT_TRUE(state->Editor.ProjectModified);
}

TEST_F(VariablesModel, AddUsesTheDeviceTypesFirstRegisterAndLimit) {
  struct Case {
    int row;
    int countBefore;
    std::optional<int> added;
    int location;
  };
  // The limits are 32, 1 and 255 variables, and the returned row equals the count before the add.
  // With kRowUsb32 a count of 254 still accepts row 254 and becomes 255, the largest value that
  // fits in 8 bits; the next add is refused.
  const Case cases[] = {
      {kRowZlv9000, 4, 4, 26},      {kRowZlv9000, 31, 31, 26},  {kRowZlv9000, 32, std::nullopt, 0},
      {kRowParvo, 0, 0, 39},        {kRowParvo, 1, std::nullopt, 0},
      {kRowUsb32, 254, 254, 35}, {kRowUsb32, 255, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " at " + std::to_string(c.countBefore));
    Select(c.row);
    state->Project.VariableCount = static_cast<std::uint8_t>(c.countBefore);
    // A copy, to show later that a refused add leaves the last row alone. With a count of zero
    // there is no last row, so row 0 is taken merely to have a valid index; that case succeeds and
    // never uses the copy.
    const VariableRecord last = Var(c.countBefore > 0 ? c.countBefore - 1 : 0);
    state->Editor.ProjectModified = false;
    EXPECT_EQ(AddVariable(*state), c.added);
    if (c.added) {
      EXPECT_EQ(state->Project.VariableCount, c.countBefore + 1);
      EXPECT_EQ(Var(*c.added).Location, c.location);
      EXPECT_EQ(Var(*c.added).Label, "Var" + std::to_string(*c.added));
      EXPECT_EQ(Var(*c.added).CsvHeader, "Var" + std::to_string(*c.added));
      EXPECT_TRUE(state->Editor.ProjectModified);
    } else {
      EXPECT_EQ(state->Project.VariableCount, c.countBefore);
      EXPECT_EQ(Var(c.countBefore - 1), last);
      EXPECT_FALSE(state->Editor.ProjectModified);
    }
  }
}

TEST_F(VariablesModel, Remove) {
  using L = std::vector<std::string>;
  struct Case {
    L before;
    RowChoice selected;
    L after;
    bool keepList;
    RowChoice select;
    bool shownRemoved;
    bool modified;
  };
  // After a removal the row above is selected: removing 1 selects 0, removing 3 selects 2. Row 0
  // has none above, so there is no selection and ShownRemoved is set. Without a selection nothing
  // is removed, yet row 0 is selected and the project is marked. An empty table keeps the list and
  // leaves the mark alone, even if row 0 is passed.
  const Case cases[] = {
      {{"A", "B", "C", "D"}, 1, {"A", "C", "D"}, false, 0, false, true},
      {{"A", "B", "C", "D"}, 0, {"B", "C", "D"}, false, std::nullopt, true, true},
      {{"A", "B", "C", "D"}, 3, {"A", "B", "C"}, false, 2, false, true},
      {{"A", "B", "C", "D"}, std::nullopt, {"A", "B", "C", "D"}, false, 0, false, true},
      {{"A"}, 0, {}, false, std::nullopt, true, true},
      {{}, std::nullopt, {}, true, std::nullopt, false, false},
      {{}, 0, {}, true, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before.size()) + " rows, selected " +
                 (c.selected ? std::to_string(*c.selected) : "none"));
    Labels(c.before);
    const ListChange change = RemoveVariable(*state, c.selected);
    EXPECT_EQ(CurrentLabels(), c.after);
    EXPECT_EQ(change.KeepList, c.keepList);
    EXPECT_EQ(change.Select, c.select);
    EXPECT_EQ(change.ShownRemoved, c.shownRemoved);
    EXPECT_EQ(state->Editor.ProjectModified, c.modified);
  }
}

TEST_F(VariablesModel, MoveUpAndDown) {
  using L = std::vector<std::string>;
  struct Case {
    bool up;
    RowChoice selected;
    L after;
    bool keepList;
    RowChoice select;
  };
  // The selection follows the moved variable: up from 2 selects 1, down from 1 selects 2. At the
  // edges the two directions differ: up from row 0 refreshes the list without a selection, down
  // from the last row keeps the list as it is.
  const Case cases[] = {
      {true, 2, {"A", "C", "B", "D"}, false, 1},
      {true, 3, {"A", "B", "D", "C"}, false, 2},
      {true, 0, {"A", "B", "C", "D"}, false, std::nullopt},
      {true, std::nullopt, {"A", "B", "C", "D"}, false, std::nullopt},
      {false, 1, {"A", "C", "B", "D"}, false, 2},
      {false, 0, {"B", "A", "C", "D"}, false, 1},
      {false, 3, {"A", "B", "C", "D"}, true, std::nullopt},  // stays on the last row
      {false, std::nullopt, {"A", "B", "C", "D"}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.up ? "up" : "down") + " from " +
                 (c.selected ? std::to_string(*c.selected) : "none"));
    Labels({"A", "B", "C", "D"});
    const ListChange change = c.up ? MoveVariableUp(*state, c.selected) : MoveVariableDown(*state, c.selected);
    EXPECT_EQ(CurrentLabels(), c.after);
    EXPECT_EQ(change.KeepList, c.keepList);
    // When the list is kept its selection is not replaced, so Select has no bearing on those cases
    // and is not compared.
    if (!change.KeepList) {
      EXPECT_EQ(change.Select, c.select);
    }
    EXPECT_FALSE(change.ShownRemoved);
    // The mark is expected even where no variable changed place, such as up from row 0.
    EXPECT_TRUE(state->Editor.ProjectModified);
  }
}

TEST_F(VariablesModel, MoveSwapsAllNineFields) {
  Labels({"A", "B"});
  // The two records differ in all nine fields, so a field left behind by the swap would make a
  // comparison fail. Labels alone could not show that.
  Var(0) = {40, 4, "% 3.1e", "A", 41, 42, 43, 1, "ca"};
  Var(1) = {1220, 13, "1230", "B", 1230, 50, 8, 0, "cb"};
  // These have to be copies, because Var() returns references and the move changes the rows behind
  // them.
  const VariableRecord a = Var(0);
  const VariableRecord b = Var(1);
  MoveVariableDown(*state, 0);
  EXPECT_EQ(Var(0), b);
  EXPECT_EQ(Var(1), a);
}

// ---- showing and storing a variable -----------------------------------------------------------

TEST_F(VariablesModel, ShowingAVariable) {
  state->Project.VariableCount = 6;
  Var(0) = {300, 4, "%+8.2e", "Thd", 0, 12, 1, 1, "THD"};
  Var(1) = {1220, 13, "1230", "Dir", 1230, 40, 8, 1, "D"};
  Var(2) = {7, 14, "", "SN", 3, 0, 0, 0, "SN"};
  Var(3) = {0, 25, "", "Odd", 9, 0, 0, 0, "O"};
  Var(4) = {5, 15, "", "Fl", 77, 0, 0, 0, "F"};
  Var(5) = {0, 17, "%+5.0f", "Time", 0, 0, 0, 0, "Tm"};

  // One form is used for all the calls below, so a value that a call leaves alone is still there
  // from the call before. The order of the calls is therefore part of the test.
  VariableForm f;
  f.Digits = 7;
  ShowVariable(*state, 1, f);
  EXPECT_EQ(f.Id, "1");
  EXPECT_EQ(f.Register, "1220");
  EXPECT_EQ(f.TypePosition, 13);
  EXPECT_EQ(f.Alternate, "1230");
  EXPECT_EQ(f.Trigger, "40");
  EXPECT_EQ(f.Mask, "8");
  EXPECT_TRUE(f.Altern);
  EXPECT_TRUE(f.Swap);
  EXPECT_EQ(f.Label, "Dir");
  EXPECT_EQ(f.CsvHeader, "D");
  EXPECT_EQ(f.Digits, 7);  // the frame is not read for a string

  ShowVariable(*state, 0, f);
  EXPECT_EQ(f.TypePosition, 4);
  // A number puts its output format in the Alternate field and also reads it into the frame. A
  // string puts its alternate location there instead, as variable 2 shows: its format is empty and
  // the field reads "3".
  EXPECT_EQ(f.Alternate, "%+8.2e");
  EXPECT_TRUE(f.Signed);
  EXPECT_EQ(f.Digits, 8);
  EXPECT_EQ(f.Decimals, 2);
  EXPECT_EQ(f.Format, Conversion::Exp);
  EXPECT_EQ(f.Trigger, "12");
  EXPECT_EQ(f.Mask, "1");
  EXPECT_TRUE(f.Swap);

  ShowVariable(*state, 2, f);
  EXPECT_EQ(f.TypePosition, 14);
  EXPECT_EQ(f.Alternate, "3");
  EXPECT_FALSE(f.Altern);  // mask 0
  EXPECT_FALSE(f.Swap);    // each variable shows its own swap

  ShowVariable(*state, 3, f);  // a type the list does not hold keeps the entry and the field
  EXPECT_EQ(f.Id, "3");
  EXPECT_EQ(f.TypePosition, 14);
  // The record holds alternate location 9 and an empty format; the "3" is left from variable 2, so
  // neither of them was written.
  EXPECT_EQ(f.Alternate, "3");
  EXPECT_EQ(f.Label, "Odd");

  ShowVariable(*state, 4, f);
  EXPECT_EQ(f.TypePosition, 15);
  EXPECT_EQ(f.Alternate, "77");

  // Code 17 takes the path of the numbers: the format goes to the field and into the frame. Exp
  // and 2 decimals, read from variable 0, give way to Decimal and 0.
  ShowVariable(*state, 5, f);
  EXPECT_EQ(f.TypePosition, 17);
  EXPECT_EQ(f.Alternate, "%+5.0f");
  EXPECT_EQ(f.Format, Conversion::Decimal);
  EXPECT_EQ(f.Decimals, 0);
}

// Starts with three variables that hold the values of a fresh add. SetUp calls the base version
// first, so calling it again rebuilds the state as well as the three rows.
class StoringAVariable : public VariablesModel {
 protected:
  void SetUp() override {
    VariablesModel::SetUp();
    Labels({"Var0", "Var1", "Var2"});
    for (int i = 0; i < 3; ++i) Var(i).Label = Var(i).CsvHeader = "Var" + std::to_string(i);
  }
  // Returns a new form for each call, so whatever ShowVariable does not set comes from the
  // defaults of VariableForm and not from an earlier variable.
  VariableForm Shown(int row) {
    VariableForm f;
    ShowVariable(*state, row, f);
    return f;
  }
};

TEST_F(StoringAVariable, NumericHexFormat) {
  VariableForm f = Shown(1);
  f.Signed = false;
  f.Digits = 3;
  f.Decimals = 1;
  f.Format = Conversion::Hex;
  EXPECT_EQ(StoreVariable(*state, f), StoreOutcome::Stored);
  // StoreVariable changes the form as well: for a number it builds the text from the frame and
  // puts it in the Alternate field, replacing the "%+5.0f" that was shown.
  EXPECT_EQ(f.Alternate, "% 3.1x");
  const VariableRecord expected{35, 0, "% 3.1x", "Var1", 35, 0, 1, 0, "Var1"};
  EXPECT_EQ(Var(1), expected);
  EXPECT_TRUE(state->Editor.ProjectModified);
}

TEST_F(StoringAVariable, Cases) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything; an edit can use only
    // the form it is given.
    void (*edit)(VariableForm&);
    StoreOutcome outcome;
    VariableRecord record;  // variable 1 afterwards
  };
  const VariableRecord unchanged{35, 0, "%+5.0f", "Var1", 35, 0, 1, 0, "Var1"};
  const Case cases[] = {
      {"untouched", [](VariableForm&) {}, StoreOutcome::Stored, unchanged},
      {"string ram without alternate",
       [](VariableForm& f) {
         f.TypePosition = 13;
         ApplyTypeChoice(f);
         // This has to follow ApplyTypeChoice, which ticks the box because the mask is 1. With the
         // box cleared, mask 0 is stored whatever the Mask field says.
         f.Altern = false;
         f.Register = "1220";
         f.Alternate = "1230";
         f.Trigger = "40";
       },
       StoreOutcome::Stored, {1220, 13, "1230", "Var1", 1230, 40, 0, 0, "Var1"}},
      {"string eprom with alternate",
       [](VariableForm& f) {
         f.TypePosition = 14;
         ApplyTypeChoice(f);
         f.Register = "2";
         f.Alternate = "5";
         f.Trigger = "600";
         f.Mask = "16";
         f.Swap = true;
         f.Label = "Site";
         f.CsvHeader = "SiteCsv";
       },
       StoreOutcome::Stored, {2, 14, "5", "Site", 5, 600, 16, 1, "SiteCsv"}},
      {"mask 0 refused",
       [](VariableForm& f) {
         // The box is ticked with a mask of zero, which is refused for a string type. The other
         // fields are edited too, to prove that a refusal stores none of them.
         f.TypePosition = 13;
         f.Altern = true;
         f.Mask = "0";
         f.Register = "1220";
         f.Label = "New";
         f.CsvHeader = "NewCsv";
         f.Swap = true;
       },
       StoreOutcome::MaskRejected, unchanged},
      {"mask 00 refused",
       [](VariableForm& f) {
         f.TypePosition = 14;
         f.Altern = true;
         f.Mask = "00";
       },
       StoreOutcome::MaskRejected, unchanged},
      {"hidden Set Altern. with mask 0 on a number",
       [](VariableForm& f) {
         // The refusal concerns the string types. For a number the same box and mask are accepted
         // and mask 0 is stored.
         f.Altern = true;
         f.Mask = "0";
       },
       StoreOutcome::Stored, {35, 0, "%+5.0f", "Var1", 35, 0, 0, 0, "Var1"}},
      {"a --- entry stores uInt",
       [](VariableForm& f) {
         f.TypePosition = 7;
         f.Signed = true;
         f.Digits = 4;
         f.Decimals = 2;
         f.Format = Conversion::Decimal;
       },
       StoreOutcome::Stored, {35, 0, "%+4.2f", "Var1", 35, 0, 1, 0, "Var1"}},
      {"date keeps a built format",
       [](VariableForm& f) { f.TypePosition = 16; },
       StoreOutcome::Stored, {35, 16, "%+5.0f", "Var1", 35, 0, 1, 0, "Var1"}},
      {"texts that are no whole numbers leave their fields",
       [](VariableForm& f) {
         f.TypePosition = 13;
         // A text that cannot be used leaves the old number: location 35, alternate location 35,
         // trigger 0 and mask 1. The mask has a narrower range than 32 bits, since 40000 is a
         // valid whole number and is still not taken. The output format receives the Alternate
         // text just as typed.
         f.Register = "x12";
         f.Alternate = "1,5";  // 1.5 or fifteen, where the decimal separator is a point
         f.Trigger = "99999999999";
         f.Mask = "40000";
       },
       StoreOutcome::Stored, {35, 13, "1,5", "Var1", 35, 0, 1, 0, "Var1"}},
      {"numbers the desktop converts to whole ones, rounded halves to even",
       [](VariableForm& f) {
         f.TypePosition = 13;
         // The numbers become 36, 25, 7 and 2, the last because a half goes to the even neighbour.
         // The output format keeps the typed "2.5e1" while the alternate location gets 25.
         f.Register = "36.";
         f.Alternate = "2.5e1";
         f.Trigger = "+7";
         f.Mask = "2.5";
       },
       StoreOutcome::Stored, {36, 13, "2.5e1", "Var1", 25, 7, 2, 0, "Var1"}},
      {"negative mask",
       [](VariableForm& f) {
         f.TypePosition = 13;
         // Only a mask of zero is refused, so -1 is stored. The Alternate field still shows
         // "%+5.0f", which is no number, and the alternate location stays 35.
         f.Mask = "-1";
       },
       StoreOutcome::Stored, {35, 13, "%+5.0f", "Var1", 35, 0, -1, 0, "Var1"}},
      {"tabs in label and header",
       [](VariableForm& f) {
         // The list lines use tabs between their columns, so a tab inside a text would shift the
         // columns after it. Each one is stored as a space.
         f.Label = "a\tb";
         f.CsvHeader = "\tc";
       },
       StoreOutcome::Stored, {35, 0, "%+5.0f", "a b", 35, 0, 1, 0, " c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own state: a record stored by one case, or the modified mark it sets,
    // would otherwise reach the next.
    SetUp();
    VariableForm f = Shown(1);
    c.edit(f);
    const VariableRecord v0 = Var(0);
    const VariableRecord v2 = Var(2);
    EXPECT_EQ(StoreVariable(*state, f), c.outcome);
    EXPECT_EQ(Var(1), c.record);
    EXPECT_EQ(Var(0), v0);
    EXPECT_EQ(Var(2), v2);
    EXPECT_EQ(state->Editor.ProjectModified, c.outcome == StoreOutcome::Stored);
  }
}

TEST_F(StoringAVariable, TheIdMustNameAVariableInUse) {
  // Three variables are in use, so valid ids are 0 to 2 and "3" is the first one past the end.
  const char* ids[] = {"", "abc", "3", "-1", "255"};
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    VariableForm f = Shown(1);
    f.Id = id;
    f.Label = "Lost";
    // The auto makes this a copy of the whole table, so the comparison also covers the rows that
    // are not in use.
    const auto before = state->Project.Variables;
    EXPECT_EQ(StoreVariable(*state, f), StoreOutcome::NoRecord);
    EXPECT_EQ(state->Project.Variables, before);
    EXPECT_FALSE(state->Editor.ProjectModified);
  }
}

TEST_F(StoringAVariable, NumericToStringAndBack) {
  // A numeric variable made "String (Ram)" keeps the alternate location typed for it.
  VariableForm f = Shown(0);
  f.TypePosition = 13;
  ApplyTypeChoice(f);
  f.Alternate = "1234";
  ASSERT_EQ(StoreVariable(*state, f), StoreOutcome::Stored);
  // For a string the one Alternate text goes to two places: read as a number into the alternate
  // location, and as typed into the output format.
  EXPECT_EQ(Var(0).AltLocation, 1234);
  EXPECT_EQ(Var(0).OutputFormat, "1234");

  // Made "uInt" again it gets the text of the frame as the frame stands: a fresh panel shows
  // no sign, 5 digits, 5 decimals and no conversion, and a string does not change it.
  VariableForm g;
  ShowVariable(*state, 0, g);
  g.TypePosition = 0;
  ApplyTypeChoice(g);
  ASSERT_EQ(StoreVariable(*state, g), StoreOutcome::Stored);
  EXPECT_EQ(Var(0).Format, 0);
  EXPECT_EQ(Var(0).OutputFormat, "% 5.5f");
  // Storing a number does not touch the alternate location, so the 1234 typed for the string is
  // still there.
  EXPECT_EQ(Var(0).AltLocation, 1234);
}

TEST_F(StoringAVariable, ShowingAndStoringKeepsTheVariable) {
  state->Project.VariableCount = 3;
  // The format text and the alternate location have to agree here. Showing a string takes the
  // number 1230 and storing writes it to both, so a differing text would not come back. For a
  // number the format has to be one that the frame can rebuild, such as "% 7.0x".
  Var(0) = {1220, 13, "1230", "Dir", 1230, 40, 8, 1, "D"};
  Var(1) = {40, 3, "% 7.0x", "Count", 40, 0, 0, 0, "C"};
  Var(2) = {1, 14, "2", "SN", 2, 44, 1, 1, "SN"};
  // One panel for all of them, as in the window: nothing of one variable may reach another.
  VariableForm f;
  // Going forward and then back covers the change from a string to a number and from a number to a
  // string, both with the same form.
  for (int row : {0, 1, 2, 1, 0}) {
    SCOPED_TRACE(row);
    const VariableRecord before = Var(row);
    ShowVariable(*state, row, f);
    ASSERT_EQ(StoreVariable(*state, f), StoreOutcome::Stored);
    EXPECT_EQ(Var(row), before);
  }
}

// ---- strings and text blocks ----------------------------------------------------------------

TEST_F(VariablesModel, StoringAString) {
  struct Case {
    int device;
    RowChoice row;
    std::string text;
    bool stored;
    std::string expected;
  };
  std::string accented;
  for (int i = 0; i < 40; ++i) accented += "\xC3\xA8";  // "è", two bytes each
  // A string is cut to 32 characters, not bytes: 40 accented letters take 80 bytes, and the 32
  // that are kept take 64. kRowUsb32 has 128 strings, so row 127 is the last and 128 is refused.
  const Case cases[] = {
      {kRowUsb32, 5, "Hello", true, "Hello"},
      {kRowUsb32, 127, "Last", true, "Last"},
      {kRowUsb32, 0, std::string(40, 'x'), true, std::string(32, 'x')},
      {kRowUsb32, 1, accented, true, accented.substr(0, 64)},
      {kRowUsb32, std::nullopt, "None", false, ""},
      {kRowUsb32, 128, "Past", false, ""},
      {kRowZlv9011Usb, 0, "NoStrings", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    Select(c.device);
    EXPECT_EQ(StoreString(*state, c.row, c.text), c.stored);
    EXPECT_EQ(state->Editor.ProjectModified, c.stored);
    if (c.stored) {
      EXPECT_EQ(state->Project.StringTable[static_cast<std::size_t>(*c.row)].Text, c.expected);
    } else {
      // Checks the whole table, so a text written to a wrong row would be noticed too. This needs
      // the blank table that SetUp provides for each case.
      for (const StringEntry& s : state->Project.StringTable) EXPECT_EQ(s.Text, "");
    }
  }
}

TEST_F(VariablesModel, StoringATextBlock) {
  auto& blocks = state->Project.TextBlocks;
  blocks[3].Description = "Old";
  EXPECT_TRUE(StoreTextBlock(*state, 3, "Alarm", "line 1\nline 2"));
  EXPECT_EQ(blocks[3].Text, "line 1\r\nline 2");
  EXPECT_EQ(blocks[3].Description, "Alarm");
  EXPECT_TRUE(state->Editor.ProjectModified);

  // Without block names the description is not the project's to keep.
  Select(kRowZlv9000UsbB2);
  EXPECT_TRUE(StoreTextBlock(*state, 1, "Ignored", "text"));
  EXPECT_EQ(blocks[1].Text, "text");
  EXPECT_EQ(blocks[1].Description, "");
  // This device type has two blocks, rows 0 and 1, so row 2 is refused although the table itself
  // has such an entry.
  EXPECT_FALSE(StoreTextBlock(*state, 2, "Past", "past"));
  EXPECT_EQ(blocks[2].Text, "");

  // No row: nothing written, the project marked all the same.
  state->Editor.ProjectModified = false;
  EXPECT_FALSE(StoreTextBlock(*state, std::nullopt, "d", "t"));
  EXPECT_TRUE(state->Editor.ProjectModified);
}

TEST_F(VariablesModel, TextBlockLengthCountsCrLf) {
  auto& block = state->Project.TextBlocks[0];
  struct Case {
    std::string editor;
    std::string stored;
  };
  // The limit is 512 characters, counted after a line break has become two. With 510 before it the
  // break fills the text exactly and the "y" is dropped. With 511 just one place is left, so the
  // whole break goes.
  const Case cases[] = {
      {std::string(600, 'x'), std::string(512, 'x')},
      {std::string(512, 'x'), std::string(512, 'x')},
      {std::string(510, 'x') + "\ny", std::string(510, 'x') + "\r\n"},
      {std::string(511, 'x') + "\ny", std::string(511, 'x')},  // no half line break
  };
  for (const Case& c : cases) {
    StoreTextBlock(*state, 0, "", c.editor);
    EXPECT_EQ(block.Text, c.stored);
  }
}

TEST_F(VariablesModel, BlockLineBreaks) {
  EXPECT_EQ(BlockTextForEditor("a\r\nb\r\n"), "a\nb\n");
  // A lone carriage return passes to the editor unchanged, but on the way back it becomes a full
  // line break, so such a text does not survive the round trip. An existing "\r\n" is not doubled.
  EXPECT_EQ(BlockTextForEditor("a\rb"), "a\rb");
  EXPECT_EQ(BlockTextFromEditor("a\nb"), "a\r\nb");
  EXPECT_EQ(BlockTextFromEditor("a\r\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(BlockTextFromEditor("a\rb"), "a\r\nb");
}

TEST_F(VariablesModel, EditionButtons) {
  struct Case {
    bool brandA;
    bool brandB;
    bool rq;
    bool systemVar;
    bool rqVar;
  };
  // SystemVar is shown when either brand switch is set. RqVar needs the RQ switch and gives way to
  // brand A but not to brand B, as the last two rows show.
  const Case cases[] = {
      {true, false, false, true, false},  {false, false, false, false, false},
      {false, false, true, false, true},  {false, true, false, true, false},
      {true, false, true, true, false},   {false, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.brandA) + std::to_string(c.brandB) + std::to_string(c.rq));
    BuildSwitches s;
    s.EditionBrandA = c.brandA;
    s.EditionBrandB = c.brandB;
    s.EditionCustomerRQ = c.rq;
    const EditionButtons b = ShownEditionButtons(s);
    EXPECT_EQ(b.SystemVar, c.systemVar);
    EXPECT_EQ(b.RqVar, c.rqVar);
  }
}

}  // namespace
}  // namespace qvr
