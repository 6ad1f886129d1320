// The string file (".str"): the strings of the device type in force, and those beyond its
// count that the project holds.
#include <algorithm>

#include "project/project_files.h"

namespace qvr {

int StringRecordCount(const AppState& state) { return StringRecordsOf(state.CurrentDeviceType()); }

int SavedStringCount(const AppState& state) {
  return std::clamp<int>(std::max<int>(StringRecordCount(state), state.Project.KeptStringCount), 0,
                         kStringEntries);
}

std::string WriteStringFile(const AppState& state) {
  ProjectWriter w;
  const int count = SavedStringCount(state);
  for (int s = 0; s < count; ++s) w.Text(state.Project.StringTable[static_cast<std::size_t>(s)].Text);
  return w.Bytes();
}

StringFile ReadStringFile(std::string_view bytes, const AppState& state, FileReport& report) {
  StringFile file;
  // A file shorter than the type's count leaves the rest as they were.
  const int count = StringRecordCount(state);
  for (int s = 0; s < count; ++s)
    file.texts.push_back(state.Project.StringTable[static_cast<std::size_t>(s)].Text);
  ValueReader r(bytes, report);
  // A set made for a type with more strings keeps them all, though this type shows fewer.
  std::string text;
  while (file.held < kStringEntries && r.Text(text)) {
    const auto s = static_cast<std::size_t>(file.held++);
    if (s < file.texts.size()) {
      file.texts[s] = std::move(text);
    } else {
      file.texts.push_back(std::move(text));
    }
  }
  return file;
}

}  // namespace qvr
