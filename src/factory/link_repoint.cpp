#include "factory/link_repoint.h"

#include "link/link_connection.h"

namespace qvr {
namespace {

void Reconnect(ModbusLink& link, const ConnectionRecord& wanted) {
  link.StopFlag() = true;
  DisconnectLink(link);
  ConnectionRecord& c = link.Settings().Connection;
  // Only the link's own fields: what the device reported (debug mode, run state) starts fresh.
  c.LinkType = wanted.LinkType;
  c.Port = wanted.Port;
  c.SerialPortName = wanted.SerialPortName;
  c.Baud = wanted.Baud;
  c.TwoStopBits = wanted.TwoStopBits;
  c.TimeoutMs = wanted.TimeoutMs;
  c.NodeAddress = wanted.NodeAddress;
  c.DeviceName = wanted.DeviceName;
  c.IpAddress = wanted.IpAddress;
  c.Modem = wanted.Modem;
  ConnectLink(link);
}

}  // namespace

ConnectionRecord RepointLink(ModbusLink& link, const SerialLinkTarget& target) {
  const ConnectionRecord previous = link.Settings().Connection;
  ConnectionRecord wanted = previous;
  wanted.LinkType = LinkSerial;
  wanted.Port = 0;
  wanted.SerialPortName = target.SerialPortName;
  wanted.Baud = target.Baud;
  wanted.TwoStopBits = target.TwoStopBits;
  wanted.TimeoutMs = target.TimeoutMs;
  wanted.NodeAddress = target.NodeAddress;
  wanted.DeviceName = target.DeviceName;
  wanted.Modem = false;
  Reconnect(link, wanted);
  return previous;
}

ConnectionRecord RepointLink(ModbusLink& link, const TcpLinkTarget& target) {
  const ConnectionRecord previous = link.Settings().Connection;
  ConnectionRecord wanted = previous;
  wanted.LinkType = LinkEthernet;
  wanted.IpAddress = target.IpAddress;
  wanted.NodeAddress = target.NodeAddress;
  wanted.Modem = false;
  Reconnect(link, wanted);
  return previous;
}

void RestoreLink(ModbusLink& link, const ConnectionRecord& previous) {
  Reconnect(link, previous);
}

}  // namespace qvr
