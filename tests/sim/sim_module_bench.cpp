/*
 * Adds to plain slave nodes what the bench has between them: scripted inputs, digital wires and
 * the module's image memory. Before must run ahead of the node's own handling, because it writes
 * the input registers that the node then reads out, or returns a finished reply that replaces the
 * node's. Command edits the scripts, wire states and image view that Before works with.
 */
#include "sim/sim_module_bench.h"

#include <algorithm>

#include "sim/sim_framing.h"

namespace qvr::test {
namespace {

// Bits 8 to 10; must agree with kSimFirstWire and kSimWireCount.
constexpr std::uint16_t kWireMask = 0x0700;

// High byte first; the caller makes sure that at + 1 is inside `bytes`.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The bits of the working wires, `broken` naming the ones that carry nothing.
std::uint16_t Carried(std::uint16_t driven, const std::array<bool, kSimWireCount>& broken) {
  // With wire 9 broken the mask becomes 0x0500, so a driven 0x0700 arrives as 0x0500.
  std::uint16_t mask = kWireMask;
  for (int i = 0; i < kSimWireCount; ++i) {
    if (broken[static_cast<std::size_t>(i)])
      mask = static_cast<std::uint16_t>(mask & ~(1u << (kSimFirstWire + i)));
  }
  return static_cast<std::uint16_t>(driven & mask);
}

}  // namespace

std::optional<ModuleBenchWiring> ModuleBenchWiringFor(std::string_view set) {
  if (set == "bench3011") return ModuleBenchWiring{1, 10};
  if (set == "bench5028") return ModuleBenchWiring{255, 10};
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> SimModuleBench::Before(std::uint8_t address, DeviceSlave& node,
                                                                std::span<const std::uint8_t> pdu,
                                                                DeviceSlave* module, DeviceSlave* bench) {
  if (pdu.size() < 2) return std::nullopt;
  // Only a complete input read, with start and count and nothing more, uses up script values.
  if (pdu[1] == 4 && pdu.size() == 6) {
    const int first = Word(pdu, 2);
    const int count = Word(pdu, 4);
    for (auto& [key, script] : scripts_) {
      const auto& [scriptAddress, reg] = key;
      if (scriptAddress != address || reg < first || reg >= first + count || script.values.empty()) continue;
      // The index is clamped to the last value: after 9850, 5000 and 0 have been read, `next` is 3
      // and index 2 keeps giving 0.
      node.SetInput(reg, script.values[std::min(script.next, script.values.size() - 1)]);
      if (script.next < script.values.size()) ++script.next;
    }
    // Runs after the scripts, since a script may set the whole input word that carries the wires.
    // A scripted 3 with all three lines driven reads 0x0703.
    if (address == wiring_.module || address == wiring_.bench) Wire(module, bench);
    return std::nullopt;
  }
  // The block size alone tells an image block from a write to the module's own memory. Shorter
  // writes, such as the debug byte, fall through to the node; the size test keeps pdu[6] in range.
  if (address == wiring_.module && pdu[1] == 20 && pdu.size() >= 7 && pdu[2] == 4 &&
      pdu[6] == kSimModuleImageBlock) {
    return ImageBlock(node, pdu);
  }
  return std::nullopt;
}

// Refreshes both directions from the current output registers, whichever side is being read. With
// either node missing, neither input changes.
void SimModuleBench::Wire(DeviceSlave* module, DeviceSlave* bench) {
  if (!module || !bench) return;
  // Only bits 8 to 10 are wired; the rest of each input word is the node's own (the 5028's DIP
  // switches, for instance).
  const auto merge = [](DeviceSlave& reader, std::uint16_t carried) {
    // The wired bits are cleared first, so that a line falls to 0 when its driver does.
    const std::uint16_t own = static_cast<std::uint16_t>(reader.Input(kSimDigitalInRegister) & ~kWireMask);
    reader.SetInput(kSimDigitalInRegister, static_cast<std::uint16_t>(own | carried));
  };
  merge(*module, Carried(bench->Holding(kSimDigitalOutRegister), brokenToModule_));
  merge(*bench, Carried(module->Holding(kSimDigitalOutRegister), brokenToBench_));
}

std::vector<std::uint8_t> SimModuleBench::ImageBlock(DeviceSlave& module, std::span<const std::uint8_t> pdu) {
  // The checks run in the order length, debug mode, address, which decides the exception when
  // several apply. Seven header bytes come before the data.
  if (pdu.size() != 7 + kSimModuleImageBlock) return DeviceSlave::ExceptionReply(pdu, kExIllegalValue);
  // The module stores its image only while the debug byte says so; outside it refuses.
  if (module.Memory()[kSimDebugByteAddress] != kSimDebugOn)
    return DeviceSlave::ExceptionReply(pdu, kExDeviceFailure);
  const std::size_t address = Word(pdu, 4);
  // The last block that fits starts at 1984; 2016 is refused.
  if (address + kSimModuleImageBlock > image_.size())
    return DeviceSlave::ExceptionReply(pdu, kExIllegalAddress);
  std::copy(pdu.begin() + 7, pdu.end(), image_.begin() + static_cast<std::ptrdiff_t>(address));
  // Counts accepted blocks, so the same address written twice counts twice.
  ++imageBlocks_;
  // The reply is the request's header without its data.
  return {pdu.begin(), pdu.begin() + 7};
}

void SimModuleBench::Script(std::uint8_t address, int reg, std::vector<std::uint16_t> values) {
  if (values.empty()) {
    scripts_.erase({address, reg});
    return;
  }
  // Replaces an earlier script for the register and starts at its first value.
  scripts_[{address, reg}] = ScriptedValues{std::move(values), 0};
}

std::size_t SimModuleBench::Pending(std::uint8_t address, int reg) const {
  const auto it = scripts_.find({address, reg});
  // `next` stops at the number of values, so the difference cannot go below zero.
  return it == scripts_.end() ? 0 : it->second.values.size() - it->second.next;
}

void SimModuleBench::SetWire(bool toModule, int bit, bool broken) {
  auto& wires = toModule ? brokenToModule_ : brokenToBench_;
  // Bit 8 is index 0 and bit 10 index 2. The range is not checked here; Command does that before
  // calling.
  wires[static_cast<std::size_t>(bit - kSimFirstWire)] = broken;
}

std::optional<std::string> SimModuleBench::Command(std::uint8_t selected,
                                                   const std::vector<std::string_view>& words) {
  // `words` must hold at least the verb.
  const std::string_view verb = words[0];
  if (verb == "script") {
    if (words.size() < 3 || words[1] != "input") return "error usage: script input REG [VALUE...]";
    const auto reg = CommandNumber(words[2]);
    if (!reg || *reg >= kSimRegisterCount) return "error bad index";
    // Without values this is a query and leaves the script as it is.
    if (words.size() == 3) return std::to_string(Pending(selected, static_cast<int>(*reg)));
    // All values are parsed before Script is called, so one bad value leaves the previous script
    // in force.
    std::vector<std::uint16_t> values;
    for (std::size_t i = 3; i < words.size(); ++i) {
      const auto v = CommandNumber(words[i]);
      if (!v || *v > 65535) return "error bad value";
      values.push_back(static_cast<std::uint16_t>(*v));
    }
    Script(selected, static_cast<int>(*reg), std::move(values));
    return "ok";
  }
  if (verb == "wire") {
    if (words.size() != 4 || (words[1] != "in" && words[1] != "out") ||
        (words[3] != "ok" && words[3] != "broken")) {
      return "error usage: wire in|out BIT ok|broken";
    }
    const auto bit = CommandNumber(words[2]);
    if (!bit || *bit < kSimFirstWire || *bit >= kSimFirstWire + kSimWireCount) return "error bad bit";
    SetWire(words[1] == "in", static_cast<int>(*bit), words[3] == "broken");
    return "ok";
  }
  if (verb == "image") {
    if (words.size() == 2 && words[1] == "blocks") return std::to_string(imageBlocks_);
    if (words.size() != 4 || words[1] != "read") return "error usage: image read ADDR COUNT | image blocks";
    const auto address = CommandNumber(words[2]);
    const auto count = CommandNumber(words[3]);
    // The end may equal the image size: 3 bytes from 2013 end at 2016 and pass, 3 from 2014 do
    // not.
    if (!address || !count || *count < 1 || static_cast<std::size_t>(*address + *count) > image_.size()) {
      return "error bad range";
    }
    return HexText(Image().subspan(static_cast<std::size_t>(*address), static_cast<std::size_t>(*count)));
  }
  return std::nullopt;
}

}  // namespace qvr::test
