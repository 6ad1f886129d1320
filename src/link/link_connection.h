#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/modbus_link.h"

namespace qvr {

// Number dialled when a modem sits on the serial port.
inline constexpr const char* kModemPhoneNumber = "0123456789";

// UiTexts of a serial port that did not open: the log line ("%1" the port, "%2" why), and the
// two reasons the program finds before asking the system ("%1" the baud text).
inline constexpr int kPortNotOpenedText = 422;
inline constexpr int kNotABaudRateText = 423;
inline constexpr int kNoPortChosenText = 424;

// The baud rate a baud text names: a whole decimal number above 0 and nothing else.
std::optional<std::int32_t> BaudRateOf(std::string_view baud);

// The serial port a connection names: its device name when set, else COM<n> as /dev/ttyS<n-1>.
// Nullopt when the baud text is not a number or no port is named.
std::optional<SerialSettings> SerialSettingsFor(const ConnectionRecord& connection);

// "atdt0, " and the number, ended by a carriage return.
std::string ModemDialCommand();

// Opens the link the current connection describes (serial, modem or TCP), sets Protocol and
// Connection.Connected, writes the log and switches the toolbar groups. A serial port that does
// not open leaves the link closed and logs which port and why (ModbusLink::PortNotOpened). Callers
// run DisconnectLink first. Every call raises the link's ConnectCount and puts what the device
// reported (debug mode, run state) back to the start values: the caller reads them from the
// device in force where it can.
void ConnectLink(ModbusLink& link);

// Closes the TCP connection after an exchange that timed out and opens a fresh one, so that a
// late reply to the request that timed out can never be read as the reply to the next request
// (every request carries transaction id 0). Logs the reconnection; a connection that does not
// come up within Connection.TimeoutMs leaves the link not connected.
void ReopenTcpAfterTimeout(ModbusLink& link);

// Moves the link to the device `wanted` names, the one way every path re-points it: every loop
// on the link is asked to end and StopFlag rises (a disconnect refuses while it is clear), the
// link in force closes, the connection takes `wanted`'s link fields (kind, ports and line, time-out,
// node, address, modem, echo removal) and the new link opens; the status bar follows both. What
// the device reported (debug mode, run state) goes back to the start values, as at every
// ConnectLink; the type stays. A link that does not open is
// left closed: nothing goes on over the old one. The caller waits until no loop runs first
// (ModbusLink::LoopRunning): one still below on the stack would carry on over the new link.
void MoveLink(ModbusLink& link, const ConnectionRecord& wanted);

// Closes the link, and logs it when it was open. Does nothing at all while a polling loop runs
// (StopFlag 0) or an exchange waits.
void DisconnectLink(ModbusLink& link);

}  // namespace qvr
