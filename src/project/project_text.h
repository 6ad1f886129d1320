#pragma once

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/language_texts.h"

// The text rules every project file shares: one value per line, CR LF line ends, the 8-bit code
// page, the number, flag and decimal line forms, and the value reader that takes the files
// apart again. In memory texts are UTF-8; the bytes of a file are Windows-1252.
namespace qvr {

// The blank-or-minus, digits, blank form of every integer field: 26 gives " 26 ", -1 "-1 ".
std::string NumberLine(std::int64_t value);
// The decimal text of a floating-point value: up to 15 significant digits, no trailing zeros,
// a period, no 0 before the period (".5"), and the exponent form ("1E+20", "1.5E-07") for
// magnitudes of 1E+15 and up or below 1E-05. Non-finite values give "0".
std::string DecimalText(double value);
// The decimal text when it reads back as `value` itself, otherwise the same form with the
// fewest digits (at most seventeen) that do: 2147483647214748 gives "2.147483647214748E+15".
std::string ExactDecimalText(double value);
// " 99.5 " / "-.5 ": a number line whose digits are the decimal text.
std::string DecimalNumberLine(double value);
// " 99.5" / "-.5": the decimal text after a blank or the minus sign, no trailing blank.
std::string DecimalTextLine(double value);
// The same with the exact decimal text.
std::string ExactDecimalTextLine(double value);

// A text as the reader gives it back: bare when that reads back unchanged, otherwise between
// double quotes with each double quote doubled. Bare texts stay byte for byte as held; quotes
// are used for a comma or a line break in the text, a double quote as its first character
// after blanks, and for a text that is exactly one of `tags` (it would be taken for the
// file's structure). A double quote further in stays bare (12" screen).
std::string TextValue(std::string_view text, std::initializer_list<std::string_view> tags = {});
// `text` between double quotes, each double quote doubled.
std::string Quoted(std::string_view text);

// Builds one file: each call writes one line (a text may span several), ended by CR LF.
class ProjectWriter {
 public:
  explicit ProjectWriter(std::initializer_list<std::string_view> tags = {}) : tags_(tags) {}
  // A text field: see TextValue; a text longer than the reader keeps is cut as it would be
  // (CutToValueLength), so the file reopens as saved.
  void Text(std::string_view text);
  // A line exactly as given (tags, text-block heads and lines already prepared).
  void Line(std::string_view line);
  void Number(std::int64_t value) { Line(NumberLine(value)); }
  void Flag(bool value) { Line(NumberLine(value ? 1 : 0)); }
  void DecimalNumber(double value) { Line(DecimalNumberLine(value)); }
  void Decimal(double value) { Line(DecimalTextLine(value)); }
  void ExactDecimal(double value) { Line(ExactDecimalTextLine(value)); }
  // The file in the 8-bit code page.
  std::string Bytes() const;

 private:
  std::vector<std::string_view> tags_;
  std::string text_;
};

// One thing wrong with an opened file, for the user: where and what.
struct FileProblem {
  std::string file;
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string what;
  bool operator==(const FileProblem&) const = default;
};

// UiTexts of what a reader finds wrong, shared by every file (where it is: kProblemAtLineText):
// a cut line ("%1" the length kept), an open quote, a value that is no
// number ("%1" the value), one outside its range ("%1" the value, "%2".."%3" the range), one
// too large ("%1"), a count below zero ("%1" what is counted), one above what is read ("%1" the
// count, "%2" what, "%3" the most), a value where a tag belongs ("%1" the tag, "%2" the value),
// and a file that ends early ("%1" read, "%2" of, "%3" what).
inline constexpr int kLineCutText = 272;
inline constexpr int kNoClosingQuoteText = 273;
inline constexpr int kNotANumberInFileText = 274;
inline constexpr int kOutsideRangeText = 275;
inline constexpr int kTooLargeText = 276;
inline constexpr int kNegativeCountText = 277;
inline constexpr int kCountOverMaxText = 278;
inline constexpr int kExpectedTagText = 279;
inline constexpr int kFileEndsEarlyText = 280;

// What reading one file found wrong, worded in the user's language. A hostile file can hold
// millions of faults: only the first ones are kept, the rest are counted.
class FileReport {
 public:
  // `texts` outlive the report.
  FileReport(std::string file, const LanguageTexts& texts) : file_(std::move(file)), texts_(&texts) {}
  // UiText `offset` of the user's language, for the words of a problem.
  const std::string& Text(int offset) const { return texts_->UiText[static_cast<std::size_t>(offset)]; }
  const LanguageTexts& Texts() const { return *texts_; }
  void Problem(int line, std::string what);
  // A problem that belongs before later ones: `position` counts every problem reported before
  // it, kept or not, so the report reads as if it had come in its turn.
  void ProblemAt(int position, int line, std::string what);
  // Something the user should know that is not damage (a log line).
  void Note(std::string text) { notes_.push_back(std::move(text)); }
  const std::string& File() const { return file_; }
  const std::vector<FileProblem>& Problems() const { return problems_; }
  int ProblemCount() const { return count_; }
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  std::string file_;
  const LanguageTexts* texts_;
  std::vector<FileProblem> problems_;
  int count_ = 0;
  std::vector<std::string> notes_;
};

// A problem as the user reads it: "<file>, line <n>: <what>", or "<file>: <what>" without a line.
std::string FileProblemText(const FileProblem& problem, const LanguageTexts& texts);

inline constexpr int kMaxKeptProblems = 50;
// Longest value kept; longer ones are cut (no project text comes near it).
inline constexpr std::size_t kMaxValueLength = 65536;

// The longest start of `text` (UTF-8) of at most `limit` bytes that ends between two
// characters: what the reader keeps of a longer value.
std::string_view CutToValueLength(std::string_view text, std::size_t limit = kMaxValueLength);

// Parses a number value: blanks around it, an optional sign, digits with an optional period
// (".5" and "5." too) and an optional exponent ("1E+20"). Anything else is not a number.
std::optional<double> ParseNumber(std::string_view text);

// One value of a file.
struct FileValue {
  std::string text;  // UTF-8
  bool quoted = false;
  int line = 0;
};

// Takes a file apart into values. A value longer than kMaxValueLength is cut as
// CutToValueLength cuts it, and reported. A line ends at LF, a CR before it is dropped, so files with
// LF-only lines read the same. Blanks before a value are skipped only when the value turns out
// to be quoted or is read as a number, so bare texts keep their leading blanks. A value is
// quoted only when its first character after those blanks is a double quote. An unquoted value
// runs to the next comma or the line end (consumed); a double quote inside it is an ordinary
// character (12" screen). A quoted value runs to the closing quote ("" is one quote), and
// whatever follows it up to the next comma or line end is dropped. Typed reads report what
// they cannot store and leave the field as it was; at the end of the file they return false
// and leave the field alone.
class ValueReader {
 public:
  ValueReader(std::string_view bytes, FileReport& report);

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Line of the next value.
  int Line() const { return line_; }
  FileReport& Report() { return report_; }

