// The page compiler over a full set of pages: 4 pages of 32 objects of every kind.
#include <benchmark/benchmark.h>

#include "display/page_compiler.h"
#include "display/pages.h"

namespace {

qvr::ProjectTables FullPages() {
  using qvr::ObjectButton;
  const ObjectButton buttons[] = {ObjectButton::Label,     ObjectButton::Number,  ObjectButton::Date,
                                  ObjectButton::Time,      ObjectButton::ProgressBar,
                                  ObjectButton::Rectangle, ObjectButton::Picture, ObjectButton::Graph};
  qvr::ProjectTables project;
  project.DisplayPageCount = 1;
  qvr::DesignerSelection selection;
  for (int p = 0; p < qvr::kMaxDisplayPages; ++p) {
    if (p > 0) qvr::AddPage(project, selection);
    for (int o = 0; o < qvr::kMaxDisplayObjects; ++o) {
      qvr::DisplayObject object = qvr::NewObject(buttons[o % 8]);
      object.AltText = o % 3 == 0;
      qvr::AppendObject(project, selection, object);
    }
  }
  return project;
}

void BM_CompilePages(benchmark::State& state) {
  qvr::ProjectTables project = FullPages();
  for (auto _ : state) {
    qvr::CompilaOggetti(project);
    benchmark::DoNotOptimize(project.Programs[4].Rungs[33]);
  }
}
BENCHMARK(BM_CompilePages)->Unit(benchmark::kMicrosecond);

}  // namespace

// main() is the preview benchmark's: it needs a QGuiApplication.
