#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "app/principale.h"
#include "link/device_access.h"
#include "model/value_format.h"
#include "registers/watch_window.h"
#include "support/when_ready.h"
#include "watch_list.h"
#include "window_fixture.h"

// The watch window `frm_watch`, offscreen: the chooser, adding and removing, the rows, and the
// refresh, once and continuous, against the device simulator over TCP.
namespace qvr::test {
namespace {

class WatchWindow : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    QLocale::setDefault(QLocale::c());
  }
  void TearDown() override {
    When.Clear();
    window.reset();
  }

  frm_watch& Open() {
    window = std::make_unique<frm_watch>(state, *link);
    window->show();
    window->Form_Load();
    return *window;
  }

  void SetList(const std::vector<int>& regs) { SetWatchList(state, regs); }
  std::vector<int> List() const { return WatchListOf(state); }
  QColor ValueColour(int row) const {
    return window->Model()->data(window->Model()->index(row, 2), Qt::ForegroundRole).value<QColor>();
  }
  QString Cell(int row, int column) const {
    return window->Model()->data(window->Model()->index(row, column), Qt::DisplayRole).toString();
  }
  void Add(const QString& text) {
    window->cmb_reg()->setEditText(text);
    window->cmd_Reg(0)->click();
  }
  // The toolbar's disconnect, once no exchange is in flight (it leaves a busy link alone).
  void DisconnectWhenIdle() {
    if (link->IsBusy()) {
      QTimer::singleShot(5, window.get(), [this] { DisconnectWhenIdle(); });
      return;
    }
    Disconnect();
  }
  // Modbus requests the simulator has received since `before`.
  long RequestsSince(long before) { return sim->RequestCount() - before; }
  // A failure bound only: a loop still running after a minute is ended by the test's own
  // untick, which says so in `untickedByTest`; a loop ended by what it met leaves it false.
  void BoundTheLoop() {
    QTimer::singleShot(60000, window.get(), [this] {
      untickedByTest = true;
      window->chk_cont()->setChecked(false);
    });
  }
  // Runs the continuous refresh (it returns when the loop ends) and gives its wall time.
  double RunContinuous() {
    window->chk_cont()->setChecked(true);
    QElapsedTimer wall;
    wall.start();
    window->cmd_Read()->click();
    return wall.elapsed() / 1000.0;
  }

  std::unique_ptr<frm_watch> window;
  bool untickedByTest = false;
  // Acts when the simulator or the program gets there; destroyed before what its actions touch.
  // Polled sparingly: one test measures the processor time the loop takes.
  WhenReady When{40};
};

TEST_F(WatchWindow, CaptionColumnsAndChooser) {
  Reg(26).Label = "Level";
  Reg(1023).Label = "Top";
  Reg(1024).Label = "Past";  // "9040" has registers 0..1023
  Open();
  EXPECT_EQ(window->windowTitle(), "Watch");
  const char* headers[] = {"Reg", "Label", "Value", "Format"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(window->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
  }
  QComboBox* chooser = window->cmb_reg();
  const int address = chooser->findText("[%R6] Address");
  ASSERT_GE(address, 0);
  EXPECT_EQ(chooser->itemData(address).toInt(), 6);
  EXPECT_GE(chooser->findText("[%R26] Level"), 0);
  EXPECT_GE(chooser->findText("[%R1023] Top"), 0);
  EXPECT_EQ(chooser->findText("[%R1024] Past"), -1);
  for (int i = 0; i < chooser->count(); ++i) {
    EXPECT_FALSE(chooser->itemText(i).contains("--Reserved--")) << chooser->itemText(i).toStdString();
  }
}

TEST_F(WatchWindow, NumberTextEntryAndChooserEntryAllWatchTheSameRegister) {
  Reg(26).Label = "Level";
  Open();
  Add("%R26");
  window->cmb_reg()->setCurrentIndex(window->cmb_reg()->findText("[%R26] Level"));
  window->cmd_Reg(0)->click();
  Add("26");
  EXPECT_EQ(List(), (std::vector<int>{26, 26, 26}));
  ASSERT_EQ(window->Model()->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Cell(row, 0), "%R26");
    EXPECT_EQ(Cell(row, 1), "Level");
    EXPECT_EQ(Cell(row, 2), "---");  // not connected
    EXPECT_EQ(Cell(row, 3), "");
  }
}

TEST_F(WatchWindow, RefusesAHundredAndFirstRegisterAndOneOutsideTheDeviceType) {
  Open();
  Add("%R1024");
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Register out of range"}));

  std::vector<int> full;
  for (int i = 0; i < 100; ++i) full.push_back(100 + i);
  SetList(full);
  ui.messages.clear();
  Add("26");
  EXPECT_EQ(List(), full);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Watch list full"}));
}

