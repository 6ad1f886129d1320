#pragma once

#include <filesystem>

#include "model/app_state.h"

namespace qvr {

inline constexpr const char* kAppVersion = "1.8";
inline constexpr const char* kBuildLetter = "l";

// Start values of the shared state: version texts, build switches and brand offset, editor
// and program defaults, device-type table (before names are known) and link defaults.
void SetStartValues(AppState& state, const BuildSwitches& switches);

// The start-up steps that follow the windows: the settings file from `settingsFolder`
// (skipped when empty), the language, and the register map of the selected device type.
void LoadStartUpFiles(AppState& state, const std::filesystem::path& settingsFolder);

// Every start-up step that needs no window, in start-up order.
void StartUpState(AppState& state, const BuildSwitches& switches,
                  const std::filesystem::path& settingsFolder);

}  // namespace qvr
