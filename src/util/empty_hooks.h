#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qvr {

// The names of the hooks that are still empty, from (name, set) pairs: a hook nobody wired
// does nothing, silently, so the composition root's test asks every Hooks struct for these.
inline std::vector<std::string> EmptyHooks(std::initializer_list<std::pair<const char*, bool>> hooks) {
  std::vector<std::string> empty;
  for (const auto& [name, set] : hooks) {
    if (!set) empty.emplace_back(name);
  }
  return empty;
}

}  // namespace qvr
