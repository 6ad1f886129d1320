#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/link_connection.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/device_rows.h"
#include "support/live_ui.h"
#include "support/simulator.h"
#include "support/ui_texts.h"

namespace qvr::test {

enum class Over { Tcp, Rtu };

// The state of a live test: the device table of brand block 600, the link on device row
// `deviceRow`, waiting for every reply and at most a second for one over a serial line.
inline void PrepareLiveState(AppState& state, int deviceRow) {
  LoadUiTexts(state, LangEnglish);
  state.Texts.ModelNames = Block600Names();
  state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, BuildSwitches{});
  SetStartUpDeviceType(state, deviceRow);
  state.Link.SerialTimeoutSec = 1;
  state.Link.ExpectReply = true;
}

// The device simulator over Modbus TCP on 127.0.0.1 or over Modbus RTU on a pseudo-terminal
// pair, and a link to its node `node` with real waits; not yet connected. By default the
// simulator is one controller of type "9AB2" at `node`.
// A derived SetUp returns after this one when IsSkipped() or HasFatalFailure().
class SimulatorLive : public ::testing::TestWithParam<Over> {
 protected:
  explicit SimulatorLive(std::uint8_t node) : SimulatorLive(node, {"--node", std::to_string(node)}, kRowUsb32) {}
  // The simulator started with `simulatorArgs` (a node set, another type), the link on device
  // row `deviceRow`.
  SimulatorLive(std::uint8_t node, std::vector<std::string> simulatorArgs, int deviceRow)
      : node_(node), simulatorArgs_(std::move(simulatorArgs)), deviceRow_(deviceRow) {}

  void SetUp() override {
    sim = GetParam() == Over::Tcp ? Simulator::StartTcp(simulatorArgs_) : Simulator::StartRtu(simulatorArgs_);
    if (!sim && GetParam() == Over::Rtu && !Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
    ASSERT_TRUE(sim);
    PrepareLiveState(state, deviceRow_);
    ConnectionRecord& c = state.Link.Connection;
    c.NodeAddress = node_;
    c.TimeoutMs = 1000;
    sim->PointAt(c);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts);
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
  std::vector<std::string> simulatorArgs_;
  int deviceRow_;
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
