// One full START per bench model, run by the real step procedures against the simulated module
// under test (with the bench I/O unit and the measuring nodes 247 and 246 on its link) and the
// four simulated instruments. The module's readings and the multimeter's are scripted one per
// read; each run checks every result cell and what the calibrations left in the module.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "factory/bench_procedures.h"
#include "util/qt_event_wait.h"

namespace qvr::test {
namespace {

// Waits for real whenever something is awaited (a reply, an open port); a plain pause passes at
// once on a clock that jumps over it, so the bench's minutes of pauses take no time.
class SkipPausesUi : public RecordingUi {
 public:
  SteadyClock::time_point Now() const override { return SteadyClock::now() + skipped_; }
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override {
    ++waits;
    if (onWait) onWait();
    const SteadyClock::time_point real = deadline - skipped_;
    if (stop) {
      wait_.WaitUntil(real, stop);
      return;
    }
    // Pending events still run once, as they would during the pause.
    wait_.WaitUntil(std::min(real, SteadyClock::now() + std::chrono::milliseconds(1)), {});
    const auto at = Now();
    if (at < deadline) skipped_ += deadline - at;
  }

 private:
  QtEventWait wait_;
  SteadyClock::duration skipped_{};
};

std::string ColourName(std::uint32_t colour) {
  switch (colour) {
    case kBgrGreen: return "green";
    case kBgrRed: return "red";
    case kBgrYellow: return "yellow";
    case kBgrWhite: return "white";
    case kBgrBlue: return "blue";
    case 0xC0C0C0: return "grey";
    default: return std::to_string(colour);
  }
}

// Every result cell the rows show: "row cell caption colour".
std::vector<std::string> Cells(const IoModuleBench& bench) {
  static const char* const names[kBenchCellKinds] = {"zero", "half", "span", "span2", "K", "Kzero", "Kspan"};
  std::vector<std::string> out;
  for (int r = 0; r < kBenchRows; ++r) {
    const BenchRow& row = bench.Rows()[static_cast<std::size_t>(r)];
    for (int c = 0; c < kBenchCellKinds; ++c) {
      const BenchCellState& cell = row.Cells[static_cast<std::size_t>(c)];
      if (cell.Present)
        out.push_back(std::to_string(r) + " " + names[c] + " " + cell.Text + " " + ColourName(cell.Colour));
    }
  }
  return out;
}

// Line by line, so that a failure names the cells that differ.
void ExpectCells(const IoModuleBench& bench, const std::vector<std::string>& expected) {
  const std::vector<std::string> actual = Cells(bench);
  EXPECT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
    EXPECT_EQ(actual[i], expected[i]);
}

// A multimeter reading line as the instrument sends it, in the script's escaped form.
std::string MeterLine(double value) {
  // As "%+.6E" writes it in the C locale: the instrument's point is no desktop's comma.
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6);
  std::string line(text, ec == std::errc{} ? end : text);
  for (char& c : line) c = c == 'e' ? 'E' : c;
  if (line.empty() || line[0] != '-') line.insert(0, "+");
  return line + "\\r\\n";
}

// Configuration-area bytes 0..42 written out from the default images, then changed where a run
// wrote its own.
std::string Hex(const std::vector<int>& bytes) {
  std::string out;
  char two[4];
  for (const int b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

const std::vector<int> kEnables{24, 25, 26, 27, 28, 29, 30, 31};

std::vector<int> Area(int cells, int measures, const std::vector<int>& types, const std::vector<int>& mux,
                      const std::vector<int>& gains) {
  std::vector<int> a(9, 0);
  a.push_back(cells);
  a.push_back(measures);
  for (const std::vector<int>* part : {&types, &mux, &gains, &kEnables})
    a.insert(a.end(), part->begin(), part->end());
  return a;
}

// Gain constants as the module stores them.
constexpr const char* kK1 = "00803F";       // 1.0
constexpr const char* kK1_0152 = "F3813F";  // 100 / 98.5
constexpr const char* kK1_25 = "00A03F";    // 1.25
constexpr const char* kKNone = "000000";    // never written

class BenchModelRun : public BenchOnSimulators {
 protected:
  void SetUp() override {
    BenchOnSimulators::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(calibratorSim->Command("temperature 0 0 9 96"), "ok");  // 24.00 degrees
    fast.defaultAnswer = Answer::No;  // keep the device type when identification offers another
    test::LoadUiTexts(state, LangEnglish);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, fast, state.Texts);
    instruments = std::make_unique<BenchInstruments>(fast, *factory, *settings);
    bench = std::make_unique<IoModuleBench>(*link, state.Device, state.Texts, *settings, *instruments,
                                            procedures, ChangesTypeOf(state));
    procedures.ImageFolder = dir.path().toStdString();
  }

  void TearDown() override {
    BenchOnSimulators::TearDown();
    bench.reset();
    instruments.reset();
    link.reset();
  }

  // The module's link for `model`, and its image file; returns the 2016 bytes the module should
  // hold afterwards, in hexadecimal.
  std::string Prepare(int model) {
    module = Simulator::StartRtu({"--nodes", model == 3 ? "bench5028" : "bench3011", "--type", "9550"});
    if (!module) return {};
    settings->Set(model == 3 ? kModuleLink5028PortKey : kModuleLinkPortKey, module->MasterDevice());
    QFile file(dir.filePath(QString::fromUtf8(kModuleImageFiles[static_cast<std::size_t>(model)].data())));
    if (!file.open(QIODevice::WriteOnly)) return {};
    std::vector<int> image;
    for (int i = 0; i < 2001; ++i) {
      image.push_back((i * 37 + model * 11) % 256);
      file.write((std::to_string(image.back()) + "\r\n").c_str());
    }
    image.resize(2016, 0);
    return Hex(image);
  }

  void Script(int node, int reg, std::initializer_list<int> values) {
    std::string line = "script input " + std::to_string(reg);
    for (const int v : values) line += " " + std::to_string(v);
    module->SelectNode(node);
    ASSERT_EQ(module->Command(line), "ok") << line;
    scripted.push_back({node, reg});
  }

  void MeterReadings(std::initializer_list<double> values) {
    std::string line = "answers";
    for (const double v : values) line += " " + MeterLine(v);
    ASSERT_EQ(meterSim->Command(line), "ok");
  }

  void Run(int model, std::initializer_list<int> alsoTicked = {}) {
    bench->ChooseModel(model);
    for (const int row : alsoTicked) bench->SetTicked(row, true);
    bench->Start();
    EXPECT_FALSE(bench->Running());
    EXPECT_EQ(procedures.Progress, 100);
    // Every scripted reading was taken.
    for (const auto& [node, reg] : scripted) {
      module->SelectNode(node);
      EXPECT_EQ(module->Command("script input " + std::to_string(reg)), "0") << node << " " << reg;
    }
    EXPECT_EQ(meterSim->Command("answers"), "0");
    // No row is left marked as running or failed outside its cells.
    for (int r = 0; r < kBenchRows; ++r)
      EXPECT_EQ(bench->Rows()[static_cast<std::size_t>(r)].CellColour, kBgrWhite) << r;
  }

  std::string Memory(int node, int address, int count) {
    module->SelectNode(node);
    return module->Command("mem read " + std::to_string(address) + " " + std::to_string(count));
  }

  std::string Image(int node) {
    module->SelectNode(node);
    return module->Command("image read 0 2016");
  }

  SkipPausesUi fast;
  BenchProcedures procedures;
  std::vector<std::pair<int, int>> scripted;
};

TEST_F(BenchModelRun, Zlv3011) {
  const std::string image = Prepare(0);
  ASSERT_FALSE(image.empty());
  // Input 26 through rows 1 to 7, input 27 through rows 8 and 9, in the order they are read:
  // the gain reading first, then zero, half and span (CJC: calibration, then check).
  Script(1, 26, {9850,  0,   5000,  10000,  // 100 mV
                 0,     0,   1000,  3000,   // Res L: the gain reading is dead
                 1000,  0,   497,   1000,   // Res H: the half point is 3 off
                 1000,  750, 500,           // Pot: no gain reading
                 9850,  0,   5000,  10000,  // 10 V
                 19700, 0,   10000, 20000,  // 20 mA
                 235,   240});              // CJC: 23.5 against 24.0
  Script(1, 27, {10000, 0, 5000, 10000, 19700, 0, 10000, 20000});
  MeterReadings({14.5, 0.004, 20.002, 0, 10.005, 20, 0, 19.998, 0, 10, 20});
  ASSERT_EQ(module->Command("wire out 9 broken"), "ok");
  Run(0);

  // clang-format off
  const std::vector<std::string> expected{
      "1 zero 0.000 green", "1 half 50.000 green", "1 span 100.000 green", "1 K 98.50 (1.0152) green",
      "2 zero 0.000 green", "2 half 100.000 green", "2 span 300.000 green", "2 K 0.00 (0.0000) red",
      "3 zero 0.000 green", "3 half 497.000 red", "3 span 1000.000 green", "3 K 1000.00 (1.0000) green",
      "4 zero 100.000 green", "4 half 75.000 green", "4 span 50.000 green", "4 K 0 yellow",
      "5 zero 0.000 green", "5 half 5000.000 green", "5 span 10000.000 green", "5 K 9850.00 (1.0152) green",
      "6 zero 0.000 green", "6 half 10000.000 green", "6 span 20000.000 green", "6 K 19700.00 (1.0152) green",
      "7 zero 24.0 green", "7 K 24.0 [5] yellow",
      "8 zero 0.000 green", "8 half 5000.000 green", "8 span 10000.000 green", "8 K 10000.00 (1.0000) green",
      "9 zero 0.000 green", "9 half 10000.000 green", "9 span 20000.000 green", "9 K 19700.00 (1.0152) green",
      "10 zero 0 white", "10 K 0 white",  // unticked
      "11 K 14.50 green",
      "12 zero 0.000 green", "12 half 10.005 green", "12 span 20.000 green", "12 Kzero 0.004 green",
      "12 Kspan 20.002 green",
      "13 zero 0.000 green", "13 half 10.000 green", "13 span 20.000 green", "13 Kzero 0.000 green",
      "13 Kspan 19.998 green",
      "14 zero 0 green", "14 half 0 green", "14 span 0 green",
      // The module's bit 9 does not reach the bench.
      "15 zero 0 green", "15 half 0 red", "15 span 0 green",
      "16 zero -- white"};
  // clang-format on
  ExpectCells(*bench, expected);

  EXPECT_EQ(Image(1), image);
  // Gain constants of 247 channels 0..5: the dead reading left the reset 1, the potentiometer
  // has none; 246 channels 3 and 4.
  EXPECT_EQ(Memory(247, 43, 18), std::string(kK1_0152) + kK1 + kKNone + kK1_0152 + kK1_0152 + kK1);
  EXPECT_EQ(Memory(246, 49, 9), std::string(kKNone) + kK1 + kK1_0152);
  EXPECT_EQ(Memory(247, 8, 1), "05");
  // Output calibrations: output 0 at 24, output 1 at 20, zero and span low byte first.
  EXPECT_EQ(Memory(1, 20, 4), "00001E4E");
  EXPECT_EQ(Memory(1, 24, 4), "0400224E");
  module->SelectNode(1);
  EXPECT_EQ(module->Holding(1216), 3 * 256);  // the last type set: 20 mA on channel 1
  EXPECT_EQ(module->Holding(17), 0);
  EXPECT_EQ(Memory(1, 0x13, 1), "55");

  // Row 10 is unticked; its button runs it alone. Its calibration point is the calibrator's
  // ambient temperature, and it calibrates 247's offset again, from input 27.
  Script(1, 27, {245, 240});
  fast.messages.clear();
  bench->RunRow(10);
  std::vector<std::string> row10;
  for (const std::string& cell : Cells(*bench)) {
    if (cell.starts_with("10 ")) row10.push_back(cell);
  }
  EXPECT_EQ(row10, (std::vector<std::string>{"10 zero 24.0 green", "10 K 24.0 [251] yellow"}));
  const std::string degrees = "\xC2\xB0";
  EXPECT_EQ(fast.messages.front(), "Impostare calibratore 24  " + degrees + "C TcK");
  EXPECT_EQ(module->Command("script input 27"), "0");
  EXPECT_EQ(Memory(247, 8, 1), "FB");
}

TEST_F(BenchModelRun, Parvo7900) {
  const std::string image = Prepare(1);
  ASSERT_FALSE(image.empty());
  Script(1, 26, {2955, 0, 1000, 3000});
  Script(1, 27, {3000, 0, 1000, 3000});
  Script(1, 30, {16000, 0, 10000, 20000});  // a gain of 1.25: red, written all the same
  Script(1, 31, {19700, 0, 10000, 20000});
  Script(1, 28,
         {9850, 65535, 5000, 10000,  // 100 mV, the zero a hair below 0
          245, 240});                // CJC: 24.5 against 24.0
  Script(1, 29, {10000, 0, 5000, 10000});
  ASSERT_EQ(module->Command("wire in 8 broken"), "ok");
  // "Set K -> 1" ticked: after the image every gain constant of 247 and 246 is reset to 1.
  Run(1, {17});

  // clang-format off
  const std::vector<std::string> expected{
      "1 zero 0.000 green", "1 half 100.000 green", "1 span 300.000 green", "1 K 295.50 (1.0152) green",
      "2 zero 0.000 green", "2 half 100.000 green", "2 span 300.000 green", "2 K 300.00 (1.0000) green",
      "3 zero 0.000 green", "3 half 10000.000 green", "3 span 20000.000 green", "3 K 16000.00 (1.2500) red",
      "4 zero 0.000 green", "4 half 10000.000 green", "4 span 20000.000 green", "4 K 19700.00 (1.0152) green",
      "5 zero 0 white", "5 half 0 white", "5 span 0 white", "5 K 0 white",
      "6 zero 0 white", "6 half 0 white", "6 span 0 white", "6 K 0 white",
      "7 zero 0 white", "7 K 0 white",
      "8 zero -0.010 green", "8 half 50.000 green", "8 span 100.000 green", "8 K 98.50 (1.0152) green",
      "9 zero 0.000 green", "9 half 5000.000 green", "9 span 10000.000 green", "9 K 10000.00 (1.0000) green",
      "10 zero 24.0 green", "10 K 24.0 [251] yellow",
      "11 K 0 white",
      "12 zero 0 white", "12 half 0 white", "12 span 0 white", "12 Kzero 0 white", "12 Kspan 0 white",
      "13 zero 0 white", "13 half 0 white", "13 span 0 white", "13 Kzero 0 white", "13 Kspan 0 white",
      // The bench's bit 8 does not reach the module.
      "14 zero 0 red", "14 half 0 green", "14 span 0 green",
      "15 zero 0 green", "15 half 0 green", "15 span 0 green",
      "16 zero 0 white"};
  // clang-format on
  ExpectCells(*bench, expected);

  EXPECT_EQ(Image(1), image);
  // "Prog. Inputs" ran last: both areas hold the programmed-input default (Pt100 on 247's
  // channels 0 and 1); the gain constants beyond byte 42 are the calibrations'.
  EXPECT_EQ(Memory(247, 0, 43), Hex(Area(4, 8, {18, 18, 8, 8, 0, 0, 0, 0}, {3, 12, 16, 32, 0, 0, 0, 0},
                                         {80, 81, 82, 83, 84, 85, 95, 87})));
  EXPECT_EQ(Memory(246, 0, 43), Hex(Area(2, 3, {1, 1, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0, 0},
                                         {80, 81, 95, 95, 95, 95, 95, 87})));
  const std::string fourOnes = std::string(kK1) + kK1 + kK1 + kK1;
  EXPECT_EQ(Memory(247, 43, 24), std::string(kK1_0152) + kK1 + kK1_25 + kK1_0152 + fourOnes);
  EXPECT_EQ(Memory(246, 43, 24), std::string(kK1_0152) + kK1 + fourOnes + kK1 + kK1);
  module->SelectNode(1);
  EXPECT_EQ(module->Holding(17), 0);
}

TEST_F(BenchModelRun, Zlv3011TcRtd) {
  const std::string image = Prepare(2);
  ASSERT_FALSE(image.empty());
  Script(1, 34, {2955, 0, 1000, 3000});
  Script(1, 35, {3000, 0, 1000, 3000});
  Script(1, 36, {2955, 0, 1000, 3000});
  Script(1, 37, {3000, 0, 1000, 3000});
  Script(1, 38, {9850, 0, 5000, 10000, 235, 240});
  Script(1, 26, {20000, 0, 10000, 20000});
  Script(1, 40, {9850, 0, 5000, 10000, 40, 40});  // CJC: 4.0 against 24.0, an offset of 200 steps
  Script(1, 41, {10000, 0, 5000, 10000});
  // Output 1 stays dead: its span reading is below its zero.
  MeterReadings({14.5, 0.004, 20.002, 0, 10.005, 20, 0.010, 0, 0, 0, 0});
  Run(2);

  // clang-format off
  const std::vector<std::string> expected{
      "1 zero 0.000 green", "1 half 100.000 green", "1 span 300.000 green", "1 K 295.50 (1.0152) green",
      "2 zero 0.000 green", "2 half 100.000 green", "2 span 300.000 green", "2 K 300.00 (1.0000) green",
      "3 zero 0.000 green", "3 half 100.000 green", "3 span 300.000 green", "3 K 295.50 (1.0152) green",
      "4 zero 0.000 green", "4 half 100.000 green", "4 span 300.000 green", "4 K 300.00 (1.0000) green",
      "5 zero 0.000 green", "5 half 50.000 green", "5 span 100.000 green", "5 K 98.50 (1.0152) green",
      "6 zero 0.000 green", "6 half 10000.000 green", "6 span 20000.000 green", "6 K 20000.00 (1.0000) green",
      "7 zero 24.0 green", "7 K 24.0 [5] yellow",
      "8 zero 0.000 green", "8 half 50.000 green", "8 span 100.000 green", "8 K 98.50 (1.0152) green",
      "9 zero 0.000 green", "9 half 50.000 green", "9 span 100.000 green", "9 K 100.00 (1.0000) green",
      "10 zero 4.0 red", "10 K 24.0 [200] red",
      "11 K 14.50 green",
      "12 zero 0.000 green", "12 half 10.005 green", "12 span 20.000 green", "12 Kzero 0.004 green",
      "12 Kspan 20.002 green",
      "13 zero 0.000 green", "13 half 0.000 red", "13 span 0.000 red", "13 Kzero 0.010 red",
      "13 Kspan 0.000 red",
      "14 zero 0 green", "14 half 0 green", "14 span 0 green",
      "15 zero 0 green", "15 half 0 green", "15 span 0 green",
      "16 zero -- white"};
  // clang-format on
  ExpectCells(*bench, expected);
  // The "Res L" prompts ask for the calibration point less half an ohm.
  EXPECT_NE(std::find(fast.messages.begin(), fast.messages.end(), "Impostare calibratore 299.5  Ohm"),
            fast.messages.end());

  EXPECT_EQ(Image(1), image);
  // The image step's default configuration, then the types and offsets the steps set: channel 4
  // of 247 last took the cold-junction type, 246 channel 0 too; 247's offset is 5, 246's refused
  // offset left the reset 0.
  std::vector<int> area247 =
      Area(6, 8, {17, 17, 17, 17, 1, 1, 0, 0}, {1, 2, 4, 8, 16, 32, 0, 0}, {80, 81, 82, 83, 84, 85, 95, 87});
  area247[8] = 5;
  area247[15] = 25;
  std::vector<int> area246 =
      Area(2, 8, {1, 1, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0, 0}, {80, 81, 95, 95, 95, 95, 95, 87});
  area246[11] = 25;
  EXPECT_EQ(Memory(247, 0, 43), Hex(area247));
  EXPECT_EQ(Memory(246, 0, 43), Hex(area246));
  // Channel 4 of 247: row 6's 20 mA calibration came after row 5's.
  EXPECT_EQ(Memory(247, 43, 15), std::string(kK1_0152) + kK1 + kK1_0152 + kK1 + kK1);
  EXPECT_EQ(Memory(246, 43, 6), std::string(kK1_0152) + kK1);
  // Output 1 keeps its nominal calibration; output 0 took the readings' counts.
  EXPECT_EQ(Memory(1, 20, 4), "0000204E");
  EXPECT_EQ(Memory(1, 24, 4), "0400224E");
  module->SelectNode(10);
  EXPECT_EQ(module->Holding(5), 5);
}

TEST_F(BenchModelRun, Zlv5028) {
  const std::string image = Prepare(3);
  ASSERT_FALSE(image.empty());
  // Every input step reads input 26; the DIP switches are on at the first look.
  Script(255, 26, {9850,  0,    5000,  10000,  // 100 mV
                   3000,  0,    1000,  3000,   // Res L
                   1000,  1000, 3000,          // Pot
                   9850,  0,    5000,  10000,  // 10 V
                   20000, 0,    10000, 20000,  // 20 mA
                   235,   240});               // CJC
  Script(255, 8, {1, 0});
  fast.answers = {Answer::Ok};
  // The auxiliary voltage is 0.7 V short; the output's calibration and check.
  MeterReadings({17.5, 0.003, 19.990, 0, 10, 20});
  Run(3);

  // clang-format off
  const std::vector<std::string> expected{
      "1 zero 0.000 green", "1 half 50.000 green", "1 span 100.000 green", "1 K 98.50 (1.0152) green",
      "2 zero 0.000 green", "2 half 100.000 green", "2 span 300.000 green", "2 K 300.00 (1.0000) green",
      "3 zero 0 white", "3 half 0 white", "3 span 0 white", "3 K 0 white",
      "4 zero 100.000 green", "4 half 100.000 green", "4 span 300.000 green", "4 K 0 yellow",
      "5 zero 0.000 green", "5 half 5000.000 green", "5 span 10000.000 green", "5 K 9850.00 (1.0152) green",
      "6 zero 0.000 green", "6 half 10000.000 green", "6 span 20000.000 green", "6 K 20000.00 (1.0000) green",
      "7 zero 24.0 green", "7 K 24.0 [5] yellow",
      "8 zero 0 white", "8 half 0 white", "8 span 0 white", "8 K 0 white",
      "9 zero 0 white", "9 half 0 white", "9 span 0 white", "9 K 0 white",
      "10 zero 0 white", "10 K 0 white",
      "11 K 17.50 red",
      "12 zero 0.000 green", "12 half 10.000 green", "12 span 20.000 green", "12 Kzero 0.003 green",
      "12 Kspan 19.990 green",
      "13 zero n/a grey", "13 half n/a grey", "13 span n/a grey", "13 Kzero n/a grey", "13 Kspan n/a grey",
      "14 zero 0 white", "14 half 1 white", "14 span 2 white",  // no step, unticked
      "15 zero n/a grey", "15 half n/a grey", "15 span n/a grey", "15 span2 n/a grey",
      "16 zero -- white"};
  // clang-format on
  ExpectCells(*bench, expected);
  const std::string dipSwitches = "Impostare tutti i dip-switch su OFF";
  EXPECT_EQ(std::count(fast.questions.begin(), fast.questions.end(), dipSwitches), 1);

  EXPECT_EQ(Image(255), image);
  EXPECT_EQ(Memory(246, 43, 15), std::string(kK1_0152) + kK1 + kKNone + kK1_0152 + kK1);
  EXPECT_EQ(Memory(246, 8, 1), "05");
  EXPECT_EQ(Memory(247, 0, 60), std::string(120, '0'));
  EXPECT_EQ(Memory(255, 20, 4), "0300164E");
  EXPECT_EQ(Memory(255, 24, 4), "00000000");
  module->SelectNode(255);
  // The image step's sixteen registers; the type register was set again by every step after.
  const std::uint16_t registers[] = {253,  0,     4000, 20000, 4000, 20000, 4000, 20000,
                                     4000, 20000, 4000, 20000, 4000, 20000, 40,   1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(module->Holding(1216 + i), registers[i]) << 1216 + i;
  EXPECT_EQ(module->Holding(17), 0);
}

TEST_F(BenchModelRun, Zlv5028ImageRefusedWhenTheModuleMissesDebugMode) {
  const std::string image = Prepare(3);
  ASSERT_FALSE(image.empty());
  // START's calibration-mode write and the image step's debug-mode write are both refused: the
  // module stays in release mode and refuses its image.
  module->SelectNode(255);
  module->SetFault(SimFault::Exception, 2);
  Script(255, 26, {9850, 0, 5000, 10000});
  bench->ChooseModel(3);
  for (int r = 2; r < kBenchRows; ++r) bench->SetTicked(r, false);
  bench->Start();

  EXPECT_EQ(bench->Rows()[0].CellColour, kBgrRed);
  EXPECT_EQ(module->Command("image blocks"), "0");
  EXPECT_EQ(Image(255), std::string(2 * 2016, '0'));
  // No block was taken, and the image's registers were not written after it.
  module->SelectNode(255);
  for (int reg = 1216 + 1; reg < 1232; ++reg) EXPECT_EQ(module->Holding(reg), 0) << reg;
  EXPECT_EQ(Memory(255, 0x13, 1), "55");
  // The run went on with row 1.
  std::vector<std::string> row1;
  for (const std::string& cell : Cells(*bench)) {
    if (cell.starts_with("1 ")) row1.push_back(cell);
  }
  EXPECT_EQ(row1, (std::vector<std::string>{"1 zero 0.000 green", "1 half 50.000 green",
                                            "1 span 100.000 green", "1 K 98.50 (1.0152) green"}));
  EXPECT_EQ(module->Holding(1216), 1);
  EXPECT_EQ(Memory(246, 43, 3), kK1_0152);
}

// STOP while the image row writes the module's image: the image goes on to its last block, the
// Log says that it does, and the step ends after it, before the image's registers; the shutdown
// then switches calibration mode off.
TEST_F(BenchModelRun, StopDuringTheImageLetsTheImageEnd) {
  const std::string image = Prepare(3);
  ASSERT_FALSE(image.empty());
  bench->ChooseModel(3);
  for (int r = 1; r < kBenchRows; ++r) bench->SetTicked(r, false);
  std::string takenAtStop;
  fast.onWait = [&] {
    // A third of the way through the image.
    if (!takenAtStop.empty() || procedures.Progress < 30) return;
    takenAtStop = module->Command("image blocks");
    bench->Stop();
  };
  bench->Start();
  ASSERT_FALSE(takenAtStop.empty());
  ASSERT_NE(takenAtStop, "63");

  EXPECT_EQ(module->Command("image blocks"), "63");
  EXPECT_EQ(Image(255), image);
  const std::string said = "STOP: the module image is written to its end first (" + takenAtStop + " of 63 blocks written)";
  EXPECT_EQ(std::count(fast.log.begin(), fast.log.end(), said), 1);
  EXPECT_EQ(bench->Rows()[0].CellColour, kBgrRed);
  module->SelectNode(255);
  for (int reg = 1216; reg < 1232; ++reg) EXPECT_EQ(module->Holding(reg), 0) << "the step went on after the image";
  EXPECT_EQ(module->Holding(17), 0);
  EXPECT_FALSE(bench->Running());
}

// The window closed while the image row writes the image: the block in flight is the last, and
// the Log says how much of the image the module holds.
TEST_F(BenchModelRun, AnImageCutShortIsSaidInTheLog) {
  const std::string image = Prepare(3);
  ASSERT_FALSE(image.empty());
  bench->ChooseModel(3);
  for (int r = 1; r < kBenchRows; ++r) bench->SetTicked(r, false);
  bool closed = false;
  fast.onWait = [&] {
    if (closed || procedures.Progress < 30) return;
    closed = true;
    bench->Abandon();
  };
  bench->Start();
  ASSERT_TRUE(closed);

  const std::string taken = module->Command("image blocks");
  EXPECT_NE(taken, "63");
  const std::string said = "The module holds part of its image: " + taken + " of 63 blocks written";
  EXPECT_EQ(std::count(fast.log.begin(), fast.log.end(), said), 1) << taken;
  EXPECT_EQ(bench->Rows()[0].CellColour, kBgrRed);
}

// No module on the link's port: the run says "Controller not connected" once, each step that
// needs the module ends there with its row red and prompts nothing, and STOP still shuts the
// bench down.
TEST_F(BenchModelRun, WithNoModuleReachableTheRunSaysSoOnce) {
  settings->Set(kModuleLinkPortKey, dir.filePath("no-module").toStdString());
  const struct {
    int model;
    std::vector<int> redRows;  // the ticked rows whose steps talk to the module
  } cases[] = {{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15}}, {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13}}};
  for (const auto& c : cases) {
    for (int r = 0; r < kBenchRows; ++r) bench->Row(r).CellColour = kBgrWhite;
    fast.messages.clear();
    fast.questions.clear();
    ASSERT_EQ(supplySim->Command("clear"), "ok");
    bench->ChooseModel(c.model);
    bench->Start();
    EXPECT_FALSE(state.Link.Connection.Connected);
    EXPECT_EQ(fast.messages, std::vector<std::string>{"Controller not connected"}) << c.model;
    EXPECT_TRUE(fast.questions.empty());
    for (const int row : c.redRows) EXPECT_EQ(bench->Rows()[static_cast<std::size_t>(row)].CellColour, kBgrRed) << row;
    // START's supply on and STOP's off, and nothing between them.
    EXPECT_EQ(supplySim->Received(26),
              "53 56 20 32 34 2E 30 30 0D 4B 4F 45 0D 53 56 20 32 34 2E 30 30 0D 4B 4F 44 0D");
    EXPECT_TRUE(bench->StartEnabled());
  }
}

}  // namespace
}  // namespace qvr::test
