// The controller test's "Init" against the simulated unit: over RTU on a pseudo-terminal, then
// Modbus TCP on 127.0.0.1.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "factory/controller_test.h"
#include "link/link_connection.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/live_ui.h"
#include "support/simulator.h"

namespace qvr::test {
namespace {

TEST(ControllerTestLive, InitOverRtuThenTcpPassesItsSteps) {
  if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  auto rtu = Simulator::StartRtu({"--node", "10", "--type", "9000"});
  auto tcp = Simulator::StartTcp({"--node", "10", "--type", "9000"});
  ASSERT_TRUE(rtu && tcp);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path folder = dir.path().toStdString();
  {
    const auto path = folder / kTestProgramFile;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kTestProgramValues; ++i) out << " " << (i % 9) << "\r\n";
  }
  FactorySettings settings(folder);
  settings.Set(kControllerTestComKeys[0], rtu->MasterDevice());
  settings.Set(kControllerTestAddressKey, "127.0.0.1");
  settings.Set(kControllerTestTcpPortKey, std::to_string(tcp->Port()));

  AppState state;
  state.Device.DeviceTypes = BuildDeviceTable(Block600Names(), BuildSwitches{});
  state.Link.Connection.DeviceIndex = kFallbackDeviceIndex;
  state.Link.SerialTimeoutSec = 1;
  state.Link.ExpectReply = true;
  state.Link.Connection.TimeoutMs = 1000;
  LiveUi ui;
  ui.defaultAnswer = Answer::Cancel;
  ModbusLink link(state, ui);
  auto supplyPorts = MakeSerialInstrumentFactory();
  ControllerTest test(link, settings, *supplyPorts, folder);
  test.initTicked = true;
  for (int s : {1, 3, 4, 5}) test.ticked[static_cast<std::size_t>(s)] = true;
  test.Start();
  for (int s : {1, 3, 4, 5}) EXPECT_EQ(test.StepColour(s), kTestGreen) << "step " << s;
  EXPECT_EQ(state.Link.Connection.LinkType, LinkEthernet);
  state.StopFlag = true;
  DisconnectLink(link);
}

}  // namespace
}  // namespace qvr::test
