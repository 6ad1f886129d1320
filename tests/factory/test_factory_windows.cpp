#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/shown_frame_fixture.h"
#include "factory/ftp_window.h"
#include "factory/mac_window.h"
#include "factory/meter_window.h"
#include "ftp_test_server.h"
#include "link/link_connection.h"
#include "modbus_tcp_peer.h"
#include "support/live_ui.h"
#include "support/typed_numbers.h"
#include "support/typed_text.h"
#include "support/user_number.h"
#include "support/when_ready.h"
#include "support/ui_texts.h"

// The three factory-tool windows offscreen: the meter and the MAC list against a Modbus TCP
// peer on 127.0.0.1, the FTP viewer against a scripted FTP server there, and the menu entries.
namespace qvr::test {
namespace {

class FactoryWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    test::LoadUiTexts(state, LangEnglish);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts);
    link->SetTcpPreSendDelay({});
  }
  void TearDown() override {
    when.Clear();
    delete meter.data();
  }

  void Connect() {
    ConnectionRecord& c = state.Link.Connection;
    c.LinkType = LinkEthernet;
    c.IpAddress = "127.0.0.1";
    c.Port = peer.Port();
    c.TimeoutMs = ModbusTcpPeer::kReplyTimeoutMs;
    state.Link.ExpectReply = true;
    ConnectLink(*link);
    ASSERT_TRUE(c.Connected);
    ui.messages.clear();
  }

  frm_MTR700& OpenMeter() {
    meter = new frm_MTR700(*link, MeterSettings{});
    meter->setAttribute(Qt::WA_DeleteOnClose);
    meter->show();
    return *meter;
  }

  AppState state;
  LiveUi ui;
  ModbusTcpPeer peer;
  std::unique_ptr<ModbusLink> link;
  QPointer<frm_MTR700> meter;
  WhenReady when{5};
};

TEST_F(FactoryWindows, MeterUpdateListsTheSixBlocks) {
  peer.registers = {{0xC65C, 0xFFFF}, {0xC65D, 0xFFFE}, {0xCA59, 0x8000}};
  Connect();
  frm_MTR700& m = OpenMeter();
  EXPECT_EQ(m.Indirizzo()->text(), "5");
  m.cmd_Read_Click();
  EXPECT_EQ(peer.requests, 6);
  EXPECT_EQ(peer.lastRequest, (std::vector<std::uint8_t>{0x05, 0x03, 0xCA, 0x36, 0x00, 0x24}));
  EXPECT_EQ(m.BlockList(0)->objectName(), "List1");
  ASSERT_EQ(m.BlockList(0)->count(), 5);
  EXPECT_EQ(m.BlockList(0)->item(0)->text(), "Partial Positive Active Energy\t\tC65C\t-2");
  ASSERT_EQ(m.BlockList(5)->count(), 36);
  EXPECT_EQ(m.BlockList(5)->item(35)->text(), "CA59\t-32768");
  // Again: the rows are replaced.
  m.cmd_Read_Click();
  EXPECT_EQ(m.BlockList(3)->count(), 48);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FactoryWindows, MeterGreysTheListsAShortBlockLeftFromAnEarlierUpdate) {
  Connect();
  frm_MTR700& m = OpenMeter();
  m.cmd_Read_Click();
  EXPECT_EQ(m.StaleNote()->text(), "");
  const QColor current = m.BlockList(5)->palette().color(QPalette::Text);
  peer.shortRequest = 6 + 5;  // block 5 of the second update: 34 of its 36 registers
  m.cmd_Read_Click();
  EXPECT_EQ(peer.requests, 11);
  const std::string failure = "Meter block 5 (C9D8) not read: 34 of 36 registers";
  EXPECT_EQ(m.StaleNote()->text().toStdString(), failure + "; the grey lists show an earlier update");
  ASSERT_FALSE(ui.log.empty());
  EXPECT_EQ(ui.log.back(), failure);
  for (std::size_t b = 0; b < kMeterBlockCount; ++b) {
    EXPECT_EQ(m.BlockList(b)->palette().color(QPalette::Text) == current, b < 4) << "list " << b;
  }
  // The next full update is current again everywhere.
  m.cmd_Read_Click();
  EXPECT_EQ(m.StaleNote()->text(), "");
  for (std::size_t b = 0; b < kMeterBlockCount; ++b) {
    EXPECT_EQ(m.BlockList(b)->palette().color(QPalette::Text), current) << "list " << b;
  }
}

