/*
 * Carries requests and text commands to a set of simulated nodes and decides how their answers are
 * delivered. A request from either transport first brings the controller bench up to date, is then
 * matched to a node and recorded, and ends in Respond, which applies a pending fault and frames
 * the reply. Text commands act on the selected node or are offered to an attached bench. Both
 * paths share the node list, so a fault or register set by command shows in the next request.
 */
#include "sim/sim_engine.h"

#include <optional>

#include "link/modbus_frame.h"
#include "sim/sim_framing.h"
#include "util/checksum.h"

namespace qvr::test {
namespace {

// Splits at blanks, tabs and carriage returns; runs of them give no empty words. The views point
// into `line`, which must outlive them.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Three pieces of about equal size (fewer for a reply under three bytes).
std::vector<std::vector<std::uint8_t>> Split(const std::vector<std::uint8_t>& frame) {
  const std::size_t n = frame.size();
  if (n < 3) return {frame};
  // Eight bytes are cut at 2 and 5, giving pieces of 2, 3 and 3. From three bytes up no piece is
  // empty.
  const std::size_t a = n / 3;
  const std::size_t b = 2 * n / 3;
  return {
      {frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(a)},
      {frame.begin() + static_cast<std::ptrdiff_t>(a), frame.begin() + static_cast<std::ptrdiff_t>(b)},
      {frame.begin() + static_cast<std::ptrdiff_t>(b), frame.end()}};
}

std::optional<SimNodeKind> KindFromName(std::string_view name) {
  if (name == "controller") return SimNodeKind::Controller;
  if (name == "io3011") return SimNodeKind::Io3011;
  if (name == "io7010") return SimNodeKind::Io7010;
  if (name == "meter") return SimNodeKind::Meter;
  return std::nullopt;
}

}  // namespace

// Takes the name of a fixed set or a list such as "10:controller,5:meter". The names are tried
// first; they have no colon, so they can't be mistaken for a list entry. An empty text, an unknown
// kind, an address outside 1..255 or a repeated address gives nullopt for the whole list.
std::optional<std::vector<SimNodeEntry>> ParseNodeList(std::string_view text) {
  using K = SimNodeKind;
  if (text == "io3011") return std::vector<SimNodeEntry>{{10, K::Controller}, {1, K::Controller}, {247, K::Io3011}, {246, K::Io3011}};
  if (text == "io7010") return std::vector<SimNodeEntry>{{10, K::Controller}, {247, K::Io7010}};
  if (text == "factory")
    return std::vector<SimNodeEntry>{{1, K::Controller}, {10, K::Controller}, {255, K::Controller}, {5, K::Meter}};
  if (const auto bench = ModuleBenchWiringFor(text))
    return std::vector<SimNodeEntry>{
        {bench->module, K::Controller}, {bench->bench, K::Controller}, {247, K::Io3011}, {246, K::Io3011}};
  if (text == kSimControllerBenchSet)
    return std::vector<SimNodeEntry>{{kSimBenchUnitNode, K::Controller}, {kSimBenchNode, K::Controller}};
  std::vector<SimNodeEntry> nodes;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // A comma with nothing after it would otherwise end the loop unnoticed.
    if (comma != std::string_view::npos && text.empty()) return std::nullopt;
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view addressText = entry.substr(0, colon);
    const auto address = CommandNumber(addressText);
    const auto kind = KindFromName(entry.substr(colon + 1));
    if (!address || *address < 1 || *address > 255 || !kind) return std::nullopt;
    const auto a = static_cast<std::uint8_t>(*address);
    // Find returns the first match, so a second node with the same address could never be reached.
    for (const auto& n : nodes)
      if (n.address == a) return std::nullopt;
    nodes.push_back({a, *kind});
  }
  if (nodes.empty()) return std::nullopt;
  return nodes;
}

// A single node: `multi_` is not set here, and the device is built with inputs that read its
// holding registers.
SimEngine::SimEngine(std::uint8_t node, std::array<std::uint16_t, 2> typeRegisters) {
  nodes_.push_back(Station{node, DeviceSlave(typeRegisters), {}, 0, {}});
}

// Several nodes on one link: requests are then matched strictly by address, and each device has an
// input table of its own.
SimEngine::SimEngine(const std::vector<SimNodeEntry>& nodes, std::array<std::uint16_t, 2> typeRegisters)
    : multi_(true) {
  for (const auto& entry : nodes)
    nodes_.push_back(Station{entry.address, DeviceSlave(entry.kind, typeRegisters), {}, 0, {}});
}

