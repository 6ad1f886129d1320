// Compiling a full program into the controller image.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QCoreApplication>
#include <chrono>
#include <optional>

#include "blocks/catalogue.h"
#include "compiler/compile.h"
#include "link/link_connection.h"
#include "model/device_table.h"
#include "resources/string_table.h"
#include "support/block600_names.h"
#include "support/live_ui.h"
#include "support/recording_ui.h"
#include "support/simulator.h"
#include "transfer/download.h"

namespace qvr {
namespace {

constexpr int kBenchDevice = 49;  // a free row of the device table
// A header counts at most 255 records, so the fullest program that compiles has 255 rungs.
constexpr int kFullProgramRungs = 255;

// Every rung labelled; Modbus exchanges, jumps and calls between the labels, arithmetic
// blocks, timers and linearisations over a 26-point table: 5.2 KB of the 5.5 KB area.
std::unique_ptr<AppState> FullProgramState() {
  auto state = std::make_unique<AppState>();
  const StringTable& strings = StringTable::BuiltIn();
  // String id 3000 + k fills text slot k, so id 3000 goes to slot 0. An id the built-in table
  // lacks leaves its slot as it was.
  for (int k = 0; k < kUiTextCount; ++k) {
    if (auto s = strings.Find(3000 + k)) state->Texts.UiText[static_cast<std::size_t>(k)] = *s;
  }
  // The row is filled in before SetStartUpDeviceType selects it, so the compile sees a
  // programmable controller with these limits instead of whatever a fresh AppState holds there.
  DeviceType& device = state->Device.DeviceTypes[kBenchDevice];
  device.Code = "9999";
  device.ProgramBase = 512;
  device.ProgramMaxSize = 5634;
  device.Programmable = true;
  device.HasEnableFlag = true;
  SetStartUpDeviceType(*state, kBenchDevice);

  // Both columns rise strictly with i: inputs run from 0 to 37.5 (25 * 1.5) and outputs from -3.25
  // to 621.75 (625 - 3.25). All these values are exact in binary, so no rounding enters the table.
  LinTable& table = state->Project.LinTables[0];
  table.Npunti = 26;
  for (int i = 0; i < 26; ++i) {
    table.Ingresso[static_cast<std::size_t>(i)] = i * 1.5;
    table.Uscita[static_cast<std::size_t>(i)] = i * i - 3.25;
  }
  state->Project.LinTableCount = 1;

  ProgramSlot& slot = state->Project.Programs[0];
  slot.RungCount = kFullProgramRungs;
  // Rungs are filled from index 1, so a rung's index and its label agree: Rungs[1] is "R1" and
  // Rungs[255] is "R255".
  for (int i = 1; i <= kFullProgramRungs; ++i) {
    Rung& r = slot.Rungs[static_cast<std::size_t>(i)];
    r.Label = "R" + std::to_string(i);
    r.Valid = true;
    // A distinct byte pattern per rung. The cast keeps the low eight bits: rung 255 with j = 8 and
    // b = 3 gives 255 + 56 + 3 = 314, stored as 58.
    for (int j = 0; j < 9; ++j) {
      for (int b = 0; b < 4; ++b) {
        r.Params[static_cast<std::size_t>(j)][static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i + 7 * j + b);
      }
    }
    // The remainder plus one lies in 1..255, so the target is a label that exists. Rung 1 points
    // to R38, rung 9 to R79 (333 % 255 = 78) and rung 255 to R1. As 37 and 255 share no factor, no
    // two rungs compute the same target, which spreads the jumps both forwards and backwards.
    const std::string target = "R" + std::to_string((i * 37) % kFullProgramRungs + 1);
    switch (i % 8) {
      case 1:
        r.Funzione = ClassLocal;
        r.TipoFunz = OpGoto;
        r.EncodedLength = 6;
        r.ArgTexts[4] = target;
        break;
      case 5:
        r.Funzione = ClassLocal;
        r.TipoFunz = OpIfBitCall;
        r.EncodedLength = 34;
        r.ArgTexts[4] = target;
        // The trigger is on for every third rung of this case: 21 has it, 5 and 13 do not.
        r.TriggerEnabled = i % 3 == 0;
        break;
      case 3:
        r.Funzione = ClassLocal;
        // Within i % 8 == 3, the test i % 128 == 3 picks rungs 3 and 131 as linearisations; the
        // others here, such as 11 and 19, become timers. The three conditions must stay the same,
        // because the block type, its subfunction and its encoded length have to describe one
        // block.
        r.TipoFunz = i % 128 == 3 ? OpArith : OpTimer;
        r.Sottofunzione = i % 128 == 3 ? ArithLinearize : 0;
        r.EncodedLength = i % 128 == 3 ? 34 : 10;
        // Replaces a byte of the pattern written above, which would be 3 + 14 = 17 in rung 3. The
        // project has a single linearisation table, at index 0.
        r.Params[2][0] = 0;
        break;
      case 7:
        // Splits the case in two: rungs 15, 31 and so on write multiple registers, while rungs 7,
        // 23 and so on carry an arithmetic block.
        if (i % 16 != 7) {
          r.Funzione = ClassWriteMultiple;
          break;
        }
        r.Funzione = ClassLocal;
        r.TipoFunz = OpArith;
        r.EncodedLength = 34;
        break;
      default:
        r.Funzione = i % 2 == 0 ? ClassReadHolding : ClassWriteSingle;
        break;
    }
  }
  return state;
}

// The state is built once, and each pass compiles the same project again, so building it stays out
// of the timing. The log is emptied in every pass so that it does not grow with the number of
// iterations.
void BM_Compile256(benchmark::State& bench) {
  auto state = FullProgramState();
  test::RecordingUi ui;
  for (auto _ : bench) {
    ui.log.clear();
    benchmark::DoNotOptimize(CompileProject(*state, ui));
  }
  // Checked once more outside the timing: the program compiles.
  ui.log.clear();
  const std::int32_t size = CompileProject(*state, ui);
  // A size of 0 is taken as a failed compile, and it is tested first so that back() is reached
  // just when a size came back. The last line logged must be the success message, which is why the
  // log was cleared before this compile.
  if (size == 0 || ui.log.back() != "Compiled") bench.SkipWithError("the program did not compile");
  bench.counters["rungs"] = kFullProgramRungs;
  bench.counters["image_bytes"] = size;
}
BENCHMARK(BM_Compile256)->Unit(benchmark::kMicrosecond);

// A full-size image (the whole program area) downloaded to the simulator over Modbus TCP on
// 127.0.0.1, with the program's link and its 0.1 s pause before each frame. `overhead`: the
// share of the time spent beyond those pauses.
void BM_DownloadTcp(benchmark::State& bench) {
  // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these locals
  // are declared before app and are destroyed after it. BENCHMARK_MAIN creates no Qt application,
  // hence the one made here when none exists.
  int argc = 1;
  char name[] = "bench_download";
  char* argv[] = {name, nullptr};
  std::optional<QCoreApplication> app;
  if (!QCoreApplication::instance()) app.emplace(argc, argv);
  const auto sim = test::Simulator::StartTcp({"--node", "1"});
  if (!sim) {
    bench.SkipWithError("the simulator did not start");
    return;
  }

  AppState state;
  test::LiveUi ui;
  state.Texts.ModelNames = test::Block600Names();
  state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, BuildSwitches{});
  // The fields set through this reference must be in place before ConnectLink runs. The link works
  // on state.Link in place: the outcome of connecting is read back from c.Connected below.
  ConnectionRecord& c = state.Link.Connection;
  SetStartUpDeviceType(state, 32);  // "9AB2", the simulator's type
  c.NodeAddress = 1;
  c.TimeoutMs = 1000;
  sim->PointAt(c);
  state.Link.ExpectReply = true;
  ModbusLink link(state.Link, state.StopFlag, ui, state.Texts);
  ConnectLink(link);
  if (!c.Connected) {
    bench.SkipWithError("no connection to the simulator");
    return;
  }