// "1,000" would watch register 1 and "%R26.5.1" register 26: which register was meant is
// unknown, and the add says so rather than store one in the project.
TEST_F(WatchWindow, RefusesANumberGoingOnWithAnotherSeparator) {
  Open();
  for (const char* text : {"1,000", "%R26.5.1", "2.6,5"}) {
    SCOPED_TRACE(text);
    ui.messages.clear();
    Add(text);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Register out of range"}));
  }
  ui.messages.clear();
  Add("26,");
  EXPECT_EQ(List(), (std::vector<int>{26}));
  EXPECT_TRUE(ui.messages.empty());
}

// A typed register number is read as a value, whatever the desktop: a point is its decimal
// point, "&H" starts a hexadecimal number, blanks inside it are skipped, and a comma with digits
// after it leaves the register unknown.
TEST_F(WatchWindow, RegisterNumberIsReadAsAValueWhateverTheDesktop) {
  struct Case {
    const char* text;
    std::optional<int> reg;  // nothing: refused
  };
  const Case cases[] = {
      {"&H1A", 26}, {"%R&H1A", 26}, {"&O32", 26}, {"2 6", 26}, {"26.9", 26}, {"%R26.9", 26},
      {"1,000", std::nullopt}, {"26,5", std::nullopt},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetList({});
    ui.messages.clear();
    Add(c.text);
    if (c.reg) {
      EXPECT_EQ(List(), (std::vector<int>{*c.reg}));
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_TRUE(List().empty());
      EXPECT_EQ(ui.messages, (std::vector<std::string>{"Register out of range"}));
    }
  }
}

TEST_F(WatchWindow, RemovingRowTwoOfThreeKeepsTheOthersInOrder) {
  SetList({5, 40, 41});
  Open();
  window->cmd_Reg(1)->click();  // nothing selected: nothing removed
  EXPECT_EQ(List(), (std::vector<int>{5, 40, 41}));
  window->RegView()->setCurrentIndex(window->Model()->index(1, 0));
  window->cmd_Reg(1)->click();
  EXPECT_EQ(List(), (std::vector<int>{5, 41}));
  ASSERT_EQ(window->Model()->rowCount(), 2);
  EXPECT_EQ(Cell(0, 0), "%R5");
  EXPECT_EQ(Cell(1, 0), "%R41");
}

TEST_F(WatchWindow, RefreshReadsTheWatchedBlocksFromTheDevice) {
  StartSimulator();
  sim->SetHolding(5, 55);
  sim->SetHolding(40, 40000);
  sim->SetHolding(100, 0x0000);
  sim->SetHolding(101, 0x3FC0);
  Reg(100).Format = FmtFloat;
  SetList({40, 5, 100});
  const long before = sim->RequestCount();
  Open();  // the first refresh
  EXPECT_EQ(sim->RequestCount(), before + 3);  // blocks 0, 32 and 96
  EXPECT_EQ(Cell(0, 0), "%R40");
  EXPECT_EQ(Cell(0, 2), "-25536");
  EXPECT_EQ(Cell(0, 3), " Int");
  EXPECT_EQ(Cell(1, 2), "0037");  // "Port 1 Set (485 master)" is shown in hexadecimal
  EXPECT_EQ(Cell(1, 3), "Hex");
  EXPECT_EQ(Cell(2, 2), "1.50000");
  EXPECT_EQ(Cell(2, 3), "Float");
  EXPECT_EQ(ValueColour(1), QColor(255, 0, 0));

  window->cmd_Read()->click();  // "Refresh" once: unchanged now
  EXPECT_EQ(sim->RequestCount(), before + 6);
  EXPECT_EQ(ValueColour(1), QColor(0, 0, 0));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(WatchWindow, ContinuousRefreshSleepsBetweenPassesUntilUnticked) {
  StartSimulator();
  SetList({5});
  Open();
  const long before = sim->RequestCount();
  // Unticked once the sixth pass has read: five pauses of 0.2 s lie behind it.
  When([&] { return RequestsSince(before) >= 6; }, [this] { window->chk_cont()->setChecked(false); });
  QTimer::singleShot(10000, window.get(), [this] { window->chk_cont()->setChecked(false); });
  const std::clock_t cpu = std::clock();
  const double wall = RunContinuous();
  const double cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;

  EXPECT_FALSE(window->LoopRunning());
  EXPECT_GE(wall, 0.9);
  const long passes = sim->RequestCount() - before;
  EXPECT_GE(passes, 3);  // one block per pass, every 0.2 s
  EXPECT_LE(passes, 7);
  EXPECT_LT(cpuSeconds / wall, 0.5);  // it waits in the event loop, not on the processor
}

TEST_F(WatchWindow, ContinuousRefreshEndsOnAFailedExchange) {
  StartSimulator();
  state.Link.Connection.TimeoutMs = 300;
  SetList({5});
  Open();
  sim->SetFault(SimFault::NoReply, 1);
  const long before = sim->RequestCount();
  BoundTheLoop();
  RunContinuous();
  EXPECT_FALSE(untickedByTest);
  EXPECT_EQ(sim->RequestCount(), before + 1);
  EXPECT_FALSE(window->chk_cont()->isChecked());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.panels[4], "Com TimeOut");
}