void SimEngine::AttachModuleBench(ModuleBenchWiring wiring) {
  moduleBench_.emplace(wiring);
  // The module comes up running its image, not taking a new one.
  if (DeviceSlave* module = DeviceAt(wiring.module)) {
    module->Memory()[kSimDebugByteAddress] = kSimModuleRelease;
  }
}

SimEngine::Station* SimEngine::Find(std::uint8_t address) {
  for (Station& n : nodes_)
    if (n.address == address) return &n;
  return nullptr;
}

DeviceSlave* SimEngine::DeviceAt(std::uint8_t address) {
  Station* n = Find(address);
  return n ? &n->device : nullptr;
}

// Fails without changing anything unless this is a multi-node link with both bench nodes.
// SyncBench relies on this check, as it uses both Find results without a null test.
bool SimEngine::AttachControllerBench(SimControllerBench::Clock clock) {
  Station* unit = Find(kSimBenchUnitNode);
  if (!multi_ || !unit || !Find(kSimBenchNode)) return false;
  controllerBench_.emplace(std::move(clock));
  controllerBench_->Attach(unit->device);
  // Fills the wired inputs at once, so they are right before the first request.
  SyncBench();
  return true;
}

void SimEngine::SyncBench() {
  if (controllerBench_) controllerBench_->Sync(Find(kSimBenchUnitNode)->device, Find(kSimBenchNode)->device);
}

// Called before any fault is applied, so "requests" and "last" also cover requests that get no
// answer.
void SimEngine::Record(Station& node, std::span<const std::uint8_t> pdu) {
  ++node.requests;
  node.last.assign(pdu.begin(), pdu.end());
}

// The nodes execute the request but their replies are dropped. Respond is not involved, so a
// pending fault is neither applied nor used up.
void SimEngine::Broadcast(std::span<const std::uint8_t> pdu) {
  for (Station& n : nodes_) {
    Record(n, pdu);
    n.device.Handle(pdu);
  }
}

SimDelivery SimEngine::OnRtuFrame(std::span<const std::uint8_t> frame) {
  // The shortest frame is unit id, function code and two checksum bytes. A frame that fails either
  // test is met with silence and isn't recorded.
  if (frame.size() < 4 || !CheckRtuCrc(frame, {})) return {};
  // Comes before the request is handled so that reads see current inputs. What this request writes
  // reaches the other side's inputs at the next sync.
  SyncBench();
  const auto pdu = frame.first(frame.size() - 2);
  if (pdu[0] == kBroadcast) {
    Broadcast(pdu);
    return {};
  }
  Station* node = Find(pdu[0]);
  // Only a lone node answers the any-node address; with several on the link they would all reply
  // at once.
  if (!node && !multi_ && pdu[0] == kAnyNode) node = &nodes_.front();
  if (!node) return {};
  Record(*node, pdu);
  return Respond(*node, Transport::Rtu, 0, pdu);
}

SimDelivery SimEngine::OnTcpRequest(std::uint16_t transaction, std::span<const std::uint8_t> pdu) {
  if (pdu.size() < 2) return {};
  SyncBench();
  // A lone node answers over TCP whatever the unit id is, the broadcast address included.
  if (!multi_) {
    Record(nodes_.front(), pdu);
    return Respond(nodes_.front(), Transport::Tcp, transaction, pdu);
  }
  if (pdu[0] == kBroadcast) {
    Broadcast(pdu);
    return {};
  }
  Station* node = Find(pdu[0]);
  if (!node) return {};
  Record(*node, pdu);
  return Respond(*node, Transport::Tcp, transaction, pdu);
}

// Uses up one occurrence of the fault. With a count of 2 the next two requests to this node get
// it, and the third is answered normally.
SimEngine::Fault SimEngine::TakeFault(Station& node) {
  if (node.fault.remaining <= 0) return {};
  Fault f = node.fault;
  if (--node.fault.remaining == 0) node.fault = {};
  return f;
}

