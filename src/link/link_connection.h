#pragma once

#include <optional>
#include <string>

#include "link/modbus_link.h"

namespace qvr {

// Number dialled when a modem sits on the serial port.
inline constexpr const char* kModemPhoneNumber = "0123456789";

// The serial port a connection names: its device name when set, else COM<n> as /dev/ttyS<n-1>.
// Nullopt when the baud text is not a number or no port is named.
std::optional<SerialSettings> SerialSettingsFor(const ConnectionRecord& connection);

// "atdt0, " and the number, ended by a carriage return.
std::string ModemDialCommand();

// Opens the link the current connection describes (serial, modem or TCP), sets Protocol and
// Connection.Connected, writes the log and switches the toolbar groups. A port that cannot be
// opened ends it quietly with the link closed. Callers run DisconnectLink first. Every call
// raises the link's ConnectCount.
void ConnectLink(ModbusLink& link);

// Closes the TCP connection after an exchange that timed out and opens a fresh one, so that a
// late reply to the request that timed out can never be read as the reply to the next request
// (every request carries transaction id 0). Logs the reconnection; a connection that does not
// come up within Connection.TimeoutMs leaves the link not connected.
void ReopenTcpAfterTimeout(ModbusLink& link);

// Closes the link and logs it. Does nothing at all while a polling loop runs (StopFlag 0) or an
// exchange waits.
void DisconnectLink(ModbusLink& link);

}  // namespace qvr
