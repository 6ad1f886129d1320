#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/link_connection.h"
#include "link/memory_transport.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/bytes.h"
#include "support/recording_ui.h"
#include "support/ui_texts.h"

namespace qvr::test {

// A reply as a device sends it on TCP: transaction 0, protocol 0, length, then the bytes.
inline Bytes WithHeader(const Bytes& bytes) {
  Bytes out{0, 0, 0, 0, 0, static_cast<std::uint8_t>(bytes.size())};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// A link on `state` whose transports live in memory (`factory` then names their factory), with
// the link settings the tests start from: node 1, replies awaited, no wait before a TCP request.
inline std::unique_ptr<ModbusLink> MemoryLink(AppState& state, Ui& ui, MemoryTransportFactory*& factory) {
  LoadUiTexts(state, LangEnglish);
  auto f = std::make_unique<MemoryTransportFactory>();
  factory = f.get();
  auto link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
  link->SetTcpPreSendDelay({});
  state.Link.SerialTimeoutSec = 2;
  state.Link.ExpectReply = true;
  state.Link.Connection.TimeoutMs = 1000;
  state.Link.Connection.NodeAddress = 1;
  state.Link.Connection.IpAddress = "127.0.0.1";
  state.Link.Connection.Port = 502;
  state.Link.Connection.Baud = "9600";
  state.Link.Connection.SerialPortName = "ttyTEST";
  return link;
}

// A state, a recording Ui and a link whose transports live in memory.
class LinkFixture : public ::testing::Test {
 protected:
  LinkFixture() : link(MemoryLink(state, ui, factory)) {
    state.Device.DeviceTypes = BuildDeviceTable(Block600Names(), BuildSwitches{});
    SetStartUpDeviceType(state, kFallbackDeviceIndex);
  }

  // Connects through ConnectLink and forgets what the connect logged.
  MemoryTransport& Connect(std::uint8_t linkType) {
    state.Link.Connection.LinkType = linkType;
    ConnectLink(*link);
    EXPECT_TRUE(state.Link.Connection.Connected);
    Forget();
    return *factory->last;
  }
  MemoryTransport& ConnectTcp() { return Connect(LinkEthernet); }
  MemoryTransport& ConnectRtu() { return Connect(LinkSerial); }

  // Disconnects as the toolbar does (stop flag raised first) and forgets the lines.
  void Disconnect() {
    state.StopFlag = true;
    DisconnectLink(*link);
    Forget();
  }

  void Forget() {
    ui.log.clear();
    ui.messages.clear();
    ui.panels.clear();
    ui.questions.clear();
    ui.groups.clear();
  }

  // The link's buffers as the last exchange left them.
  ModbusBuffers& Buffers() { return link->Buffers(); }

  Bytes Reply() const {
    const ModbusBuffers& b = link->Buffers();
    return Bytes(b.ModbusRxBuffer.begin(), b.ModbusRxBuffer.begin() + b.ModbusRxLength);
  }

  AppState state;
  RecordingUi ui;
  MemoryTransportFactory* factory = nullptr;
  std::unique_ptr<ModbusLink> link;
};

}  // namespace qvr::test
