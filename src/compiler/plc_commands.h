#pragma once

#include "link/modbus_link.h"
#include "model/connection.h"

// The controller's command register: run, run to break, halt or step, stop.
namespace qvr {

// Writes `command` to holding register 0 of the current node (function 6). On success the
// connection's run state becomes the command; a failure logs "-- date --" and "Error" after
// the exchange's own lines. The status bar is refreshed either way.
bool SendPlcCommand(ModbusLink& link, ControllerCommand command);

}  // namespace qvr
