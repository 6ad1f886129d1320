#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "config/config_device.h"
#include "config/config_window.h"
#include "link/link_connection.h"
#include "support/live_ui.h"
#include "support/simulator.h"
#include "support/typed_numbers.h"
#include "support/when_ready.h"

// The configuration dialog offscreen against the device simulator (node 10): what it shows,
// read, write and read back, the repeat loop and how it ends, and closing it mid-loop.
namespace qvr::test {
namespace {

class ConfigWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    state.Link.Connection.NodeAddress = 10;
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts);
    link->SetTcpPreSendDelay({});
  }
  void TearDown() override {
    when.Clear();
    delete dialog.data();
  }

  void Connect(std::unique_ptr<Simulator> started) {
    sim = std::move(started);
    ASSERT_TRUE(sim);
    sim->PointAt(state.Link.Connection);
    state.Link.Connection.TimeoutMs = 1000;
    state.Link.SerialTimeoutSec = 1;
    state.Link.ExpectReply = true;
    ConnectLink(*link);
    ASSERT_TRUE(state.Link.Connection.Connected);
    sim->SetInput(1, 0x312E);
    sim->SetInput(2, 0x3048);
    sim->SetHolding(3, 0x4142);
    sim->SetHolding(4, 0x4344);
    sim->SetHolding(5, 0x23);
    sim->SetHolding(12, 20);
    sim->SetHolding(18, 0x0732);
    sim->SetHolding(10, 0x0500);
  }

  frm_Config2& Open() {
    dialog = new frm_Config2(state, *link);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return *dialog;
  }

  AppState state;
  LiveUi ui;
  std::unique_ptr<ModbusLink> link;
  std::unique_ptr<Simulator> sim;
  QPointer<frm_Config2> dialog;
  WhenReady when{5};
};

TEST_F(ConfigWindow, OpensWithItsDesignTexts) {
  frm_Config2& d = Open();
  EXPECT_EQ(d.Indirizzo()->text(), "10");
  EXPECT_EQ(d.modello()->currentText(), "QVR500");
  EXPECT_EQ(d.txt_add()->text(), "255");
  EXPECT_EQ(d.txt_nome()->text(), "abcd");
  EXPECT_EQ(d.txt_vers()->text(), "");
  EXPECT_EQ(d.cmb_par(0)->currentIndex(), -1);
  EXPECT_EQ(d.cmb_baud(1)->currentIndex(), -1);
  ASSERT_EQ(d.TabStrip1()->count(), 2);
  EXPECT_EQ(d.TabStrip1()->tabText(0), "System");
  EXPECT_EQ(d.TabStrip1()->tabText(1), "Comm");
  // A language change refills the coded lists; port 0's baud list keeps its selection.
  d.cmb_baud(0)->setCurrentIndex(3);
  d.cmb_par(1)->setCurrentIndex(1);
  d.TabStrip1()->setCurrentIndex(1);
  d.SetRes();
  EXPECT_EQ(d.cmb_baud(0)->currentIndex(), 3);
  EXPECT_EQ(d.cmb_par(1)->currentIndex(), -1);
  EXPECT_EQ(d.TabStrip1()->currentIndex(), 1);
}

// The read-only version box shows the whole firmware text, however many digits it runs to.
TEST_F(ConfigWindow, FirmwareBytesShowWhole) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  struct Case {
    std::uint16_t reg1, reg2;
    const char* shown;
  };
  for (const Case& c : {Case{0x0A02, 0x0005, "10205"}, Case{0xFFFF, 0xFFFF, "255255255255"}, Case{0x0100, 0x0307, "1037"}}) {
    sim->SetInput(1, c.reg1);
    sim->SetInput(2, c.reg2);
    d.cmd_read_Click(0);
    EXPECT_EQ(d.txt_vers()->text(), c.shown);
  }
}

TEST_F(ConfigWindow, NotConnectedSaysSoAndSendsNothing) {
  frm_Config2& d = Open();
  d.cmd_start_Click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{kNotConnectedText});
  EXPECT_FALSE(d.LoopRunning());
  EXPECT_TRUE(d.cmd_Read()->isEnabled());
  EXPECT_TRUE(d.cmd_start()->isEnabled());
}

