#pragma once

#include "app/input_box_logic.h"
#include "link/modbus_link.h"
#include "model/app_state.h"

namespace qvr {

// OK of a register edit: while connected, writes the value in the form its type asks for
// (a failed or refused write is logged or shown by the write itself and changes nothing else);
// then, connected or not, stores the label and the format in the register table.
void ApplyRegisterEdit(AppState& state, ModbusLink& link, const InputBoxModel& model);

}  // namespace qvr
