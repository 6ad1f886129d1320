#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "link/link_connection.h"
#include "link/memory_transport.h"
#include "link/modbus_frame.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "sim/sim_device.h"
#include "support/bytes.h"
#include "support/recording_ui.h"

namespace qvr::test {

// A controller in memory on an RTU line: each request is answered by the simulator's slave
// logic, unless `reply` gives another answer for request `number` (empty: no answer at all).
class RtuSlaveTransport : public MemoryTransport {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!MemoryTransport::Write(bytes)) return false;
    if (bytes.size() < 4) return true;
    const Bytes pdu(bytes.begin(), bytes.end() - 2);
    pdus.push_back(pdu);
    std::optional<Bytes> answer;
    if (reply) answer = reply(static_cast<int>(pdus.size()), pdu);
    if (!answer) answer = slave.Handle(pdu);
    if (!answer->empty()) Arrive(RtuFrame(*answer));
    return true;
  }

  DeviceSlave slave;
  std::vector<Bytes> pdus;
  std::function<std::optional<Bytes>(int number, const Bytes& pdu)> reply;
};

// Node 10 on a serial link to an RtuSlaveTransport, a recording Ui with a fake clock.
class ConfigFixture : public ::testing::Test {
 protected:
  ConfigFixture() {
    auto f = std::make_unique<MemoryTransportFactory>();
    auto t = std::make_unique<RtuSlaveTransport>();
    device = t.get();
    f->next = std::move(t);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
    state.Link.SerialTimeoutSec = 1;
    state.Link.ExpectReply = true;
    state.Link.Connection.TimeoutMs = 1000;
    state.Link.Connection.NodeAddress = 10;
    state.Link.Connection.LinkType = LinkSerial;
    state.Link.Connection.Baud = "9600";
    state.Link.Connection.SerialPortName = "ttyTEST";
    ConnectLink(*link);
    EXPECT_TRUE(state.Link.Connection.Connected);
    ui.log.clear();
    ui.messages.clear();
  }

  // The RTU frames sent since the last call, CRC included.
  std::vector<Bytes> Sent() {
    std::vector<Bytes> out = device->written;
    device->written.clear();
    return out;
  }

  AppState state;
  RecordingUi ui;
  std::unique_ptr<ModbusLink> link;
  RtuSlaveTransport* device = nullptr;
};

}  // namespace qvr::test
