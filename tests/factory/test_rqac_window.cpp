/*
 * Calls the click handlers of frm_coll_RQAC directly and checks what reaches the two peers, the
 * connection record and the recorded messages. The RqacWindow fixture owns the state, the link and
 * the peers, and Open builds a window on them whose hooks record page openings and program
 * launches. Tests prepare the peer's registers or the HTTP server's mode before the click that
 * uses them; effects of the timer or of waiting commands are awaited with WaitFor. The closing
 * tests close the window from inside a running handler and follow it through a QPointer. The last
 * test reaches the window through the program's menu.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/shown_frame_fixture.h"
#include "factory/factory_settings.h"
#include "factory/rqac_window.h"
#include "http_test_server.h"
#include "link/link_connection.h"
#include "modbus_tcp_peer.h"
#include "support/live_ui.h"
#include "support/when_ready.h"
#include "support/ui_texts.h"

// The network-device bench window offscreen against a Modbus TCP peer and an HTTP server on
// 127.0.0.1 (bench and device both there), the launcher of "arp -d" and the web page, and the
// factory menu entry.
namespace qvr::test {
namespace {

// One call of the run hook, kept with its arguments still separate so that a test can compare them
// one by one.
struct Launch {
  QString program;
  QStringList arguments;
};

// The link is built on state and ui, so both are declared before it and outlive it. The window is
// deleted in TearDown, while the link and the register table it was given still exist.
class RqacWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests close their only window; without this Qt could quit the application on that close and
    // disturb the event loops of later tests.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    test::LoadUiTexts(state, LangEnglish);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts);
    link->SetTcpPreSendDelay({});
    ConnectionRecord& c = state.Link.Connection;
    c.LinkType = LinkEthernet;
    c.IpAddress = "127.0.0.1";
    c.Port = peer.Port();
    c.TimeoutMs = ModbusTcpPeer::kReplyTimeoutMs;
    state.Link.ExpectReply = true;
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with image paths in
    // a folder that was not created.
    ASSERT_TRUE(dir.isValid());
  }
  // The QPointer is null once a closed window has deleted itself, and deleting null does nothing,
  // so this serves tests that close the window and tests that leave it open.
  void TearDown() override { delete window.data(); }

  // Builds and shows a window on the fixture's link and peers. It overwrites the window pointer
  // without deleting an earlier window, so a test that opens several must delete the previous one
  // first.
  frm_coll_RQAC& Open(std::string deviceAddress = "127.0.0.1") {
    RqacSettings s;
    s.benchAddress = "127.0.0.1";
    s.deviceAddress = std::move(deviceAddress);
    s.httpPort = http.Port();
    // These are paths only: a file exists there once a test writes it, which must happen before
    // the upload click.
    s.factoryImage = dir.filePath("factory.bin");
    s.firmwareImages = {dir.filePath("fw0.bin"), dir.filePath("fw1.bin")};
    frm_coll_RQAC::Hooks hooks;
    // The hooks capture the fixture and read openSucceeds and runFailure when they are called, so
    // a test can change the outcome after the window is open.
    hooks.openUrl = [this](const QUrl& url) {
      opened.push_back(url);
      return openSucceeds;
    };
    // Starts no program. It calls done before returning, so the outcome is already reported when
    // the click handler comes back.
    hooks.run = [this](const QString& program, const QStringList& arguments, std::function<void(const QString&)> done) {
      launches.push_back({program, arguments});
      done(runFailure);
    };
    // A fixed boundary makes the end of the multipart body predictable, so the upload test can
    // compare it byte for byte.
    hooks.boundary = [] { return QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"); };
    window = new frm_coll_RQAC(*link, state.Device.Registers, std::move(s), std::move(hooks));
    // Makes close() destroy the window, which the closing tests rely on when they wait for their
    // QPointer to become null.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return *window;
  }

  // Looks for a write of the value to register 9 of the unit anywhere in the peer's record. Order
  // and repeats do not matter, and earlier writes still count unless the test clears the record.
  bool Wrote(std::uint8_t unit, std::uint16_t value) {
    const ModbusTcpPeer::Write w{unit, 9, value};
    return std::find(peer.writes.begin(), peer.writes.end(), w) != peer.writes.end();
  }

  AppState state;
  LiveUi ui;
  ModbusTcpPeer peer;
  HttpTestServer http;
  QTemporaryDir dir;
  std::unique_ptr<ModbusLink> link;
  QPointer<frm_coll_RQAC> window;
  std::vector<QUrl> opened;
  std::vector<Launch> launches;
  bool openSucceeds = true;
  // Empty stands for a launch that succeeded; other text is the reason handed to the window.
  QString runFailure;
};

// Walks through connect, measurement choice, relay switch-over and disconnect. Register 8 feeds
// the lamps: 256 is 0x0100 and fills lamp 0 but not lamp 1, while 768 is 0x0300, and with the
// added bit lamp 1 fills too.
TEST_F(RqacWindow, BenchTimerWritesTheOutputsAndLightsTheLamps) {
  peer.registers[8] = 256;
  frm_coll_RQAC& w = Open();
  EXPECT_FALSE(w.Frame1()->isEnabled());
  w.cmd_connetti_Click(0);
  ASSERT_TRUE(state.Link.Connection.Connected);
  EXPECT_TRUE(w.Frame1()->isEnabled());
  EXPECT_TRUE(w.Timer()->isActive());
  // The lamp is awaited because it follows a register read made by the timer, not the connect
  // click itself.
  ASSERT_TRUE(WaitFor([&] { return w.LampFilled(0); }));
  EXPECT_FALSE(w.LampFilled(1));

  w.opt_misura(1)->setChecked(true);
  w.cmd_puls()->click();
  w.cmd_rele_Click(0);
  // The relay's colour is checked without a wait: it changes with the click, while the write to
  // the bench comes later.
  EXPECT_EQ(w.RelayColour(0), kColourRed);
  // 1792 is 0x0700. After the switch-over below unit 1 gets 1536, which is 0x0600, so the bit that
  // went off is 0x0100, the DC relay.
  EXPECT_TRUE(WaitFor([&] { return Wrote(1, 1792); }));
  EXPECT_TRUE(Wrote(10, 0));
  EXPECT_FALSE(Wrote(10, 768));

  peer.registers[8] = 768;
  w.cmd_rele_Click(1);
  EXPECT_TRUE(WaitFor([&] { return Wrote(10, 768) && w.LampFilled(1); }));
  // The switch-over wrote DC off before AC came on.
  EXPECT_TRUE(Wrote(1, 1536));

  w.cmd_connetti_Click(1);
  EXPECT_FALSE(w.Timer()->isActive());
  EXPECT_FALSE(w.Frame1()->isEnabled());
  EXPECT_TRUE(ui.messages.empty());
}

// Clicks made while another window's sequence holds the link wait, and the title says so. START's
// AC on is its click's: "OFF" clicked while START's write waits has the last word, and the write
// sends both relays off. A second "Connetti banco" or "Test RS485" adds nothing, and
// "Discconnetti banco" and "stop" withdraw the one that waits: neither runs.
TEST_F(RqacWindow, ClicksThatWaitKeepTheirOrderAndAreWithdrawn) {
  frm_coll_RQAC& w = Open();
  w.cmd_connetti_Click(0);
  ASSERT_TRUE(state.Link.Connection.Connected);
  w.cmd_connetti_Click(1);  // the timer stops; the link stays on the bench
  // Taken after the bench connect, so a later difference can come only from a connect that should
  // have been withdrawn.
  const std::uint64_t connects = link->ConnectCount();
  // Ends any RS-485 test that should never have begun, so that this one fails instead of hanging.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&w] {
    if (w.Bench().Rs485Running()) w.cmd_stop_test_Click();
  });
  guard.start(5);
  // Drops the writes made while the bench timer ran, so that the exact comparison at the end sees
  // only what the waiting clicks sent.
  peer.writes.clear();
  const int before = peer.requests;
  {
    // Holds the link until the end of this block; the clicks inside it must queue, and they can
    // run only after the closing brace.
    const ExchangeSequence other(*link);
    ASSERT_TRUE(other);
    w.Command1_Click();
    w.Command1_Click();
    w.cmd_rele_Click(2);
    w.cmd_test_Click();
    w.cmd_test_Click();
    w.cmd_connetti_Click(0);
    w.cmd_connetti_Click(0);
    // Seven clicks leave three waiting commands: one for START, one for the test and one for the
    // connect. The repeats add none, and the relay click changes what START's write will send.
    EXPECT_EQ(link->Commands().Count(&w), 3u);
    EXPECT_EQ(w.windowTitle(), "Form1 - waiting for the link");
    w.cmd_stop_test_Click();
    w.cmd_connetti_Click(1);
    // With the test and the connect withdrawn, START's write is the one left.
    EXPECT_EQ(link->Commands().Count(&w), 1u);
  }
  EXPECT_EQ(peer.requests, before);
  // An empty queue is not enough: the last command may have left it and still be using the link,
  // so Engaged must be false as well.
  ASSERT_TRUE(WaitFor([&] { return link->Commands().Size() == 0 && !link->Engaged(); }));
  EXPECT_EQ(w.windowTitle(), "Form1");
  // The whole list is compared, so an AC on sent before the zeros would fail here, as would a
  // write too many.
  EXPECT_EQ(peer.writes, (std::vector<ModbusTcpPeer::Write>{{1, 9, 0}, {10, 9, 0}}));
  EXPECT_EQ(link->ConnectCount(), connects) << "a withdrawn connect or test moved the link";
  EXPECT_FALSE(w.Timer()->isActive());
  EXPECT_FALSE(w.Frame1()->isEnabled());
}

// The request is node 0xFF, function 0x14, sub-function 0x04, address 00 00 00, count 1 and the
// data byte. The text "1" travels as its character code 0x31, not as the number 1.
TEST_F(RqacWindow, SetSendsTheVersionByteToNode255) {
  frm_coll_RQAC& w = Open();
  w.lst_device_Click(0);
  EXPECT_TRUE(w.Frame5()->isEnabled());
  EXPECT_EQ(state.Link.Connection.NodeAddress, 255);
  w.txt_vers()->setText("1");
  w.cmd_Set_Click();
  EXPECT_EQ(peer.lastRequest, (std::vector<std::uint8_t>{0xFF, 0x14, 0x04, 0x00, 0x00, 0x01, 0x01, 0x31}));
  // An empty text must be refused before the link is used, so the request count stays and the
  // message is the only effect.
  const int before = peer.requests;
  w.txt_vers()->setText("");
  w.cmd_Set_Click();
  EXPECT_EQ(peer.requests, before);
  EXPECT_EQ(ui.messages.back(), kEmptyVersionText);
}

// Checks the request's start and end. After the three image bytes the multipart body closes with a
// line break, two dashes, the boundary and two more dashes.
TEST_F(RqacWindow, UploadFactorySendsTheImageToTheHttpPort) {
  QFile f(dir.filePath("factory.bin"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("abc");
  // Closing flushes the buffered bytes to disk; the window opens the file by its path and would
  // otherwise read an empty image.
  f.close();
  frm_coll_RQAC& w = Open();
  w.lst_device_Click(1);
  w.cmd_upload_Click(0);
  EXPECT_TRUE(http.complete);
  EXPECT_TRUE(http.received.startsWith("POST /mpfsupload HTTP/1.0\r\nHost: 127.0.0.1\r\n"));
  EXPECT_TRUE(http.received.endsWith("\r\n\r\nabc\r\n--ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef--"));
  EXPECT_TRUE(ui.messages.empty());

  // The variant without images has no file: said, nothing sent.
  http.received.clear();
  w.lst_device_Click(2);
  w.cmd_upload_Click(1);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(http.received.isEmpty());
}

// The HTTP port as the factory settings file holds it, typed by hand: a whole port is used; any
// other text refuses the upload with a message naming the key and the value, and nothing is sent.
TEST_F(RqacWindow, TheSettingsFilesHttpPortIsUsedWholeOrTheUploadIsRefused) {
  QFile image(dir.filePath("factory.bin"));
  ASSERT_TRUE(image.open(QIODevice::WriteOnly));
  image.write("abc");
  image.close();
  const std::string good = std::to_string(http.Port());
  // Spaces around a whole port are accepted. The refused texts are one with a letter O in place of
  // a zero, one above 65535, an empty one and one with a fraction.
  const struct {
    std::string text;
    bool sent;
  } cases[] = {{good, true}, {" " + good + " ", true}, {"8O", false}, {"99999", false}, {"", false},
               {good + ".5", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("HttpPort=\"" + c.text + "\"");
    // A fresh folder for each case keeps a value stored by one case from reaching the next.
    QTemporaryDir folder;
    FactorySettings store(folder.path().toStdString());
    store.Set(kRqacDeviceAddressKey, "127.0.0.1");
    store.Set(kRqacHttpPortKey, c.text);
    store.Set(kRqacFactoryImageKey, dir.filePath("factory.bin").toStdString());
    RqacSettings settings = RqacSettingsFrom(store);
    window = new frm_coll_RQAC(*link, state.Device.Registers, std::move(settings), frm_coll_RQAC::Hooks{});
    window->show();
    window->lst_device_Click(1);
    // Cleared after the device is chosen, so the counts below concern the upload alone.
    ui.messages.clear();
    http.received.clear();
    http.complete = false;
    window->cmd_upload_Click(0);
    EXPECT_EQ(http.complete, c.sent);
    if (c.sent) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_TRUE(http.received.isEmpty());
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_NE(ui.messages[0].find(std::string(kRqacHttpPortKey)), std::string::npos) << ui.messages[0];
      // The value must appear in quotes exactly as typed, so the empty text is looked for as a
      // pair of quotes.
      EXPECT_NE(ui.messages[0].find("\"" + c.text + "\""), std::string::npos) << ui.messages[0];
    }
    // This window is built without Open and is not closed, so it is deleted here before the next
    // round overwrites the pointer.
    delete window.data();
  }
}

// One window serves all the cases in turn, so each failed upload must also leave it able to start
// the next one.
TEST_F(RqacWindow, UploadThatTheDeviceDidNotTakeIsShownWithItsReason) {
  QFile f(dir.filePath("factory.bin"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The image is larger than the 10000 bytes that the partial case reads and the 100 after which
  // another case closes, so both stop inside it.
  f.write(QByteArray(20000, 'x'));
  f.close();
  struct Case {
    const char* name;
    HttpTestServer::Mode mode;
    QByteArray answer;
    std::string message;  // empty: the reason depends on how the close meets the writes
    qsizetype bodyRead = -1;  // Mode::ReadPart: how much of the body the device reads
  };
  const Case cases[] = {
      // A success status is no upload when the image was not all read.
      {"200 after the header, the image unread", HttpTestServer::Mode::ReadPart, "HTTP/1.0 200 OK\r\n\r\n",
       {}, 0},
      {"200 after part of the image", HttpTestServer::Mode::ReadPart, "HTTP/1.0 200 OK\r\n\r\n", {}, 10000},
      {"closed without reading", HttpTestServer::Mode::CloseUnread, {}, {}},
      {"closed after 100 bytes", HttpTestServer::Mode::CloseAfterLimit, {}, {}},
      {"reset", HttpTestServer::Mode::Reset, {}, {}},
      {"401", HttpTestServer::Mode::Close, "HTTP/1.0 401 Unauthorized\r\n\r\n",
       std::string(kUploadRefusedText) + "HTTP/1.0 401 Unauthorized"},
      {"500", HttpTestServer::Mode::Close, "HTTP/1.0 500 Internal Server Error\r\n\r\n",
       std::string(kUploadRefusedText) + "HTTP/1.0 500 Internal Server Error"},
  };
  frm_coll_RQAC& w = Open();
  w.lst_device_Click(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    http.mode = c.mode;
    http.answer = c.answer;
    http.bodyRead = c.bodyRead;
    http.received.clear();
    // Exactly one more connection is expected for each click: a failed upload is not tried again
    // by itself.
    const int connections = http.connections;
    w.cmd_upload_Click(0);
    EXPECT_EQ(http.connections, connections + 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    if (!c.message.empty()) {
      EXPECT_EQ(ui.messages[0], c.message);
    }
    EXPECT_EQ(ui.lastTitle, "ERROR");
    EXPECT_FALSE(w.Upload().Running());
  }
}

// In the cases, runs tells whether the hook is reached and message whether the user is told. The
// failing command sets both: it was started, and its reason came back.
TEST_F(RqacWindow, LauncherGetsArgumentsWithoutAShellAndFailuresAreSaid) {
  struct Case {
    const char* name;
    std::string address;
    QString failure;
    bool runs;
    bool message;
  };
  const Case cases[] = {
      {"arp runs with -d and the address", "127.0.0.1", {}, true, false},
      {"not an IPv4 address runs nothing", "device.local", {}, false, true},
      {"a shell line is not an address", "127.0.0.1 & del x", {}, false, true},
      {"a failing command is reported", "127.0.0.1", "Operation not permitted", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launches.clear();
    ui.messages.clear();
    runFailure = c.failure;
    // Open would lose track of the window of the previous case, so it is deleted first.
    delete window.data();
    frm_coll_RQAC& w = Open(c.address);
    w.Command2_Click();
    if (c.runs) {
      ASSERT_EQ(launches.size(), 1u);
      EXPECT_EQ(launches[0].program, "arp");
      // The address is an argument of its own, so no command line is put together for a shell to
      // split.
      EXPECT_EQ(launches[0].arguments, (QStringList{"-d", QString::fromStdString(c.address)}));
    } else {
      EXPECT_TRUE(launches.empty());
    }
    EXPECT_EQ(ui.messages.size(), c.message ? 1u : 0u);
  }
}

// The page address carries no port, although the settings hold the test server's port, which
// serves the upload.
TEST_F(RqacWindow, ViewWebSiteOpensTheDevicePage) {
  frm_coll_RQAC& w = Open();
  w.cmd_view_Click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("http://127.0.0.1"));
  openSucceeds = false;
  w.cmd_view_Click();
  // One message in total: the first, successful opening added none.
  EXPECT_EQ(ui.messages.size(), 1u);
}

// cmd_test_Click keeps running its loop until it is stopped, so the close has to come from a
// callback that runs while the handler is still on the stack.
TEST_F(RqacWindow, ClosingDuringTheRs485LoopEndsItSafely) {
  peer.registers[1] = 2304;
  frm_coll_RQAC& w = Open();
  w.cmd_connetti_Click(0);
  ASSERT_TRUE(state.Link.Connection.Connected);
  // After the close the reference w may dangle, so the rest of the test asks this pointer instead.
  QPointer<frm_coll_RQAC> self(&w);
  int seen = 0;
  // Closed once the loop has read a few times, from inside its wait.
  WhenReady when(10);
  when([&] { return peer.requests > 2; }, [&] {
    seen = peer.requests;
    if (self) self->close();
  });
  w.cmd_test_Click();
  // seen is set only in the closing callback; still being 0 would mean the click returned before
  // the window was closed.
  EXPECT_GT(seen, 2);
  // Qt defers the deletion that follows a close to the event loop, so it is awaited.
  EXPECT_TRUE(WaitFor([&] { return self.isNull(); }));
}

// The device is already connected when the test is clicked, so the moment to close is when the old
// connection is down and the new one is not yet up.
TEST_F(RqacWindow, ClosingDuringTheRs485ConnectSendsNothing) {
  frm_coll_RQAC& w = Open();
  w.lst_device_Click(0);
  ASSERT_TRUE(state.Link.Connection.Connected);
  const int before = peer.requests;
  QPointer<frm_coll_RQAC> self(&w);
  bool closed = false;
  // Closed from inside the wait of the test's own connect to the device.
  ui.onWait = [&] {
    // Does nothing while the old connection is still up, and closes once even though the wait
    // calls back repeatedly.
    if (!self || closed || state.Link.Connection.Connected) return;
    closed = true;
    self->close();
  };
  w.cmd_test_Click();
  // The callback refers to locals of this test and must not outlive them.
  ui.onWait = {};
  EXPECT_TRUE(closed);
  EXPECT_TRUE(WaitFor([&] { return self.isNull(); }));
  // The abandoned test must not send its first request, even if the connect itself still
  // completes.
  EXPECT_EQ(peer.requests, before);
}

TEST_F(RqacWindow, ClosingDuringATickIsSafe) {
  frm_coll_RQAC& w = Open();
  w.cmd_connetti_Click(0);
  QPointer<frm_coll_RQAC> self(&w);
  // Close from inside the tick's exchange wait.
  ui.onWait = [&] {
    // IsBusy limits the close to a wait that belongs to an exchange.
    if (self && link->IsBusy()) self->close();
  };
  // The tick is called directly, so the test knows that the close falls inside this very call.
  w.Timer_Timer();
  ui.onWait = {};
  EXPECT_TRUE(WaitFor([&] { return self.isNull(); }));
}

struct RqacMenu : ShownProgramFixture {};

// The window must not exist before the first trigger, must sit in an MDI subwindow after it, and
// must still be the one found after the second.
TEST_F(RqacMenu, EntryOpensTheWindowInsideTheFrame) {
  Principale& frame = program->frame();
  QAction* item = frame.MenuItem("mnu_coll_RQAC");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "RQ_AC");
  EXPECT_EQ(frame.findChild<frm_coll_RQAC*>(), nullptr);
  item->trigger();
  frm_coll_RQAC* window = frame.findChild<frm_coll_RQAC*>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Form1");
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(window->parentWidget()), nullptr);
  // Opening the window alone starts no bench traffic; in the tests above the timer runs after a
  // connect click.
  EXPECT_FALSE(window->Timer()->isActive());
  item->trigger();
  EXPECT_EQ(frame.findChild<frm_coll_RQAC*>(), window);
}

}  // namespace
}  // namespace qvr::test
