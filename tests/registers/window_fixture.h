#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

#include "app/startup.h"
#include "link/link_connection.h"
#include "support/device_rows.h"
#include "support/live_ui.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "registers/register_map.h"
#include "support/simulator.h"

namespace qvr::test {

// The started program's state on device type "9040" (1024 registers, first user register 26,
// node 10) with its register map, and a link of Qt sockets; the simulator when a test asks.
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    StartUpState(state, BuildSwitches{}, {});
    SelectDeviceType(kRowZlv9000);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts);
    link->SetTcpPreSendDelay({});
  }

  void SelectDeviceType(int row) {
    SetStartUpDeviceType(state, static_cast<std::uint8_t>(row));
    BuildRegisterMap(state, false);
  }

  // The simulator over TCP on 127.0.0.1, connected.
  void StartSimulator() {
    sim = Simulator::StartTcp();
    ASSERT_TRUE(sim);
    ConnectionRecord& c = state.Link.Connection;
    c.LinkType = LinkEthernet;
    c.IpAddress = "127.0.0.1";
    c.Port = sim->Port();
    c.TimeoutMs = 1000;
    state.Link.ExpectReply = true;
    ConnectLink(*link);
    ASSERT_TRUE(c.Connected);
    ui.log.clear();
  }

  void Disconnect() {
    state.StopFlag = true;
    DisconnectLink(*link);
  }

  RegisterRecord& Reg(int r) { return state.Device.Registers[static_cast<std::size_t>(r)]; }

  AppState state;
  LiveUi ui;
  std::unique_ptr<ModbusLink> link;
  std::unique_ptr<Simulator> sim;
};

}  // namespace qvr::test
