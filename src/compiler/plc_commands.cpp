/*
 * Sends a run command to the controller as a single-register write and copies it into the
 * connection's run state only when the exchange ends in ComOk.
 */
#include "compiler/plc_commands.h"

#include "link/device_access.h"
#include "link/modbus_frame.h"

namespace qvr {

namespace {
constexpr std::uint16_t kCommandRegister = 0;
}  // namespace

bool SendPlcCommand(ModbusLink& link, ControllerCommand command) {
  AppState& state = link.State();
  ConnectionRecord& c = state.Link.Connection;
  const bool ok =
      SendRequest(link, WriteSingleRegisterRequest(c.NodeAddress, kCommandRegister, command)) == ComOk;
  if (ok) c.RunState = command;
  link.GetUi().AggiornaStato();
  return ok;
}

}  // namespace qvr
