#pragma once

#include <optional>
#include <string_view>

#include "model/app_state.h"

namespace qvr {

// Builds rows 0..48 of the device-type table (49 and 50 stay empty); display names are
// taken from `names` as they stand (empty before the language is loaded).
DeviceTypeTable BuildDeviceTable(const ModelNameSet& names, const BuildSwitches& switches);

// Rebuilds state.Device.DeviceTypes from the state's model names and build switches.
void BuildDeviceTable(AppState& state);

// Row 0..48 whose code equals `code` exactly (case-sensitive); the last match wins.
std::optional<int> FindDeviceTypeByCode(const DeviceTypeTable& table, std::string_view code);

}  // namespace qvr
