#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The state and request handling of one simulated controller, free of any transport:
// a request goes in as unit id, function code and data, and the reply comes out the same way.
namespace qvr::test {

inline constexpr int kSimRegisterCount = 2049;
inline constexpr int kSimCoilCount = 2049;
inline constexpr std::size_t kSimMemorySize = 65536;
inline constexpr std::uint16_t kSimProgramBase = 512;
inline constexpr std::uint16_t kSimDebugByteAddress = 0x0013;
inline constexpr std::uint8_t kSimDebugOn = 0x56;

// Controller commands written to holding register 0, and the run states they leave.
inline constexpr std::uint16_t kSimCmdRun = 255;
inline constexpr std::uint16_t kSimCmdRunToBreak = 90;
inline constexpr std::uint16_t kSimCmdHalt = 100;
inline constexpr std::uint16_t kSimCmdStop = 252;

// Input registers with a meaning of their own; every other input register reads the holding
// register of the same number, as the controllers do.
inline constexpr int kSimInputRunState = 0;
inline constexpr int kSimInputTypeHigh = 1;
inline constexpr int kSimInputTypeLow = 2;
inline constexpr int kSimInputRung = 13;

inline constexpr std::uint8_t kExIllegalFunction = 0x01;
inline constexpr std::uint8_t kExIllegalAddress = 0x02;
inline constexpr std::uint8_t kExIllegalValue = 0x03;
inline constexpr std::uint8_t kExDeviceFailure = 0x04;

// What a simulated node is. A controller has the full byte memory and the identity input
// registers; the I/O modules have only their small configuration area. An energy meter answers
// only function 3, over a sparse register map: its blocks lie far beyond a controller's registers.
enum class SimNodeKind { Controller, Io3011, Io7010, Meter };

// Holding registers a meter node can hold: the whole 16-bit address range.
inline constexpr int kSimMeterRegisterCount = 65536;

// Byte areas of the I/O modules. The 3011 keeps firmware version and model code at 256 and 257.
inline constexpr std::size_t kSim3011AreaSize = 300;
inline constexpr std::size_t kSim7010AreaSize = 86;
inline constexpr std::size_t kSim3011FirmwareAddress = 256;
inline constexpr std::size_t kSim3011ModelAddress = 257;
inline constexpr std::uint8_t kSim3011DefaultFirmware = 12;
inline constexpr std::uint8_t kSim3011DefaultModel = 1;  // the 3011 line

// The values of input registers 1 and 2 for a 4-hex-digit type code: each digit is one byte,
// so "9AB2" gives 0x090A and 0x0B02 (identification turns each byte back into one digit).
std::optional<std::array<std::uint16_t, 2>> TypeCodeRegisters(std::string_view code);

class DeviceSlave {
 public:
  explicit DeviceSlave(std::array<std::uint16_t, 2> typeRegisters = {0x090A, 0x0B02});
  // A node of a multi-node link: its input registers are a table of their own (a controller
  // still reports run state, type and rung in 0, 1, 2 and 13).
  DeviceSlave(SimNodeKind kind, std::array<std::uint16_t, 2> typeRegisters);

  SimNodeKind Kind() const { return kind_; }

  // Executes one request (unit id, function code, data) and returns the reply in the same
  // form, unit id echoed; errors give the Modbus exception reply.
  std::vector<std::uint8_t> Handle(std::span<const std::uint8_t> request);

  // Exception reply to `request` (unit id, function code with bit 7 set, code).
  static std::vector<std::uint8_t> ExceptionReply(std::span<const std::uint8_t> request,
                                                  std::uint8_t code);

  // Direct access for the control commands; no command is executed by SetHolding(0, ...).
  std::uint16_t Holding(int reg) const;
  void SetHolding(int reg, std::uint16_t value);
  // How many holding registers this node has (a meter's unset ones read 0).
  int HoldingCount() const { return kind_ == SimNodeKind::Meter ? kSimMeterRegisterCount : kSimRegisterCount; }
  std::uint16_t Input(int reg) const;
  void SetInput(int reg, std::uint16_t value);
  bool Coil(int index) const { return coils_[static_cast<std::size_t>(index)] != 0; }
  void SetCoil(int index, bool on) { coils_[static_cast<std::size_t>(index)] = on ? 1 : 0; }
  std::span<const std::uint8_t> Memory() const { return memory_; }
  std::span<std::uint8_t> Memory() { return memory_; }

  std::uint16_t RunState() const { return runState_; }
  // The commands requests wrote to holding register 0, oldest first: the last kCommandsKept.
  static constexpr std::size_t kCommandsKept = 1000;
  const std::vector<std::uint16_t>& Commands() const { return commands_; }
  std::uint16_t Rung() const { return rung_; }
  // With a rung count, single steps wrap to rung 0 after the last rung; 0 never wraps.
  void SetRungCount(std::uint16_t count) { rungCount_ = count; }

 private:
  std::vector<std::uint8_t> ReadRegisters(std::span<const std::uint8_t> request, bool input);
  std::vector<std::uint8_t> WriteSingleRegister(std::span<const std::uint8_t> request);
  std::vector<std::uint8_t> WriteMultipleRegisters(std::span<const std::uint8_t> request);
  std::vector<std::uint8_t> WriteSingleCoil(std::span<const std::uint8_t> request);
  std::vector<std::uint8_t> WriteMultipleCoils(std::span<const std::uint8_t> request);
  std::vector<std::uint8_t> MemoryAccess(std::span<const std::uint8_t> request);
  std::vector<std::uint8_t> RawInputRead(std::span<const std::uint8_t> request);
  void WriteHolding(int reg, std::uint16_t value);
  void RunCommand(std::uint16_t command);

  std::vector<std::uint16_t> holding_ = std::vector<std::uint16_t>(kSimRegisterCount, 0);
  std::map<std::uint16_t, std::uint16_t> sparseHolding_;  // a meter's
  std::vector<std::uint8_t> coils_ = std::vector<std::uint8_t>(kSimCoilCount, 0);
  std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(kSimMemorySize, 0);
  std::array<std::uint16_t, 2> type_;
  SimNodeKind kind_ = SimNodeKind::Controller;
  bool separateInputs_ = false;
  std::vector<std::uint16_t> inputs_;
  std::uint16_t runState_ = kSimCmdStop;
  std::vector<std::uint16_t> commands_;
  std::uint16_t rung_ = 0;
  std::uint16_t rungCount_ = 0;
};

}  // namespace qvr::test
