#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/link_connection.h"
#include "link/memory_transport.h"
#include "link/modbus_frame.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "sim/sim_device.h"
#include "support/recording_ui.h"

namespace qvr::test {

using Bytes = std::vector<std::uint8_t>;

// A controller in memory behind a TCP transport: each request is answered at once by the
// simulator's slave logic, unless `reply` hands back another answer for it (an empty one is
// no answer at all).
class SlaveTransport : public MemoryTransport {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!MemoryTransport::Write(bytes)) return false;
    if (bytes.size() <= kTcpHeaderSize) return true;
    const Bytes pdu(bytes.begin() + kTcpHeaderSize, bytes.end());
    pdus.push_back(pdu);
    std::optional<Bytes> answer;
    if (reply) answer = reply(static_cast<int>(pdus.size()), pdu);
    if (!answer) answer = slave.Handle(pdu);
    if (answer->empty()) return true;
    Bytes framed{0, 0, 0, 0, 0, static_cast<std::uint8_t>(answer->size())};
    framed.insert(framed.end(), answer->begin(), answer->end());
    Arrive(framed);
    return true;
  }

  DeviceSlave slave;
  std::vector<Bytes> pdus;  // requests as sent: unit id, function, data
  std::function<std::optional<Bytes>(int number, const Bytes& pdu)> reply;
};

// A state on a device type of our own (node 1, the given register count and first user
// register), a recording Ui with a fake clock, and a link connected to a SlaveTransport.
class RegisterFixture : public ::testing::Test {
 protected:
  explicit RegisterFixture(int registerCount = 1024, int firstUser = 26) {
    auto f = std::make_unique<MemoryTransportFactory>();
    auto t = std::make_unique<SlaveTransport>();
    device = t.get();
    f->next = std::move(t);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
    link->SetTcpPreSendDelay({});
    UseDeviceType(registerCount, firstUser);
    state.Link.ExpectReply = true;
    state.Link.Connection.TimeoutMs = 1000;
    state.Link.Connection.NodeAddress = 1;
    state.Link.Connection.IpAddress = "127.0.0.1";
    state.Link.Connection.Port = 502;
    state.Link.Connection.LinkType = LinkEthernet;
    ConnectLink(*link);
    EXPECT_TRUE(state.Link.Connection.Connected);
    ui.log.clear();
  }

  void UseDeviceType(int registerCount, int firstUser) {
    DeviceType& type = state.Device.DeviceTypes[0];
    type.Name = "TEST";
    type.RegisterCount = static_cast<std::int16_t>(registerCount);
    type.FirstUserRegister = static_cast<std::int16_t>(firstUser);
    SetStartUpDeviceType(state, 0);
  }

  RegisterRecord& Reg(int r) { return state.Device.Registers[static_cast<std::size_t>(r)]; }

  AppState state;
  RecordingUi ui;
  SlaveTransport* device = nullptr;
  std::unique_ptr<ModbusLink> link;
};

}  // namespace qvr::test
