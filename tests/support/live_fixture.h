#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/link_connection.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/live_ui.h"
#include "support/simulator.h"

namespace qvr::test {

enum class Over { Tcp, Rtu };

// The device simulator over Modbus TCP on 127.0.0.1 or over Modbus RTU on a pseudo-terminal
// pair, as node `node` of type "9AB2", and a link to it with real waits; not yet connected.
// A derived SetUp returns after this one when IsSkipped() or HasFatalFailure().
class SimulatorLive : public ::testing::TestWithParam<Over> {
 protected:
  static constexpr int kRowUsb32 = 32;  // "9AB2" ZLV9000-USB, the simulator's default type

  explicit SimulatorLive(std::uint8_t node) : node_(node) {}

  void SetUp() override {
    const std::vector<std::string> args = {"--node", std::to_string(node_)};
    sim = GetParam() == Over::Tcp ? Simulator::StartTcp(args) : Simulator::StartRtu(args);
    if (!sim && GetParam() == Over::Rtu && !Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
    ASSERT_TRUE(sim);
    state.Texts.ModelNames = Block600Names();
    state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, BuildSwitches{});
    ConnectionRecord& c = state.Link.Connection;
    c.DeviceIndex = kRowUsb32;
    c.NodeAddress = node_;
    c.TimeoutMs = 1000;
    sim->PointAt(c);
    state.Link.SerialTimeoutSec = 1;
    state.Link.ExpectReply = true;
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui);
    link->SetTcpPreSendDelay({});
  }

  void TearDown() override {
    if (!link) return;
    state.StopFlag = true;
    DisconnectLink(*link);
  }

  AppState state;
  LiveUi ui;
  std::unique_ptr<Simulator> sim;
  std::unique_ptr<ModbusLink> link;

 private:
  std::uint8_t node_;
};

// The same, connected before the test starts.
class ConnectedSimulatorLive : public SimulatorLive {
 protected:
  using SimulatorLive::SimulatorLive;

  void SetUp() override {
    SimulatorLive::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ConnectLink(*link);
    ASSERT_TRUE(state.Link.Connection.Connected);
  }
};

inline std::string OverName(const ::testing::TestParamInfo<Over>& p) { return p.param == Over::Tcp ? "Tcp" : "Rtu"; }

}  // namespace qvr::test
