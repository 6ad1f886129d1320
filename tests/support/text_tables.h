#pragma once

#include <string>

#include "model/project.h"

namespace qvr::test {

// Strings 0..strings-1 and text blocks 0..blocks-1 as a user fills them: empty ones, commas,
// several lines, each entry its own text, so that one lost or moved shows in the files.
inline void FillTextTables(ProjectTables& p, int strings, int blocks) {
  for (int s = 0; s < strings && s < kStringEntries; ++s) {
    p.StringTable[static_cast<std::size_t>(s)].Text = s % 5 == 0   ? ""
                                                      : s % 5 == 1 ? "Alarm " + std::to_string(s) + ", high"
                                                                   : "Text " + std::to_string(s);
  }
  for (int b = 0; b < blocks && b < kTextBlocks; ++b) {
    TextBlock& t = p.TextBlocks[static_cast<std::size_t>(b)];
    t.Description = b % 3 == 0 ? "head, " + std::to_string(b) : "Block" + std::to_string(b);
    t.Text = b % 4 == 0 ? "" : "line " + std::to_string(b) + "\r\n\r\n  second, with comma\r\nlast";
  }
}

}  // namespace qvr::test
