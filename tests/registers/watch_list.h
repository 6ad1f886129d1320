#pragma once

#include <cstdint>
#include <vector>

#include "model/app_state.h"

namespace qvr::test {

// Replaces the watch list with `regs`.
inline void SetWatchList(AppState& state, const std::vector<int>& regs) {
  state.Project.WatchList = {};
  state.Project.WatchList[0] = static_cast<std::int16_t>(regs.size());
  for (std::size_t k = 0; k < regs.size(); ++k) {
    state.Project.WatchList[k + 1] = static_cast<std::int16_t>(regs[k]);
  }
}

// The watched registers in list order.
inline std::vector<int> WatchListOf(const AppState& state) {
  std::vector<int> out;
  for (int k = 1; k <= state.Project.WatchList[0]; ++k) {
    out.push_back(state.Project.WatchList[static_cast<std::size_t>(k)]);
  }
  return out;
}

}  // namespace qvr::test