  const DeviceType& type = state.CurrentDeviceType();
  const std::int32_t size = type.ProgramMaxSize;
  // A synthetic image as large as the program area takes the place of a compiled one, so the frame
  // count depends on the device type and not on a program. The bytes run 3, 10, 17 and so on, and
  // wrap at 256: k = 37 gives 262, stored as 6.
  for (std::int32_t k = 0; k < size; ++k) {
    state.Compiler.ControllerImage[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k * 7 + 3);
  }
  // Counted with the same size and type as the download, since the pause time worked out below
  // depends on the number of frames matching.
  const auto frames = static_cast<double>(ProgramFrames(size, type).size());
  std::chrono::duration<double> total{};
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok =
        DownloadProgram(link, type, state.Compiler.ControllerImage, size, {}, kProgramFramePauseSeconds);
    total += std::chrono::steady_clock::now() - start;
    if (!ok) {
      bench.SkipWithError("the download failed");
      break;
    }
  }
  // With 50 frames at 0.1 s, one download pauses for 5 s; if it took 5.5 s in all, the overhead is
  // 0.5 / 5.5, about 0.09. The test on total avoids a division by zero when no download was timed.
  const double paused = static_cast<double>(bench.iterations()) * frames * kProgramFramePauseSeconds;
  bench.counters["frames"] = frames;
  if (total.count() > 0) bench.counters["overhead"] = (total.count() - paused) / total.count();
  state.StopFlag = true;
  DisconnectLink(link);
}
// Real time is needed because the pauses and the waits for replies use hardly any CPU time. One
// iteration is fixed, as a single download already lasts for many pauses.
BENCHMARK(BM_DownloadTcp)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace qvr

BENCHMARK_MAIN();
