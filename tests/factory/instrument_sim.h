#pragma once

#include <memory>
#include <string>

class QProcess;

namespace qvr::test {
class PtyPair;
}

namespace qvr::test {

// One simulated bench instrument on a socat pseudo-terminal pair; the instrument class under
// test opens Device(). The destructor ends both processes.
class InstrumentSim {
 public:
  // kind: "switch", "multimeter", "supply" or "calibrator". nullptr when socat is missing or a
  // process does not start.
  static std::unique_ptr<InstrumentSim> Start(const std::string& kind);
  ~InstrumentSim();
  InstrumentSim(const InstrumentSim&) = delete;
  InstrumentSim& operator=(const InstrumentSim&) = delete;

  std::string Device() const { return device_; }
  // One control command and its answer line; "error ..." when there is none in time.
  std::string Command(const std::string& line);
  // Everything the instrument received, as upper-case hex bytes separated by spaces, once at
  // least `count` bytes have come (or a few seconds passed).
  std::string Received(std::size_t count = 0) { return Command("received " + std::to_string(count)); }

 private:
  InstrumentSim() = default;
  std::unique_ptr<PtyPair> pty_;  // outlives the simulator serving it
  std::unique_ptr<QProcess> sim_;
  std::string device_;
};

}  // namespace qvr::test
