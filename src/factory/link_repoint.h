#pragma once

#include <cstdint>
#include <string>

#include "link/modbus_link.h"
#include "model/connection.h"

namespace qvr {

// Where a factory window points the link: a serial device (which wins over any COM number).
struct SerialLinkTarget {
  std::string SerialPortName;
  std::string Baud = "9600";
  bool TwoStopBits = false;
  std::int32_t TimeoutMs = 1000;
  std::uint8_t NodeAddress = 1;
  std::string DeviceName;
};

// Where a factory window points the link over Ethernet; the TCP port stays the one the
// connection already has.
struct TcpLinkTarget {
  std::string IpAddress;
  std::uint8_t NodeAddress = 1;
};

// Closes whatever link is open and opens `target` in its place (MoveLink). Returns the
// connection as it was, for RestoreLink. The result shows in Connection.Connected.
ConnectionRecord RepointLink(ModbusLink& link, const SerialLinkTarget& target);

// The same for a Modbus TCP peer.
ConnectionRecord RepointLink(ModbusLink& link, const TcpLinkTarget& target);

// Closes the link and reopens the one `previous` describes.
void RestoreLink(ModbusLink& link, const ConnectionRecord& previous);

}  // namespace qvr
