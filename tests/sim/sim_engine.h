#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_device.h"
#include "sim/sim_fault.h"

// The simulator without its I/O: turns received requests into what is to be sent back
// (faults applied) and answers the control commands read from standard input.
namespace qvr::test {

// What to do after a request: send `pieces` in order (nothing when empty), the first after
// `delayMs`, the next ones `gapMs` apart; or close the connection.
struct SimDelivery {
  std::vector<std::vector<std::uint8_t>> pieces;
  int delayMs = 0;
  int gapMs = 0;
  bool close = false;
};

class SimEngine {
 public:
  static constexpr int kDefaultSplitGapMs = 20;
  static constexpr std::uint8_t kAnyNode = 255;  // answered by every controller on the line
  static constexpr std::uint8_t kBroadcast = 0;  // executed, never answered

  SimEngine(std::uint8_t node, std::array<std::uint16_t, 2> typeRegisters);

  DeviceSlave& Device() { return device_; }
  std::uint8_t Node() const { return node_; }

  // `frame`: address, function code, data, CRC low, CRC high. Frames with a wrong CRC and
  // frames for other nodes are ignored, like a real slave.
  SimDelivery OnRtuFrame(std::span<const std::uint8_t> frame);
  // `pdu`: unit id, function code, data. Every unit id is answered and echoed.
  SimDelivery OnTcpRequest(std::uint16_t transaction, std::span<const std::uint8_t> pdu);

  // One control line in, one answer line out (without the line end).
  std::string Command(std::string_view line);
  bool QuitRequested() const { return quit_; }

 private:
  struct Fault {
    SimFault kind = SimFault::None;
    int param = -1;  // -1: the kind's default
    int remaining = 0;
  };
  enum class Transport { Rtu, Tcp };

  SimDelivery Respond(Transport transport, std::uint16_t transaction, std::span<const std::uint8_t> pdu);
  Fault TakeFault();
  std::string FaultCommand(const std::vector<std::string_view>& words);

  DeviceSlave device_;
  std::uint8_t node_;
  Fault fault_;
  long requests_ = 0;
  std::vector<std::uint8_t> last_;
  bool quit_ = false;
};

}  // namespace qvr::test
