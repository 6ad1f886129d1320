// EEPROM image transfers against the device simulator over Modbus TCP on 127.0.0.1, and the
// byte list reader over a whole memory image.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "link/device_access.h"
#include "link/link_connection.h"
#include "link/modbus_frame.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/live_ui.h"
#include "support/simulator.h"
#include "transfer/eeprom_transfer.h"
#include "transfer/hex_list.h"

namespace qvr {
namespace {

// The 65024 addresses divide into 2032 blocks of 32 bytes, so the second number is the block after
// the last one.
constexpr BlockRange kDefaultRange{0, 2032};  // addresses 0..65023

// The simulator and a connected link with the program's own TCP pause before each request.
struct SimulatorLink {
  // If the simulator does not start, link stays null; if connecting fails, link exists but
  // Connected is false. A constructor has no result to return, so Ready tells these cases from
  // success and must be called before the link is used.
  SimulatorLink() {
    if (!QCoreApplication::instance()) app.emplace(argc, argv);
    sim = test::Simulator::StartTcp({"--node", "1"});
    if (!sim) return;
    state.Texts.ModelNames = test::Block600Names();
    state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, BuildSwitches{});
    ConnectionRecord& c = state.Link.Connection;
    SetStartUpDeviceType(state, 32);  // "9AB2", the simulator's type
    c.NodeAddress = 1;
    c.TimeoutMs = 1000;
    sim->PointAt(c);
    state.Link.ExpectReply = true;
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts);
    ConnectLink(*link);
  }
  // Without a link there is nothing to end. A link that failed to connect still passes through
  // DisconnectLink, since link is set before the attempt.
  ~SimulatorLink() {
    if (!link) return;
    state.StopFlag = true;
    DisconnectLink(*link);
  }
  // Marks the benchmark as skipped as well as returning false, so a caller has just to return. It
  // must do so before its timing loop.
  bool Ready(benchmark::State& bench) const {
    if (link && state.Link.Connection.Connected) return true;
    bench.SkipWithError("no connection to the simulator");
    return false;
  }

  // The order of the members matters. The application refers to argc and argv, and argv points
  // into name, so these come before app. Destruction runs backwards: the link goes first, while
  // the state and the ui it was built with still exist, then the simulator, and the application
  // last.
  int argc = 1;
  char name[16] = "bench_eeprom";
  char* argv[2] = {name, nullptr};
  std::optional<QCoreApplication> app;
  std::unique_ptr<test::Simulator> sim;
  AppState state;
  test::LiveUi ui;
  std::unique_ptr<ModbusLink> link;
};

double g_readBlockSeconds = 0;  // measured by BM_ReadBlockTcp, the anchor of per_block

void BM_ReadBlockTcp(benchmark::State& bench) {
  SimulatorLink s;
  if (!s.Ready(bench)) return;
  // Asks for as many bytes as one EEPROM block holds, so its time can be set against the time per
  // block of the upload. It is built once, outside the timing.
  const auto request = MemoryReadRequest(1, MemReadBytes, 64, kEepromBlockSize);
  std::chrono::duration<double> total{};
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    const ComResult r = SendRequest(*s.link, request, false).result;
    total += std::chrono::steady_clock::now() - start;
    if (r != ComOk) {
      bench.SkipWithError("the read failed");
      break;
    }
  }
  // The mean time of one read, kept for BM_EepromUploadTcp. That benchmark is registered later and
  // so runs after this one.
  if (bench.iterations() > 0) g_readBlockSeconds = total.count() / static_cast<double>(bench.iterations());
}
BENCHMARK(BM_ReadBlockTcp)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

void BM_EepromUploadTcp(benchmark::State& bench) {
  SimulatorLink s;
  if (!s.Ready(bench)) return;
  HexImage image;
  std::chrono::duration<double> total{};
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = UploadEepromImage(*s.link, image, kDefaultRange, {}, HexFileForm::List);
    total += std::chrono::steady_clock::now() - start;
    if (!ok) {
      bench.SkipWithError("the upload failed");
      break;
    }
  }
  // Total time over all blocks moved: an upload of 40 s gives 40 / 2032, about 19.7 ms a block.
  const double perBlock = total.count() / static_cast<double>(bench.iterations() * kDefaultRange.Count());
  // A ratio near 1 means that a block in an upload costs about as much as a lone read. When
  // BM_ReadBlockTcp was filtered out of the run, the anchor is still 0 and the counter is left
  // out.
  if (g_readBlockSeconds > 0) bench.counters["per_block"] = perBlock / g_readBlockSeconds;
  bench.counters["block_ms"] = perBlock * 1000;
}
BENCHMARK(BM_EepromUploadTcp)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// `overhead`: the share of the download's time spent beyond its 0.01 s block pauses.
void BM_EepromDownloadTcp(benchmark::State& bench) {
  SimulatorLink s;
  if (!s.Ready(bench)) return;
  HexImage image;
  for (std::size_t a = 0; a < image.bytes.size(); ++a) image.bytes[a] = static_cast<std::uint8_t>(a * 7 + 3);
  std::chrono::duration<double> total{};
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = DownloadEepromImage(*s.link, image, kDefaultRange);
    total += std::chrono::steady_clock::now() - start;
    if (!ok) {
      bench.SkipWithError("the download failed");
      break;
    }
  }
  // One download pauses for 2032 * 0.01 = 20.32 s. If it took 25.4 s in all, the overhead is 5.08
  // / 25.4 = 0.2.
  const double paused = static_cast<double>(bench.iterations()) * kDefaultRange.Count() * kEepromBlockPauseSeconds;
  if (total.count() > 0) bench.counters["overhead"] = (total.count() - paused) / total.count();
}
BENCHMARK(BM_EepromDownloadTcp)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The text is produced by HexByteListText once, before the timing, so the loop measures just the
// reading. As 13 is odd, the pattern goes through all 256 byte values before it repeats, and the
// reader meets every one.
void BM_HexParse(benchmark::State& bench) {
  HexImage image;
  for (std::size_t a = 0; a < image.bytes.size(); ++a) image.bytes[a] = static_cast<std::uint8_t>(a * 13 + 1);
  const std::string text = HexByteListText(image.bytes);
  HexList list;
  std::string error;
  const LanguageTexts texts;  // the texts name only a list that does not read
  for (auto _ : bench) {
    if (!ReadHexByteList(text, "image.hex", list, error, texts)) {
      bench.SkipWithError("the list did not read");
      break;
    }
    benchmark::DoNotOptimize(list.values.data());
  }
  // Taken from the list of the last pass, so a reader that stops early shows up as a smaller
  // count.
  bench.counters["values"] = static_cast<double>(list.values.size());
}
BENCHMARK(BM_HexParse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr

// This main creates no Qt application; SimulatorLink makes one for each benchmark that needs it,
// and BM_HexParse runs without.
BENCHMARK_MAIN();
