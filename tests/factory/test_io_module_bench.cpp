// The bench's rows, run control and elapsed time, on memory transports and a fake clock.
#include <gtest/gtest.h>

#include <set>

#include "factory/io_module_bench.h"
#include "link/memory_transport.h"
#include "memory_instruments.h"
#include "support/recording_ui.h"
#include "support/type_change.h"

namespace qvr {
namespace {

using test::MemoryInstrumentFactory;
using test::RecordingUi;

// Stands in for the real steps. It notes the row before it runs the script, so a row shows in ran
// even if its step fails; without a script a step succeeds.
class ScriptedSteps : public BenchStepRunner {
 public:
  bool RunStep(IoModuleBench& bench, int, int row) override {
    ran.push_back(row);
    return step ? step(bench, row) : true;
  }
  std::function<bool(IoModuleBench&, int)> step;
  std::vector<int> ran;
};

// Members are built in the order written and destroyed in reverse, so whatever the link, the
// instruments and the bench are given has to stand above them.
class BenchInMemory : public ::testing::Test {
 protected:
  BenchInMemory() {
    state.Texts.ModelNames[ModelId::Model3011] = "ZLV3011";
    state.Texts.ModelNames[ModelId::Model5028] = "ZLV5028";
  }
  AppState state;
  RecordingUi ui;
  ModbusLink link{state.Link, state.StopFlag, ui, state.Texts, std::make_unique<MemoryTransportFactory>()};
  FactorySettings settings{{}};
  MemoryInstrumentFactory ports;
  BenchInstruments instruments{ui, ports, settings};
  ScriptedSteps steps;
  IoModuleBench bench{link, state.Device, state.Texts, settings, instruments, steps,
                      test::ChangesTypeOf(state)};
};

std::set<int> TickedRows(const IoModuleBench& bench) {
  std::set<int> ticked;
  for (int r = 0; r < kBenchRows; ++r) {
    if (bench.Rows()[static_cast<std::size_t>(r)].Ticked) ticked.insert(r);
  }
  return ticked;
}

TEST_F(BenchInMemory, ChoosingZlv5028GivesItsRowsAndNode) {
  bench.ChooseModel(1);  // PARVO7900 first: nothing of it may stay
  bench.ChooseModel(3);
  EXPECT_EQ(bench.ModuleNode(), 255);
  EXPECT_EQ(bench.ModelText(), "ZLV5028");
  // The five rows without a caption stay unticked, and so do the last two, 16 and 17, though they
  // have one.
  EXPECT_EQ(TickedRows(bench), (std::set<int>{0, 1, 2, 4, 5, 6, 7, 11, 12, 13, 15}));
  const char* captions[kBenchRows] = {"Eprom", "100 mV", "Res L", "", "Pot", "10 V", "20 mA", "CJC", "", "",
                                      "", "OUT - Vaux", "OUT - mA", "OUT - V", "", "Dig OUT", "----", "Set K -> 1"};
  for (int r = 0; r < kBenchRows; ++r) EXPECT_EQ(bench.Rows()[static_cast<std::size_t>(r)].Caption, captions[r]) << r;
}

TEST_F(BenchInMemory, EachModelTicksItsOwnRows) {
  // One bench goes through the three models, so a tick left over from the model before would show:
  // row 16, ticked for model 1, must be clear again for model 2.
  const struct {
    int model;
    std::uint8_t node;
    std::set<int> ticked;
  } cases[] = {
      {0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}},  // "#1 - CJC" left out
      {1, 1, {0, 1, 2, 3, 4, 8, 9, 10, 14, 15, 16}},
      {2, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const auto& c : cases) {
    bench.ChooseModel(c.model);
    EXPECT_EQ(bench.ModuleNode(), c.node) << c.model;
    EXPECT_EQ(TickedRows(bench), c.ticked) << c.model;
  }
  // The loop ends on model 2, so these are its captions; its row 10 is ticked, unlike model 0's.
  EXPECT_EQ(bench.Rows()[10].Caption, "#1 - CJC");
  EXPECT_EQ(bench.Rows()[17].Caption, "");
}

// Seconds are cut to whole ones and minutes do not turn into hours: 2.7 gives "0:2", and 3725 = 62
// * 60 + 5 gives "62:5".
TEST(BenchElapsedTime, MinutesAndSecondsWithoutLeadingZeros) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{65, "1:5"}, {600, "10:0"}, {0, "0:0"}, {2.7, "0:2"}, {3599.9, "59:59"}, {3725, "62:5"}};
  for (const auto& c : cases) EXPECT_EQ(ElapsedText(c.seconds), c.text) << c.seconds;
}