TEST_F(FactoryWindows, MeterAddressOutsideAByteSendsNothing) {
  Connect();
  frm_MTR700& m = OpenMeter();
  for (const char* text : {"256", "x", ""}) {
    ui.messages.clear();
    m.Indirizzo()->setText(text);
    m.cmd_Read_Click();
    EXPECT_EQ(ui.messages, std::vector<std::string>{kBadNodeText}) << text;
    m.cmd_start_Click();
    EXPECT_FALSE(m.LoopRunning());
  }
  EXPECT_EQ(peer.requests, 0);
}

// The address box reads a number as the desktop does: a text that could mean two numbers there
// ("0,75" where the decimal separator is a point, "10.000" where it is a comma) is refused before
// anything is sent; a whole one names the meter.
TEST_F(FactoryWindows, MeterAddressThatCouldMeanTwoNumbersSendsNothing) {
  Connect();
  frm_MTR700& m = OpenMeter();
  for (const char* text : TwoNumberTexts()) {
    SCOPED_TRACE(text);
    ui.messages.clear();
    TypeInto(m.Indirizzo(), QString::fromLatin1(text));
    m.cmd_Read_Click();
    EXPECT_EQ(ui.messages, std::vector<std::string>{kBadNodeText});
  }
  EXPECT_EQ(peer.requests, 0);
  ui.messages.clear();
  TypeInto(m.Indirizzo(), "7");
  m.cmd_Read_Click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(peer.requests, 6);
  EXPECT_EQ(peer.lastRequest, (std::vector<std::uint8_t>{0x07, 0x03, 0xCA, 0x36, 0x00, 0x24}));
}

