// The linearisation tables without the window: the check of the fields, the store into the
// table set with its placement words, the rows shown, and the file of one table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "project/project_text.h"
#include "tables/table_file.h"
#include "tables/tables_logic.h"
#include "support/ui_texts.h"

namespace qvr::test {
namespace {

// The point count comes from `inputs` alone and `outputs` is indexed with it, so both lists must
// have the same length. Entries past the count stay as a default LinTable has them, which lets a
// whole-table comparison with a table read back succeed.
LinTable Table(std::string name, std::vector<double> inputs, std::vector<double> outputs) {
  LinTable t;
  t.Nome = std::move(name);
  t.Npunti = static_cast<std::uint8_t>(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    t.Ingresso[i] = inputs[i];
    t.Uscita[i] = outputs[i];
  }
  return t;
}

// A table of a given size with its points left at their defaults, for tests where just the name,
// the count and the placement words matter.
LinTable Points(std::string name, int points) {
  LinTable t;
  t.Nome = std::move(name);
  t.Npunti = static_cast<std::uint8_t>(points);
  return t;
}

// The count is a text so that a test can pass one that is no number. Both lists may be shorter
// than the rows but not longer, since they are copied in by index without a check.
TableFields Fields(std::string name, std::string count, std::vector<std::string> inputs,
                   std::vector<std::string> outputs) {
  TableFields f;
  f.name = std::move(name);
  f.count = std::move(count);
  // Rows a test does not give read as zero, so a refusal comes from the field the test spoils. An
  // explicit "" still replaces the "0", as in the empty output case below.
  f.inputs.fill("0");
  f.outputs.fill("0");
  for (std::size_t i = 0; i < inputs.size(); ++i) f.inputs[i] = inputs[i];
  for (std::size_t i = 0; i < outputs.size(); ++i) f.outputs[i] = outputs[i];
  return f;
}

TEST(TableFile, TwoPointTableIsNameCountInputsOutputsEachNumberAfterABlank) {
  // A, 2, 0, 1, 10, 20: one value a line, CR LF, a blank in place of a sign that is not minus.
  const std::string expected = {0x41, 0x0D, 0x0A,                    // A
                                0x20, 0x32, 0x0D, 0x0A,              // " 2"
                                0x20, 0x30, 0x0D, 0x0A,              // " 0"
                                0x20, 0x31, 0x0D, 0x0A,              // " 1"
                                0x20, 0x31, 0x30, 0x0D, 0x0A,        // " 10"
                                0x20, 0x32, 0x30, 0x0D, 0x0A};       // " 20"
  const LinTable a = Table("A", {0, 1}, {10, 20});
  EXPECT_EQ(WriteTableText(a), expected);

  FileReport report("a.csv", test::UiTextsOf(LangEnglish));
  const std::optional<LinTable> read = ReadTableText(expected, report);
  ASSERT_TRUE(read);
  // Compares the whole table, so a value in the wrong column or at the wrong index fails here as
  // well.
  EXPECT_EQ(*read, a);
  EXPECT_EQ(report.ProblemCount(), 0);
}

TEST(TableFile, NamesWithACommaAreQuotedAndReadBackWhole) {
  const LinTable t = Table("a,b", {-2, 1.5}, {0.25, 3});
  const std::string bytes = WriteTableText(t);
  // The file drops the zero before the point, so 0.25 becomes " .25", and -2 has its minus where
  // the other numbers have a blank. Without the quotes the comma in the name would split it, as a
  // comma separates values in this format.
  EXPECT_EQ(bytes, "\"a,b\"\r\n 2\r\n-2\r\n 1.5\r\n .25\r\n 3\r\n");
  FileReport report("t.csv", test::UiTextsOf(LangEnglish));
  const std::optional<LinTable> read = ReadTableText(bytes, report);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Nome, "a,b");
  EXPECT_EQ(*read, t);
}

// Values that need sixteen or seventeen digits are written with them and read back equal,
// through the file and through the fields; fifteen digits keep their short text.
TEST(TableFile, ValuesOfSixteenAndSeventeenDigitsReadBackEqual) {
  // 2147483647214748 has sixteen digits. 0.1 + 0.2 is not the double 0.3 and needs seventeen
  // digits to come back as the same value, so fewer digits would fail the exact comparisons below.
  const LinTable t = Table("Long", {2147483647214748.0, 0.1 + 0.2, 0.5}, {1.0 / 3.0, -123456789.12345678, 1e20});
  const std::string bytes = WriteTableText(t);
  EXPECT_EQ(bytes,
            "Long\r\n 3\r\n 2.147483647214748E+15\r\n .30000000000000004\r\n .5\r\n"
            " .3333333333333333\r\n-123456789.12345678\r\n 1E+20\r\n");
  FileReport report("long.csv", test::UiTextsOf(LangEnglish));
  const std::optional<LinTable> read = ReadTableText(bytes, report);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, t);

