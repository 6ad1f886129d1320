#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/link_connection.h"
#include "link/memory_transport.h"
#include "link/modbus_frame.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/device_table.h"
#include "sim/sim_device.h"
#include "support/block600_names.h"
#include "support/device_rows.h"
#include "support/recording_ui.h"
#include "support/ui_texts.h"

namespace qvr::test {

using Bytes = std::vector<std::uint8_t>;

// A controller in memory behind a TCP transport: every request is executed by the simulator's
// slave logic at once. Requests listed in `silent` (1-based) get no reply, and `beforeReply`
// runs before each reply is made.
class SlaveTransport : public MemoryTransport {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!MemoryTransport::Write(bytes)) return false;
    ++requests;
    if (bytes.size() <= kTcpHeaderSize) return true;
    const Bytes pdu(bytes.begin() + kTcpHeaderSize, bytes.end());
    pdus.push_back(pdu);
    if (beforeReply) beforeReply(requests, pdu);
    if (silent.count(requests) != 0) return true;
    const Bytes reply = slave.Handle(pdu);
    Bytes framed{0, 0, 0, 0, 0, static_cast<std::uint8_t>(reply.size())};
    framed.insert(framed.end(), reply.begin(), reply.end());
    Arrive(framed);
    return true;
  }

  // Memory writes (sub-function 4) in order: device address and byte count.
  std::vector<std::pair<int, int>> MemoryWrites() const {
    std::vector<std::pair<int, int>> out;
    for (const Bytes& p : pdus) {
      if (p.size() >= 7 && p[1] == FnMemoryAccess && p[2] == MemWriteBytes) out.emplace_back(p[4] << 8 | p[5], p[6]);
    }
    return out;
  }

  Bytes DeviceBytes(int address, int count) const {
    const auto m = slave.Memory();
    return Bytes(m.begin() + address, m.begin() + address + count);
  }

  DeviceSlave slave;
  int requests = 0;
  std::vector<Bytes> pdus;
  std::set<int> silent;
  std::function<void(int, const Bytes&)> beforeReply;
};

// A state on a device row, a recording Ui and a link connected to a SlaveTransport.
class TransferFixture : public ::testing::Test {
 protected:
  TransferFixture() {
    auto f = std::make_unique<MemoryTransportFactory>();
    auto t = std::make_unique<SlaveTransport>();
    device = t.get();
    f->next = std::move(t);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
    link->SetTcpPreSendDelay({});
    LoadUiTexts(state, LangEnglish);
    state.Texts.ModelNames = Block600Names();
    state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, BuildSwitches{});
    state.Link.ExpectReply = true;
    state.Link.Connection.TimeoutMs = 1000;
    state.Link.Connection.NodeAddress = 1;
    state.Link.Connection.IpAddress = "127.0.0.1";
    state.Link.Connection.Port = 502;
    state.Link.Connection.LinkType = LinkEthernet;
    SetStartUpDeviceType(state, kRowUsb32);
    ConnectLink(*link);
    EXPECT_TRUE(state.Link.Connection.Connected);
    ui.log.clear();
  }

  void UseRow(int row) { SetStartUpDeviceType(state, static_cast<std::uint8_t>(row)); }
  const DeviceType& Type() const { return state.CurrentDeviceType(); }

  // The log from the first line equal to `first` on.
  std::vector<std::string> LogFrom(const std::string& first) const {
    auto it = std::find(ui.log.begin(), ui.log.end(), first);
    return std::vector<std::string>(it, ui.log.end());
  }

  AppState state;
  RecordingUi ui;
  SlaveTransport* device = nullptr;
  std::unique_ptr<ModbusLink> link;
};

}  // namespace qvr::test