// The address is converted to a byte as the desktop converts a number, rounded (halves to
// even): "5." (or "5," where the decimal separator is a comma), "+5" and "1e1" name a meter.
TEST_F(FactoryWindows, MeterAddressIsConvertedAsTheDesktopConvertsANumber) {
  Connect();
  frm_MTR700& m = OpenMeter();
  struct Case {
    QString text;
    std::uint8_t node;
  } cases[] = {
      {UserNumber("5."), 5}, {"5.", 5}, {"+5", 5}, {"1e1", 10}, {UserNumber("6.6"), 7}, {UserNumber("4.5"), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ui.messages.clear();
    TypeInto(m.Indirizzo(), c.text);
    const int before = peer.requests;
    m.cmd_Read_Click();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(peer.requests, before + 6);
    EXPECT_EQ(peer.lastRequest, (std::vector<std::uint8_t>{c.node, 0x03, 0xCA, 0x36, 0x00, 0x24}));
  }
}

TEST_F(FactoryWindows, MeterLoopEndsOnStop) {
  Connect();
  frm_MTR700& m = OpenMeter();
  when([&] { return peer.requests >= 14; }, [&] { m.cmd_stop()->click(); });
  m.cmd_start_Click();
  EXPECT_EQ(m.LastLoopEnd(), MeterLoopEnd::Stopped);
  EXPECT_FALSE(m.LoopRunning());
  EXPECT_TRUE(m.cmd_Read()->isEnabled());
  EXPECT_TRUE(state.StopFlag);
  // The update in flight when Stop came ran to its end.
  EXPECT_EQ(peer.requests % 6, 0);
}

TEST_F(FactoryWindows, MeterLoopEndsOnAFailedExchange) {
  peer.failFrom = 9;
  Connect();
  frm_MTR700& m = OpenMeter();
  m.cmd_start_Click();
  EXPECT_EQ(m.LastLoopEnd(), MeterLoopEnd::Failed);
  EXPECT_EQ(peer.requests, 9);
  EXPECT_TRUE(m.cmd_Read()->isEnabled());
}

TEST_F(FactoryWindows, MeterLoopEndsWhenNotConnected) {
  frm_MTR700& m = OpenMeter();
  m.cmd_start_Click();
  EXPECT_EQ(m.LastLoopEnd(), MeterLoopEnd::Disconnected);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(m.BlockList(0)->count(), 0);
}

TEST_F(FactoryWindows, MeterClickDuringAnExchangeRunsAfterIt) {
  Connect();
  frm_MTR700& m = OpenMeter();
  int requestsAtClick = -1;
  int busyAtClick = -1;
  // Clicked while the second block's exchange waits: it must not start an exchange of its own
  // inside that one, and it runs between two updates.
  when([&] { return link->IsBusy() && peer.requests >= 8; }, [&] {
    busyAtClick = 1;
    requestsAtClick = peer.requests;
    m.cmd_Read_Click();
    when([&] { return peer.requests >= requestsAtClick + 12; }, [&] { m.cmd_stop_Click(); });
  });
  m.cmd_start_Click();
  EXPECT_EQ(busyAtClick, 1);
  EXPECT_EQ(m.LastLoopEnd(), MeterLoopEnd::Stopped);
  EXPECT_EQ(peer.requests % 6, 0);
  EXPECT_TRUE(ui.messages.empty());
}

// "Start" clicked while an update waits for a reply: the loop starts once the update is done.
TEST_F(FactoryWindows, MeterStartDuringAnUpdateRunsAfterIt) {
  Connect();
  frm_MTR700& m = OpenMeter();
  int requestsAtClick = -1;
  when([&] { return link->IsBusy() && peer.requests >= 2; }, [&] {
    requestsAtClick = peer.requests;
    m.cmd_start_Click();
    EXPECT_FALSE(m.LoopRunning());
    when([&] { return m.LoopRunning() && peer.requests >= 12; }, [&] { m.cmd_stop_Click(); });
  });
  m.cmd_Read_Click();
  ASSERT_GT(requestsAtClick, 0);
  EXPECT_TRUE(WaitFor([&] { return !m.LoopRunning() && peer.requests >= 12; }));
  EXPECT_EQ(m.LastLoopEnd(), MeterLoopEnd::Stopped);
  EXPECT_EQ(peer.requests % 6, 0);
  EXPECT_TRUE(ui.messages.empty());
}

// Clicked while another window's sequence holds the link, "Update" waits and then reads the node
// of its click, though the box names another by then; "Start" waits once however often it is
// clicked, and "Stop" withdraws it: no loop begins. The title says while something waits.
TEST_F(FactoryWindows, MeterClicksThatWaitKeepTheirNodeAndStopWithdrawsStart) {
  Connect();
  frm_MTR700& m = OpenMeter();
  // Ends any loop that should never have begun, so that the test fails instead of hanging.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&m] {
    if (m.LoopRunning()) m.cmd_stop_Click();
  });
  guard.start(5);
  {
    const ExchangeSequence other(*link);
    ASSERT_TRUE(other);
    m.Indirizzo()->setText("7");
    m.cmd_Read_Click();
    m.Indirizzo()->setText("9");
    m.cmd_start_Click();
    m.cmd_start_Click();
    EXPECT_EQ(link->Commands().Count(&m), 2u);
    EXPECT_EQ(m.windowTitle(), "Form1 - waiting for the link");
    m.cmd_stop_Click();
    EXPECT_EQ(link->Commands().Count(&m), 1u);
  }
  EXPECT_EQ(peer.requests, 0);
  ASSERT_TRUE(WaitFor([&] { return link->Commands().Size() == 0 && !link->Engaged(); }));
  // One update: six blocks of node 7.
  EXPECT_EQ(peer.requests, 6);
  EXPECT_EQ(peer.lastRequest.at(0), 7);
  EXPECT_EQ(m.windowTitle(), "Form1");
  EXPECT_FALSE(m.LoopRunning());
}

