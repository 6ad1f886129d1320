#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_device.h"

// The controller-test bench around a unit under test: the wires between the unit and the bench
// controller that the production test checks. Driven by the engine before every request and
// command, so whatever a request reads is up to date.
namespace qvr::test {

inline constexpr std::uint8_t kSimBenchUnitNode = 10;
inline constexpr std::uint8_t kSimBenchNode = 99;
inline constexpr std::string_view kSimControllerBenchSet = "ctltest";

// The unit reports type 9000 whatever --type says: the test knows no other.
inline constexpr std::array<std::uint16_t, 2> kSimBenchUnitType{0x0900, 0x0000};

// RS-485: while the bench's holding 26 is 1, the unit's count (holding and input 27) climbs;
// the bench's input 26 mirrors its holding 26.
inline constexpr int kSimBenchFlagRegister = 26;
inline constexpr int kSimBenchCountRegister = 27;
inline constexpr int kSimBenchDefaultRate = 500;  // counts a second

// Loopback: holding 9 of one side drives two relays (bits 8 and 9), each wired with its
// normally-open and normally-closed contact to two inputs (bits 8..11) of input 8 of the other.
inline constexpr int kSimBenchOutputRegister = 9;
inline constexpr int kSimBenchInputRegister = 8;

// Bits 8..11 that the inputs read for the relay bits 8 and 9 of `outputs`.
std::uint16_t BenchLoopback(std::uint16_t outputs);

class SimControllerBench {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit SimControllerBench(Clock clock = {});

  // Sets the unit's type; the unit's count starts from now.
  void Attach(DeviceSlave& unit);
  // Brings the count and the wired inputs up to date.
  void Sync(DeviceSlave& unit, DeviceSlave& bench);

  // "rs485 ..." and "loopback ..." commands; nullopt for any other verb.
  std::optional<std::string> Command(const std::vector<std::string_view>& words);

 private:
  struct Break {
    std::uint8_t inNode;
    std::uint16_t pattern;
    std::uint16_t mask;
  };
  std::uint16_t Wired(std::uint8_t inNode, std::uint16_t outputs) const;

  Clock clock_;
  std::chrono::steady_clock::time_point last_{};
  std::int64_t pending_ = 0;  // nanoseconds times the rate, below one count
  int rate_ = kSimBenchDefaultRate;
  bool frozen_ = false;
  std::vector<Break> breaks_;
};

}  // namespace qvr::test
