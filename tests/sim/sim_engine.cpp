#include "sim/sim_engine.h"

#include <optional>

#include "link/modbus_frame.h"
#include "sim/sim_framing.h"
#include "util/checksum.h"

namespace qvr::test {
namespace {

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

// Decimal, or hexadecimal after "0x"; nothing else.
std::optional<long> Number(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 8) return std::nullopt;
  long value = 0;
  for (char c : text) {
    const int d = HexValue(c);
    if (d < 0 || d >= base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

// Three pieces of about equal size (fewer for a reply under three bytes).
std::vector<std::vector<std::uint8_t>> Split(const std::vector<std::uint8_t>& frame) {
  const std::size_t n = frame.size();
  if (n < 3) return {frame};
  const std::size_t a = n / 3;
  const std::size_t b = 2 * n / 3;
  return {
      {frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(a)},
      {frame.begin() + static_cast<std::ptrdiff_t>(a), frame.begin() + static_cast<std::ptrdiff_t>(b)},
      {frame.begin() + static_cast<std::ptrdiff_t>(b), frame.end()}};
}

}  // namespace

SimEngine::SimEngine(std::uint8_t node, std::array<std::uint16_t, 2> typeRegisters)
    : device_(typeRegisters), node_(node) {}

SimDelivery SimEngine::OnRtuFrame(std::span<const std::uint8_t> frame) {
  if (frame.size() < 4 || !CheckRtuCrc(frame, {})) return {};
  const auto pdu = frame.first(frame.size() - 2);
  if (pdu[0] != node_ && pdu[0] != kAnyNode && pdu[0] != kBroadcast) return {};
  ++requests_;
  last_.assign(pdu.begin(), pdu.end());
  if (pdu[0] == kBroadcast) {
    device_.Handle(pdu);
    return {};
  }
  return Respond(Transport::Rtu, 0, pdu);
}

SimDelivery SimEngine::OnTcpRequest(std::uint16_t transaction, std::span<const std::uint8_t> pdu) {
  if (pdu.size() < 2) return {};
  ++requests_;
  last_.assign(pdu.begin(), pdu.end());
  return Respond(Transport::Tcp, transaction, pdu);
}

SimEngine::Fault SimEngine::TakeFault() {
  if (fault_.remaining <= 0) return {};
  Fault f = fault_;
  if (--fault_.remaining == 0) fault_ = {};
  return f;
}

SimDelivery SimEngine::Respond(Transport transport, std::uint16_t transaction,
                               std::span<const std::uint8_t> pdu) {
  const Fault fault = TakeFault();
  SimDelivery delivery;
  if (fault.kind == SimFault::NoReply) return delivery;
  if (fault.kind == SimFault::Drop) {
    delivery.close = transport == Transport::Tcp;
    return delivery;
  }

  std::vector<std::uint8_t> reply =
      fault.kind == SimFault::Exception
          ? DeviceSlave::ExceptionReply(
                pdu, static_cast<std::uint8_t>(fault.param >= 0 ? fault.param : kExDeviceFailure))
          : device_.Handle(pdu);
  if (fault.kind == SimFault::WrongAddress) reply[0] = static_cast<std::uint8_t>(reply[0] + 1);
  if (fault.kind == SimFault::WrongFunction) reply[1] = static_cast<std::uint8_t>(reply[1] + 1);

  std::vector<std::uint8_t> frame =
      transport == Transport::Rtu ? RtuFrame(reply) : TcpFrame(reply, transaction);
  if (fault.kind == SimFault::BadCrc && transport == Transport::Rtu) frame[frame.size() - 2] ^= 0xFF;

  if (fault.kind == SimFault::Split) {
    delivery.pieces = Split(frame);
    delivery.gapMs = fault.param >= 0 ? fault.param : kDefaultSplitGapMs;
  } else {
    delivery.pieces.push_back(std::move(frame));
  }
  if (fault.kind == SimFault::Slow) delivery.delayMs = fault.param;
  return delivery;
}

std::string SimEngine::FaultCommand(const std::vector<std::string_view>& words) {
  if (words.size() < 2) return "error usage: fault KIND [PARAM] COUNT";
  const auto kind = SimFaultFromName(words[1]);
  if (!kind) return "error unknown fault " + std::string(words[1]);
  if (*kind == SimFault::None) {
    if (words.size() != 2) return "error usage: fault none";
    fault_ = {};
    return "ok";
  }
  const bool takesParam =
      *kind == SimFault::Slow || *kind == SimFault::Split || *kind == SimFault::Exception;
  const bool needsParam = *kind == SimFault::Slow;
  const std::size_t minWords = needsParam ? 4 : 3;
  const std::size_t maxWords = takesParam ? 4 : 3;
  if (words.size() < minWords || words.size() > maxWords) {
    return needsParam   ? "error usage: fault slow MS COUNT"
           : takesParam ? "error usage: fault " + std::string(words[1]) + " [PARAM] COUNT"
                        : "error usage: fault " + std::string(words[1]) + " COUNT";
  }
  const auto count = Number(words.back());
  if (!count || *count < 1) return "error bad count";
  int param = -1;
  if (words.size() == 4) {
    const auto p = Number(words[2]);
    const long limit = *kind == SimFault::Exception ? 255 : 600000;
    if (!p || *p > limit) return "error bad parameter";
    param = static_cast<int>(*p);
  }
  fault_ = {*kind, param, static_cast<int>(*count)};
  return "ok";
}

std::string SimEngine::Command(std::string_view line) {
  const auto words = Words(line);
  if (words.empty()) return "error empty command";
  const std::string_view verb = words[0];

  if (verb == "quit") {
    quit_ = true;
    return "ok";
  }
  if (verb == "state" || verb == "requests" || verb == "last") {
    if (words.size() != 1) return "error usage: " + std::string(verb);
    if (verb == "state") return std::to_string(device_.RunState());
    if (verb == "requests") return std::to_string(requests_);
    return last_.empty() ? "none" : HexText(last_);
  }
  if (verb == "fault") return FaultCommand(words);

  if (verb == "set" || verb == "get") {
    const bool set = verb == "set";
    if (words.size() != (set ? 4u : 3u))
      return "error usage: " + std::string(verb) + " holding|input|coil N" + (set ? " VALUE" : "");
    const std::string_view table = words[1];
    const bool coil = table == "coil";
    if (table != "holding" && table != "input" && !coil)
      return "error unknown table " + std::string(table);
    const auto index = Number(words[2]);
    if (!index || *index >= (coil ? kSimCoilCount : kSimRegisterCount)) return "error bad index";
    const int i = static_cast<int>(*index);
    if (!set) {
      if (coil) return device_.Coil(i) ? "1" : "0";
      return std::to_string(table == "holding" ? device_.Holding(i) : device_.Input(i));
    }
    const auto value = Number(words[3]);
    if (!value || *value > (coil ? 1 : 65535)) return "error bad value";
    const auto v = static_cast<std::uint16_t>(*value);
    if (coil)
      device_.SetCoil(i, v != 0);
    else if (table == "holding")
      device_.SetHolding(i, v);
    else
      device_.SetInput(i, v);
    return "ok";
  }

  if (verb == "mem") {
    if (words.size() != 4 || (words[1] != "read" && words[1] != "write")) {
      return "error usage: mem read ADDR COUNT | mem write ADDR HEX";
    }
    const auto address = Number(words[2]);
    if (!address || *address >= static_cast<long>(kSimMemorySize)) return "error bad address";
    const auto at = static_cast<std::size_t>(*address);
    auto memory = device_.Memory();
    if (words[1] == "read") {
      const auto count = Number(words[3]);
      if (!count || *count < 1 || at + static_cast<std::size_t>(*count) > kSimMemorySize)
        return "error bad count";
      return HexText(memory.subspan(at, static_cast<std::size_t>(*count)));
    }
    const auto bytes = HexTextBytes(words[3]);
    if (!bytes) return "error bad hex";
    if (at + bytes->size() > kSimMemorySize) return "error beyond memory";
    for (std::size_t i = 0; i < bytes->size(); ++i) memory[at + i] = (*bytes)[i];
    return "ok";
  }

  return "error unknown command " + std::string(verb);
}

}  // namespace qvr::test