  TableFields fields;
  // The fields use another notation than the file: the first input is written in full instead of
  // with E+15, and a fraction keeps its leading zero, "0,3..." against " .3...".
  ShowTable(fields, t, ',');
  EXPECT_EQ(fields.inputs[0], "2147483647214748");
  EXPECT_EQ(fields.inputs[1], "0,30000000000000004");
  EXPECT_EQ(fields.inputs[2], "0,5");
  EXPECT_EQ(fields.outputs[0], "0,3333333333333333");
  const TableCheck check = CheckTableInput(fields, ',', test::UiTextsOf(LangEnglish));
  ASSERT_TRUE(check.table) << check.message;
  // The second round trip, from table to field texts and back, must also return the same doubles,
  // or pressing OK on an untouched table would alter it.
  EXPECT_EQ(*check.table, t);
}

TEST(TableFile, PointCountsUpToTheRowsAreRead) {
  // 27..33 exceed what a table stores but fit the rows: the window asks for a smaller N.
  std::string bytes = "Big\r\n 33\r\n";
  // Value i goes to input i while i is below 33 and to output i - 33 after that. Input 32 is
  // therefore 32, output 0 is 33 and output 32 is 65.
  for (int i = 0; i < 66; ++i) bytes += " " + std::to_string(i) + "\r\n";
  FileReport report("big.csv", test::UiTextsOf(LangEnglish));
  const std::optional<LinTable> read = ReadTableText(bytes, report);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Npunti, 33);
  EXPECT_EQ(read->Ingresso[32], 32);
  EXPECT_EQ(read->Uscita[0], 33);
  EXPECT_EQ(read->Uscita[32], 65);
}

TEST(TableFile, DamagedFilesAreRefusedNamingTheLine) {
  struct Damaged {
    const char* name;
    std::string bytes;
    int line;
    std::string what;
  };
  const std::vector<Damaged> cases = {
      {"empty", "", 1, "the file ends before the table name"},
      {"ends after the name", "A\r\n", 2, "the file ends before N"},
      {"N is a text", "A\r\nten\r\n 0\r\n", 2, "not a number: \"ten\""},
      {"N below 2", "A\r\n 1\r\n 0\r\n 5\r\n", 2, "N = 1 is outside 2..33"},
      {"N above the rows", "A\r\n 34\r\n 0\r\n", 2, "N = 34 is outside 2..33"},
      {"N not whole", "A\r\n 2.5\r\n 0\r\n", 2, "N = 2.5 is outside 2..33"},
      {"ends among the inputs", "A\r\n 3\r\n 0\r\n 1\r\n", 5, "the file ends after 2 of 3 inputs"},
      {"ends among the outputs", "A\r\n 2\r\n 0\r\n 1\r\n 10\r\n", 6, "the file ends after 1 of 2 outputs"},
      {"a text among the inputs", "A\r\n 2\r\n 0\r\none\r\n 10\r\n 20\r\n", 4, "not a number: \"one\""},
      {"a comma decimal", "A\r\n 2\r\n 0\r\n 1\r\n 1,5\r\n 20\r\n", 6, "more values than 2 points hold"},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    FileReport report("t.csv", test::UiTextsOf(LangEnglish));
    EXPECT_FALSE(ReadTableText(c.bytes, report));
    // Reading stops at the first fault, so one problem is reported. The assertion also guards the
    // index 0 used next.
    ASSERT_EQ(report.Problems().size(), 1u);
    EXPECT_EQ(report.Problems()[0].line, c.line);
    EXPECT_EQ(report.Problems()[0].what, c.what);
    EXPECT_EQ(TableFileFault(report), "t.csv, line " + std::to_string(c.line) + ": " + c.what);
  }
}