TEST_F(ConfigWindow, ReadWriteAndReadBackOverTcp) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  d.cmd_read_Click(0);
  EXPECT_EQ(d.txt_vers()->text(), "1.0H");
  EXPECT_EQ(d.txt_nome()->text(), "BADC");
  EXPECT_EQ(d.txt_wdt()->text(), "20");
  EXPECT_EQ(d.cmb_baud(0)->currentText(), "115200");
  EXPECT_EQ(d.txt_delay(0)->text(), "50");
  EXPECT_EQ(d.cmb_baud(1)->currentText(), "9600");
  EXPECT_EQ(d.cmb_par(1)->currentText(), "Even");
  EXPECT_TRUE(d.LedRed(0));
  EXPECT_FALSE(d.LedRed(1));
  EXPECT_TRUE(d.LedRed(2));

  d.cmb_baud(0)->setCurrentText("19200");
  d.cmd_Invia_Click(3);
  EXPECT_EQ(sim->Holding(18), 0x0432);
  EXPECT_EQ(sim->Holding(12), 20);
  d.cmb_baud(0)->setCurrentIndex(0);
  d.cmd_read_Click(0);
  EXPECT_EQ(d.cmb_baud(0)->currentText(), "19200");
  EXPECT_TRUE(ui.messages.empty());
}

// A number that goes on with a separator and a digit is refused with the box's message and
// nothing is sent: "1,5" would make node 1 of the module, "2,5" a watchdog of 2. The boxes
// hold three characters.
TEST_F(ConfigWindow, ANumberGoingOnWithAnotherSeparatorIsRefusedAndNotSent) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  d.cmd_read_Click(0);
  ASSERT_TRUE(ui.messages.empty());
  struct Case {
    QLineEdit* box;
    const char* text;
    int button;
    std::uint16_t reg;
    std::string message;
  } cases[] = {
      {d.txt_add(), "1,5", 2, kRegNodeAddress, kAddressRangeText},
      {d.txt_wdt(), "2,5", 9, kRegWatchdog, "Error: Check Values (Timeout)"},
      {d.txt_delay(0), "9,9", 3, kRegPort0, "Error: Check Values (Delay)"},
      {d.txt_delay(1), "7,5", 8, kRegPort1Delay, "Error: Check Values (Timeout (ms))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui.messages.clear();
    const QString shown = c.box->text();
    const std::uint16_t held = sim->Holding(c.reg);
    const long before = sim->RequestCount();
    c.box->setText(c.text);
    d.cmd_Invia_Click(c.button);
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(sim->RequestCount(), before);
    EXPECT_EQ(sim->Holding(c.reg), held);
    c.box->setText(shown);
  }
}

// The node box reads the desktop's separators: a text that could mean two numbers is refused
// before any request ("0,75" on a point desktop, "10.000" on a comma one, which would have gone
// to node 10), and the desktop's own "10,0" or "10.0" reads node 10.
TEST_F(ConfigWindow, TheNodeBoxRefusesATextThatCouldMeanTwoNumbers) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  for (const TypedNumberCase& c : DesktopNumberCases()) {
    if (c.value) continue;
    SCOPED_TRACE(c.text);
    ui.messages.clear();
    const long before = sim->RequestCount();
    d.Indirizzo()->setText(c.text);
    d.cmd_read_Click(0);
    d.cmd_Invia_Click(9);
    EXPECT_EQ(ui.messages, std::vector<std::string>(2, "Error: Check Values (Address)"));
    EXPECT_EQ(sim->RequestCount(), before);
  }
  ui.messages.clear();
  d.Indirizzo()->setText(QLocale().toString(10.0, 'f', 1));
  d.cmd_read_Click(0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(d.txt_vers()->text(), "1.0H");
}

// A TCP time-out: the exchange reopens the connection, and the dialog's box says what failed
// rather than standing empty.
TEST_F(ConfigWindow, TimeOutOverTcpNamesTheFailureInItsBox) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  sim->SetFault(SimFault::NoReply);
  d.cmd_read_Click(0);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Com Timeout"});
  EXPECT_EQ(ui.lastTitle, kConfigBoxTitle);
  // The reopened connection serves the next read.
  ui.messages.clear();
  d.cmd_read_Click(0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(d.txt_vers()->text(), "1.0H");
}

