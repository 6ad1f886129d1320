#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/modbus_frame.h"
#include "link/transport.h"

// The unit under test (node 10) and the bench controller (node 99) in memory, answering the
// production test's requests the way the wired bench does: loopback wiring between the two
// output and input words, the RS-485 count, EEPROM memory through the vendor function.
namespace qvr::test {

struct FakeControllerBench {
  static constexpr std::uint8_t kUnit = 10;
  static constexpr std::uint8_t kBench = 99;

  std::map<std::uint8_t, std::map<std::uint16_t, std::uint16_t>> holding;
  std::vector<std::uint8_t> unitMemory = std::vector<std::uint8_t>(65536, 0xEE);
  std::uint16_t idWord = 2304;
  // Unit input 27, one value per read while bench holding 26 is 1; the last one repeats.
  std::vector<std::uint16_t> counts{0};
  std::size_t countReads = 0;
  // Bench input 26 read as this when set, else it mirrors bench holding 26.
  std::optional<std::uint16_t> benchFlag;
  // The loopback wiring: which of bits 8..11 come back for each pattern; a row whose bit is
  // broken, and which bit.
  std::map<std::uint16_t, std::uint16_t> wiring{{256, 2304}, {512, 1536}, {768, 1280}, {0, 2560}};
  std::optional<std::uint16_t> brokenPattern;
  std::uint16_t brokenMask = 0x0400;
  bool loopbackSilent = false;  // input 8 reads get no answer
  bool clockRefused = false;    // function 16 answered with an exception
  int memoryBlocksWritten = 0;
  std::vector<std::vector<std::uint8_t>> requests;  // node, function, data

  std::optional<std::vector<std::uint8_t>> Answer(const std::vector<std::uint8_t>& r) {
    requests.push_back(r);
    if (r.size() < 2 || (r[0] != kUnit && r[0] != kBench)) return std::nullopt;
    const std::uint8_t node = r[0];
    const std::uint8_t fn = r[1];
    const auto word = [&r](std::size_t i) { return static_cast<std::uint16_t>(r[i] << 8 | r[i + 1]); };
    if (fn == 3 || fn == 4) {
      const std::uint16_t reg = word(2);
      const std::uint16_t count = word(4);
      std::vector<std::uint8_t> reply{node, fn, static_cast<std::uint8_t>(2 * count)};
      for (std::uint16_t i = 0; i < count; ++i) {
        std::optional<std::uint16_t> v = fn == 3 ? holding[node][reg + i] : Input(node, reg + i);
        if (!v) return std::nullopt;
        reply.push_back(static_cast<std::uint8_t>(*v >> 8));
        reply.push_back(static_cast<std::uint8_t>(*v & 0xFF));
      }
      return reply;
    }
    if (fn == 6) {
      holding[node][word(2)] = word(4);
      return r;
    }
    if (fn == 16) {
      if (clockRefused) return std::vector<std::uint8_t>{node, 0x90, 2};
      const std::uint16_t reg = word(2);
      for (std::uint16_t i = 0; i < word(4); ++i) holding[node][reg + i] = word(7 + 2 * i);
      return std::vector<std::uint8_t>(r.begin(), r.begin() + 6);
    }
    if (fn == 20 && r.size() >= 7) {
      const std::uint16_t address = word(4);
      const std::uint8_t count = r[6];
      if (r[2] == MemWriteBytes) {
        for (std::size_t i = 0; i < count && 7 + i < r.size(); ++i) unitMemory[address + i] = r[7 + i];
        if (count == 32) ++memoryBlocksWritten;
        return std::vector<std::uint8_t>(r.begin(), r.begin() + 7);
      }
      std::vector<std::uint8_t> reply{node, fn, count};
      for (std::size_t i = 0; i < count; ++i) reply.push_back(unitMemory[(address + i) & 0xFFFF]);
      return reply;
    }
    return std::nullopt;
  }

  std::optional<std::uint16_t> Input(std::uint8_t node, int reg) {
    if (node == kUnit && reg == 1) return idWord;
    if (node == kUnit && reg == 27) {
      if (holding[kBench][26] != 1) return counts[std::min(countReads, counts.size() - 1)];
      return counts[std::min(countReads++, counts.size() - 1)];
    }
    if (node == kBench && reg == 26) return benchFlag ? *benchFlag : holding[kBench][26];
    if (reg == 8) {
      if (loopbackSilent) return std::nullopt;
      // What the reading side sees is set by the other side's outputs.
      const std::uint16_t pattern = holding[node == kUnit ? kBench : kUnit][9];
      std::uint16_t v = wiring.count(pattern) ? wiring[pattern] : 0;
      if (brokenPattern && *brokenPattern == pattern) v ^= brokenMask;
      return v;
    }
    return 0;
  }
};

// One connection to the fake: RTU frames with CRC over "serial", MBAP-framed over TCP.
class FakeBenchTransport : public Transport {
 public:
  FakeBenchTransport(FakeControllerBench& bench, bool tcp, bool refuse) : bench_(bench), tcp_(tcp), refuse_(refuse) {}
  bool Open() override {
    open_ = !refuse_;
    return open_;
  }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!open_) return false;
    written.emplace_back(bytes.begin(), bytes.end());
    std::vector<std::uint8_t> request;
    if (tcp_) {
      if (bytes.size() < 7) return true;
      request.assign(bytes.begin() + 6, bytes.end());
    } else {
      if (bytes.size() < 4) return true;
      request.assign(bytes.begin(), bytes.end() - 2);
    }
    const auto reply = bench_.Answer(request);
    if (!reply) return true;
    const auto framed = tcp_ ? TcpFrame(*reply, static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]))
                             : RtuFrame(*reply);
    arrived_.insert(arrived_.end(), framed.begin(), framed.end());
    return true;
  }
  void ReadArrived(std::vector<std::uint8_t>& out) override {
    out.insert(out.end(), arrived_.begin(), arrived_.end());
    arrived_.clear();
  }
  std::size_t BytesArrived() const override { return arrived_.size(); }
  std::string ErrorText() const override { return "refused"; }

  std::vector<std::vector<std::uint8_t>> written;

 private:
  FakeControllerBench& bench_;
  bool tcp_;
  bool refuse_;
  bool open_ = false;
  std::vector<std::uint8_t> arrived_;
};

class FakeBenchFactory : public TransportFactory {
 public:
  explicit FakeBenchFactory(FakeControllerBench& bench) : bench_(bench) {}
  std::unique_ptr<Transport> MakeSerial(const SerialSettings& settings) override {
    serialPorts.push_back(settings.PortName);
    auto t = std::make_unique<FakeBenchTransport>(bench_, false, refuseSerial);
    last = t.get();
    return t;
  }
  std::unique_ptr<Transport> MakeTcp(const TcpEndpoint& endpoint) override {
    tcpHosts.push_back(endpoint.Host + ":" + std::to_string(endpoint.Port));
    auto t = std::make_unique<FakeBenchTransport>(bench_, true, refuseTcp);
    last = t.get();
    return t;
  }

  bool refuseSerial = false;
  bool refuseTcp = false;
  std::vector<std::string> serialPorts;
  std::vector<std::string> tcpHosts;
  FakeBenchTransport* last = nullptr;

 private:
  FakeControllerBench& bench_;
};

}  // namespace qvr::test