TEST(TableCheck, CommaLocaleFieldsAreReadAndWrittenToTheFileWithAPoint) {
  // The blanks around " 0,125 " are ignored, and the separator passed in decides how the texts are
  // read, whatever the desktop's locale.
  const TableCheck check = CheckTableInput(Fields("T", "2", {"2,5", "-1"}, {" 0,125 ", "7"}), ',', test::UiTextsOf(LangEnglish));
  ASSERT_TRUE(check.table) << check.message;
  EXPECT_EQ(check.table->Ingresso[0], 2.5);
  EXPECT_EQ(check.table->Uscita[0], 0.125);
  EXPECT_EQ(WriteTableText(*check.table), "T\r\n 2\r\n 2.5\r\n-1\r\n .125\r\n 7\r\n");

  // Shown again in the user's notation.
  TableFields shown = Fields("", "8", {}, {});
  // The name, the count and the first N rows are replaced: "8" becomes "2" here.
  ShowTable(shown, *check.table, ',');
  EXPECT_EQ(shown.inputs[0], "2,5");
  EXPECT_EQ(shown.outputs[0], "0,125");
  EXPECT_EQ(shown.count, "2");
  EXPECT_EQ(shown.inputs[2], "0");  // rows past N keep their texts
}

TEST(TableCheck, RefusalsNameWhatIsWrong) {
  struct Refused {
    const char* name;
    TableFields fields;
    char separator;
    std::string message;
  };
  // Points are numbered from 1 in the messages, so the "x" at index 1 is point 2. A count that is
  // no number gets its own message, while 1 and 27 get the one for the range. "10.000" on a comma
  // desktop could mean ten or ten thousand, so it is refused instead of guessed.
  const std::vector<Refused> cases = {
      {"no name", Fields("", "2", {}, {}), '.', kCheckTableName},
      {"double quote in the name", Fields("12\" pipe", "2", {}, {}), '.',
       "The table name must not contain a double quote (\")"},
      {"count no number", Fields("T", "a", {}, {}), '.', "N Points: \"a\" is not a number"},
      {"count 1", Fields("T", "1", {}, {}), '.', kCheckPointCount},
      {"count 27", Fields("T", "27", {}, {}), '.', kCheckPointCount},
      {"input no number", Fields("T", "3", {"0", "x"}, {}), '.', "Input of point 2 is not a number"},
      {"output empty", Fields("T", "2", {}, {""}), '.', "Output of point 1 is not a number"},
      {"point grouping thousands where the separator is a comma", Fields("T", "2", {"10.000"}, {}), ',',
       "Input of point 1 is not a number"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    const TableCheck check = CheckTableInput(c.fields, c.separator, test::UiTextsOf(LangEnglish));
    EXPECT_FALSE(check.table);
    EXPECT_EQ(check.message, c.message);
  }
  // Past the count nothing is read: a bad row 3 of a 2-point table passes.
  EXPECT_TRUE(CheckTableInput(Fields("T", "2,9", {"0", "1", "x"}, {}), ',', test::UiTextsOf(LangEnglish)).table);
}

TEST(TableStore, OverwritesOnlyTheSelectedTableOfTheSameName) {
  auto project = std::make_unique<ProjectTables>();
  // The index after the table is the selected one, and -1 means no selection, so the table is
  // appended.
  TableStore s = StoreTable(*project, Table("T1", {0, 1, 2}, {0, 10, 20}), -1, test::UiTextsOf(LangEnglish));
  EXPECT_TRUE(s.added);
  EXPECT_EQ(s.target, 0);
  EXPECT_EQ(project->LinTableCount, 1);

  // Slot 0 is selected and already holds the name T1, and both conditions together make this an
  // overwrite.
  s = StoreTable(*project, Table("T1", {5, 6}, {7, 8}), 0, test::UiTextsOf(LangEnglish));
  EXPECT_FALSE(s.added);
  EXPECT_EQ(project->LinTables[0].Npunti, 2);
  EXPECT_EQ(project->LinTables[0].Ingresso[1], 6);
  EXPECT_EQ(project->LinTables[0].Ingresso[2], 2);  // entries past N keep their values

  // Neither name equals the selected T1, and "t1" shows that the comparison is case-sensitive.
  for (const char* other : {"T2", "t1"}) {
    SCOPED_TRACE(other);
    const int before = project->LinTableCount;
    s = StoreTable(*project, Table(other, {0, 1}, {0, 1}), 0, test::UiTextsOf(LangEnglish));
    EXPECT_TRUE(s.added);
    // A table that is added goes into the slot after the last used one, whose index is the count
    // before the store.
    EXPECT_EQ(s.target, before);
    EXPECT_EQ(project->LinTables[0].Nome, "T1");
  }
  // The name of a table other than the selected one adds a second table of that name.
  s = StoreTable(*project, Table("T2", {0, 1}, {0, 1}), 0, test::UiTextsOf(LangEnglish));
  EXPECT_TRUE(s.added);
  // Names need not be unique, so a table is identified by its index and not by its name.
  EXPECT_EQ(TableNames(*project), (std::vector<std::string>{"T1", "T2", "t1", "T2"}));
}

TEST(TableStore, ATenthTableIsRefusedButNinthCanBeOverwritten) {
  auto project = std::make_unique<ProjectTables>();
  for (int i = 0; i < kLinTableSlots; ++i) ASSERT_TRUE(StoreTable(*project, Points("T" + std::to_string(i), 2), -1, test::UiTextsOf(LangEnglish)).Ok());
  // A full copy, so that the comparison after the refusal covers the points and placement words
  // too, not just the count.
  const ProjectTables before = *project;
  const TableStore refused = StoreTable(*project, Points("T9", 2), -1, test::UiTextsOf(LangEnglish));
  EXPECT_FALSE(refused.Ok());
  EXPECT_EQ(refused.message, "9 tables at most: choose a table to overwrite it");
  EXPECT_EQ(project->LinTableCount, kLinTableSlots);
  EXPECT_TRUE(project->LinTables == before.LinTables);

  // With all nine slots taken, index 8 selected and its name T8 kept, the store needs no free slot
  // and succeeds.
  EXPECT_TRUE(StoreTable(*project, Points("T8", 5), 8, test::UiTextsOf(LangEnglish)).Ok());
  EXPECT_EQ(project->LinTables[8].Npunti, 5);
}

TEST(TableStore, EveryStoreLaysTheTablesOutAgain) {
  auto project = std::make_unique<ProjectTables>();
  ASSERT_TRUE(StoreTable(*project, Points("A", 10), -1, test::UiTextsOf(LangEnglish)).Ok());
  // The first table starts at -20 and 10 points take two chunks of 8, hence -22.
  EXPECT_EQ(project->LinTables[0].Placement2, -22);
  // B starts at -22 - Int(10 / 8) + 1 = -22 and its 26 points take four chunks, which gives the
  // -26 checked below.
  ASSERT_TRUE(StoreTable(*project, Points("B", 26), -1, test::UiTextsOf(LangEnglish)).Ok());
  ASSERT_TRUE(StoreTable(*project, Points("C", 2), -1, test::UiTextsOf(LangEnglish)).Ok());
  // s = -26 - Int(26 / 8) + 1 = -28, one chunk of 8 points.
  EXPECT_EQ(project->LinTables[1].Placement2, -26);
  EXPECT_EQ(project->LinTables[2].Placement2, -29);

  // An overwrite that changes a count moves the tables after it.
  ASSERT_TRUE(StoreTable(*project, Points("A", 2), 0, test::UiTextsOf(LangEnglish)).Ok());
  // Two points need one chunk, so A ends at -21 instead of -22, and B has to follow it although B
  // itself was not stored again.
  EXPECT_EQ(project->LinTables[0].Placement2, -21);
  EXPECT_EQ(project->LinTables[1].Placement2, -24);  // s = -21 - 0 + 1 = -20, 4 chunks
}

// Rows count from 0 and both ends of a window are included. With 12 points the last position is 12
// - 8 = 4, so a scroll of 9 is held there and shows rows 4 to 11. Up to 33 points are covered
// because a file may bring that many.
TEST(TableRows, AtMostEightRowsShowAndTheWindowStopsAtTheLast) {
  struct Case {
    int points;
    int scroll;
    ShownRows shown;
  };
  const std::vector<Case> cases = {
      {5, 0, {0, 4}}, {8, 0, {0, 7}}, {12, 0, {0, 7}}, {12, 4, {4, 11}}, {12, 9, {4, 11}}, {26, 18, {18, 25}},
      {33, 25, {25, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " at " + std::to_string(c.scroll));
    EXPECT_EQ(RowWindow(c.points, c.scroll), c.shown);
  }
  EXPECT_EQ(LastScrollPosition(8), 0);
  EXPECT_EQ(LastScrollPosition(12), 4);
}

// The whole part is rounded down, not toward zero: "-0.5" gives -1. A huge number such as "1e9" is
// capped at 1000, which is still far above the 26 points that can be stored, and an empty text
// gives no count at all.
TEST(TableCheck, CountChangeTakesTheWholePartOfTheNumber) {
  EXPECT_EQ(PointCount("12", '.'), 12);
  EXPECT_EQ(PointCount("2,9", ','), 2);
  EXPECT_EQ(PointCount("-0.5", '.'), -1);
  EXPECT_EQ(PointCount("", '.'), std::nullopt);
  EXPECT_EQ(PointCount("1e9", '.'), 1000);
  EXPECT_FALSE(PointCountStorable(1));
  EXPECT_TRUE(PointCountStorable(26));
  EXPECT_FALSE(PointCountStorable(27));
}

}  // namespace
}  // namespace qvr::test
