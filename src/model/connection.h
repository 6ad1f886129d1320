#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qvr {

enum LinkType : std::uint8_t { LinkEthernet = 0, LinkSerial = 1 };
enum LinkProtocol : std::uint8_t { ProtoRtu = 1, ProtoTcp = 2 };

// Result of one Modbus exchange.
enum ComResult : std::uint8_t {
  ComOk = 0,
  ComTimeout = 1,
  ComError = 2,
  ComNotConnected = 3,
};

// Byte written to holding register 0 and remembered as the run state.
enum ControllerCommand : std::uint8_t {
  CmdRun = 255,
  CmdRunToBreak = 90,
  CmdHalt = 100,
  CmdStop = 252,
};

inline constexpr std::uint8_t kDebugFlagDebug = 0x56;
inline constexpr std::uint8_t kDebugFlagRelease = 0x55;
inline constexpr std::uint16_t kDebugFlagAddress = 0x0013;

// A device and the link to it.
struct ConnectionRecord {
  std::uint8_t DeviceIndex = 0;
  std::uint8_t LinkType = LinkEthernet;
  std::string Baud;
  bool TwoStopBits = false;
  std::string IpAddress;
  std::string SubnetMask;
  std::array<std::uint8_t, 4> IpBytes{};
  std::array<std::uint8_t, 4> SubnetBytes{};
  std::uint16_t Port = 0;  // TCP port, or the COM port number on a serial link
  // Serial device name ("/dev/ttyUSB0", a pseudo-terminal) where a COM number cannot say it.
  std::string SerialPortName;
  std::string MacAddress;
  std::array<std::uint8_t, 6> MacBytes{};
  std::uint8_t NodeAddress = 0;
  std::int32_t TimeoutMs = 0;
  bool Connected = false;
  bool DebugMode = false;
  bool Modem = false;
  bool EchoRemove = false;
  std::uint8_t RunState = 0;
  std::string DeviceName;
};

inline constexpr int kModbusBufferSize = 1001;

}  // namespace qvr
