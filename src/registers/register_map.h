#pragma once

#include <cstdint>
#include <string>

#include "model/app_state.h"

namespace qvr {

// Writes one entry of the register table: label, format and class, and the name
// (the class's prefix and the index in decimal). Index 0..2048, class 0..4.
void SetRegisterEntry(AppState& state, int index, const std::string& label, std::uint8_t format,
                      std::uint8_t registerClass);

// Rebuilds names, labels, formats and classes of state.Device.Registers for the device type
// selected by the connection. keepUserRegisters false is the full rebuild: the user range and
// the parameter block are reset too; true keeps their labels and formats. Values and changed
// flags are never touched. The caller repaints the register window, when one is open.
void BuildRegisterMap(AppState& state, bool keepUserRegisters);

}  // namespace qvr
