/*
 * Turns values into the lines of a project file and reads them back. ProjectWriter gathers its
 * lines in UTF-8 and converts them to code page 1252 in Bytes; ValueReader converts the other way
 * first, then walks the text with one shared position, line number and cut flag. Its typed readers
 * go through NextField, which halts before a stop tag, to Next and Lex. The two sides must agree:
 * NeedsQuotes quotes what Lex or AtTag would otherwise misread. Faults go to the FileReport and
 * reading carries on with the next value.
 */
#include "project/project_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "util/codepage.h"

namespace qvr {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Shown(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  out += text.substr(0, kShown);
  if (text.size() > kShown) out += "...";
  out += "\"";
  return out;
}

}  // namespace

// The first column holds the minus sign or a space, and a space follows the number: 5 gives " 5 "
// and -5 gives "-5 ".
std::string NumberLine(std::int64_t value) {
  if (value < 0) {
    // The magnitude of the most negative value does not fit the type; unsigned holds it.
    const auto magnitude = static_cast<std::uint64_t>(-(value + 1)) + 1;
    return "-" + std::to_string(magnitude) + " ";
  }
  return " " + std::to_string(value) + " ";
}

namespace {

// The decimal form of a finite non-zero value from its scientific text (digits and exponent).
std::string DecimalForm(bool negative, std::string_view sci) {
  // Dropping the point leaves the bare digits, so the exponent alone places it again: "1.5e+03"
  // gives digits "15" and exponent 3, which comes out as "1500".
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (IsDigit(c)) digits += c;
  }
  int exponent = 0;
  // from_chars accepts a minus but no leading plus, so a plus is stepped over.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  // Exponents from -5 to 14 are written out and the others in E form with at least two exponent
  // digits: 1e14 is "100000000000000", 1e15 is "1E+15", 1e-6 is "1E-06".
  if (exponent >= 15 || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "E-" : "E+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    // No zero stands before the point: 0.05 has exponent -2, so one zero and the digit give ".05".
    out += "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return out;
}

// The decimal text of `value` in `digits` significant digits.
std::string DecimalTextOf(double value, int digits) {
  // Infinities and NaN have no form that ParseNumber accepts, so they become "0", as does negative
  // zero, without its sign.
  if (!std::isfinite(value) || value == 0.0) return "0";
  char buffer[64];
  // One digit stands before the point in scientific form, so the precision is one less than the
  // significant digits.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, digits - 1);
  if (ec != std::errc()) return "0";
  return DecimalForm(value < 0, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::string SignedLine(std::string text) { return text[0] == '-' ? text : " " + text; }

}  // namespace

std::string DecimalText(double value) { return DecimalTextOf(value, 15); }

// For 0.1 + 0.2, fifteen and sixteen digits both give ".3", which reads back as another double, so
// the result is ".30000000000000004". Seventeen digits identify any finite double, hence no check
// after the loop.
std::string ExactDecimalText(double value) {
  // Fifteen significant digits, or the fewest beyond that which read back as the value itself.
  for (int digits = 15; digits < 17; ++digits) {
    std::string text = DecimalTextOf(value, digits);
    if (!std::isfinite(value) || ParseNumber(text) == value) return text;
  }
  return DecimalTextOf(value, 17);
}

std::string DecimalNumberLine(double value) { return DecimalTextLine(value) + " "; }

std::string DecimalTextLine(double value) { return SignedLine(DecimalText(value)); }

std::string ExactDecimalTextLine(double value) { return SignedLine(ExactDecimalText(value)); }

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

// True when the reader would not get the bare text back: a comma or line end would split it, and
// Lex skips spaces to look for an opening quote, so even a quote after leading spaces counts. A
// quote further in, as in 5" pipe, needs nothing.
template <class Tags>
bool NeedsQuotes(std::string_view text, const Tags& tags) {
  if (text.find_first_of(",\r\n") != std::string_view::npos) return true;
  const std::size_t first = text.find_first_not_of(' ');
  if (first != std::string_view::npos && text[first] == '"') return true;
  // A text that equals a tag would end the section when read; inside quotes AtTag no longer
  // matches it.
  for (std::string_view tag : tags) {
    if (text == tag) return true;
  }
  return false;
}

}  // namespace

std::string TextValue(std::string_view text, std::initializer_list<std::string_view> tags) {
  return NeedsQuotes(text, tags) ? Quoted(text) : std::string(text);
}

// Stepping back from the limit keeps a UTF-8 character whole: "aé" is three bytes, and a limit of
// 2 falls inside the "é", so only "a" remains.
std::string_view CutToValueLength(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // A byte 10xxxxxx continues the character before it.
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return text.substr(0, limit);
}

void ProjectWriter::Text(std::string_view text) {
  // Cutting comes before quoting, so it can neither lose the closing quote nor split a doubled
  // one.
  text = CutToValueLength(text);
  if (NeedsQuotes(text, tags_)) {
    Line(Quoted(text));
  } else {
    Line(text);
  }
}

void ProjectWriter::Line(std::string_view line) {
  text_ += line;
  text_ += kLineEnd;
}

std::string ProjectWriter::Bytes() const { return Utf8ToCp1252(text_); }

std::string FileProblemText(const FileProblem& problem, const LanguageTexts& texts) {
  if (problem.line > 0) return AtLineText(texts, problem.file, problem.line, problem.what);
  return problem.file + ": " + problem.what;
}

void FileReport::Problem(int line, std::string what) {
  // The count goes on after the list is full, so a report can tell how many problems are not
  // named.
  ++count_;
  if (problems_.size() < kMaxKeptProblems) problems_.push_back({file_, line, std::move(what)});
}

// Places a problem among those already kept instead of after them. A position past the end of the
// list appends; one beyond what is kept is only counted, and a full list gives up its last entry.
void FileReport::ProblemAt(int position, int line, std::string what) {
  ++count_;
  if (position < 0 || position >= static_cast<int>(kMaxKeptProblems)) return;
  const auto at = std::min(static_cast<std::size_t>(position), problems_.size());
  problems_.insert(problems_.begin() + static_cast<std::ptrdiff_t>(at), {file_, line, std::move(what)});
  if (problems_.size() > kMaxKeptProblems) problems_.pop_back();
}

// Takes the whole text or nothing: "5.", ".5" and " -1E+3 " are numbers, while "1E", "+-5" and "1
// 2" are not.
std::optional<double> ParseNumber(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  std::string_view t = text.substr(b, e - b);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // Only the plain decimal forms: no "inf", "nan" or hexadecimal for the converter to accept.
  std::size_t i = 0;
  std::size_t mantissaDigits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++mantissaDigits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    if (i == start) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;

  double value = 0.0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  (void)end;
  // The converter leaves the value unset here, so the exponent's sign decides: 1E-400 becomes 0,
  // 1E400 becomes infinite, which Integer and Decimal then report.
  if (ec == std::errc::result_out_of_range) {
    // Too small is zero; too large has no double: the caller reports it.
    const std::size_t ePos = t.find_first_of("Ee");
    const bool tiny = ePos != std::string_view::npos && ePos + 1 < t.size() && t[ePos + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

ValueReader::ValueReader(std::string_view bytes, FileReport& report)
    : text_(Cp1252ToUtf8(bytes)), report_(report) {}

void ValueReader::Append(FileValue& v, char c) {
  // The flag matters as well as the length: trimming a split character leaves the text below the
  // limit, and later bytes must not fill that gap.
  if (v.text.size() < kMaxValueLength && !cut_) {
    v.text += c;
    return;
  }
  // A character cut in two goes whole: the text stays UTF-8 and saves as it reads.
  if (!cut_ && (static_cast<unsigned char>(c) & 0xC0) == 0x80) {
    v.text.resize(CutToValueLength(v.text + c, v.text.size()).size());
  }
  cut_ = true;
}

// Starts just after the opening quote and ends just after the closing one. Line ends inside belong
// to the value but still advance the line number. False means the text ran out first, with
// everything up to its end taken.
bool ValueReader::QuotedStretch(FileValue& v) {
  while (pos_ < text_.size()) {
    const char c = text_[pos_++];
    if (c == '"') {
      // A doubled quote is one quote of the text: how a text starting with a quote is written.
      if (pos_ < text_.size() && text_[pos_] == '"') {
        Append(v, '"');
        ++pos_;
        continue;
      }
      return true;
    }
    if (c == '\n') ++line_;
    Append(v, c);
  }
  return false;
}

// Consumes a line end if one is here. The end of the text counts as one too, but a lone carriage
// return does only as the very last byte; elsewhere it is part of the value.
bool ValueReader::EndOfLine() {
  if (pos_ >= text_.size()) return true;
  if (text_[pos_] == '\n') {
    ++pos_;
    ++line_;
    return true;
  }
  if (text_.compare(pos_, 2, "\r\n") == 0 || (text_[pos_] == '\r' && pos_ + 1 == text_.size())) {
    pos_ = std::min(pos_ + 2, text_.size());
    ++line_;
    return true;
  }
  return false;
}

void ValueReader::ReportCut(const FileValue& v) {
  if (cut_)
    report_.Problem(v.line, FillIn(report_.Text(kLineCutText), {std::to_string(kMaxValueLength)}));
  cut_ = false;
}

// Reads one value and consumes the comma or line end after it. From ab, "c,d"x,e come three
// values: ab, then c,d with the x dropped, then e. Spaces before an opening quote are skipped,
// while a bare value keeps its leading spaces.
FileValue ValueReader::Lex() {
  FileValue v;
  v.line = line_;
  std::size_t look = pos_;
  while (look < text_.size() && text_[look] == ' ') ++look;

  if (look < text_.size() && text_[look] == '"') {
    v.quoted = true;
    pos_ = look + 1;
    if (!QuotedStretch(v)) report_.Problem(v.line, report_.Text(kNoClosingQuoteText));
    // Whatever follows the closing quote is dropped, up to and with the next comma or line end.
    bool lineEnded = false;
    while (pos_ < text_.size() && text_[pos_] != ',' && !(lineEnded = EndOfLine())) ++pos_;
    if (!lineEnded && pos_ < text_.size()) ++pos_;  // the comma
  } else {
    // A bare value: a double quote inside it is a character like any other (an inch mark).
    while (pos_ < text_.size() && !EndOfLine()) {
      const char c = text_[pos_++];
      if (c == ',') break;
      Append(v, c);
    }
  }
  ReportCut(v);
  return v;
}

// Reads a value whose prefix stands outside the quotes: with prefix T=, the line T="a,b" gives
// T=a,b. If the quoted try fails, the line is read again as a bare value.
std::optional<FileValue> ValueReader::NextWithPrefix(std::string_view prefix) {
  if (AtEnd() || text_.compare(pos_, prefix.size(), prefix) != 0 || pos_ + prefix.size() >= text_.size() ||
      text_[pos_ + prefix.size()] != '"') {
    return Next();
  }
  // Only a quoted rest that closes right at the line end is taken as quoted; any other quote
  // stays part of the bare line.
  const std::size_t start = pos_;
  const int startLine = line_;
  FileValue v;
  v.line = line_;
  v.text = prefix;
  pos_ += prefix.size() + 1;
  if (QuotedStretch(v) && EndOfLine()) {
    ReportCut(v);
    return v;
  }
  // The failed try may have crossed lines and hit the length limit; a cut flag left set would make
  // the second reading drop every character.
  pos_ = start;
  line_ = startLine;
  cut_ = false;
  return Next();
}

std::optional<FileValue> ValueReader::Next() {
  if (AtEnd()) return std::nullopt;
  return Lex();
}

// Only looks, without consuming. The tag must fill the value: "End" matches before a comma, a line
// end or the end of the text, but not in "Ending".
bool ValueReader::AtTag(std::string_view tag) const {
  if (text_.compare(pos_, tag.size(), tag) != 0) return false;
  const std::size_t after = pos_ + tag.size();
  if (after == text_.size() || text_[after] == ',' || text_[after] == '\n') return true;
  return text_[after] == '\r' && (after + 1 == text_.size() || text_[after + 1] == '\n');
}

bool ValueReader::AtStopTag() const {
  for (const std::string& tag : stops_) {
    if (AtTag(tag)) return true;
  }
  return false;
}

void ValueReader::SkipEmptyValues() {
  while (!AtEnd()) {
    std::size_t i = pos_;
    while (i < text_.size() && text_[i] == ' ') ++i;
    // Stepping onto the line feed lets one test below serve both kinds of line end.
    if (i < text_.size() && text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
    if (i < text_.size() && text_[i] != '\n' && text_[i] != ',') return;
    Next();
  }
}

// Nothing comes back at a stop tag or at the end of the text. The tag stays unread for the caller,
// and the typed readers then return false with their field untouched.
std::optional<FileValue> ValueReader::NextField() {
  if (AtStopTag()) return std::nullopt;
  return Next();
}

bool ValueReader::Text(std::string& field) {
  auto v = NextField();
  if (!v) return false;
  field = std::move(v->text);
  return true;
}

bool ValueReader::Skip() { return NextField().has_value(); }

// False means only that no value was left. A faulty value is reported and still returns true, so
// the following fields stay in step: text that is no number gives 0, while a number out of range
// leaves the field as it was.
bool ValueReader::Integer(std::int64_t& field, std::int64_t min, std::int64_t max) {
  auto v = NextField();
  if (!v) return false;
  if (v->text.find_first_not_of(' ') == std::string::npos) {
    field = 0;  // an empty value is 0, as the files have always been read
    return true;
  }
  const std::optional<double> number = ParseNumber(v->text);
  if (!number) {
    report_.Problem(v->line, FillIn(report_.Text(kNotANumberInFileText), {Shown(v->text)}));
    field = 0;
    return true;
  }
  const double r = std::nearbyint(*number);
  if (!(r >= static_cast<double>(min) && r <= static_cast<double>(max))) {
    report_.Problem(v->line, FillIn(report_.Text(kOutsideRangeText),
                                    {Shown(v->text), std::to_string(min), std::to_string(max)}));
    return true;
  }
  field = static_cast<std::int64_t>(r);
  return true;
}

// Only 1 is true; -1 or any other number is false, as is a value that Integer could not use.
bool ValueReader::Flag(bool& field) {
  std::int64_t read = 0;
  if (!Integer(read, INT32_MIN, INT32_MAX)) return false;
  field = read == 1;
  return true;
}

bool ValueReader::Decimal(double& field) {
  auto v = NextField();
  if (!v) return false;
  if (v->text.find_first_not_of(' ') == std::string::npos) {
    field = 0.0;
    return true;
  }
  const std::optional<double> number = ParseNumber(v->text);
  if (!number) {
    report_.Problem(v->line, FillIn(report_.Text(kNotANumberInFileText), {Shown(v->text)}));
    field = 0.0;
    return true;
  }
  if (!std::isfinite(*number)) {
    report_.Problem(v->line, FillIn(report_.Text(kTooLargeText), {Shown(v->text)}));
    return true;
  }
  field = *number;
  return true;
}

bool ValueReader::Count(std::int64_t& count, std::int64_t max, int what) {
  // Taken before reading, since consuming the value may move on to the next line.
  const int line = line_;
  std::int64_t n = 0;
  // The wide bounds let a negative or excessive count reach its own message below. A count over
  // the maximum is passed on unreduced; ClampCount is what bounds it.
  if (!Integer(n, -1000000000000LL, 1000000000000LL)) return false;
  if (n < 0) {
    report_.Problem(line, FillIn(report_.Text(kNegativeCountText), {report_.Text(what)}));
    n = 0;
  }
  if (n > max) {
    report_.Problem(line, FillIn(report_.Text(kCountOverMaxText),
                                 {std::to_string(n), report_.Text(what), std::to_string(max)}));
  }
  count = n;
  return true;
}

// Compares byte by byte, not as numbers, so "1.9" sorts after "1.10". When one is the start of the
// other, the longer sorts after.
bool VersionSortsAfter(std::string_view version, std::string_view current) {
  const std::size_t n = std::min(version.size(), current.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(version[i]);
    const auto b = static_cast<unsigned char>(current[i]);
    if (a != b) return a > b;
  }
  return version.size() > current.size();
}

// ---- What the readers of the files share

int ClampCount(std::int64_t value, int max) {
  // Clamped while still 64 bits wide, so a huge count cannot wrap when narrowed to int.
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, max));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void StrayValues::Found(const FileValue& v) {
  // Only the first value of a run is reported, so one misplaced block does not fill the report.
  if (!inRun_)
    r_.Report().Problem(v.line, FillIn(r_.Report().Text(kExpectedTagText),
                                       {std::string(expected_), v.text.substr(0, 40)}));
  inRun_ = true;
}

void EndsEarly(ValueReader& r, std::int64_t done, std::int64_t count, int what) {
  FileReport& report = r.Report();
  report.Problem(r.Line(), FillIn(report.Text(kFileEndsEarlyText),
                                  {std::to_string(done), std::to_string(count), report.Text(what)}));
}

void SkipValues(ValueReader& r, std::int64_t count) {
  // Skip fails at a stop tag or the end of the text, so a count larger than the file holds cannot
  // run into the next section.
  for (std::int64_t k = 0; k < count && r.Skip();) ++k;
}

bool SkipToClosingTag(ValueReader& r, std::string_view closing) {
  while (!r.AtEnd()) {
    // Tested before the stop tags, so a closing tag that is also among them is consumed. Any other
    // stop tag ends the search unread.
    if (r.AtTag(closing)) {
      r.Next();
      return true;
    }
    if (r.AtStopTag()) return false;
    r.Next();
  }
  return false;
}

}  // namespace qvr
