#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_controller_bench.h"
#include "sim/sim_device.h"
#include "sim/sim_fault.h"
#include "sim/sim_module_bench.h"

// The simulator without its I/O: turns received requests into what is to be sent back
// (faults applied) and answers the control commands read from standard input.
namespace qvr::test {

// What to do after a request: send `pieces` in order (nothing when empty), the first after
// `delayMs`, the next ones `gapMs` apart; or close the connection. `deaf`: the serial line drops
// what it receives until the last piece has gone.
struct SimDelivery {
  std::vector<std::vector<std::uint8_t>> pieces;
  int delayMs = 0;
  int gapMs = 0;
  bool close = false;
  bool deaf = false;
};

// One node of a multi-node link.
struct SimNodeEntry {
  std::uint8_t address = 0;
  SimNodeKind kind = SimNodeKind::Controller;
  bool operator==(const SimNodeEntry&) const = default;
};

// A node list: "ADDR:KIND" entries joined by commas (KIND controller, io3011, io7010 or meter;
// no address twice, none 0), or a named set: "io3011" is the link device 10, node 1 and the 3011
// sub-nodes 247 and 246; "io7010" is the link device 10 and a 7010 module at 247; "factory" is
// the bench controllers 1 and 10, the network device 255 and an energy meter at 5; "bench3011" and
// "bench5028" are the I/O-module bench: the module under test (1 or 255), the bench I/O unit 10
// and the module's measuring nodes 247 and 246 (wired by AttachModuleBench); "ctltest" is the
// unit under test 10 and the bench controller 99 of the controller test.
std::optional<std::vector<SimNodeEntry>> ParseNodeList(std::string_view text);

class SimEngine {
 public:
  static constexpr int kDefaultSplitGapMs = 20;
  static constexpr std::uint8_t kAnyNode = 255;  // answered by every controller on the line
  static constexpr std::uint8_t kBroadcast = 0;  // executed, never answered

  // One controller at `node`, which also answers node 255 and, over TCP, every unit id.
  SimEngine(std::uint8_t node, std::array<std::uint16_t, 2> typeRegisters);
  // Several devices on one link, each answering only its own address (255 included) or unit
  // id, with registers, memory, faults and counters of its own. Controllers report
  // `typeRegisters`. The first node is selected for the control commands.
  SimEngine(const std::vector<SimNodeEntry>& nodes, std::array<std::uint16_t, 2> typeRegisters);

  // The node that the control commands address ("node N" selects it).
  DeviceSlave& Device() { return nodes_[selected_].device; }
  std::uint8_t Node() const { return nodes_[selected_].address; }
  // nullptr when no node has that address (single mode: its own address only).
  DeviceSlave* DeviceAt(std::uint8_t address);
  bool MultiNode() const { return multi_; }
  // Wires the module under test to the bench I/O unit (both nodes of this link).
  void AttachModuleBench(ModuleBenchWiring wiring);
  // Wires nodes 10 and 99 as the controller-test bench; false when either is missing.
  bool AttachControllerBench(SimControllerBench::Clock clock = {});

  // `frame`: address, function code, data, CRC low, CRC high. Frames with a wrong CRC and
  // frames for other nodes are ignored, like a real slave; node 0 is executed by every node.
  SimDelivery OnRtuFrame(std::span<const std::uint8_t> frame);
  // `pdu`: unit id, function code, data. Single mode: every unit id is answered and echoed.
  // Multi-node mode: dispatched by unit id like RTU; an unknown unit id gets no reply.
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
  struct Station {
    std::uint8_t address;
    DeviceSlave device;
    Fault fault;
    long requests = 0;
    std::vector<std::uint8_t> last;
  };

  Station* Find(std::uint8_t address);
  static void Record(Station& node, std::span<const std::uint8_t> pdu);
  void Broadcast(std::span<const std::uint8_t> pdu);
  SimDelivery Respond(Station& node, Transport transport, std::uint16_t transaction,
                      std::span<const std::uint8_t> pdu);
  static Fault TakeFault(Station& node);
  std::string FaultCommand(const std::vector<std::string_view>& words);
  std::string NodeCommand(const std::vector<std::string_view>& words);
  void SyncBench();

  std::vector<Station> nodes_;
  std::size_t selected_ = 0;
  bool multi_ = false;
  bool quit_ = false;
  std::optional<SimModuleBench> moduleBench_;
  std::optional<SimControllerBench> controllerBench_;
};

}  // namespace qvr::test
