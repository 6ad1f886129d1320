// Saving a full project and opening it again, every rung encoded anew from its texts.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "project/project_fixture.h"
#include "project/project_lifecycle.h"
#include "project/project_storage.h"
#include "support/recording_ui.h"

namespace qvr {
namespace {

void BM_ProjectSaveOpen(benchmark::State& bench) {
  const int rungs = static_cast<int>(bench.range(0));
  QTemporaryDir dir;
  DiskProjectStorage storage;

  // Source and target are separate states, so the rung count checked at the end can only come from
  // what the opener read, not from what was filled in here.
  auto source = test::MakeFullProjectState();
  test::FillRichProject(*source, rungs);
  test::RecordingUi sourceUi;
  ProjectLifecycle saver(*source, sourceUi, storage);

  auto target = test::MakeFullProjectState();
  test::RecordingUi targetUi;
  ProjectLifecycle opener(*target, targetUi, storage);

  const std::string path = dir.path().toStdString() + "/plant.prj";
  for (auto _ : bench) {
    // Each timed pass is one save plus one open of the same path; a failed save skips the open.
    if (!saver.SaveProjectAs(path) || !opener.OpenProjectFrom(path)) {
      bench.SkipWithError("save or open failed");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    benchmark::DoNotOptimize(target->Project.Programs[0].RungCount);
  }
  // Checked once, outside the timing: with Arg(256) the first program must hold 256 rungs, and a
  // single message shown while opening also counts as failure.
  if (target->Project.Programs[0].RungCount != rungs || !targetUi.messages.empty()) {
    bench.SkipWithError("the project did not come back whole");
  }
}
BENCHMARK(BM_ProjectSaveOpen)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) {
  // Built before the benchmarks run, so the Qt application object exists throughout them.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