// Two toolbar keys clicked while the continuous refresh runs: "run" while the watch's read
// waits for its (slow) reply, so it must wait for that read, and "stop" in the pause, so it runs
// at once. Each command finds the link free, and the watch goes on after them until a read
// fails.
TEST_F(WatchWindow, ContinuousRefreshGoesOnThroughToolbarClicksAndEndsOnAFailedRead) {
  StartSimulator();
  SetList({5});
  Open();
  Principale frame(state);
  frame.SetClickBusyCheck([this] { return link->IsBusy(); });
  struct CommandRun {
    bool linkFree;
    bool written;
  };
  std::vector<CommandRun> runs;
  auto writeCommand = [&](std::uint16_t command) {
    return [&, command] {
      const bool free = !link->IsBusy();
      double value = command;
      runs.push_back({free, WriteRegister(*link, state.Device.Registers, state.Link.Connection.NodeAddress, 0, value)});
      return true;
    };
  };
  frame.WireToolbar("run", writeCommand(255));
  frame.WireToolbar("stop", writeCommand(252));

  int step = 0;
  bool runWaited = false;
  bool stopAtOnce = false;
  long requestsAfterClicks = 0;
  QTimer script;
  script.setInterval(5);
  QObject::connect(&script, &QTimer::timeout, [&] {
    if (step == 0 && link->IsBusy()) {
      step = 1;
      frame.Toolbar1_ButtonClick("run");
      runWaited = runs.empty();
    } else if (step == 1 && runs.size() == 1 && !link->IsBusy() && window->LoopRunning()) {
      step = 2;
      frame.Toolbar1_ButtonClick("stop");
      stopAtOnce = runs.size() == 2;
      requestsAfterClicks = sim->RequestCount();
    } else if (step == 2 && sim->RequestCount() >= requestsAfterClicks + 2) {
      step = 3;
      sim->SetFault(SimFault::NoReply, 1);
    }
  });
  script.start();
  BoundTheLoop();
  sim->SetFault(SimFault::Slow, 300, 1);
  RunContinuous();
  script.stop();

  EXPECT_EQ(step, 3);  // two more passes after the clicks, then the failing one
  EXPECT_TRUE(runWaited);
  EXPECT_TRUE(stopAtOnce);
  ASSERT_EQ(runs.size(), 2u);
  for (const CommandRun& run : runs) {
    EXPECT_TRUE(run.linkFree);
    EXPECT_TRUE(run.written);
  }
  EXPECT_EQ(sim->RunState(), 252);
  EXPECT_FALSE(untickedByTest);  // ended by the failed read
  EXPECT_FALSE(window->LoopRunning());
  EXPECT_FALSE(window->chk_cont()->isChecked());
  EXPECT_EQ(ui.panels[4], "Com TimeOut");
}

TEST_F(WatchWindow, ContinuousRefreshEndsWhenTheToolbarDisconnects) {
  StartSimulator();
  SetList({5});
  Open();
  const long before = sim->RequestCount();
  When([&] { return RequestsSince(before) >= 2; }, [this] { DisconnectWhenIdle(); });
  BoundTheLoop();
  RunContinuous();
  EXPECT_FALSE(untickedByTest);
  EXPECT_FALSE(state.Link.Connection.Connected);
  EXPECT_FALSE(window->chk_cont()->isChecked());
  EXPECT_TRUE(ui.messages.empty());  // no "Controller not connected" on the passes after
  window->RefreshWatch();
  EXPECT_EQ(Cell(0, 2), "---");
}

TEST_F(WatchWindow, ClosingTheWindowEndsTheContinuousRefresh) {
  StartSimulator();
  SetList({5});
  Open();
  const long before = sim->RequestCount();
  long atClose = -1;
  When([&] { return RequestsSince(before) >= 2; },
       [&] {
         atClose = sim->RequestCount();
         window->close();
       });
  BoundTheLoop();
  RunContinuous();
  EXPECT_FALSE(untickedByTest);
  EXPECT_FALSE(window->LoopRunning());
  // At most the read under way when the window closed.
  ASSERT_GE(atClose, 0);
  EXPECT_LE(sim->RequestCount(), atClose + 1);
}

TEST_F(WatchWindow, RowsFollowAnAddDuringTheContinuousRefresh) {
  StartSimulator();
  sim->SetHolding(70, 7070);
  SetList({5});
  Open();
  const long before = sim->RequestCount();
  long atAdd = 0;
  When([&] { return RequestsSince(before) >= 2; }, [&] {
    atAdd = sim->RequestCount();
    Add("70");
    // Blocks 0 and 64 take two requests a pass; the third one starts the pass after a whole
    // pass that read the new row.
    When([&] { return RequestsSince(atAdd) >= 3; }, [this] { window->chk_cont()->setChecked(false); });
  });
  QTimer::singleShot(10000, window.get(), [this] { window->chk_cont()->setChecked(false); });
  RunContinuous();
  ASSERT_EQ(window->Model()->rowCount(), 2);
  EXPECT_EQ(Cell(1, 0), "%R70");
  EXPECT_EQ(Cell(1, 2), "7070");
}

}  // namespace
}  // namespace qvr::test
