#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/app_state.h"

namespace qvr {

// One AbilitaPulsanti call: a toolbar group switched on or off.
struct GroupSwitch {
  std::string group;
  bool enabled = false;
  bool operator==(const GroupSwitch&) const = default;
};

// What AggiornaStato writes to the frame. Groups are switched in this order (a button in two
// groups takes the later state); a panel without a text keeps the one it shows.
struct StatusUpdate {
  std::vector<GroupSwitch> groups;
  bool showProgram = false;  // View > Program
  bool showDisplay = false;  // Tools > Display
  std::array<std::optional<std::string>, 7> panels{};  // 1..6; panel 4 belongs to the exchange
};

// The keys of a toolbar group, in the order they are switched; none for any other name
// (the comparison is exact and case-sensitive).
std::span<const char* const> GroupButtons(std::string_view group);

// The enable rules and status-bar texts for the current link, device type and edition.
StatusUpdate ComputeStatusUpdate(const AppState& state);

}  // namespace qvr
