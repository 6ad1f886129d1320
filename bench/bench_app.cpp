// The log window with a long session behind it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QString>

#include "app/log_window.h"

namespace qvr {
namespace {

constexpr int kBatch = 20;     // entries written between two turns of the event loop
constexpr int kRefill = 2000;  // lines a run may add before the log is set back to its size

void Fill(Log& log, int lines) {
  log.LogClear();
  for (int i = 0; i < lines; ++i) {
    if (i % 500 == 0) log.LogStart();
    log.LogWrite(QString("line %1").arg(i));
  }
  QApplication::processEvents();
}

// A burst of entries onto a log that already holds `range(0)` lines, each shown as written:
// the cost must not grow with the lines behind it (100000 against the 1000 anchor: <= 2x).
void BM_LogWrite(benchmark::State& bench) {
  const int lines = static_cast<int>(bench.range(0));
  Log log;
  log.resize(233, 400);
  log.show();
  Fill(log, lines);
  for (auto _ : bench) {
    if (log.LineCount() > lines + kRefill) {
      bench.PauseTiming();
      Fill(log, lines);
      bench.ResumeTiming();
    }
    log.LogStart();
    for (int i = 0; i < kBatch; ++i) log.LogWrite("Compiled");
    QApplication::processEvents();
    benchmark::DoNotOptimize(log.Testo()->currentIndex().row());
  }
  bench.SetItemsProcessed(bench.iterations() * kBatch);
}
BENCHMARK(BM_LogWrite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