TEST_F(BenchInMemory, ElapsedTimeRunsOnTheMonotonicClockFromStartToShutdown) {
  bench.ChooseModel(0);
  for (int r = 0; r < kBenchRows; ++r) bench.SetTicked(r, r == 4);
  SteadyClock::time_point stepEnd{};
  steps.step = [&](IoModuleBench&, int) {
    // Only the fake clock moves, so the 65 seconds pass at once.
    ui.now += std::chrono::seconds(65);
    stepEnd = ui.now;
    return true;
  };
  const auto before = ui.now;
  bench.Start();
  ASSERT_EQ(steps.ran, std::vector<int>{4});
  // From START, with what its set-up took, to the shutdown.
  const auto seconds = std::chrono::duration<double>(stepEnd - before).count();
  EXPECT_EQ(bench.ElapsedLabel(), ElapsedText(seconds));
  // rfind from position 0 tests the start of the text. It checks the minute without the help of
  // ElapsedText: 65 s plus less than 55 s of set-up.
  EXPECT_EQ(bench.ElapsedLabel().rfind("1:", 0), 0u) << bench.ElapsedLabel();
}

TEST_F(BenchInMemory, RowButtonResetsOnlyTheCellsTheRowHas) {
  bench.ChooseModel(0);
  bench.Row(7).Cell(BenchCell::Zero).Text = "1.5";
  bench.Row(7).Cell(BenchCell::K).Text = "0.998";
  bench.Row(11).Cell(BenchCell::K).Text = "24.1";
  std::vector<std::string> seen;
  steps.step = [&](IoModuleBench& b, int row) {
    // Noted inside the step, so the reset has to come before the step runs. Row 7 has a Zero cell,
    // set back to "0" with its K kept; row 11 has none, and that text stays empty.
    seen.push_back(b.Row(row).Cell(BenchCell::Zero).Text + "|" + b.Row(row).Cell(BenchCell::K).Text);
    return true;
  };
  bench.RunRow(7);
  bench.RunRow(11);
  EXPECT_EQ(seen, (std::vector<std::string>{"0|0.998", "|24.1"}));
  EXPECT_FALSE(bench.Row(7).Cell(BenchCell::Half).Present);
}

TEST_F(BenchInMemory, DuringARunTheModelAndTheRowsCannotBeChanged) {
  bench.ChooseModel(0);
  for (int r = 0; r < kBenchRows; ++r) bench.SetTicked(r, r == 2 || r == 3);
  steps.step = [&](IoModuleBench& b, int row) {
    if (row == 2) {
      // Calls made from inside a running step must change nothing. Were they obeyed, RunRow(9)
      // would add a 9 to ran, and Start would run row 2 again, which calls Start again.
      b.ChooseModel(3);
      b.RunRow(9);
      b.Start();
      EXPECT_TRUE(b.Busy());
    }
    return true;
  };
  bench.Start();
  EXPECT_EQ(steps.ran, (std::vector<int>{2, 3}));
  EXPECT_EQ(bench.ModelIndex(), 0);
  EXPECT_EQ(bench.ModuleNode(), 1);
}

TEST_F(BenchInMemory, StartOpensEveryBenchPortFromTheSettingsAndPointsTheLinkAtTheModule) {
  bench.ChooseModel(3);
  // With no row ticked, the checks below see just Start's own set-up.
  for (int r = 0; r < kBenchRows; ++r) bench.SetTicked(r, false);
  bench.Start();
  // A set, since neither the order of opening nor a port opened twice matters here.
  std::set<std::string> opened(ports.opened.begin(), ports.opened.end());
  EXPECT_EQ(opened, (std::set<std::string>{"/dev/ttyS4", "/dev/ttyS2", "/dev/ttyS3", "/dev/ttyS5"}));
  const ConnectionRecord& c = state.Link.Connection;
  EXPECT_EQ(c.SerialPortName, "/dev/ttyS7");  // its own port, not the switch unit's
  EXPECT_EQ(c.NodeAddress, 255);
  EXPECT_EQ(c.DeviceName, "ZLV5028");
  EXPECT_EQ(c.Baud, "9600");
  EXPECT_EQ(c.TimeoutMs, 1000);
  EXPECT_EQ(c.LinkType, LinkSerial);
}

}  // namespace
}  // namespace qvr
