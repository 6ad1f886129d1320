// The bench window: its controls follow the bench, and the factory menu opens it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/application.h"
#include "app/startup.h"
#include "factory/io_module_bench_window.h"
#include "link/memory_transport.h"
#include "memory_instruments.h"
#include "support/factory_program.h"
#include "support/recording_ui.h"
#include "support/type_change.h"

namespace qvr {
namespace {

// Stands in for the real step procedures. A test puts a function in `step` to look at the window
// in the middle of a run or to choose the verdict; with none set, a step passes. `progress` is
// what ImageProgress reports.
class ScriptedSteps : public BenchStepRunner {
 public:
  bool RunStep(IoModuleBench& bench, int, int row) override { return step ? step(bench, row) : true; }
  int ImageProgress() const override { return progress; }
  std::function<bool(IoModuleBench&, int)> step;
  int progress = 0;
};

class BenchWindow : public ::testing::Test {
 protected:
  // The order of the members matters: each is built from those above it, up to the window on its
  // bench, and destruction runs backwards, so the window goes before the bench and the bench
  // before its link.
  AppState state;
  test::RecordingUi ui;
  ModbusLink link{state.Link, state.StopFlag, ui, state.Texts, std::make_unique<MemoryTransportFactory>()};
  FactorySettings settings{{}};
  test::MemoryInstrumentFactory ports;
  BenchInstruments instruments{ui, ports, settings};
  ScriptedSteps steps;
  IoModuleBench bench{link, state.Device, state.Texts, settings, instruments, steps,
                      test::ChangesTypeOf(state)};
  coll3011 window{bench};
};

TEST_F(BenchWindow, ChoosingAModelFillsTheRows) {
  EXPECT_EQ(window.windowTitle(), "Form1");
  ASSERT_EQ(window.lst_device()->count(), 4);
  EXPECT_EQ(window.lst_device()->item(3)->text(), "ZLV5028");
  EXPECT_EQ(window.Label5()->text(), "Select Device");
  EXPECT_TRUE(window.cmd_start()->isEnabled());
  EXPECT_FALSE(window.cmd_stop()->isEnabled());
  // The rows show once a model gives them their captions.
  EXPECT_TRUE(window.frm_3011()->isHidden());
  window.lst_device()->setCurrentRow(3);
  // isHidden reads the frame's own flag; isVisible would also depend on the window being on
  // screen, and this test never shows it.
  EXPECT_FALSE(window.frm_3011()->isHidden());
  // Opened before the rows showed, the window grows to give them their room.
  EXPECT_GE(window.width(), window.frm_3011()->sizeHint().width());
  EXPECT_GE(window.height(), window.frm_3011()->sizeHint().height());
  EXPECT_EQ(window.Label5()->text(), "ZLV5028");
  EXPECT_EQ(window.chk_coll(1)->text(), "100 mV");
  EXPECT_TRUE(window.chk_coll(1)->isChecked());
  // This model gives row 3 no caption, so a row can be empty in the middle of the list.
  EXPECT_EQ(window.chk_coll(3)->text(), "");
  EXPECT_FALSE(window.chk_coll(16)->isChecked());
  EXPECT_EQ(window.ResultCell(16, BenchCell::Zero)->text(), "--");
  EXPECT_EQ(window.ResultCell(15, BenchCell::Span2)->text(), "3");
  // The accessors answer null for a cell that a row does not have and for a row past the last one,
  // so callers can ask without knowing the layout.
  EXPECT_EQ(window.ResultCell(7, BenchCell::Half), nullptr);
  EXPECT_EQ(window.pic_coll_cella(17), nullptr);
  // Unticking in the window reaches the bench.
  window.chk_coll(1)->setChecked(false);
  EXPECT_FALSE(bench.Rows()[1].Ticked);
}

TEST_F(BenchWindow, DuringARunOnlyStopIsOpenAndAFailedStepShowsRed) {
  window.lst_device()->setCurrentRow(0);
  // One ticked row makes the step function run for row 2 alone, the row whose cells are checked.
  for (int r = 0; r < kBenchRows; ++r) window.chk_coll(r)->setChecked(r == 2);
  bool checked = false;
  steps.step = [&](IoModuleBench&, int) {
    EXPECT_FALSE(window.cmd_start()->isEnabled());
    EXPECT_TRUE(window.cmd_stop()->isEnabled());
    EXPECT_FALSE(window.lst_device()->isEnabled());
    EXPECT_FALSE(window.cmd_coll(5)->isEnabled());
    EXPECT_EQ(window.ResultCell(2, BenchCell::Zero)->text(), "0");
    // STOP is clicked inside the step: it closes its own button at once, but the step still
    // returns its verdict, and that failure must show red afterwards.
    window.cmd_stop()->click();
    EXPECT_FALSE(window.cmd_stop()->isEnabled());
    checked = true;
    return false;
  };
  window.cmd_start()->click();
  // The expectations inside the step count only if it ran; without this check a START that did
  // nothing would pass them unseen.
  EXPECT_TRUE(checked);
  EXPECT_TRUE(window.cmd_start()->isEnabled());
  EXPECT_TRUE(window.lst_device()->isEnabled());
  EXPECT_TRUE(window.cmd_coll(5)->isEnabled());
  EXPECT_EQ(window.ResultCell(2, BenchCell::Zero)->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_FALSE(window.Label1()->text().isEmpty());
}

TEST_F(BenchWindow, TheImageStepShowsItsProgressInRowZero) {
  window.lst_device()->setCurrentRow(0);
  for (int r = 0; r < kBenchRows; ++r) window.chk_coll(r)->setChecked(r == 0);
  int shown = -1;
  steps.step = [&](IoModuleBench& b, int) {
    steps.progress = 40;
    // The step reports its own progress: onChange makes the window read ImageProgress again, here
    // 40, while the step is still running.
    b.onChange();
    shown = window.ProgressBar1()->value();
    // No onChange follows this value, so the 100 expected at the end shows that the window is
    // refreshed after the step returns.
    steps.progress = 100;
    return true;
  };
  window.cmd_start()->click();
  EXPECT_EQ(shown, 40);
  EXPECT_EQ(window.ProgressBar1()->value(), 100);
}

// Blue, red and yellow catch a mix-up of the byte order; green and white look the same with red
// and blue exchanged.
TEST(BenchColours, BgrValuesMapToTheirColours) {
  EXPECT_EQ(coll3011::FromBgr(kBgrBlue), QColor(0, 0, 255));
  EXPECT_EQ(coll3011::FromBgr(kBgrRed), QColor(255, 0, 0));
  EXPECT_EQ(coll3011::FromBgr(kBgrYellow), QColor(255, 255, 0));
  EXPECT_EQ(coll3011::FromBgr(kBgrGreen), QColor(0, 255, 0));
  EXPECT_EQ(coll3011::FromBgr(kBgrWhite), QColor(255, 255, 255));
}

TEST(BenchMenu, TheFactoryEntryOpensTheBenchWindow) {
  test::FactoryProgram f;
  Application& program = *f.program;
  QAction* item = f.MenuItem("mnu_coll_3011");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "ZLV3011");
  item->trigger();
  coll3011* window = program.benchWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // Opened, not started: no port is touched until START.
  EXPECT_TRUE(window->cmd_start()->isEnabled());
  // A second trigger brings back the window that is already there instead of building another.
  item->trigger();
  EXPECT_EQ(program.benchWindow(), window);
}

}  // namespace
}  // namespace qvr
