#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/app_state.h"

namespace qvr {

inline constexpr const char* kSettingsFileName = "devSettings.dat";

// The text without the spaces and tabs around it.
std::string_view TrimBlanks(std::string_view s);

// A decimal integer within [lo, hi], blanks around it allowed: a line of the settings file, which
// holds plain digits whatever the desktop, or a typed COM number.
std::optional<long> ParseSettingsNumber(std::string_view text, long lo, long hi);

// Reads the ten settings lines (language, device-type code, link type, node address, IP
// address, port, TCP time-out, baud text, two stop bits, modem) into the state. A line that is
// missing, damaged or out of its type's range leaves its value as it was.
void ParseSettings(AppState& state, std::string_view fileBytes);

// The ten lines, CR LF ended, in the 8-bit code page.
std::string FormatSettings(const AppState& state);

// Reads `folder`/devSettings.dat; a missing or unreadable file leaves every value. Returns
// whether a file was read.
bool LoadSettings(AppState& state, const std::filesystem::path& folder);

// Writes the file whole and synced beside the old one and then renames it over, so a failed or
// killed write never leaves a damaged file. Returns false, with `error` saying why in the
// user's language, when nothing was written.
bool SaveSettings(const AppState& state, const std::filesystem::path& folder, std::string& error);

}  // namespace qvr
