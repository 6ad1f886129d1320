// Live views against the device simulator over TCP loopback.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <string>

#include "app/language.h"
#include "link/link_connection.h"
#include "link/modbus_link.h"
#include "model/value_format.h"
#include "registers/register_map.h"
#include "registers/register_window.h"
#include "support/simulator.h"
#include "util/qt_event_wait.h"

namespace qvr {
namespace {

// Waits for real in the event loop; says nothing.
class QuietUi : public Ui {
 public:
  void LogStart() override {}
  void LogWrite(const std::string&) override {}
  void ShowMessage(const std::string&, MessageIcon, const std::string&) override {}
  Answer Ask(const std::string&, Buttons) override { return Answer::Cancel; }
  void SetStatusPanel(int, const std::string&) override {}
  void AggiornaStato() override {}
  void AbilitaPulsanti(const std::string&, bool) override {}
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override {
    wait_.WaitUntil(deadline, stop);
  }

 private:
  QtEventWait wait_;
};

// One refresh of the register window's block in sight: the function-4 read of 32 registers
// and the repaint of the rows in sight, with `registers` rows in the table.
void BM_RegisterWindowRefresh(benchmark::State& bench, test::Simulator* sim) {
  if (!sim) {
    bench.SkipWithError("the simulator did not start");
    return;
  }
  const int registers = static_cast<int>(bench.range(0));
  auto state = std::make_unique<AppState>();
  LoadLanguage(*state, LangEnglish);
  state->Link.Connection.DeviceIndex = 0;
  state->Device.DeviceTypes[0].RegisterCount = static_cast<std::int16_t>(registers);
  BuildRegisterMap(*state, false);
  ConnectionRecord& c = state->Link.Connection;
  c.LinkType = LinkEthernet;
  c.IpAddress = "127.0.0.1";
  c.Port = sim->Port();
  c.NodeAddress = 10;
  c.TimeoutMs = 1000;
  state->Link.ExpectReply = true;
  QuietUi ui;
  ModbusLink link(*state, ui);
  // The fixed pause before each TCP request would hide what the refresh itself costs.
  link.SetTcpPreSendDelay({});
  ConnectLink(link);
  if (!state->Link.Connection.Connected) {
    bench.SkipWithError("no connection");
    return;
  }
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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
