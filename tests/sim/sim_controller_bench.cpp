/*
 * Keeps the registers of two simulated controllers in step with the cabling between them. Attach
 * gives the unit its type and marks the starting time. From then on Sync turns elapsed time into
 * the unit's count and derives each side's input 8 from the other side's holding 9. Command only
 * changes the rate, the freeze flag and the list of broken wires, and the next Sync makes the
 * change visible in the registers.
 */
#include "sim/sim_controller_bench.h"

#include <algorithm>
#include <utility>

#include "sim/sim_framing.h"

namespace qvr::test {
namespace {

constexpr std::uint16_t kRelayBits = 0x0300;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// A longer silence between two requests counts as this long; the count is full long before.
constexpr std::int64_t kMaxStepNs = 3600 * kNsPerSecond;
// The relay patterns in the order the test drives them, rows 1..4.
constexpr std::array<std::uint16_t, 4> kRowPatterns{256, 512, 768, 0};

std::uint16_t Bit(int n, bool on) { return on ? static_cast<std::uint16_t>(1u << n) : 0; }

}  // namespace

// Each relay closes exactly one contact of its pair. For 0x0100 relay 0 is on and sets bit 8,
// relay 1 is off and sets bit 11, so the result is 0x0900.
std::uint16_t BenchLoopback(std::uint16_t outputs) {
  const bool relay0 = (outputs & 0x0100) != 0;
  const bool relay1 = (outputs & 0x0200) != 0;
  return static_cast<std::uint16_t>(Bit(8, relay0) | Bit(9, !relay0) | Bit(10, relay1) | Bit(11, !relay1));
}

SimControllerBench::SimControllerBench(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

void SimControllerBench::Attach(DeviceSlave& unit) {
  unit.SetInput(kSimInputTypeHigh, kSimBenchUnitType[0]);
  unit.SetInput(kSimInputTypeLow, kSimBenchUnitType[1]);
  last_ = clock_();
}

// `inNode` is the side that reads the inputs, `outputs` the holding 9 of the opposite side. A
// break flips its bit only while both relay bits match its pattern, so the other rows still read
// correctly.
std::uint16_t SimControllerBench::Wired(std::uint8_t inNode, std::uint16_t outputs) const {
  std::uint16_t inputs = BenchLoopback(outputs);
  for (const Break& b : breaks_)
    if (b.inNode == inNode && (outputs & kRelayBits) == b.pattern) inputs ^= b.mask;
  return inputs;
}

void SimControllerBench::Sync(DeviceSlave& unit, DeviceSlave& bench) {
  const auto now = clock_();
  if (bench.Holding(kSimBenchFlagRegister) == 1 && !frozen_) {
    // Whole nanoseconds times the rate, so the count is exact whatever the steps of the clock.
    const auto elapsed = std::min<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count(), kMaxStepNs);
    // At rate 500, 3 ms add 1,500,000,000: one whole count, with 500,000,000 carried to the next
    // call. The longest step at the highest rate gives 3.6e17, which fits 64 bits.
    pending_ += std::max<std::int64_t>(elapsed, 0) * rate_;
    const std::int64_t whole = pending_ / kNsPerSecond;
    pending_ %= kNsPerSecond;
    // The count lives in holding 27, so a write of 0 there starts it again.
    const std::int64_t count = std::min<std::int64_t>(65535, unit.Holding(kSimBenchCountRegister) + whole);
    unit.SetHolding(kSimBenchCountRegister, static_cast<std::uint16_t>(count));
  } else {
    // A cleared flag or a freeze drops the started fraction, but the count itself stays in the
    // register.
    pending_ = 0;
  }
  // Moved on even while the count stands still, or the pause would be counted once it resumes.
  last_ = now;
  unit.SetInput(kSimBenchCountRegister, unit.Holding(kSimBenchCountRegister));
  bench.SetInput(kSimBenchFlagRegister, bench.Holding(kSimBenchFlagRegister));
  unit.SetInput(kSimBenchInputRegister, Wired(kSimBenchUnitNode, bench.Holding(kSimBenchOutputRegister)));
  bench.SetInput(kSimBenchInputRegister, Wired(kSimBenchNode, unit.Holding(kSimBenchOutputRegister)));
}

std::optional<std::string> SimControllerBench::Command(const std::vector<std::string_view>& words) {
  if (words.empty()) return std::nullopt;
  if (words[0] == "rs485") {
    if (words.size() == 2 && (words[1] == "freeze" || words[1] == "run")) {
      frozen_ = words[1] == "freeze";
      return "ok";
    }
    if (words.size() == 3 && words[1] == "rate") {
      const auto rate = CommandNumber(words[2]);
      if (!rate || *rate < 1 || *rate > 100000) return "error bad rate";
      rate_ = static_cast<int>(*rate);
      return "ok";
    }
    return "error usage: rs485 freeze|run|rate N";
  }
  if (words[0] == "loopback") {
    if (words.size() == 2 && words[1] == "mend") {
      breaks_.clear();
      return "ok";
    }
    if (words.size() != 5 || words[1] != "break") return "error usage: loopback break NODE ROW BIT | loopback mend";
    const auto node = CommandNumber(words[2]);
    const auto row = CommandNumber(words[3]);
    const auto bit = CommandNumber(words[4]);
    if (!node || (*node != kSimBenchUnitNode && *node != kSimBenchNode)) return "error bad node";
    if (!row || *row < 1 || *row > static_cast<long>(kRowPatterns.size())) return "error bad row";
    if (!bit || *bit < 8 || *bit > 11) return "error bad bit";
    // "loopback break 99 3 10" stores node 99, pattern 768 and mask 0x0400.
    breaks_.push_back({static_cast<std::uint8_t>(*node), kRowPatterns[static_cast<std::size_t>(*row - 1)],
                       static_cast<std::uint16_t>(1u << *bit)});
    return "ok";
  }
  return std::nullopt;
}

}  // namespace qvr::test
