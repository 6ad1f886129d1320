#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/connection.h"
#include "sim/sim_fault.h"

class QProcess;

namespace qvr::test {
class PtyPair;
}

// Starts the device simulator (qvr_sim) for a test and talks to it through its control commands.
// Every wait blocks with a time-out; the destructor ends every process it started.
namespace qvr::test {

class Simulator {
 public:
  // Modbus TCP on 127.0.0.1 at a free port. nullptr when the simulator does not start.
  static std::unique_ptr<Simulator> StartTcp(std::vector<std::string> extraArgs = {});
  // Modbus RTU on one end of a socat pseudo-terminal pair; the master opens MasterDevice().
  // nullptr when socat is missing (see SocatAvailable) or either process does not start.
  static std::unique_ptr<Simulator> StartRtu(std::vector<std::string> extraArgs = {});
  static bool SocatAvailable();

  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  std::uint16_t Port() const { return port_; }                // TCP only
  std::string MasterDevice() const { return masterDevice_; }  // RTU only
  // Points a connection at this simulator: 127.0.0.1 and its port over TCP, the master end of
  // the pseudo-terminal (at 115200 baud) over RTU.
  void PointAt(ConnectionRecord& connection) const {
    if (masterDevice_.empty()) {
      connection.LinkType = LinkEthernet;
      connection.IpAddress = "127.0.0.1";
      connection.Port = port_;
    } else {
      connection.LinkType = LinkSerial;
      connection.SerialPortName = masterDevice_;
      connection.Baud = "115200";
    }
  }
  std::int64_t ProcessId() const;                             // the simulator's

  // Sends one control command and returns its answer line; "error ..." when the simulator
  // fails or does not answer within a few seconds.
  std::string Command(const std::string& line);

  // Multi-node mode (started with "--nodes"): the node that the following commands address.
  void SelectNode(int node);

  // Shorthands; they throw std::runtime_error when the answer is an error.
  void SetFault(SimFault fault, int count = 1);
  void SetFault(SimFault fault, int param, int count);  // slow: ms; split: gap ms; exception: code
  void SetHolding(int reg, std::uint16_t value);
  std::uint16_t Holding(int reg);
  void SetInput(int reg, std::uint16_t value);
  std::uint16_t Input(int reg);
  std::vector<std::uint8_t> ReadMemory(int address, int count);
  void WriteMemory(int address, std::span<const std::uint8_t> bytes);
  int RunState();
  // The controller commands requests wrote to holding register 0, oldest first.
  std::vector<int> Commands();
  long RequestCount();
  std::vector<std::uint8_t> LastRequest();  // unit id, function code, data; empty when none

 private:
  Simulator();
  bool StartSimulator(const std::vector<std::string>& args);
  std::string Expect(const std::string& line);  // Command, throwing on "error ..."

  std::unique_ptr<PtyPair> pty_;  // RTU only; outlives the simulator serving it
  std::unique_ptr<QProcess> sim_;
  std::uint16_t port_ = 0;
  std::string masterDevice_;
};

}  // namespace qvr::test