// Builds the delivery in a fixed order: take the fault, get the reply, alter its bytes, frame it,
// then set pieces and timing.
SimDelivery SimEngine::Respond(Station& node, Transport transport, std::uint16_t transaction,
                               std::span<const std::uint8_t> pdu) {
  const Fault fault = TakeFault(node);
  SimDelivery delivery;
  // No reply and drop return before the device sees the request, so a write is lost along with its
  // answer. Faults that only alter the reply or its timing still let the request be executed.
  if (fault.kind == SimFault::NoReply) return delivery;
  if (fault.kind == SimFault::Drop) {
    delivery.close = transport == Transport::Tcp;
    return delivery;
  }

  std::optional<std::vector<std::uint8_t>> own;
  // The module bench may answer in the device's place; Handle is then skipped. An exception fault
  // bypasses both, so the request has no effect.
  if (moduleBench_ && fault.kind != SimFault::Exception) {
    const ModuleBenchWiring& w = moduleBench_->Wiring();
    own = moduleBench_->Before(node.address, node.device, pdu, DeviceAt(w.module), DeviceAt(w.bench));
  }
  std::vector<std::uint8_t> reply =
      fault.kind == SimFault::Exception
          ? DeviceSlave::ExceptionReply(
                pdu, static_cast<std::uint8_t>(fault.param >= 0 ? fault.param : kExDeviceFailure))
      : own ? std::move(*own)
            : node.device.Handle(pdu);
  // Changed before framing, so the frame is built around the wrong byte. The checksum fault below
  // instead damages the finished frame.
  if (fault.kind == SimFault::WrongAddress) reply[0] = static_cast<std::uint8_t>(reply[0] + 1);
  if (fault.kind == SimFault::WrongFunction) reply[1] = static_cast<std::uint8_t>(reply[1] + 1);

  std::vector<std::uint8_t> frame =
      transport == Transport::Rtu ? RtuFrame(reply) : TcpFrame(reply, transaction);
  // Flips one of the two closing checksum bytes. Over TCP this fault changes nothing, yet it still
  // counts as used.
  if (fault.kind == SimFault::BadCrc && transport == Transport::Rtu) frame[frame.size() - 2] ^= 0xFF;

  if (fault.kind == SimFault::Split) {
    delivery.pieces = Split(frame);
    delivery.gapMs = fault.param >= 0 ? fault.param : kDefaultSplitGapMs;
  } else {
    delivery.pieces.push_back(std::move(frame));
  }
  // The delay comes straight from the parameter, which FaultCommand demands for these two kinds.
  if (fault.kind == SimFault::Slow || fault.kind == SimFault::Deaf) delivery.delayMs = fault.param;
  // Over TCP a deaf fault is no more than a delayed reply.
  delivery.deaf = fault.kind == SimFault::Deaf && transport == Transport::Rtu;
  return delivery;
}

std::string SimEngine::NodeCommand(const std::vector<std::string_view>& words) {
  if (words[0] == "nodes") {
    if (words.size() != 1) return "error usage: nodes";
    std::string list;
    for (const Station& n : nodes_) list += (list.empty() ? "" : " ") + std::to_string(n.address);
    return list;
  }
  if (words.size() != 2) return "error usage: node N";
  const auto address = CommandNumber(words[1]);
  if (!address || *address > 255) return "error bad node";
  // Stores the position in the list, not the address. The fault, state and record commands use
  // this index.
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].address == *address) {
      selected_ = i;
      return "ok";
    }
  }
  return "error no node " + std::string(words[1]);
}

std::string SimEngine::FaultCommand(const std::vector<std::string_view>& words) {
  if (words.size() < 2) return "error usage: fault KIND [PARAM] COUNT";
  const auto kind = SimFaultFromName(words[1]);
  if (!kind) return "error unknown fault " + std::string(words[1]);
  if (*kind == SimFault::None) {
    if (words.size() != 2) return "error usage: fault none";
    nodes_[selected_].fault = {};
    return "ok";
  }
  // Two kinds must have a parameter and two may have one; the rest take only a count. That gives
  // the 3 or 4 words accepted below.
  const bool needsParam = *kind == SimFault::Slow || *kind == SimFault::Deaf;
  const bool takesParam = needsParam || *kind == SimFault::Split || *kind == SimFault::Exception;
  const std::size_t minWords = needsParam ? 4 : 3;
  const std::size_t maxWords = takesParam ? 4 : 3;
  if (words.size() < minWords || words.size() > maxWords) {
    return needsParam   ? "error usage: fault " + std::string(words[1]) + " MS COUNT"
           : takesParam ? "error usage: fault " + std::string(words[1]) + " [PARAM] COUNT"
                        : "error usage: fault " + std::string(words[1]) + " COUNT";
  }
  const auto count = CommandNumber(words.back());
  if (!count || *count < 1) return "error bad count";
  // -1 stands for "not given"; Respond then falls back to the device failure code or the default
  // gap.
  int param = -1;
  if (words.size() == 4) {
    const auto p = CommandNumber(words[2]);
    // An exception code must fit one byte. The other parameters are milliseconds, up to ten
    // minutes.
    const long limit = *kind == SimFault::Exception ? 255 : 600000;
    if (!p || *p > limit) return "error bad parameter";
    param = static_cast<int>(*p);
  }
  // Replaces whatever was left of an earlier fault on this node; counts don't add up.
  nodes_[selected_].fault = {*kind, param, static_cast<int>(*count)};
  return "ok";
}

