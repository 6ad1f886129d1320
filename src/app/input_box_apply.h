#pragma once

#include "app/input_box_logic.h"
#include "link/modbus_link.h"
#include "model/app_state.h"

namespace qvr {

// UiText of a register edit whose field holds no number.
inline constexpr int kNotANumberBoxText = 390;

// OK of a register edit: while connected, writes the value in the form its type asks for
// (a failed or refused write is logged or shown by the write itself and changes nothing else;
// a field without a number is told so; a value read under another device session than the
// link's in force is not written);
// then, connected or not, stores the label and the format in the register table.
void ApplyRegisterEdit(AppState& state, ModbusLink& link, const InputBoxModel& model);

}  // namespace qvr
