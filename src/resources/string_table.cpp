#include "resources/string_table.h"

#include <charconv>
#include <system_error>

namespace qvr::embedded {
extern const std::string_view kStringTableText;
}

namespace qvr {

namespace {

// Reads "id<TAB>text"; the id is plain decimal digits and the text runs to the end of
// the line unchanged, so a text of one blank keeps its blank.
bool ParseLine(std::string_view line, int& id, std::string_view& text) {
  const std::size_t tab = line.find('\t');
  if (tab == 0 || tab == std::string_view::npos) return false;
  const std::string_view digits = line.substr(0, tab);
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return false;  // out of range
  text = line.substr(tab + 1);
  return true;
}

}  // namespace

StringTable StringTable::Parse(std::string_view text) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());

  StringTable table;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    int id = 0;
    std::string_view lineText;
    if (!ParseLine(line, id, lineText)) continue;
    // An id given twice keeps its first text: a later line cannot silently replace it.
    table.texts_.try_emplace(id, lineText);
  }
  return table;
}

const StringTable& StringTable::BuiltIn() {
  static const StringTable table = Parse(embedded::kStringTableText);
  return table;
}

std::optional<std::string> StringTable::Find(int id) const {
  const auto it = texts_.find(id);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

}  // namespace qvr