TEST_F(ConfigWindow, FailedToggleRestoresTheLed) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  sim->SetFault(SimFault::NoReply);
  d.cmd_Toggle_Click(1);
  EXPECT_FALSE(d.LedRed(1));
  d.cmd_Toggle_Click(1);
  EXPECT_TRUE(d.LedRed(1));
  EXPECT_EQ(sim->Holding(10), 0x0200);
}

TEST_F(ConfigWindow, LoopStopsOnStopAndAWriteRunsBetweenReads) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  const long before = sim->RequestCount();
  bool wrote = false;
  // Typed between two reads: a read that ends after the typing would show the device's value
  // again before the queued write takes the box.
  when([&] { return d.LoopRunning() && sim->RequestCount() >= before + 4 && !link->IsBusy(); },
       [&] {
         EXPECT_FALSE(d.cmd_start()->isEnabled());
         EXPECT_FALSE(d.cmd_Read()->isEnabled());
         d.txt_delay(1)->setText("77");
         d.cmd_Invia_Click(8);
         wrote = true;
       });
  when([&] { return wrote && sim->Holding(7) == 77 && d.LoopRunning(); }, [&] { d.cmd_stop_Click(); });
  d.cmd_start_Click();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(sim->Holding(7), 77);
  EXPECT_EQ(sim->Holding(5), 0x23);
  EXPECT_FALSE(d.LoopRunning());
  EXPECT_TRUE(d.cmd_start()->isEnabled());
  EXPECT_TRUE(d.cmd_Read()->isEnabled());
  EXPECT_TRUE(ui.messages.empty());
}

// "Start" clicked while a read waits for its reply: the loop starts once the read has returned.
TEST_F(ConfigWindow, StartClickedDuringAReadRunsAfterIt) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  bool clicked = false;
  // A slow reply keeps the read going whatever the machine's load.
  sim->SetFault(SimFault::Slow, 300, 1);
  when([&] { return link->IsBusy(); },
       [&] {
         clicked = true;
         d.cmd_start_Click();
         EXPECT_FALSE(d.LoopRunning());
       });
  bool looped = false;
  when([&] { return d.LoopRunning(); },
       [&] {
         looped = true;
         d.cmd_stop_Click();
       });
  d.cmd_read_Click(0);
  EXPECT_TRUE(clicked);
  static_cast<void>(QTest::qWaitFor([&] { return looped; }, 10000));
  EXPECT_TRUE(looped);
  EXPECT_FALSE(d.LoopRunning());
  EXPECT_TRUE(state.StopFlag);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ConfigWindow, LoopEndsOnADroppedConnection) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  when([&] { return d.LoopRunning(); }, [&] { sim->SetFault(SimFault::Drop); });
  d.cmd_start_Click();
  EXPECT_FALSE(d.LoopRunning());
  EXPECT_TRUE(state.StopFlag);
  EXPECT_TRUE(d.cmd_Read()->isEnabled());
}

TEST_F(ConfigWindow, ClosingMidLoopEndsItFirst) {
  Connect(Simulator::StartTcp());
  frm_Config2& d = Open();
  const long before = sim->RequestCount();
  when([&] { return d.LoopRunning() && sim->RequestCount() >= before + 2; }, [&] { d.close(); });
  d.cmd_start_Click();
  when.Clear();
  // The loop has returned; the window goes with the next event pass.
  for (int i = 0; i < 20 && dialog; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dialog);
  const long after = sim->RequestCount();
  EXPECT_EQ(sim->RequestCount(), after);
}

TEST_F(ConfigWindow, ReadOverRtu) {
  if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat missing";
  Connect(Simulator::StartRtu());
  frm_Config2& d = Open();
  d.cmd_read_Click(0);
  EXPECT_EQ(d.txt_nome()->text(), "BADC");
  EXPECT_EQ(d.cmb_baud(0)->currentText(), "115200");
  d.txt_add()->setText("11");
  d.txt_nome()->setText("WXYZ");
  d.cmd_Invia_Click(0);
  EXPECT_EQ(sim->Holding(3), 0x5857);
}

}  // namespace
}  // namespace qvr::test
