/*
 * Gives bench tests a complete rig without hardware: simulator processes stand in for the serial
 * devices, and scripted callbacks stand in for the production steps. Setup runs in dependency
 * order, because the port names written to the settings exist only once the simulators have
 * started. The link, the instruments and the bench are then built over the same state, UI and
 * settings objects. A test sets the step callback, drives the bench and reads back the recorded
 * rows.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "factory/io_module_bench.h"
#include "instrument_sim.h"
#include "link/link_connection.h"
#include "support/live_fixture.h"
#include "support/type_change.h"
#include "support/ui_texts.h"

namespace qvr::test {

// A step runner whose steps the test scripts; records which rows ran.
class ScriptedSteps : public BenchStepRunner {
 public:
  bool RunStep(IoModuleBench& bench, int modelIndex, int row) override {
    // Recorded before the step runs, so a failing row is listed too; ran[i] and models[i] describe
    // the same call.
    ran.push_back(row);
    models.push_back(modelIndex);
    // With no script set, the row passes.
    return step ? step(bench, row) : true;
  }
  std::function<bool(IoModuleBench&, int)> step;
  std::vector<int> ran;
  std::vector<int> models;
};

// The bench wired to four simulated instruments and the Modbus simulator (node 1 over RTU) as
// the module under test; the factory settings name their pseudo-terminals.
class BenchOnSimulators : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
    // Pointers to the fixture's own members, so the loop fills them in place.
    const std::pair<std::unique_ptr<InstrumentSim>*, const char*> sims[] = {
        {&switchSim, "switch"}, {&meterSim, "multimeter"}, {&supplySim, "supply"}, {&calibratorSim, "calibrator"}};
    for (const auto& [sim, kind] : sims) {
      *sim = InstrumentSim::Start(kind);
      // A fatal failure leaves SetUp at once, with the later members still null.
      ASSERT_TRUE(*sim) << kind;
    }
    module = Simulator::StartRtu({"--node", "1", "--type", "9550"});
    ASSERT_TRUE(module);
    ASSERT_TRUE(dir.isValid());
    settings = std::make_unique<FactorySettings>(dir.path().toStdString());
    settings->Set(kSwitchPortKey, switchSim->Device());
    settings->Set(kMultimeterPortKey, meterSim->Device());
    settings->Set(kSupplyPortKey, supplySim->Device());
    settings->Set(kCalibratorPortKey, calibratorSim->Device());
    settings->Set(kModuleLinkPortKey, module->MasterDevice());

    PrepareLiveState(state, kFallbackDeviceIndex);
    ui.defaultAnswer = Answer::No;  // keep the device type when identification offers another
    test::LoadUiTexts(state, LangEnglish);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts);
    factory = MakeSerialInstrumentFactory();
    instruments = std::make_unique<BenchInstruments>(ui, *factory, *settings);
    bench = std::make_unique<IoModuleBench>(*link, state.Device, state.Texts, *settings, *instruments, steps,
                                            ChangesTypeOf(state));
  }

  void TearDown() override {
    // TearDown also runs after a skip or a failed assertion in SetUp, when no link was made.
    if (link) {
      state.StopFlag = true;
      DisconnectLink(*link);
    }
  }

  // Members are destroyed in reverse order: the bench goes before the steps, instruments and link
  // it was given, and the simulators go last.
  std::unique_ptr<InstrumentSim> switchSim, meterSim, supplySim, calibratorSim;
  std::unique_ptr<Simulator> module;
  QTemporaryDir dir;
  std::unique_ptr<FactorySettings> settings;
  AppState state;
  LiveUi ui;
  std::unique_ptr<ModbusLink> link;
  std::unique_ptr<InstrumentTransportFactory> factory;
  std::unique_ptr<BenchInstruments> instruments;
  ScriptedSteps steps;
  std::unique_ptr<IoModuleBench> bench;
};

}  // namespace qvr::test
