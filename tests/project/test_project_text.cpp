/*
 * Checks the text form of project files in both directions: values turned into lines, and bytes
 * taken apart into values again. ProjectWriter gathers lines into code page bytes; ValueReader
 * walks such bytes from front to back, and its typed reads (Text, Integer, Flag) share one
 * position with Next, so the order of calls decides what each one gets. What cannot be read as it
 * stands goes to the FileReport handed to the reader. Table rows that count problems build a fresh
 * report and reader, so no count or position carries over from one row to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "project/project_text.h"
#include "support/ui_texts.h"

namespace qvr {
namespace {

// A blank stands where a minus sign would, and one more blank follows the digits. The smallest
// 64-bit value is in the list because its magnitude does not fit the signed type, so negating it
// before printing would overflow.
TEST(ProjectLineForms, NumberLines) {
  EXPECT_EQ(NumberLine(26), " 26 ");
  EXPECT_EQ(NumberLine(-1), "-1 ");
  EXPECT_EQ(NumberLine(0), " 0 ");
  EXPECT_EQ(NumberLine(-32768), "-32768 ");
  EXPECT_EQ(NumberLine(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808 ");
}

struct DecimalCase {
  double value;
  const char* text;
};

// Fifteen significant digits decide the form. 123456789012345 has just fifteen and stays plain,
// while 1e15 would need sixteen and takes an exponent. Small values stay plain while their digits
// fit: 2.5e-5 gives .000025, but 1.5e-7 gives 1.5E-07. The zero before the point is dropped, and
// both negative zero and NaN are written as 0.
TEST(ProjectLineForms, DecimalTexts) {
  const DecimalCase cases[] = {
      {0.5, ".5"},
      {-0.5, "-.5"},
      {99.5, "99.5"},
      {100, "100"},
      {-1250.25, "-1250.25"},
      {1e20, "1E+20"},
      {1e100, "1E+100"},
      {1.5e-7, "1.5E-07"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {0.1 + 0.2, ".3"},  // fifteen significant digits
      {1.0 / 3.0, ".333333333333333"},
      {0.00001, ".00001"},
      {2.5e-5, ".000025"},
      {0.000001, "1E-06"},
      {0.0, "0"},
      {-0.0, "0"},
      {std::nan(""), "0"},
  };
  for (const DecimalCase& c : cases) EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
  // The two line forms differ at the end: the number line closes with a blank, the text line does
  // not. Both put a blank in place of a missing minus sign.
  EXPECT_EQ(DecimalNumberLine(99.5), " 99.5 ");
  EXPECT_EQ(DecimalNumberLine(-0.5), "-.5 ");
  EXPECT_EQ(DecimalTextLine(0.5), " .5");
  EXPECT_EQ(DecimalTextLine(-3), "-3");
}

// Text goes in as UTF-8 and comes out with one byte a character: é as E9, the euro sign as 80. A
// true flag takes the form of the number 1, and Decimal has no blank before its line end, as in
// DecimalTextLine.
TEST(ProjectLineForms, WriterEndsEveryLineWithCrLfInTheCodePage) {
  ProjectWriter w;
  w.Text("été €");
  w.Number(7);
  w.Flag(true);
  w.Decimal(0.5);
  w.Line("<FUNC>");
  EXPECT_EQ(w.Bytes(), "\xE9t\xE9 \x80\r\n 7 \r\n 1 \r\n .5\r\n<FUNC>\r\n");
}

struct QuoteCase {
  std::string text;
  std::string written;  // the value as it stands on its line
};

// Quotes are needed where a bare text would be cut or misread: at a comma, at a line break, when
// the first character after any blanks is a quote, or when the whole text equals a tag. Quotes
// inside are then doubled, so a lone quote becomes four: opening, two for the one, closing.
TEST(ProjectLineForms, OnlyTextsThatWouldNotReadBackAreQuoted) {
  const std::vector<QuoteCase> cases = {
      {"", ""},
      {"plain", "plain"},
      {"  leading and trailing  ", "  leading and trailing  "},
      {"%R30", "%R30"},
      {"<...>", "<...>"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "say \"hi\""},  // a quote further in reads back bare
      {"12\" screen", "12\" screen"},
      {"\"", "\"\"\"\""},
      {"\"Big\" tank", "\"\"\"Big\"\" tank\""},  // a first quote would open a quoted value
      {"  \"x", "\"  \"\"x\""},
      {"say \"hi\", then", "\"say \"\"hi\"\", then\""},
      {",", "\",\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"</FUNC>", "\"</FUNC>\""},  // one of the file's tags
      {"<FUNC> no", "<FUNC> no"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(TextValue(c.text, {"<FUNC>", "</FUNC>"}), c.written) << c.text;
    // The writer gets the same tags as TextValue above, so the row of a text equal to a tag is
    // quoted here too.
    ProjectWriter w({"<FUNC>", "</FUNC>"});
    w.Text(c.text);
    // A marker after the text: had the reader stopped short, say at the comma of a,b left bare,
    // Integer would meet the rest of the text instead of 5.
    w.Number(5);
    FileReport report("t", test::UiTextsOf(LangEnglish));
    ValueReader r(w.Bytes(), report);
    std::string back = "unread";
    ASSERT_TRUE(r.Text(back));
    EXPECT_EQ(back, c.text);
    std::int64_t n = 0;
    ASSERT_TRUE(r.Integer(n, 0, 10)) << "the text took exactly its own line: " << c.text;
    EXPECT_EQ(n, 5);
    EXPECT_EQ(report.ProblemCount(), 0);
  }
}

// Each entry of lines is the 1-based line on which the value at the same index begins.
struct ValuesCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> texts;
  std::vector<int> lines;
};

TEST(ProjectValueReader, TakesFilesApartIntoValues) {
  const std::vector<ValuesCase> cases = {
      {"CR LF lines", "a\r\nb\r\n", {"a", "b"}, {1, 2}},
      {"LF-only lines", "a\nb\n", {"a", "b"}, {1, 2}},
      {"a comma ends a value", "a,b\r\nc\r\n", {"a", "b", "c"}, {1, 1, 2}},
      {"a comma before the line end", "a,\r\n", {"a", ""}, {1, 1}},
      {"an empty line", "\r\nx\r\n", {"", "x"}, {1, 2}},
      {"quoted", "\"a,b\"\r\n", {"a,b"}, {1}},
      {"doubled quote", "\"a\"\"b\"\r\n", {"a\"b"}, {1}},
      {"after the closing quote", "\"ab\"xyz,c\r\nd\r\n", {"ab", "c", "d"}, {1, 1, 2}},
      {"blanks before a quote", "  \"ab\"\r\n", {"ab"}, {1}},
      {"blanks of a bare text stay", "  ab  \r\n", {"  ab  "}, {1}},
      {"inch mark", "12\" screen\r\nnext\r\n", {"12\" screen", "next"}, {1, 2}},
      {"two inch marks", "7\" x 5\"\r\nnext\r\n", {"7\" x 5\"", "next"}, {1, 2}},
      {"inch mark at the line end", "DN50 2\"\r\n 3 \r\n", {"DN50 2\"", " 3 "}, {1, 2}},
      {"a comma after an inch mark", "a\"b,c\"d\r\n", {"a\"b", "c\"d"}, {1, 1}},
      {"a quote further in quotes nothing", "<TEXT>\"a,b\"\r\n", {"<TEXT>\"a", "b\""}, {1, 1}},
      {"a comma opening the line after a quoted value", "\"a\"\r\n,b\r\n", {"a", "", "b"}, {1, 2, 2}},
      {"quoted line break", "\"a\r\nb\"\r\nc\r\n", {"a\r\nb", "c"}, {1, 3}},
      {"no final line end", "abc", {"abc"}, {1}},
      {"final CR", "abc\r", {"abc"}, {1}},
      {"lone CR inside", "a\rb\r\n", {"a\rb"}, {1}},
      {"code page", "\xE9t\xE9\r\n", {"été"}, {1}},
  };
  for (const ValuesCase& c : cases) {
    FileReport report("f", test::UiTextsOf(LangEnglish));
    ValueReader r(c.bytes, report);
    std::vector<std::string> texts;
    std::vector<int> lines;
    while (auto v = r.Next()) {
      texts.push_back(v->text);
      lines.push_back(v->line);
    }
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(report.ProblemCount(), 0) << c.name;
  }
}

struct PrefixCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> texts;
  std::vector<int> lines;
};

// A quote directly after the prefix opens a quoted rest only if its closing quote is followed by
// the line end or the end of the file. Otherwise the line is read as bare text with its quotes
// kept, and a comma splits it again: <TEXT>"a",b gives <TEXT>"a" and b. An unclosed quote here
// therefore stays on its own line and reports no problem.
TEST(ProjectValueReader, HeadLinesTakeAQuotedRestThatEndsTheLine) {
  const std::vector<PrefixCase> cases = {
      {"quoted rest", "<TEXT>\"Head, 1\"\r\nx\r\n", {"<TEXT>Head, 1", "x"}, {1, 2}},
      {"doubled quote", "<TEXT>\"\"\"Big\"\" sign\"\r\n", {"<TEXT>\"Big\" sign"}, {1}},
      {"line break", "<TEXT>\"two\r\nlines\"\r\nx\r\n", {"<TEXT>two\r\nlines", "x"}, {1, 3}},
      {"LF-only", "<TEXT>\"a,b\"\nx\n", {"<TEXT>a,b", "x"}, {1, 2}},
      {"end of the file", "<TEXT>\"a,b\"", {"<TEXT>a,b"}, {1}},
      {"bare rest", "<TEXT>Rack 19\" units\r\n", {"<TEXT>Rack 19\" units"}, {1}},
      {"text after the closing quote", "<TEXT>\"Big\" sign\r\nx\r\n", {"<TEXT>\"Big\" sign", "x"}, {1, 2}},
      {"comma after the closing quote", "<TEXT>\"a\",b\r\n", {"<TEXT>\"a\"", "b"}, {1, 1}},
      {"never closed", "<TEXT>\"open\r\nx\r\n", {"<TEXT>\"open", "x"}, {1, 2}},
      {"another line", "\"<TEXT>x\"\r\nplain\r\n", {"<TEXT>x", "plain"}, {1, 2}},
  };
  for (const PrefixCase& c : cases) {
    FileReport report("f", test::UiTextsOf(LangEnglish));
    ValueReader r(c.bytes, report);
    std::vector<std::string> texts;
    std::vector<int> lines;
    while (auto v = r.NextWithPrefix("<TEXT>")) {
      // Only the row whose whole value, prefix included, stands in quotes expects the flag to be
      // set.
      EXPECT_EQ(v->quoted, v->text == "<TEXT>x") << c.name << ": a head is never a quoted value";
      texts.push_back(v->text);
      lines.push_back(v->line);
    }
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(report.ProblemCount(), 0) << c.name;
  }
}

// An unclosed quote runs to the end of the file, line ends included, and is reported at the line
// where it opened. An overlong value is cut at kMaxValueLength and the rest of its line is
// dropped, so the following value is still read properly.
TEST(ProjectValueReader, UnclosedQuoteAndLongLinesAreReported) {
  FileReport report("plant.str", test::UiTextsOf(LangEnglish));
  ValueReader r("ok\r\n\"never closed\r\nmore\r\n", report);
  r.Next();
  auto v = r.Next();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->text, "never closed\r\nmore\r\n");
  ASSERT_EQ(report.Problems().size(), 1u);
  EXPECT_EQ(report.Problems()[0], (FileProblem{"plant.str", 2, "a quoted text has no closing quote"}));

  FileReport longReport("plant.lst", test::UiTextsOf(LangEnglish));
  const std::string huge(kMaxValueLength + 10, 'x');
  ValueReader l(huge + "\r\nnext\r\n", longReport);
  EXPECT_EQ(l.Next()->text.size(), kMaxValueLength);
  EXPECT_EQ(l.Next()->text, "next");
  EXPECT_EQ(longReport.ProblemCount(), 1);
}

TEST(ProjectValueReader, StopTagsEndARecordWithoutBeingRead) {
  FileReport report("f", test::UiTextsOf(LangEnglish));
  ValueReader r("x\r\n</FUNC>\r\n\"</FUNC>\"\r\n", report);
  r.SetStopTags({"<FUNC>", "</FUNC>"});
  std::string field;
  EXPECT_TRUE(r.Text(field));
  EXPECT_EQ(field, "x");
  EXPECT_FALSE(r.Text(field)) << "a bare tag is the file's structure";
  EXPECT_EQ(field, "x");
  EXPECT_TRUE(r.AtTag("</FUNC>"));
  // Next is not held back by stop tags, so it is the way past one; Text would keep returning false
  // at the same place.
  r.Next();
  EXPECT_TRUE(r.Text(field)) << "a quoted one is a text";
  EXPECT_EQ(field, "</FUNC>");
  EXPECT_FALSE(r.Text(field)) << "the end of the file";
}

// An empty value means that the text is not a number.
struct NumberCase {
  const char* text;
  std::optional<double> value;
};

// Blanks around a number are allowed, but the rest must be a number as a whole, so 12abc is
// refused rather than read as 12. Magnitudes beyond a double still count as numbers: too small
// gives 0, too large gives infinity.
TEST(ProjectValueReader, Numbers) {
  const NumberCase cases[] = {
      {" 26 ", 26},    {"-1 ", -1}, {".5", 0.5},  {"-.5", -0.5},
      {"1E+20", 1e20}, {"5.", 5},   {"+3", 3},    {"  -1.5E-07 ", -1.5e-7},
      {"1e-400", 0.0}, {"abc", {}}, {"", {}},     {"1e", {}},
      {"inf", {}},     {"nan", {}}, {"0x10", {}}, {"1,5", {}},
      {"12abc", {}},   {".", {}},   {"- 1", {}},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(*ParseNumber("1E+400")));
}

struct FieldCase {
  const char* value;
  std::int64_t before;
  std::int64_t after;
  int problems;
};

TEST(ProjectValueReader, IntegerFieldsKeepWhatTheyCannotHold) {
  const FieldCase cases[] = {
      {" 7 ", 1, 7, 0},   {"300", 7, 7, 1},  // outside a byte: the field keeps its value
      {"-1", 7, 7, 1},    {"abc", 7, 0, 1},  // not a number: 0
      {"", 7, 0, 0},                         // an empty line is 0
      {"12.5", 0, 12, 0},                    // to the even neighbour
      {"13.5", 0, 14, 0}, {"1E+20", 7, 7, 1},
  };
  for (const FieldCase& c : cases) {
    FileReport report("f", test::UiTextsOf(LangEnglish));
    ValueReader r(std::string(c.value) + "\r\n", report);
    std::int64_t field = c.before;
    // True means that a value was there and has been consumed, even when it did not fit the field
    // or was no number.
    EXPECT_TRUE(r.Integer(field, 0, 255)) << c.value;
    EXPECT_EQ(field, c.after) << c.value;
    EXPECT_EQ(report.ProblemCount(), c.problems) << c.value;
  }
  FileReport report("f", test::UiTextsOf(LangEnglish));
  ValueReader r(" 1 \r\n-1 \r\n 2 \r\n", report);
  bool flag = false;
  r.Flag(flag);
  EXPECT_TRUE(flag);
  r.Flag(flag);
  EXPECT_FALSE(flag) << "only the number 1 is true";
  r.Flag(flag);
  EXPECT_FALSE(flag);
  EXPECT_FALSE(r.Flag(flag)) << "past the end the field keeps its value";
}

TEST(ProjectValueReader, ReportKeepsTheFirstProblemsAndCountsAll) {
  FileReport report("f", test::UiTextsOf(LangEnglish));
  for (int i = 0; i < kMaxKeptProblems + 20; ++i) report.Problem(i + 1, "x");
  EXPECT_EQ(report.Problems().size(), static_cast<std::size_t>(kMaxKeptProblems));
  EXPECT_EQ(report.ProblemCount(), kMaxKeptProblems + 20);
}

struct VersionCase {
  const char* version;
  bool after;
};

// Characters are compared one by one, not as numbers: 1.10 sorts before 1.8 because 1 is less than
// 8 at the third place. An equal text is not after. The byte C3 must count as 195; as a signed
// char it would be negative and sort before the digits.
TEST(ProjectVersion, SortsByUnsignedCodes) {
  const VersionCase cases[] = {
      {"1.9", true}, {"1.7", false}, {"1.8", false},  {"1.8.1", true},    {"1.", false},
      {"", false},   {"2", true},    {"1.10", false}, {"\xC3\xA9", true},
  };
  for (const VersionCase& c : cases) EXPECT_EQ(VersionSortsAfter(c.version, "1.8"), c.after) << c.version;
}

// The first argument of ProblemAt is the index at which the problem is inserted.
TEST(ProjectFileReport, AProblemPutInItsTurnKeepsTheFirstOnes) {
  FileReport report("f", test::UiTextsOf(LangEnglish));
  report.Problem(1, "a");
  report.Problem(3, "c");
  report.ProblemAt(1, 2, "b");
  ASSERT_EQ(report.Problems().size(), 3u);
  EXPECT_EQ(report.Problems()[1], (FileProblem{"f", 2, "b"}));
  EXPECT_EQ(report.Problems()[2].line, 3);

  for (int i = 0; i < 60; ++i) report.Problem(10 + i, "x");  // lines 10..69, kept up to line 56
  // Three problems and sixty more make 63, of which fifty are kept. Index 55 lies beyond those, so
  // this one only raises the count to 64.
  report.ProblemAt(55, 99, "past the kept ones");
  EXPECT_EQ(report.ProblemCount(), 64);
  ASSERT_EQ(report.Problems().size(), 50u);
  EXPECT_EQ(report.Problems()[49].line, 56);

  report.ProblemAt(0, 0, "first");
  EXPECT_EQ(report.ProblemCount(), 65);
  ASSERT_EQ(report.Problems().size(), 50u);
  EXPECT_EQ(report.Problems()[0].line, 0);
  EXPECT_EQ(report.Problems()[49].line, 55) << "the last kept one gives way";
}

}  // namespace
}  // namespace qvr