  // The next value whatever it is; nothing at the end of the file.
  std::optional<FileValue> Next();
  // A line that begins with the bare `prefix` followed by a quoted text closing at the line end
  // (a text-block head whose description holds a comma) gives `prefix` and that text as one
  // unquoted value; any other line reads as Next does.
  std::optional<FileValue> NextWithPrefix(std::string_view prefix);
  // The next value unless it is one of the stop tags (bare), which stays unread; nothing then.
  std::optional<FileValue> NextField();
  // Stop tags end a record early: the record's fields read with NextField never swallow them.
  void SetStopTags(std::initializer_list<std::string_view> tags) { stops_.assign(tags.begin(), tags.end()); }
  // True when the next value is a bare stop tag, or exactly the bare `tag`.
  bool AtStopTag() const;
  bool AtTag(std::string_view tag) const;
  // Passes over empty lines.
  void SkipEmptyValues();

  // Field reads; false when the record or the file has ended (field untouched).
  bool Text(std::string& field);
  bool Skip();
  // A whole number for a field of [min, max]: not a number gives 0, a value outside the range
  // leaves the field; both are reported.
  bool Integer(std::int64_t& field, std::int64_t min, std::int64_t max);
  template <class T>
  bool Int(T& field, std::int64_t min, std::int64_t max) {
    std::int64_t v = field;
    const bool read = Integer(v, min, max);
    field = static_cast<T>(v);
    return read;
  }
  bool Flag(bool& field);
  bool Decimal(double& field);
  // A count from the file: a non-number or negative count is 0; one above `max` is kept (it
  // tells how many records follow) and reported, the caller storing no more than `max`. `what`
  // is the UiText of what is counted.
  bool Count(std::int64_t& count, std::int64_t max, int what);

 private:
  FileValue Lex();
  void Append(FileValue& v, char c);
  // From just after an opening quote to past its closing one; false when the file ends first.
  bool QuotedStretch(FileValue& v);
  // Consumes a line end (or notes the end of the file) at the read position.
  bool EndOfLine();
  void ReportCut(const FileValue& v);

  std::string text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool cut_ = false;
  FileReport& report_;
  std::vector<std::string> stops_;
};

// ---- What the readers of the files share

inline constexpr std::int64_t kInt16Min = INT16_MIN;
inline constexpr std::int64_t kInt16Max = INT16_MAX;
inline constexpr std::int64_t kInt32Min = INT32_MIN;
inline constexpr std::int64_t kInt32Max = INT32_MAX;

// A held count as the writers put it: 0..max.
int ClampCount(std::int64_t value, int max);

bool StartsWith(std::string_view text, std::string_view prefix);

// Reports, once per run of them, values that stand where the file's structure wants a tag.
class StrayValues {
 public:
  StrayValues(ValueReader& r, std::string_view expected) : r_(r), expected_(expected) {}
  void Found(const FileValue& v);
  void Structure() { inRun_ = false; }

 private:
  ValueReader& r_;
  std::string_view expected_;
  bool inRun_ = false;
};

// "the file ends after `done` of `count` `what`", at the reader's line; `what` the UiText of
// what is counted.
void EndsEarly(ValueReader& r, std::int64_t done, std::int64_t count, int what);

// Passes over up to `count` values of a record (an older layout's lines past the known ones).
void SkipValues(ValueReader& r, std::int64_t count);

// Passes over the values of a record up to its closing tag; false when the tag is missing
// (the file ended, or the next record's opening tag came first).
bool SkipToClosingTag(ValueReader& r, std::string_view closing);

// The version of a program file sorts after `current` (unsigned character codes, a shorter
// text before a longer one that begins with it).
bool VersionSortsAfter(std::string_view version, std::string_view current);

}  // namespace qvr
