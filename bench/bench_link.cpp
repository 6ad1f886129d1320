// Round trips of one read-input-registers request (10 registers from 0), our exchange against a
// libmodbus client, to the same libmodbus slave: over TCP on 127.0.0.1 and over RTU on a socat
// pseudo-terminal pair. Each reports items_per_second: round trips per second.

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <QCoreApplication>
#include <memory>

#include "link/link_connection.h"
#include "link/modbus_frame.h"
#include "link/modbus_link.h"
#include "link/link_processes.h"
#include "support/live_ui.h"

namespace {

using qvr::test::LiveUi;
using qvr::test::ModbusTestServer;
using qvr::test::PtyPair;

// Both clients take the request from these two constants, which keeps the comparison between them
// fair.
constexpr std::uint16_t kFirst = 0;
constexpr std::uint16_t kCount = 10;

// One slave per transport for the whole run; main starts and ends them.
struct Servers {
  // A null pointer means that this part did not start. The RTU slave is declared after the pty
  // pair it runs on, so it is destroyed first, while its terminal still exists.
  std::unique_ptr<ModbusTestServer> tcp;
  std::unique_ptr<PtyPair> pty;
  std::unique_ptr<ModbusTestServer> rtu;

  static std::unique_ptr<Servers>& Instance() {
    static std::unique_ptr<Servers> s;
    return s;
  }
  // Dereferences the pointer without a test, so it may be called just between Start and the reset
  // at the end of main.
  static Servers& Get() { return *Instance(); }
  // The slave takes end B of the pair and the clients take end A. Without a pair there is no RTU
  // slave either, and the RTU benchmarks are skipped while the TCP ones can still run.
  static void Start() {
    auto s = std::make_unique<Servers>();
    s->tcp = ModbusTestServer::StartTcp();
    s->pty = PtyPair::Start();
    if (s->pty) s->rtu = ModbusTestServer::StartRtu(s->pty->B());
    Instance() = std::move(s);
  }
};

void Ours(benchmark::State& bench, qvr::LinkType type) {
  Servers& servers = Servers::Get();
  // Tests the slave that this transport needs. A running RTU slave implies a pty pair, so the pair
  // can be used below without a test of its own.
  if (type == qvr::LinkEthernet ? !servers.tcp : !servers.rtu) {
    bench.SkipWithError("the libmodbus slave did not start (socat missing?)");
    return;
  }
  qvr::AppState state;
  LiveUi ui;
  qvr::ConnectionRecord& c = state.Link.Connection;
  c.LinkType = type;
  c.NodeAddress = 1;
  c.TimeoutMs = 1000;
  c.IpAddress = "127.0.0.1";
  // The choice also guards the pointers: in an RTU run the TCP slave may be null, and in a TCP run
  // the pty pair may be.
  c.Port = type == qvr::LinkEthernet ? servers.tcp->Port() : 0;
  c.SerialPortName = type == qvr::LinkSerial ? servers.pty->A() : "";
  c.Baud = "115200";
  state.Link.SerialTimeoutSec = 1;
  state.Link.ExpectReply = true;
  qvr::ModbusLink link(state.Link, state.StopFlag, ui, state.Texts);
  // Takes away the pause before each TCP request, which would otherwise outweigh the exchange
  // being compared; libmodbus has no such pause.
  link.SetTcpPreSendDelay({});
  qvr::ConnectLink(link);
  if (!c.Connected) {
    bench.SkipWithError("connect failed");
    return;
  }
  const auto request = qvr::ReadRequest(1, qvr::FnReadInputRegisters, kFirst, kCount);
  for (auto _ : bench) {
    // The first failed exchange ends the run, so errors and timeouts do not count as round trips.
    if (qvr::ModbusTransact(link, request, false).result != qvr::ComOk) {
      bench.SkipWithError("exchange failed");
      break;
    }
  }
  bench.SetItemsProcessed(bench.iterations());
  state.StopFlag = true;
  qvr::DisconnectLink(link);
}

void Libmodbus(benchmark::State& bench, qvr::LinkType type) {
  Servers& servers = Servers::Get();
  if (type == qvr::LinkEthernet ? !servers.tcp : !servers.rtu) {
    bench.SkipWithError("the libmodbus slave did not start (socat missing?)");
    return;
  }
  // The serial settings are 115200 baud, no parity, 8 data bits and 1 stop bit; the baud rate is
  // the same as in Ours.
  modbus_t* ctx = type == qvr::LinkEthernet ? modbus_new_tcp("127.0.0.1", servers.tcp->Port())
                                            : modbus_new_rtu(servers.pty->A().c_str(), 115200, 'N', 8, 1);
  modbus_set_slave(ctx, 1);
  // The context belongs to this function and must be freed on this path as well. There is no
  // connection to close yet.
  if (modbus_connect(ctx) < 0) {
    bench.SkipWithError("connect failed");
    modbus_free(ctx);
    return;
  }
  std::uint16_t values[kCount];
  for (auto _ : bench) {
    // The call returns the number of registers read, or -1 on failure, so a short answer fails the
    // test too. It writes one 16-bit value per register, which is why the buffer holds kCount of
    // them.
    if (modbus_read_input_registers(ctx, kFirst, kCount, values) != kCount) {
      bench.SkipWithError("read failed");
      break;
    }
  }
  bench.SetItemsProcessed(bench.iterations());
  modbus_close(ctx);
  modbus_free(ctx);
}

void BM_Ours_Tcp(benchmark::State& s) { Ours(s, qvr::LinkEthernet); }
void BM_Libmodbus_Tcp(benchmark::State& s) { Libmodbus(s, qvr::LinkEthernet); }
void BM_Ours_Rtu(benchmark::State& s) { Ours(s, qvr::LinkSerial); }
void BM_Libmodbus_Rtu(benchmark::State& s) { Libmodbus(s, qvr::LinkSerial); }

// A round trip is mostly waiting for the slave. Measured in CPU time, the wait would drop out and
// items_per_second would come out far too high.
BENCHMARK(BM_Ours_Tcp)->UseRealTime();
BENCHMARK(BM_Libmodbus_Tcp)->UseRealTime();
BENCHMARK(BM_Ours_Rtu)->UseRealTime();
BENCHMARK(BM_Libmodbus_Rtu)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Started after the arguments are checked, so a mistyped option ends the program without
  // launching a slave, and before the benchmarks, which call Servers::Get.
  Servers::Start();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Ends the slaves while the Qt application still exists. Left to the static pointer, they would
  // be destroyed after main had returned.
  Servers::Instance().reset();
  return 0;
}
