/*
 * Builds the wanted connection as a copy of the present one with the target's fields written over
 * it, then lets MoveLink do the switch.
 */
#include "factory/link_repoint.h"

#include "link/link_connection.h"

namespace qvr {
ConnectionRecord RepointLink(ModbusLink& link, const SerialLinkTarget& target) {
  const ConnectionRecord previous = link.Settings().Connection;
  // Fields not set below carry over from the present connection.
  ConnectionRecord wanted = previous;
  wanted.LinkType = LinkSerial;
  // With the number at 0 the device name alone selects the port.
  wanted.Port = 0;
  wanted.SerialPortName = target.SerialPortName;
  wanted.Baud = target.Baud;
  wanted.TwoStopBits = target.TwoStopBits;
  wanted.TimeoutMs = target.TimeoutMs;
  wanted.NodeAddress = target.NodeAddress;
  wanted.DeviceName = target.DeviceName;
  wanted.Modem = false;
  MoveLink(link, wanted);
  return previous;
}

ConnectionRecord RepointLink(ModbusLink& link, const TcpLinkTarget& target) {
  const ConnectionRecord previous = link.Settings().Connection;
  ConnectionRecord wanted = previous;
  wanted.LinkType = LinkEthernet;
  wanted.IpAddress = target.IpAddress;
  wanted.NodeAddress = target.NodeAddress;
  wanted.Modem = false;
  MoveLink(link, wanted);
  return previous;
}

void RestoreLink(ModbusLink& link, const ConnectionRecord& previous) {
  // `previous` goes back whole, its Modem flag included.
  MoveLink(link, previous);
}

}  // namespace qvr
