// The text-block file (".blk"): the text blocks of the device type in force, and those beyond
// its count that the project holds.
#include <algorithm>
#include <vector>

#include "project/project_files.h"

namespace qvr {
namespace {

constexpr std::string_view kText = "<TEXT>";
constexpr std::string_view kEndText = "</TEXT>";
constexpr std::string_view kEndTextStart = "</TEXT";  // what the reader looks for
constexpr std::string_view kCrLf = "\r\n";

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(kCrLf, start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + kCrLf.size();
  }
}

// A text-block line the reader would take for a head or an end, or split, is quoted; one
// longer than the reader keeps is cut as it would be.
std::string TextBlockLine(std::string_view line) {
  line = CutToValueLength(line);
  return StartsWith(line, kText) || StartsWith(line, kEndTextStart) ? Quoted(line) : TextValue(line);
}

void ReadTaggedBlocks(ValueReader& r, int limit, bool names, TextBlockFile& file, FileReport& report) {
  StrayValues stray(r, kText);
  int index = -1;
  std::string* text = nullptr;
  bool open = false;
  int openLine = 0;
  int beyond = 0;
  auto close = [&] {
    // The CR LF added after the block's last line is not part of the text.
    if (text && text->size() >= kCrLf.size()) text->resize(text->size() - kCrLf.size());
    open = false;
  };
  while (auto v = r.NextWithPrefix(kText)) {
    if (!v->quoted && StartsWith(v->text, kText)) {
      stray.Structure();
      if (open) {
        report.Problem(openLine, FillIn(report.Text(kTextBlockNotClosedText), {std::to_string(index)}));
        close();
      }
      ++index;
      open = true;
      openLine = v->line;
      text = nullptr;
      if (index < kTextBlocks) {
        TextBlock& block = file.blocks[static_cast<std::size_t>(index)];
        block.Text.clear();
        // A block beyond the type's count is kept whole for the type the set was made for.
        if (names || index >= limit) block.Description = v->text.substr(kText.size());
        text = &block.Text;
        file.held = index + 1;
      } else {
        ++beyond;
      }
    } else if (!v->quoted && StartsWith(v->text, kEndTextStart)) {
      stray.Structure();
      if (open) {
        close();
      } else {
        report.Problem(v->line, report.Text(kTextCloseWithoutOpenText));
      }
    } else if (open) {
      if (text) *text += v->text + std::string(kCrLf);
    } else {
      stray.Found(*v);
    }
  }
  if (open) {
    report.Problem(openLine, FillIn(report.Text(kTextBlockNotClosedText), {std::to_string(index)}));
    close();
  }
  if (beyond > 0) {
    report.Note(FillIn(report.Text(kTextBlocksBeyondText), {std::to_string(beyond), std::to_string(kTextBlocks)}));
  }
}

}  // namespace

int TextBlockRecordCount(const AppState& state) { return TextBlockRecordsOf(state.CurrentDeviceType()); }

int SavedTextBlockCount(const AppState& state) {
  return std::clamp<int>(std::max<int>(TextBlockRecordCount(state), state.Project.KeptTextBlockCount), 0,
                         kTextBlocks);
}

std::string WriteTextBlockFile(const AppState& state) {
  ProjectWriter w;
  const int count = SavedTextBlockCount(state);
  for (int b = 0; b < count; ++b) {
    const TextBlock& block = state.Project.TextBlocks[static_cast<std::size_t>(b)];
    // The head is read as one value, the tag included: a description that would split it is
    // quoted after the tag, and one too long for the value is cut.
    w.Line(std::string(kText) + TextValue(CutToValueLength(block.Description, kMaxValueLength - kText.size())));
    for (std::string_view line : SplitLines(block.Text)) w.Line(TextBlockLine(line));
    w.Line(kEndText);
  }
  return w.Bytes();
}

TextBlockFile ReadTextBlockFile(std::string_view bytes, const FileLayout& layout, const AppState& state,
                                FileReport& report) {
  TextBlockFile file{state.Project.TextBlocks};
  ValueReader r(bytes, report);
  const int limit = TextBlockRecordCount(state);
  if (layout.tagged) {
    ReadTaggedBlocks(r, limit, state.CurrentDeviceType().HasBlockNames, file, report);
  } else {
    // The older file is block 0's text, one line per text line.
    std::string& text = file.blocks[0].Text;
    text.clear();
    if (!r.AtEnd()) file.held = 1;
    while (auto v = r.Next()) text += v->text + std::string(kCrLf);
  }
  return file;
}

}  // namespace qvr
