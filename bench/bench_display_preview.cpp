// The page preview painted offscreen at the designer's scale: a full page of 32 mixed objects.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "display/preview_paint.h"

namespace qvr {
namespace {

// Eight rows of four: labels in the three sizes, a number, a vertical label, pictures, bars,
// rectangles and a graph, spread over the screen so boxes overlap as on a busy page.
DisplayPage MixedPage() {
  DisplayPage page;
  page.ObjectCount = kMaxDisplayObjects;
  for (int n = 1; n <= kMaxDisplayObjects; ++n) {
    DisplayObject& o = page.Objects[static_cast<std::size_t>(n)];
    o.X = static_cast<std::uint8_t>((n * 29) % 120);
    o.Y = static_cast<std::uint8_t>((n * 7) % 28);
    o.Width = 16;
    o.Height = 8;
    o.Register = static_cast<std::int16_t>(20 + n);
    switch (n % 8) {
      case 0: o.Kind = KindLabelSmall; o.Texts[0] = "New Label 0 and more"; break;
      case 1: o.Kind = KindLabelMedium; o.Texts[0] = "Medium"; break;
      case 2: o.Kind = KindLabelLarge; o.Texts[0] = "BIG"; break;
      case 3: o.Kind = KindNumberSmall; o.Texts[0] = "%+5.0f"; break;
      case 4: o.Kind = KindLabelSmall; o.Texts[0] = "VERT"; o.Vertical = true; break;
      case 5: o.Kind = static_cast<std::uint8_t>(KindPictureLarge + n % 3); o.Width = o.Height = 16; break;
      case 6: o.Kind = KindProgressBar; o.Width = 32; o.Vertical = n % 3 == 0; break;
      case 7: o.Kind = n % 2 ? KindRectangle : KindGraph; o.Border = 2; o.Height = 16; break;
    }
  }
  return page;
}

void BM_PreviewPaint(benchmark::State& state) {
  const DisplayPage page = MixedPage();
  const PreviewPainter painter;
  QImage image(PreviewPixelSize(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    painter.Paint(p, page, {.Selected = 5});
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PreviewPaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
