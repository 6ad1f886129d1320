#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "debug/debug_loops.h"
#include "link/link_connection.h"
#include "link/memory_transport.h"
#include "link/modbus_frame.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/device_table.h"
#include "registers/register_view_logic.h"
#include "sim/sim_device.h"
#include "support/block600_names.h"
#include "support/device_rows.h"
#include "support/recording_ui.h"
#include "support/ui_texts.h"

namespace qvr::test {

using Bytes = std::vector<std::uint8_t>;

// A controller in memory behind a serial port: every RTU frame written is kept as it went out
// (CRC included) and executed at once by the simulator's slave logic, which answers with its
// CRC. Requests listed in `silent` (1-based) get no answer; `beforeReply` runs before each
// request is executed (request number, node, function and data). The controller and the
// frames live in the test, so they outlast a disconnect, which destroys the transport.
class RtuSlaveTransport : public MemoryTransport {
 public:
  RtuSlaveTransport(DeviceSlave& device, std::vector<std::vector<std::uint8_t>>& frames)
      : slave(device), frames_(frames) {}

  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!MemoryTransport::Write(bytes)) return false;
    frames_.emplace_back(bytes.begin(), bytes.end());
    ++requests;
    if (bytes.size() < 4) return true;
    const std::vector<std::uint8_t> pdu(bytes.begin(), bytes.end() - 2);
    if (beforeReply) beforeReply(requests, pdu);
    if (silent.count(requests) != 0) return true;
    Arrive(RtuFrame(slave.Handle(pdu)));
    return true;
  }

  DeviceSlave& slave;
  int requests = 0;
  std::set<int> silent;
  std::function<void(int, const std::vector<std::uint8_t>&)> beforeReply;

 private:
  std::vector<std::vector<std::uint8_t>>& frames_;
};

inline constexpr std::uint8_t kNode = 10;

// A link over `line` to node 10, a "9AB2" on serial port 1: the device table and the connection
// settings in `state` made to match.
inline std::unique_ptr<ModbusLink> SerialLinkTo(AppState& state, Ui& ui, std::unique_ptr<RtuSlaveTransport> line) {
  auto f = std::make_unique<MemoryTransportFactory>();
  f->next = std::move(line);
  auto link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
  LoadUiTexts(state, LangEnglish);
  state.Texts.ModelNames = Block600Names();
  state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, BuildSwitches{});
  ConnectionRecord& c = state.Link.Connection;
  c.LinkType = LinkSerial;
  c.Port = 1;
  c.Baud = "19200";
  c.NodeAddress = kNode;
  SetStartUpDeviceType(state, kRowUsb32);
  state.Link.SerialTimeoutSec = 1;
  state.Link.ExpectReply = true;
  return link;
}

// Node 10 over RTU to a controller in memory; a main program of `kRungs` rungs; a Debugger
// whose register refresh reads the first block of 32 input registers, so that every frame of a
// key shows up in the transport.
class DebugFixture : public ::testing::Test {
 protected:
  static constexpr int kRungs = 6;

  DebugFixture() {
    auto t = std::make_unique<RtuSlaveTransport>(controller, frames);
    device = t.get();
    device->onClose = [this] { device = nullptr; };
    link = SerialLinkTo(state, ui, std::move(t));
    state.Editor.AnimatePeriodMs = 500;
    state.Project.Programs[0].RungCount = kRungs;

    DebugHooks hooks;
    hooks.refreshRegisters = [this] {
      ++refreshes;
      ReadRegisterBlock(*link, state.Device.Registers, 0, kRegisterBlockSize);
      if (afterRefresh) afterRefresh();
    };
    hooks.showRung = [this](int rung) { shownRungs.push_back(rung); };
    hooks.askProgramModified = [this] {
      ++questions;
      return answer;
    };
    debugger = std::make_unique<Debugger>(*link, state, std::move(hooks));
  }

  void Connect() {
    ConnectLink(*link);
    ASSERT_TRUE(state.Link.Connection.Connected);
    ui.log.clear();
  }

  // The frames written since the last call.
  std::vector<Bytes> TakeFrames() {
    std::vector<Bytes> out;
    out.swap(frames);
    return out;
  }

  // Rows marked as executing.
  std::vector<int> MarkedRows() const {
    std::vector<int> rows;
    const ProgramSlot& p = state.Project.Programs[0];
    for (int n = 0; n <= kMaxRungs; ++n) {
      if (p.Rows[static_cast<std::size_t>(n)].Executing) rows.push_back(n);
    }
    return rows;
  }

  AppState state;
  RecordingUi ui;
  DeviceSlave controller;
  std::vector<Bytes> frames;
  RtuSlaveTransport* device = nullptr;  // null once the link has closed it
  std::unique_ptr<ModbusLink> link;
  std::unique_ptr<Debugger> debugger;
  int refreshes = 0;
  std::function<void()> afterRefresh;
  std::vector<int> shownRungs;
  int questions = 0;
  MismatchAnswer answer = MismatchAnswer::Ignore;
};

// Hand-worked RTU frames for node 10 (request bytes, then the CRC-16/MODBUS low byte first).
namespace frame {
inline const Bytes kRun{0x0A, 0x06, 0x00, 0x00, 0x00, 0xFF, 0xC8, 0xF1};
inline const Bytes kRunToBreak{0x0A, 0x06, 0x00, 0x00, 0x00, 0x5A, 0x08, 0x8A};
inline const Bytes kHalt{0x0A, 0x06, 0x00, 0x00, 0x00, 0x64, 0x89, 0x5A};
inline const Bytes kStop{0x0A, 0x06, 0x00, 0x00, 0x00, 0xFC, 0x88, 0xF0};
inline const Bytes kWriteDebug{0x0A, 0x14, 0x04, 0x00, 0x00, 0x13, 0x01, 0x56, 0xE5, 0x9A};
inline const Bytes kWriteRelease{0x0A, 0x14, 0x04, 0x00, 0x00, 0x13, 0x01, 0x55, 0xA5, 0x9B};
inline const Bytes kReadDebug{0x0A, 0x14, 0x02, 0x00, 0x00, 0x13, 0x01, 0x07, 0x24};
inline const Bytes kReadRunState{0x0A, 0x04, 0x00, 0x00, 0x00, 0x01, 0x30, 0xB1};
inline const Bytes kReadPc{0x0A, 0x04, 0x00, 0x0D, 0x00, 0x01, 0xA1, 0x72};
inline const Bytes kReadFlags{0x0A, 0x04, 0x00, 0x0A, 0x00, 0x01, 0x10, 0xB3};
inline const Bytes kIdentify{0x0A, 0x04, 0x00, 0x01, 0x00, 0x02, 0x21, 0x70};
inline const Bytes kReadBlock{0x0A, 0x04, 0x00, 0x00, 0x00, 0x20, 0xF0, 0xA9};
}  // namespace frame

}  // namespace qvr::test
