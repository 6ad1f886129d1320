// Exporting the fullest project to an image file: compile, the four tables, the file written.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "blocks/catalogue.h"
#include "link/memory_transport.h"
#include "link/modbus_link.h"
#include "model/device_table.h"
#include "resources/string_table.h"
#include "support/block600_names.h"
#include "support/recording_ui.h"
#include "transfer/export_image.h"

namespace qvr {
namespace {

constexpr int kUsbController = 32;  // 32-byte variable records, 128 strings, 32 text blocks
constexpr int kLoggerTasks = 8;     // every CSV header area in use
// A header counts at most 255 records: the rungs and the tasks share them.
constexpr int kRungs = 255 - kLoggerTasks;

std::unique_ptr<AppState> FullExportState() {
  auto state = std::make_unique<AppState>();
  const StringTable& strings = StringTable::BuiltIn();
  for (int k = 0; k < kUiTextCount; ++k) {
    if (auto s = strings.Find(3000 + k)) state->Texts.UiText[static_cast<std::size_t>(k)] = *s;
  }
  // The names come first because the device table is built from them, and the table must be filled
  // before a row of it is selected.
  state->Texts.ModelNames = test::Block600Names();
  state->Device.DeviceTypes = BuildDeviceTable(state->Texts.ModelNames, BuildSwitches{});
  SetStartUpDeviceType(*state, kUsbController);
  state->Build.AppVersion = "1.8";
  state->Build.BuildLetter = "l";

  ProjectTables& p = state->Project;
  ProgramSlot& slot = p.Programs[0];
  slot.RungCount = kRungs;
  // Rungs and tasks are filled from index 1, whereas variables, strings and text blocks start at
  // 0.
  for (int i = 1; i <= kRungs; ++i) {
    Rung& r = slot.Rungs[static_cast<std::size_t>(i)];
    r.Funzione = ClassLocal;
    r.Valid = true;
    // Compares carry 34 bytes of block data, timers 10, returns none: the image fills most of
    // the program area.
    r.TipoFunz = i % 6 == 0 ? OpCompare : i % 6 == 1 ? OpTimer : OpReturn;
    // The conditions repeat those of the line above and must change together with them. The 247
    // rungs come to 41 compares, 42 timers and 164 returns, so their encoded lengths add up to
    // 1394 + 420 + 328 = 2142.
    r.EncodedLength = static_cast<std::int16_t>(i % 6 == 0 ? 34 : i % 6 == 1 ? 10 : 2);
  }

  p.VariableCount = kMaxVariableCount;
  for (int i = 0; i < p.VariableCount; ++i) {
    VariableRecord& v = p.Variables[static_cast<std::size_t>(i)];
    v.Location = 1000 + i;
    // Runs through the formats 0 to 16 and starts again, so variable 17 has format 0 like variable
    // 0.
    v.Format = static_cast<std::uint8_t>(i % 17);
    v.Label = "Variable " + std::to_string(i);
  }
  for (int s = 0; s < kStringEntries; ++s) p.StringTable[static_cast<std::size_t>(s)].Text = "String " + std::to_string(s);
  p.TaskCount = kLoggerTasks;
  for (int t = 1; t <= kLoggerTasks; ++t) {
    p.Tasks[static_cast<std::size_t>(t)].CsvHeader = "Date;Time;Flow;Level;Pressure " + std::to_string(t);
  }
  for (int b = 0; b < kTextBlocks; ++b) {
    // Each block is 400 copies of one letter, and neighbouring blocks differ. After 'z' the
    // letters start over, so block 26 is filled with 'a' again.
    p.TextBlocks[static_cast<std::size_t>(b)].Text = std::string(400, static_cast<char>('a' + b % 26));
  }
  return state;
}

// The link gets an in-memory transport, so no device or simulator takes part and the time is that
// of compiling, building the tables and writing the file.
void BM_ExportImage(benchmark::State& bench) {
  auto state = FullExportState();
  test::RecordingUi ui;
  ModbusLink link(state->Link, state->StopFlag, ui, state->Texts, std::make_unique<MemoryTransportFactory>());
  // The directory and its contents are removed when dir is destroyed, so it has to live until the
  // file size has been checked below.
  QTemporaryDir dir;
  const std::string path = dir.filePath("plant.dzr").toStdString();
  // Takes the place of asking for a file name. It returns the same path in every pass, so the
  // passes write to one file; path is captured by reference and outlives the lambda.
  const ChooseExportFile choose = [&path] { return path; };

  for (auto _ : bench) {
    ui.log.clear();
    if (!ExportImage(link, *state, true, true, choose)) {
      // The logged lines are joined into the skip message, so a failed export shows its reason in
      // the benchmark's output.
      std::string log;
      for (const std::string& line : ui.log) log += line + " | ";
      bench.SkipWithError(("the export failed: " + log).c_str());
      break;
    }
  }
  // Checked once after the timing, on the file the last pass left. A file that was not written has
  // size 0 and is caught here too.
  if (QFileInfo(QString::fromStdString(path)).size() != 65281) bench.SkipWithError("the file is not whole");
  bench.counters["image_bytes"] = state->Compiler.CompiledSize;
}
BENCHMARK(BM_ExportImage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr

// Has its own main because the code needs a QCoreApplication, which must exist before the
// benchmarks run and outlive them.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