TEST_F(FactoryWindows, ClosingTheMeterMidLoopEndsItSafely) {
  Connect();
  frm_MTR700& m = OpenMeter();
  when([&] { return peer.requests >= 3; }, [&] { meter->close(); });
  m.cmd_start_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(meter.isNull());
  const int requests = peer.requests;
  EXPECT_LE(requests, 6);
  EXPECT_TRUE(state.StopFlag);
}

TEST_F(FactoryWindows, MacWindowReadsAndListsTheDeviceAddress) {
  peer.registers = {{14, 0x0004}, {15, 0xA312}, {16, 0x3456}};
  Connect();
  std::string saved;
  MacFileHooks hooks;
  hooks.saveFileName = [&](const char*) { return saved; };
  auto* window = new frm_LettMAC(*link, MacSettings{}, hooks);
  window->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<frm_LettMAC> mac(window);
  window->show();
  EXPECT_EQ(window->txt_anno()->text(), "09");
  window->txt_pfc()->setText("ABC");
  window->txt_cliente()->setText("Zuzod");
  window->Command1_Click();
  EXPECT_EQ(peer.lastRequest, (std::vector<std::uint8_t>{1, 4, 0, 14, 0, 3}));
  ASSERT_EQ(window->lstMAC()->count(), 1);
  EXPECT_EQ(window->lstMAC()->item(0)->text(), "[1]\t00-04-A3-12-34-56\tPFC:ABC/09\tCl.:Zuzod");

  // The same address again: warned and the list redrawn.
  window->Command1_Click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"MAC già inserito"});
  EXPECT_EQ(window->lstMAC()->count(), 1);

  // Nothing selected.
  ui.messages.clear();
  window->lstMAC()->clearSelection();
  window->Command2_Click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Selezionare un MAC"});

  // Closing with the record unsaved asks; Cancel keeps it open, No closes.
  ui.answers = {Answer::Cancel};
  window->close();
  EXPECT_FALSE(mac.isNull());
  EXPECT_TRUE(window->isVisible());
  ui.answers = {Answer::No};
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(mac.isNull());
  EXPECT_EQ(ui.questions.size(), 2u);
}

TEST_F(FactoryWindows, FtpWindowListsAndReportsFailures) {
  FtpTestServer server("a.hex\r\nb.hex\r\n");
  FtpSettings settings;
  settings.url = "ftp://collaudo:pw@127.0.0.1:" + std::to_string(server.Port()) + "/";
  std::vector<QUrl> opened;
  frm_FTP::Hooks hooks;
  hooks.appDataFolder = [] { return std::filesystem::path("/data/qvr"); };
  hooks.openUrl = [&](const QUrl& url) {
    opened.push_back(url);
    return false;
  };
  frm_FTP window(ui, settings, hooks);
  window.show();
  window.Command1_Click();
  EXPECT_EQ(window.ID(), "DIR");
  EXPECT_FALSE(window.Command1()->isEnabled());
  ASSERT_EQ(window.ListView1()->count(), 2);
  EXPECT_EQ(window.ListView1()->item(0)->text(), "Directory/");
  EXPECT_EQ(window.ListView1()->item(1)->text(), "../");
  ASSERT_TRUE(WaitFor([&] { return window.ID().isEmpty(); }));
  ASSERT_EQ(window.ListView1()->count(), 4);
  EXPECT_EQ(window.ListView1()->item(2)->text(), "a.hex");
  EXPECT_EQ(window.ListView1()->item(3)->text(), "b.hex");
  EXPECT_TRUE(window.Command1()->isEnabled());
  EXPECT_TRUE(ui.messages.empty());

  FtpTestServer refusing("a.hex\r\n", FtpTestServer::Mode::RefuseLogin);
  settings.url = "ftp://collaudo:bad@127.0.0.1:" + std::to_string(refusing.Port()) + "/";
  frm_FTP second(ui, settings, hooks);
  second.Command1_Click();
  ASSERT_TRUE(WaitFor([&] { return second.ID().isEmpty(); }));
  EXPECT_EQ(second.ListView1()->count(), 2);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].rfind(kFtpFailedText, 0), 0u) << ui.messages[0];
  EXPECT_NE(ui.messages[0].find("530"), std::string::npos);
  EXPECT_TRUE(second.Command1()->isEnabled());

  // "Command2": export.txt in the app-data folder; a file that does not open is reported.
  ui.messages.clear();
  window.Command2_Click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile("/data/qvr/export.txt"));
  EXPECT_EQ(ui.messages, std::vector<std::string>{std::string(kExportOpenFailedText) + "/data/qvr/export.txt"});
}

