// Live views against the device simulator over TCP loopback.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "app/language.h"
#include "debug/debug_loops.h"
#include "link/link_connection.h"
#include "link/modbus_link.h"
#include "model/value_format.h"
#include "registers/register_map.h"
#include "registers/register_window.h"
#include "support/live_ui.h"
#include "support/simulator.h"
#include "util/qt_event_wait.h"

namespace qvr {
namespace {

// The simulator as node 10 over TCP; false, with the benchmark skipped, when it is not there
// or the link does not connect.
bool ConnectToSimulator(benchmark::State& bench, const test::Simulator* sim, AppState& state, ModbusLink& link) {
  if (!sim) {
    bench.SkipWithError("the simulator did not start");
    return false;
  }
  ConnectionRecord& c = state.Link.Connection;
  sim->PointAt(c);
  c.NodeAddress = 10;
  c.TimeoutMs = 1000;
  state.Link.ExpectReply = true;
  ConnectLink(link);
  if (!c.Connected) {
    bench.SkipWithError("no connection");
    return false;
  }
  return true;
}

// One refresh of the register window's block in sight: the function-4 read of 32 registers
// and the repaint of the rows in sight, with `registers` rows in the table.
void BM_RegisterWindowRefresh(benchmark::State& bench, test::Simulator* sim) {
  const int registers = static_cast<int>(bench.range(0));
  auto state = std::make_unique<AppState>();
  LoadLanguage(*state, LangEnglish);
  SetStartUpDeviceType(*state, 0);
  state->Device.DeviceTypes[0].RegisterCount = static_cast<std::int16_t>(registers);
  BuildRegisterMap(*state, false);
  test::LiveUi ui;
  ModbusLink link(state->Link, state->StopFlag, ui, state->Texts);
  // The fixed pause before each TCP request would hide what the refresh itself costs.
  link.SetTcpPreSendDelay({});
  if (!ConnectToSimulator(bench, sim, *state, link)) return;
  for (int r = 0; r < registers; r += 7) state->Device.Registers[static_cast<std::size_t>(r)].Format = FmtHex;

  Registri window(*state, link, {});
  window.resize(560, 700);
  window.show();
  QApplication::processEvents();
  window.SetScrollValue(registers / 2);
  QApplication::processEvents();

  for (auto _ : bench) {
    state->StopFlag = false;
    window.AggiornaRegistri_new(true);
    window.Table()->viewport()->repaint();
  }
  if (state->StopFlag) bench.SkipWithError("a read failed");
  bench.counters["first_row"] = window.ScrollValue();
  state->StopFlag = true;
  DisconnectLink(link);
}

// CPU time of the whole process so far, in seconds.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// "run" with live registers for `seconds`: CmdRun, then a refresh of the register window's block
// in sight every second, ended by a Stop from a timer. The loop sleeps in the event loop between
// passes, so the process should be nearly idle: cpu_per_wall is its CPU time over wall time.
void BM_LiveLoop(benchmark::State& bench, test::Simulator* sim) {
  const double seconds = static_cast<double>(bench.range(0));
  auto state = std::make_unique<AppState>();
  LoadLanguage(*state, LangEnglish);
  SetStartUpDeviceType(*state, 32);
  BuildRegisterMap(*state, false);
  state->Editor.RuntimeRegisterUpdate = true;
  test::LiveUi ui;
  ModbusLink link(state->Link, state->StopFlag, ui, state->Texts);  // the program's pause before each TCP request stays
  if (!ConnectToSimulator(bench, sim, *state, link)) return;
  Registri window(*state, link, {});
  window.resize(560, 700);
  window.show();
  QApplication::processEvents();

  DebugHooks hooks;
  hooks.refreshRegisters = [&window] {
    window.AggiornaRegistri_new(true);
    window.Table()->viewport()->repaint();
  };
  Debugger debugger(link, *state, std::move(hooks));

  double cpu = 0;
  double wall = 0;
  int passes = 0;
  for (auto _ : bench) {
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, [&state] { state->StopFlag = true; });
    const double cpuStart = ProcessCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    debugger.Run();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    cpu += ProcessCpuSeconds() - cpuStart;
    passes += debugger.Passes();
    if (debugger.LastLoopEnd() != LoopEnd::Stopped || state->Device.Registers[0].Value != CmdRun) {
      bench.SkipWithError("the loop did not run to its stop");
      break;
    }
  }
  bench.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
  bench.counters["passes"] = passes;
  state->StopFlag = true;
  DisconnectLink(link);
}

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The headless platform warns about every raised window.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QApplication app(argc, argv);
  // One simulator serves the whole run; it ends before the application does.
  const std::unique_ptr<qvr::test::Simulator> sim = qvr::test::Simulator::StartTcp();
  benchmark::RegisterBenchmark("BM_RegisterWindowRefresh",
                               [&sim](benchmark::State& s) { qvr::BM_RegisterWindowRefresh(s, sim.get()); })
      ->Arg(64)
      ->Arg(2049)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_LiveLoop", [&sim](benchmark::State& s) { qvr::BM_LiveLoop(s, sim.get()); })
      ->Arg(5)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
