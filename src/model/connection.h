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

struct AppState;

// A device and the link to it.
struct ConnectionRecord {
  ConnectionRecord() = default;
  ConnectionRecord(const ConnectionRecord&) = default;
  // Assigned over whole, a record would carry its device type past ChangeDeviceType: a record is
  // copied into a new one, or field by field.
  ConnectionRecord& operator=(const ConnectionRecord&) = delete;

  // The device-type row in force. ChangeDeviceType changes it and keeps the project through the
  // change; SetStartUpDeviceType sets it on a fresh state.
  std::uint8_t DeviceIndex() const { return deviceIndex_; }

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

 private:
  friend void ChangeDeviceType(AppState& state, int row);
  friend void SetStartUpDeviceType(AppState& state, int row);
  std::uint8_t deviceIndex_ = 0;
};

inline constexpr int kModbusBufferSize = 1001;

}  // namespace qvr
