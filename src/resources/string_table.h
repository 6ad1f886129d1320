#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qvr {

// The program's string table: one text per numeric id.
class StringTable {
 public:
  // Parses lines "id<TAB>text"; lines starting with '#' and blank lines are skipped.
  static StringTable Parse(std::string_view text);
  // The table compiled into the program.
  static const StringTable& BuiltIn();

  std::optional<std::string> Find(int id) const;
  std::size_t size() const { return texts_.size(); }

 private:
  std::map<int, std::string> texts_;
};

}  // namespace qvr
