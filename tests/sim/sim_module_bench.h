#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/sim_device.h"

// The I/O-module test bench on a multi-node link: the module under test, the bench I/O unit
// wired to it, scripted readings and the module's image memory. The nodes themselves are plain
// DeviceSlave nodes; this part only adds what lies between them and what a module does beyond
// a controller's registers.
namespace qvr::test {

// The module takes its image in 32-byte blocks, 63 of them.
inline constexpr std::size_t kSimModuleImageSize = 2016;
inline constexpr std::size_t kSimModuleImageBlock = 32;
// Debug byte values of the module: blocks are taken only in debug mode.
inline constexpr std::uint8_t kSimModuleRelease = 0x55;
// Digital lines: bench holding 9 drives the module's input 8 and the module's holding 9 the
// bench unit's input 8, bits 8 to 10 each.
inline constexpr int kSimDigitalOutRegister = 9;
inline constexpr int kSimDigitalInRegister = 8;
inline constexpr int kSimFirstWire = 8;
inline constexpr int kSimWireCount = 3;

// Which node is the module and which the bench unit.
struct ModuleBenchWiring {
  std::uint8_t module = 1;
  std::uint8_t bench = 10;
  bool operator==(const ModuleBenchWiring&) const = default;
};

// The wiring of a named bench set ("bench3011": module 1; "bench5028": module 255), nothing for
// any other node list.
std::optional<ModuleBenchWiring> ModuleBenchWiringFor(std::string_view set);

class SimModuleBench {
 public:
  explicit SimModuleBench(ModuleBenchWiring wiring) : wiring_(wiring) {}

  const ModuleBenchWiring& Wiring() const { return wiring_; }

  // Called before `node` (at `address`) handles `pdu` (unit id, function, data). Brings the
  // inputs that the request may read up to date (scripted values, the wires) and answers the
  // requests the bench handles itself: the module's image blocks. Nothing when the node is to
  // answer as usual. `module` and `bench` are the wired nodes (nullptr when missing).
  std::optional<std::vector<std::uint8_t>> Before(std::uint8_t address, DeviceSlave& node,
                                                  std::span<const std::uint8_t> pdu, DeviceSlave* module,
                                                  DeviceSlave* bench);

  // Input register `reg` of node `address` reads `values` in turn, one per read; the last one
  // stays. An empty list removes the script.
  void Script(std::uint8_t address, int reg, std::vector<std::uint16_t> values);
  // Scripted values of that register not read yet (the last one counts until it is read once).
  std::size_t Pending(std::uint8_t address, int reg) const;
  // Breaks or mends one wire: toModule for the bench's outputs to the module's inputs; bit 8..10.
  void SetWire(bool toModule, int bit, bool broken);

  std::span<const std::uint8_t> Image() const { return image_; }
  int ImageBlocks() const { return imageBlocks_; }

  // Control commands (words after the selected node's address), see the README:
  // "script input REG V...", "script input REG", "wire in|out BIT ok|broken",
  // "image read ADDR COUNT", "image blocks". Nothing when the verb is not the bench's.
  std::optional<std::string> Command(std::uint8_t selected, const std::vector<std::string_view>& words);

 private:
  struct ScriptedValues {
    std::vector<std::uint16_t> values;
    std::size_t next = 0;  // index of the value the next read gives
  };
  void Wire(DeviceSlave* module, DeviceSlave* bench);
  std::vector<std::uint8_t> ImageBlock(DeviceSlave& module, std::span<const std::uint8_t> pdu);

  ModuleBenchWiring wiring_;
  std::map<std::pair<std::uint8_t, int>, ScriptedValues> scripts_;
  std::array<bool, kSimWireCount> brokenToModule_{};
  std::array<bool, kSimWireCount> brokenToBench_{};
  std::vector<std::uint8_t> image_ = std::vector<std::uint8_t>(kSimModuleImageSize, 0);
  int imageBlocks_ = 0;
};

}  // namespace qvr::test
