#pragma once

#include <memory>
#include <string>
#include <vector>

#include "factory/instrument_port.h"
#include "link/memory_transport.h"

namespace qvr::test {

// Hands every instrument a memory transport and keeps the last one made, for scripting.
class MemoryInstrumentFactory : public InstrumentTransportFactory {
 public:
  std::unique_ptr<Transport> Make(const std::string& portName, const LineSettings& line) override {
    opened.push_back(portName);
    lines.push_back(line);
    auto t = std::make_unique<MemoryTransport>();
    last = t.get();
    return t;
  }
  MemoryTransport* last = nullptr;
  std::vector<std::string> opened;
  std::vector<LineSettings> lines;
};

inline std::string Text(const std::vector<std::vector<std::uint8_t>>& writes) {
  std::string all;
  for (const auto& w : writes) all.append(w.begin(), w.end());
  return all;
}

}  // namespace qvr::test