TEST_F(FactoryWindows, FtpWindowRefusesALineBreakInTheAccount) {
  FtpTestServer server("a.hex\r\n");
  FtpSettings settings;
  settings.url = "ftp://collaudo:pw%0D%0ADELE@127.0.0.1:" + std::to_string(server.Port()) + "/";
  frm_FTP window(ui, settings, frm_FTP::Hooks{});
  window.Command1_Click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{std::string(kFtpFailedText) + kFtpUrlLineBreakText});
  EXPECT_TRUE(window.ID().isEmpty());
  EXPECT_EQ(window.ListView1()->count(), 0);
  EXPECT_TRUE(window.Command1()->isEnabled());
}

TEST_F(FactoryWindows, FtpWindowSaysWhenTheListingPassesItsCap) {
  // Past 4 MiB the server is taken for one that sends without end, whatever comes after.
  FtpTestServer server("", FtpTestServer::Mode::FloodListing);
  server.floodLimit = kFtpMaxListing + (qint64{1} << 20);
  FtpSettings settings;
  settings.url = "ftp://collaudo:pw@127.0.0.1:" + std::to_string(server.Port()) + "/";
  settings.timeout = std::chrono::minutes(10);
  frm_FTP window(ui, settings, frm_FTP::Hooks{});
  window.show();
  window.Command1()->click();
  ASSERT_TRUE(WaitFor([&] { return window.ID().isEmpty(); }, 60000));
  EXPECT_EQ(ui.messages, std::vector<std::string>{std::string(kFtpFailedText) + kFtpListingTooLongText});
  ASSERT_EQ(window.ListView1()->count(), 2);
  EXPECT_EQ(window.ListView1()->item(1)->text(), "../");
  EXPECT_TRUE(window.Command1()->isEnabled());
}

// The factory menu entries, through the program's own wiring.
struct FactoryMenus : ShownProgramFixture {};

TEST_F(FactoryMenus, EntriesOpenTheirWindowsInsideTheFrame) {
  struct Entry {
    const char* key;
    const char* text;
    std::function<QWidget*()> find;
  };
  Principale& frame = program->frame();
  const Entry entries[] = {
      {"mnu_collMTR700", "Coll_MTR700", [&] { return frame.findChild<frm_MTR700*>(); }},
      {"mnu_mac", "MAC", [&] { return frame.findChild<frm_LettMAC*>(); }},
      {"mnu_FTP", "FTP", [&] { return frame.findChild<frm_FTP*>(); }},
  };
  for (const Entry& e : entries) {
    QAction* item = frame.MenuItem(e.key);
    ASSERT_NE(item, nullptr) << e.key;
    EXPECT_EQ(item->text(), e.text);
    EXPECT_EQ(e.find(), nullptr);
    item->trigger();
    QWidget* window = e.find();
    ASSERT_NE(window, nullptr) << e.key;
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(window->parentWidget()), nullptr);
    item->trigger();
    EXPECT_EQ(e.find(), window);
  }
}

}  // namespace
}  // namespace qvr::test
