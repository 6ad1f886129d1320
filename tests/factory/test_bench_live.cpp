// START and STOP of the I/O-module bench against the simulated instruments and the simulated
// module (node 1 over RTU).
#include <gtest/gtest.h>

#include <QTimer>
#include <exception>
#include <string>

#include "bench_fixture.h"
#include "factory/link_repoint.h"
#include "link/device_access.h"

namespace qvr::test {
namespace {

std::vector<std::uint8_t> Frame(std::initializer_list<int> bytes) { return {bytes.begin(), bytes.end()}; }

// The seconds an elapsed label ("minutes:seconds") shows; -1 when it shows no such time.
int LabelSeconds(const std::string& label) {
  const std::size_t colon = label.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == label.size()) return -1;
  try {
    return std::stoi(label.substr(0, colon)) * 60 + std::stoi(label.substr(colon + 1));
  } catch (const std::exception&) {
    return -1;
  }
}

// Calibration mode on and off: function 6, register 17 (0x11), 255 and 0.
const auto kCalibrationOn = Frame({0x01, 0x06, 0x00, 0x11, 0x00, 0xFF});
const auto kCalibrationOff = Frame({0x01, 0x06, 0x00, 0x11, 0x00, 0x00});

TEST_F(BenchOnSimulators, StartSwitchesCalibrationOnAndStopShutsTheBenchDown) {
  bench->ChooseModel(0);
  for (int r = 0; r < kBenchRows; ++r) bench->SetTicked(r, r == 1);
  std::vector<std::uint8_t> duringStep;
  long requestsDuringStep = 0;
  steps.step = [&](IoModuleBench& b, int) {
    duringStep = module->LastRequest();
    requestsDuringStep = module->RequestCount();
    EXPECT_TRUE(b.Running());
    EXPECT_FALSE(b.StartEnabled());
    EXPECT_TRUE(b.StopEnabled());
    return true;
  };
  bench->Start();

  EXPECT_EQ(steps.ran, std::vector<int>{1});
  EXPECT_EQ(duringStep, kCalibrationOn);
  // STOP: calibration off, then release mode (the debug byte 0x55 written with function 20).
  EXPECT_EQ(module->RequestCount(), requestsDuringStep + 2);
  EXPECT_EQ(module->Holding(17), 0);
  EXPECT_EQ(module->LastRequest(), Frame({0x01, 0x14, 0x04, 0x00, 0x00, 0x13, 0x01, 0x55}));
  EXPECT_EQ(state.Link.Connection.NodeAddress, 1);
  EXPECT_EQ(state.Link.Connection.DeviceName, "ZLV3011");

  EXPECT_EQ(meterSim->Received(11), "53 59 53 54 3A 42 45 45 50 0D 0A");  // SYST:BEEP CR LF
  const std::string supply = "SV 24.00\rKOE\rSV 24.00\rKOD\r";
  EXPECT_EQ(supplySim->Received(supply.size()),
            "53 56 20 32 34 2E 30 30 0D 4B 4F 45 0D 53 56 20 32 34 2E 30 30 0D 4B 4F 44 0D");
  EXPECT_FALSE(bench->Running());
  EXPECT_TRUE(bench->StartEnabled());
  EXPECT_FALSE(bench->StopEnabled());
  // The run's own time, from START to the shutdown, shown as minutes and seconds.
  EXPECT_GE(LabelSeconds(bench->ElapsedLabel()), 0) << bench->ElapsedLabel();
  // The first cells of the run were reset; rows past 13 keep their bit names.
  EXPECT_EQ(bench->Row(1).Cell(BenchCell::Zero).Text, "0");
  EXPECT_EQ(bench->Row(11).Cell(BenchCell::K).Text, "0");
  EXPECT_EQ(bench->Row(14).Cell(BenchCell::Half).Text, "1");
  EXPECT_EQ(bench->Row(16).Cell(BenchCell::Zero).Text, "--");
}

TEST_F(BenchOnSimulators, StopDuringAStepShutsDownOnceAfterTheStep) {
  bench->ChooseModel(0);
  std::vector<std::uint8_t> lastAtStepEnd;
  std::string supplyAtStepEnd;
  steps.step = [&](IoModuleBench& b, int) {
    // The operator clicks STOP while the step waits; the step waits until it has seen it.
    QTimer::singleShot(50, [&b] { b.Stop(); });
    PauseSeconds(ui, 10, [&b] { return b.StopRequested(); });
    EXPECT_TRUE(b.StopRequested());
    EXPECT_FALSE(b.StopEnabled());
    EXPECT_TRUE(b.Running());
    lastAtStepEnd = module->LastRequest();
    supplyAtStepEnd = supplySim->Received(13);
    return true;
  };
  bench->Start();

  EXPECT_EQ(steps.ran, std::vector<int>{0});  // no further row ran
  // Nothing of the shutdown ran under the step: calibration still on, supply still on.
  EXPECT_EQ(lastAtStepEnd, kCalibrationOn);
  EXPECT_EQ(supplyAtStepEnd, "53 56 20 32 34 2E 30 30 0D 4B 4F 45 0D");
  // One shutdown: one beep, one "off".
  EXPECT_EQ(meterSim->Received(11), "53 59 53 54 3A 42 45 45 50 0D 0A");
  EXPECT_EQ(supplySim->Received(26), "53 56 20 32 34 2E 30 30 0D 4B 4F 45 0D 53 56 20 32 34 2E 30 30 0D 4B 4F 44 0D");
  EXPECT_EQ(module->Holding(17), 0);
  EXPECT_TRUE(bench->StartEnabled());
}

TEST_F(BenchOnSimulators, AFailedStepPaintsItsUnfinishedCellsRedAndTheRunGoesOn) {
  bench->ChooseModel(0);
  for (int r = 0; r < kBenchRows; ++r) bench->SetTicked(r, r == 5 || r == 6);
  steps.step = [&](IoModuleBench& b, int row) {
    if (row != 5) return true;
    BenchRow& r = b.Row(row);
    r.Cell(BenchCell::Zero) = {true, "0.001", kBgrGreen};
    r.Cell(BenchCell::Half).Colour = kBgrYellow;  // measuring when the multimeter fell silent
    return false;
  };
  bench->Start();
  EXPECT_EQ(steps.ran, (std::vector<int>{5, 6}));
  const BenchRow& r = bench->Row(5);
  EXPECT_EQ(r.Cell(BenchCell::Zero).Colour, kBgrGreen);
  EXPECT_EQ(r.Cell(BenchCell::Half).Colour, kBgrRed);
  EXPECT_EQ(r.Cell(BenchCell::Span).Colour, kBgrRed);
  EXPECT_EQ(r.Cell(BenchCell::K).Colour, kBgrRed);
  EXPECT_EQ(bench->Row(6).Cell(BenchCell::Zero).Colour, kBgrWhite);
}

TEST_F(BenchOnSimulators, ARowRunBeforeAnyStartOpensTheBenchPorts) {
  bench->ChooseModel(0);
  InstrumentResult<double> reading;
  steps.step = [&](IoModuleBench& b, int) {
    EXPECT_FALSE(b.StartEnabled());
    reading = b.Instruments().Meter.GetMult();
    return reading.Ok();
  };
  bench->RunRow(7);
  EXPECT_TRUE(reading.Ok());
  EXPECT_DOUBLE_EQ(reading.Value, 1.234);
  EXPECT_TRUE(instruments->Switch.IsOpen());
  EXPECT_TRUE(instruments->Calib.IsOpen());
  EXPECT_TRUE(bench->StartEnabled());
}

TEST_F(BenchOnSimulators, StartReachesOnlyTheModulesPortAndTheUsersLinkComesBack) {
  auto user = Simulator::StartRtu({"--node", "1"});
  ASSERT_TRUE(user);
  ConnectionRecord& c = state.Link.Connection;
  c.LinkType = LinkSerial;
  c.Port = 2;
  c.SerialPortName = user->MasterDevice();
  c.Baud = "19200";
  c.NodeAddress = 1;
  c.TimeoutMs = 1000;
  ConnectLink(*link);
  ASSERT_TRUE(c.Connected);
  // A polling loop was running: a plain disconnect would leave the user's link open.
  state.StopFlag = false;
  const long userBefore = user->RequestCount();

  bench->ChooseModel(0);
  for (int r = 0; r < kBenchRows; ++r) bench->SetTicked(r, false);
  bench->Start();
  EXPECT_EQ(user->RequestCount(), userBefore);
  EXPECT_GE(module->RequestCount(), 3);
  EXPECT_EQ(module->LastRequest(), Frame({0x01, 0x14, 0x04, 0x00, 0x00, 0x13, 0x01, 0x55}));

  ASSERT_TRUE(bench->LinkBeforeBench());
  RestoreLink(*link, *bench->LinkBeforeBench());
  EXPECT_TRUE(c.Connected);
  EXPECT_EQ(c.SerialPortName, user->MasterDevice());
  EXPECT_EQ(c.Baud, "19200");
  const long moduleAfter = module->RequestCount();
  double value = 42;
  ASSERT_TRUE(WriteRegister(*link, state.Device.Registers, 1, 5, value));
  EXPECT_EQ(user->Holding(5), 42);
  EXPECT_EQ(module->RequestCount(), moduleAfter);
}

TEST_F(BenchOnSimulators, CalibrationModeFramesOnTheWire) {
  // A module port that only records: every exchange times out, and the frames stay whole.
  auto wire = InstrumentSim::Start("switch");
  ASSERT_TRUE(wire);
  settings->Set(kModuleLinkPortKey, wire->Device());
  bench->ChooseModel(0);
  for (int r = 0; r < kBenchRows; ++r) bench->SetTicked(r, false);
  bench->Start();
  const std::string received = wire->Received();
  const std::string on = "01 06 00 11 00 FF 99 8F";
  const std::string offThenRelease = "01 06 00 11 00 00 D9 CF 01 14 04 00 00 13 01 55 E4 28";
  EXPECT_NE(received.find(on), std::string::npos) << received;
  ASSERT_GE(received.size(), offThenRelease.size());
  EXPECT_EQ(received.substr(received.size() - offThenRelease.size()), offThenRelease);
  EXPECT_LT(received.find(on), received.size() - offThenRelease.size());
}

}  // namespace
}  // namespace qvr::test
