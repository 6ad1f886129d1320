// The string file (".str"): the strings of the device type in force.
#include <algorithm>

#include "project/project_files.h"

namespace qvr {

int StringRecordCount(const AppState& state) {
  return std::clamp<int>(state.CurrentDeviceType().StringCount, 0, kStringEntries);
}

std::string WriteStringFile(const AppState& state) {
  ProjectWriter w;
  const int count = StringRecordCount(state);
  for (int s = 0; s < count; ++s) w.Text(state.Project.StringTable[static_cast<std::size_t>(s)].Text);
  return w.Bytes();
}

StringFile ReadStringFile(std::string_view bytes, const AppState& state, FileReport& report) {
  StringFile file;
  const int count = StringRecordCount(state);
  for (int s = 0; s < count; ++s)
    file.texts.push_back(state.Project.StringTable[static_cast<std::size_t>(s)].Text);
  ValueReader r(bytes, report);
  for (std::string& text : file.texts) {
    if (!r.Text(text)) break;
  }
  return file;
}

}  // namespace qvr
