// Filling the Program view as a project load does, until the first paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <array>
#include <memory>
#include <string>

#include "blocks/encoder.h"
#include "project/program_editor.h"
#include "project/program_rows.h"
#include "project/program_view.h"
#include "resources/string_table.h"
#include "support/recording_ui.h"

namespace qvr {
namespace {

// Builds the state once per benchmark run. UI texts come from string ids 3000 onwards and block
// names from 1200 onwards, each stored at its offset from the base; an id that is not found leaves
// its slot unchanged.
std::unique_ptr<AppState> MakeState() {
  auto state = std::make_unique<AppState>();
  const StringTable& table = StringTable::BuiltIn();
  for (int k = 0; k < kUiTextCount; ++k) {
    if (auto s = table.Find(3000 + k)) state->Texts.UiText[static_cast<std::size_t>(k)] = *s;
  }
  for (int c = 0; c < kFbCodes; ++c) {
    if (auto s = table.Find(1200 + c)) state->Texts.FbNames[static_cast<std::size_t>(c)] = *s;
  }
  // A name's position is its format number here: "uInt" is 0, "Hex" is 7 and "Swap" is 12.
  // Inserting a name in the middle would renumber all those after it.
  const char* formats[] = {"uInt", "Int", "uLong", "Long", "Float", "K_Flt", "K_Long",
                           "Hex", "ASCII", "Bin", "Table", "Direct", "Swap"};
  for (std::size_t f = 0; f < std::size(formats); ++f) state->Texts.ValueFormatNames[f] = formats[f];
  DeviceType& device = state->Device.DeviceTypes[0];
  // The rungs in kMix use registers from %R26 upwards, so none of them lies below this one.
  device.FirstUserRegister = 26;
  device.HasEnableFlag = true;
  state->Project.LinTableCount = 1;
  state->Project.LinTables[0].Nome = "PT100";
  return state;
}

// Stored rungs of blocks from every family, as a program file gives them.
struct StoredRung {
  std::int16_t funzione, tipo;
  std::uint8_t sub;
  // Every entry must be a real string, with "" for an unused argument, because each one is
  // assigned to a rung's text and a null pointer cannot be.
  std::array<const char*, 8> texts;
};
const StoredRung kMix[] = {
    {4, 0, 0, {"3", "100", "10", "", "%R40", "", "", ""}},
    {1, 0, 0, {"3", "200", "4", "", "%R50", "", "", ""}},
    {2, 1, 0, {"ZLV3014", "5", "", "", "Analog In", "0", "7", "%R60"}},
    {3, 1, 0, {"%R26", "%R27", "", "", "%R28", "", "", ""}},
    {3, 2, 0, {"%R26", "10", "0", "", "%R29", "100", "0", ""}},
    {3, 141, 2, {"%R26", "%R27", "", "%R30", "1", "", "", ""}},
    {3, 133, 0, {"%R26", "", "%R27", "", "%R28", "240", "", ""}},
    {3, 130, 0, {"", "", "", "", "LOOP", "", "", ""}},
    {3, 134, 0, {"3", "1000", "%R40", "", "", "", "", ""}},
    {3, 6, 0, {"%R100", "8", "", "", "%R200", "", "", ""}},
};

void BM_ProgramViewFill(benchmark::State& bench) {
  const int rungs = static_cast<int>(bench.range(0));
  auto state = MakeState();
  test::RecordingUi ui;
  for (auto _ : bench) {
    // The state is shared by all passes, so each one first goes back to an empty program.
    // Otherwise the rungs would pile up from pass to pass.
    ProgramSlot& slot = state->Project.Programs[0];
    slot.RungCount = 0;
    state->Editor.CurrentRung = 0;
    ProgramEditor editor(*state, ui, {});
    Program* view = editor.OpenProgramView();
    BlockForm form;
    for (int i = 0; i < rungs; ++i) {
      AddRungRow(*state, ui);
      // The count is read after AddRungRow, so it is the index of the rung just added. CurrentRung
      // has to be set before the re-encoding below, where EditorRung is given nothing but the
      // state to find its rung by.
      state->Editor.CurrentRung = slot.RungCount;
      Rung& rung = slot.Rungs[static_cast<std::size_t>(slot.RungCount)];
      // The ten kinds repeat in order: rungs i = 0, 10 and 20 are all of the first kind.
      const StoredRung& stored = kMix[static_cast<std::size_t>(i) % std::size(kMix)];
      rung.Funzione = stored.funzione;
      rung.TipoFunz = stored.tipo;
      rung.Sottofunzione = stored.sub;
      for (std::size_t a = 0; a < 8; ++a) rung.ArgTexts[a] = stored.texts[a];
      // Rungs i = 0, 16, 32 and so on bear the label that the "LOOP" entry of kMix names, so the
      // label is present even in the run with 16 rungs.
      rung.Label = i % 16 == 0 ? "LOOP" : "";
      rung.Valid = true;
      // Comes last in the loop, since it encodes the rung from the fields and texts stored just
      // above.
      ReencodeStoredRung(form, *state, EditorRung(*state));
    }
    // Called once after all rungs are in, so the view is told of the whole program at once and not
    // rung by rung. The pending events are then handled, and grab renders the view into a pixmap,
    // which brings the painting into the measured time.
    editor.RowsChanged();
    QApplication::processEvents();
    benchmark::DoNotOptimize(view->grab());
  }
}
// The second size has 16 times the rungs of the first, so a time that grows by much more than 16
// points to a cost that is not linear in the rungs.
BENCHMARK(BM_ProgramViewFill)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt chooses its platform. A value
  // already in the environment is kept, so the view can also be watched on a real screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The headless platform warns about every raised window.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