// Runs one text line and returns its answer; failures start with "error". The order of the tests
// matters: the engine's own verbs come first, then the benches may claim a verb, and the register
// and memory commands come last.
std::string SimEngine::Command(std::string_view line) {
  const auto words = Words(line);
  if (words.empty()) return "error empty command";
  const std::string_view verb = words[0];

  if (verb == "quit") {
    quit_ = true;
    return "ok";
  }
  if (verb == "state" || verb == "requests" || verb == "last" || verb == "commands") {
    if (words.size() != 1) return "error usage: " + std::string(verb);
    if (verb == "state") return std::to_string(Device().RunState());
    if (verb == "requests") return std::to_string(nodes_[selected_].requests);
    if (verb == "commands") {
      std::string list;
      for (std::uint16_t c : Device().Commands()) list += (list.empty() ? "" : " ") + std::to_string(c);
      // An empty list is reported as a word, so the answer is never blank.
      return list.empty() ? "none" : list;
    }
    return nodes_[selected_].last.empty() ? "none" : HexText(nodes_[selected_].last);
  }
  if (verb == "fault") return FaultCommand(words);
  if (verb == "node" || verb == "nodes") return NodeCommand(words);
  if (moduleBench_) {
    // An empty result means the verb isn't the bench's, and the search goes on.
    if (auto answer = moduleBench_->Command(Node(), words)) return *answer;
  }
  // Time up to now must be counted under the old settings before a bench command changes the rate
  // or freezes the count. It also lets "get" read current values.
  SyncBench();
  if (controllerBench_) {
    if (auto answer = controllerBench_->Command(words)) return *answer;
  }

  DeviceSlave& device = Device();

  if (verb == "set" || verb == "get") {
    const bool set = verb == "set";
    if (words.size() != (set ? 4u : 3u))
      return "error usage: " + std::string(verb) + " holding|input|coil N" + (set ? " VALUE" : "");
    const std::string_view table = words[1];
    const bool coil = table == "coil";
    if (table != "holding" && table != "input" && !coil)
      return "error unknown table " + std::string(table);
    const auto index = CommandNumber(words[2]);
    // Each table has its own size, and the device accessors don't check the index. A meter takes
    // holding numbers up to 65535, but inputs and coils stop at 2048 there too.
    const int limit = coil ? kSimCoilCount : table == "holding" ? device.HoldingCount() : kSimRegisterCount;
    if (!index || *index >= limit) return "error bad index";
    const int i = static_cast<int>(*index);
    if (!set) {
      if (coil) return device.Coil(i) ? "1" : "0";
      return std::to_string(table == "holding" ? device.Holding(i) : device.Input(i));
    }
    const auto value = CommandNumber(words[3]);
    if (!value || *value > (coil ? 1 : 65535)) return "error bad value";
    const auto v = static_cast<std::uint16_t>(*value);
    // Writes go straight to the tables: setting holding 0 runs no command. With a controller bench
    // attached, an input that it drives is overwritten at the next sync.
    if (coil)
      device.SetCoil(i, v != 0);
    else if (table == "holding")
      device.SetHolding(i, v);
    else
      device.SetInput(i, v);
    return "ok";
  }

  if (verb == "mem") {
    if (words.size() != 4 || (words[1] != "read" && words[1] != "write")) {
      return "error usage: mem read ADDR COUNT | mem write ADDR HEX";
    }
    const auto address = CommandNumber(words[2]);
    // The span refers to the device's own bytes, so the write below takes effect directly. A
    // meter's is empty, so there an address is refused.
    auto memory = device.Memory();
    const std::size_t size = memory.size();
    if (!address || *address >= static_cast<long>(size)) return "error bad address";
    const auto at = static_cast<std::size_t>(*address);
    if (words[1] == "read") {
      const auto count = CommandNumber(words[3]);
      if (!count || *count < 1 || at + static_cast<std::size_t>(*count) > size)
        return "error bad count";
      return HexText(memory.subspan(at, static_cast<std::size_t>(*count)));
    }
    const auto bytes = HexTextBytes(words[3]);
    if (!bytes) return "error bad hex";
    // Checked for the whole block first, so a text that is too long writes nothing.
    if (at + bytes->size() > size) return "error beyond memory";
    for (std::size_t i = 0; i < bytes->size(); ++i) memory[at + i] = (*bytes)[i];
    return "ok";
  }

  return "error unknown command " + std::string(verb);
}

}  // namespace qvr::test
