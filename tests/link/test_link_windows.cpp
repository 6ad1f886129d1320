#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <map>
#include <optional>

#include "link/link_connection.h"
#include "link/multi_connection_window.h"
#include "link/terminal_window.h"
#include "link_fixture.h"
#include "support/live_ui.h"
#include "support/simulator.h"
#include "support/typed_numbers.h"
#include "support/ui_texts.h"

// The terminal and the multi-connection windows against the device simulator and a local
// server on 127.0.0.1: what a click sends and shows, how the repeats end, and that every
// connection ends on Stop and on close.
namespace qvr::test {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

enum class Over { Tcp, Rtu };

// A click a little later, from inside the loop the click before it runs; dropped when
// `context` (the window) has gone first.
void Later(QObject* context, int ms, std::function<void()> action) {
  QTimer::singleShot(ms, context, std::move(action));
}

// A click as soon as `ready` holds, from inside the loop that waits then: the test acts on what
// the simulator or the window has reached, not after a guessed delay. The poll dies with
// `context`.
void When(QObject* context, std::function<bool()> ready, std::function<void()> action) {
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, [poll, ready = std::move(ready), action = std::move(action)] {
    if (!ready()) return;
    poll->stop();
    action();
  });
  poll->start(10);
}

// The simulator's request count once it has taken every request already on its sockets: it
// serves its sockets and its commands in one event loop, and reads a second command in a later
// pass than the first, after whatever was waiting beside the first.
long SettledRequestCount(Simulator& sim) {
  static_cast<void>(sim.RequestCount());
  return sim.RequestCount();
}

// A state, a link and the terminal window on it; the link is connected to the simulator by
// Start, or stays unconnected.
template <typename Base>
class TerminalFixture : public Base {
 protected:
  TerminalFixture() {
    state.Link.SerialTimeoutSec = 1;
    state.Link.ExpectReply = true;
    state.Link.Connection.NodeAddress = 1;
    state.Link.Connection.TimeoutMs = 1000;
    LoadUiTexts(state, LangEnglish);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts);
    window = std::make_unique<frm_dialoga>(*link, state.Device.Registers, folder.path().toStdString(),
                                           state.Texts);
  }

  ~TerminalFixture() override {
    window.reset();
    state.StopFlag = true;
    DisconnectLink(*link);
  }

  bool Start(Over over) {
    const std::vector<std::string> args = {"--node", "1"};
    sim = over == Over::Tcp ? Simulator::StartTcp(args) : Simulator::StartRtu(args);
    if (!sim) return false;
    sim->PointAt(state.Link.Connection);
    ConnectLink(*link);
    ui.log.clear();
    return state.Link.Connection.Connected;
  }

  AppState state;
  LiveUi ui;
  QTemporaryDir folder;
  std::unique_ptr<Simulator> sim;
  std::unique_ptr<ModbusLink> link;
  std::unique_ptr<frm_dialoga> window;
};

using TerminalWindowTest = TerminalFixture<::testing::Test>;

TEST_F(TerminalWindowTest, CaptionsAndFields) {
  EXPECT_EQ(window->windowTitle(), "Terminal");
  EXPECT_EQ(window->objectName(), "frm_dialoga");
  const std::vector<std::pair<QPushButton*, QString>> buttons = {
      {window->CmdInvia(), "Send"}, {window->CmdStart(), "Loop"}, {window->Command2(), "Cont"},
      {window->CmdStop(), "Stop"},  {window->Command3(), "Test Random"}};
  for (const auto& [button, caption] : buttons) EXPECT_EQ(button->text(), caption);
  EXPECT_EQ(window->ChkErr()->text(), "Stop on Error");
  EXPECT_FALSE(window->ChkErr()->isChecked());
  const QStringList header = {"1", "4", "0", "1", "0", "1", ""};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(window->TxtComando(i)->text(), header[i]) << i;
  for (int i = 7; i < kTerminalFieldCount; ++i) EXPECT_EQ(window->TxtComando(i)->text(), "0") << i;
  for (int row = 0; row < 16; ++row) EXPECT_EQ(window->Label1(row)->text(), QString::number(row + 1));
  EXPECT_TRUE(window->TxtBuffRx()->text().isEmpty());
}

class TerminalAgainstSimulator : public TerminalFixture<::testing::TestWithParam<Over>> {
 protected:
  void SetUp() override {
    if (!Start(GetParam())) {
      if (GetParam() == Over::Rtu && !Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
      FAIL() << "the simulator did not start or the link did not connect";
    }
    sim->SetInput(1, 42);
  }
};

TEST_P(TerminalAgainstSimulator, SendShowsTheReplyAndItsTime) {
  window->CmdInvia()->click();
  EXPECT_EQ(sim->LastRequest(), Hex("01 04 00 01 00 01"));
  EXPECT_EQ(window->TxtBuffRx()->text().toStdString(),
            GetParam() == Over::Tcp ? "01 04 02 00 2A " : "01 04 02 00 2A 38 EF ");
  EXPECT_TRUE(QRegularExpression("^[0-9][0-9,. ]*$").match(window->Text1()->text()).hasMatch())
      << window->Text1()->text().toStdString();
  EXPECT_TRUE(ui.log.empty());
}

TEST_P(TerminalAgainstSimulator, SendWritesWhatTheFieldsSay) {
  window->TxtComando(1)->setText("16");
  window->TxtComando(3)->setText("5");
  window->TxtComando(5)->setText("2");
  window->TxtComando(6)->setText("4");
  const QStringList data = {"18", "52", "0", "7"};
  for (int i = 0; i < 4; ++i) window->TxtComando(7 + i)->setText(data[i]);
  window->CmdInvia()->click();
  EXPECT_EQ(sim->LastRequest(), Hex("01 10 00 05 00 02 04 12 34 00 07"));
  EXPECT_EQ(sim->Holding(5), 0x1234);
  EXPECT_EQ(sim->Holding(6), 7);
  EXPECT_EQ(window->TxtBuffRx()->text().left(18).toStdString(), "01 10 00 05 00 02 ");
}

TEST_P(TerminalAgainstSimulator, LoopRepeatsUntilStop) {
  const long before = sim->RequestCount();
  When(window.get(), [&] { return sim->RequestCount() - before >= 3; }, [this] { window->CmdStop()->click(); });
  window->CmdStart()->click();
  EXPECT_FALSE(window->Running());
  EXPECT_GE(sim->RequestCount() - before, 3);
  EXPECT_EQ(window->TxtBuffRx()->text().left(15).toStdString(), "01 04 02 00 2A ");
  EXPECT_TRUE(ui.log.empty());
}

std::string OverName(const ::testing::TestParamInfo<Over>& p) { return p.param == Over::Tcp ? "Tcp" : "Rtu"; }

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalAgainstSimulator, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

class TerminalOverTcp : public TerminalWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start(Over::Tcp));
    sim->SetInput(1, 42);
  }
};

using TerminalTypedNumbers = TerminalOverTcp;

// A field is read as the desktop reads a typed number: a text that could mean two numbers
// ("10.000" on a comma desktop, "0,75" on a point one) sends nothing; a number is sent rounded.
TEST_F(TerminalTypedNumbers, FieldsReadTheDesktopsSeparators) {
  for (const TypedNumberCase& c : DesktopNumberCases()) {
    SCOPED_TRACE(c.text);
    window->TxtComando(3)->setText(QString::fromLatin1(c.text));  // start address, low byte
    const long before = SettledRequestCount(*sim);
    window->CmdInvia()->click();
    if (c.value) {
      EXPECT_EQ(SettledRequestCount(*sim), before + 1);
      const auto low = static_cast<std::uint8_t>(std::nearbyint(*c.value));
      EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{0x01, 0x04, 0x00, low, 0x00, 0x01}));
    } else {
      EXPECT_EQ(SettledRequestCount(*sim), before);
    }
  }
}

TEST_F(TerminalOverTcp, LoopWithStopOnErrorEndsOnAFailedExchange) {
  window->ChkErr()->setChecked(true);
  sim->SetFault(SimFault::NoReply, 1);
  const long before = sim->RequestCount();
  bool stoppedByHand = false;
  Later(window.get(), 5000, [&] {
    stoppedByHand = true;
    window->Stop();
  });
  window->CmdStart()->click();
  EXPECT_FALSE(stoppedByHand);
  EXPECT_EQ(sim->RequestCount() - before, 1);
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Com Timeout", "Reconnected after a time-out  [127.0.0.1]"}));
}

TEST_F(TerminalOverTcp, ContGoesOnPastAFailedExchange) {
  window->ChkErr()->setChecked(true);
  sim->SetFault(SimFault::NoReply, 1);
  const long before = sim->RequestCount();
  When(window.get(), [&] { return sim->RequestCount() - before >= 3; }, [this] { window->CmdStop()->click(); });
  window->Command2()->click();
  EXPECT_GE(sim->RequestCount() - before, 3);
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Com Timeout", "Reconnected after a time-out  [127.0.0.1]"}));
  EXPECT_EQ(window->TxtBuffRx()->text().toStdString(), "01 04 02 00 2A ");
}

TEST_F(TerminalOverTcp, ClosingTheWindowEndsARepeatAndThenCloses) {
  window->show();
  const long before = sim->RequestCount();
  // Closed once a reply is in and the next send has gone out.
  When(window.get(), [&] { return sim->RequestCount() - before >= 2; }, [this] { window->close(); });
  window->Command2()->click();
  EXPECT_FALSE(window->Running());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->TxtBuffRx()->text().toStdString(), "01 04 02 00 2A ");
}

// The wait the program is in when a When acts from inside it: the last one asked.
std::optional<std::size_t> WaitUnderWay(const LiveUi& ui) {
  if (ui.AskedWaits().empty()) return std::nullopt;
  return ui.AskedWaits().size() - 1;
}

TEST_F(TerminalWindowTest, WithoutALinkContIsPacedByTheReplyTimeout) {
  state.Link.Connection.Connected = false;
  // Stopped once the third pass has logged its lines, inside the pause after it.
  std::optional<std::size_t> thirdPause;
  When(window.get(), [this] { return ui.log.size() >= 6; },
       [&] {
         thirdPause = WaitUnderWay(ui);
         window->CmdStop()->click();
       });
  const auto start = SteadyClock::now();
  window->Command2()->click();
  EXPECT_GE(SteadyClock::now() - start, 2000ms);  // two whole pauses
  // One pass a second: three passes, two log lines each, and Stop cuts the third pause short.
  EXPECT_EQ(ui.log.size(), 6u);
  ASSERT_TRUE(thirdPause);
  EXPECT_TRUE(ui.AskedWaits()[*thirdPause].cutShort);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TerminalWindowTest, HidingTheFrameAroundItEndsARepeat) {
  QWidget frame;
  auto* inside = new frm_dialoga(*link, state.Device.Registers, {}, state.Texts, &frame);
  frame.show();
  state.Link.Connection.Connected = false;
  // Hidden once the first pass has logged its lines, inside the pause after it.
  std::optional<std::size_t> firstPause;
  When(&frame, [this] { return ui.log.size() >= 2; },
       [&] {
         firstPause = WaitUnderWay(ui);
         frame.hide();
       });
  // A failure bound only, so that a fault fails instead of hanging.
  bool stoppedByTest = false;
  Later(&frame, 60000, [&] {
    stoppedByTest = true;
    inside->Stop();
  });
  inside->Command2()->click();
  EXPECT_FALSE(stoppedByTest);
  EXPECT_FALSE(inside->Running());
  // Within the first one-second pause: no second pass, and the pause cut short.
  EXPECT_EQ(ui.log.size(), 2u);
  ASSERT_TRUE(firstPause);
  EXPECT_TRUE(ui.AskedWaits()[*firstPause].cutShort);
}

TEST(MultiConnectionWindowFields, PrefilledWithTheTestBench) {
  LiveUi ui;
  MultiSock window(ui, UiTextsOf(LangEnglish));
  EXPECT_EQ(window.windowTitle(), "MultiSock");
  EXPECT_EQ(window.TxtHost()->text(), "192.168.1.119");
  EXPECT_EQ(window.TxtPort()->text(), "502");
  EXPECT_EQ(window.Command1()->text(), "Start");
  EXPECT_EQ(window.Command2()->text(), "Stop");
  EXPECT_EQ(window.ConnectedCount(), 0);
}

TEST(MultiConnectionWindowAgainstSimulator, EightConnectionsListEveryReplyAndStopEndsThem) {
  auto sim = Simulator::StartTcp({"--node", "1"});
  ASSERT_TRUE(sim);
  sim->SetInput(1, 42);
  LiveUi ui;
  MultiSock window(ui, UiTextsOf(LangEnglish));
  window.TxtHost()->setText("127.0.0.1");
  window.TxtPort()->setText(QString::number(sim->Port()));
  int connectedWhileRunning = -1;
  // Stopped in the third cycle: more requests than two cycles of eight can send. Stop closes
  // the connections at once, so the click waits for the reply to every request sent so far;
  // no send comes meanwhile, as the run waits under this click.
  When(&window, [&] { return sim->RequestCount() > 16; }, [&] {
    connectedWhileRunning = window.ConnectedCount();
    QCoreApplication::processEvents();  // what the sockets still hold goes out
    static_cast<void>(QTest::qWaitFor([&] { return window.List1()->count() == SettledRequestCount(*sim); }, 10000));
    window.Command2()->click();
  });
  window.Command1()->click();
  EXPECT_FALSE(window.Running());
  EXPECT_EQ(connectedWhileRunning, 8);
  EXPECT_EQ(window.ConnectedCount(), 0);
  // Three cycles in 2.6 s, up to eight replies each; a connection still coming up misses a send.
  EXPECT_GE(window.List1()->count(), 8);
  EXPECT_LE(window.List1()->count(), 24);
  for (int i = 0; i < window.List1()->count(); ++i) {
    EXPECT_EQ(window.List1()->item(i)->text().toStdString(), "0 | 0 | 0 | 0 | 0 | 5 | B | 4 | 2 | 0 | 2A | ") << i;
  }
  EXPECT_EQ(sim->LastRequest(), Hex("0B 04 00 01 00 01"));
  const long after = sim->RequestCount();
  EXPECT_EQ(after, window.List1()->count());
  // A send after Stop would raise the simulator's count; looked for at most 1.3 s.
  static_cast<void>(QTest::qWaitFor([&] { return sim->RequestCount() != after; }, 1300));
  EXPECT_EQ(sim->RequestCount(), after);
}

// A device of our own on 127.0.0.1 that counts its clients and what they send.
class CountingServer {
 public:
  // At a free port, or at `port`; Port() is 0 when that one is taken.
  explicit CountingServer(std::uint16_t port = 0) {
    server_.listen(QHostAddress::LocalHost, port);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++accepted;
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received[s] += s->readAll(); });
        QObject::connect(s, &QTcpSocket::disconnected, [this] { ++ended; });
      }
    });
  }
  std::uint16_t Port() const { return server_.serverPort(); }

  int accepted = 0;
  int ended = 0;
  std::map<QTcpSocket*, QByteArray> received;

 private:
  QTcpServer server_;
};

class MultiConnectionEnding : public ::testing::TestWithParam<bool> {};

TEST_P(MultiConnectionEnding, EveryConnectionEnds) {
  const bool byClose = GetParam();
  CountingServer server;
  ASSERT_NE(server.Port(), 0);
  LiveUi ui;
  MultiSock window(ui, UiTextsOf(LangEnglish));
  window.show();
  window.TxtHost()->setText("127.0.0.1");
  window.TxtPort()->setText(QString::number(server.Port()));
  // Ended once every connection has had a send.
  When(
      &window,
      [&] {
        if (server.received.size() < 8) return false;
        for (const auto& [socket, bytes] : server.received) {
          if (bytes.size() < 12) return false;
        }
        return true;
      },
      [&] { byClose ? (void)window.close() : window.Command2()->click(); });
  window.Command1()->click();
  EXPECT_EQ(server.accepted, 8);
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.ended == 8; }, 3000)) << server.ended;
  EXPECT_EQ(window.isVisible(), !byClose);
  const QByteArray request = QByteArray::fromHex("000000000006" "0B0400010001");
  ASSERT_EQ(server.received.size(), 8u);
  for (const auto& [socket, bytes] : server.received) {
    // The sends of two cycles; a connection still coming up misses the first.
    EXPECT_TRUE(bytes.size() == request.size() || bytes.size() == 2 * request.size()) << bytes.size();
    EXPECT_EQ(bytes.left(request.size()), request);
    EXPECT_EQ(bytes.mid(request.size()), bytes.size() > request.size() ? request : QByteArray());
  }
  EXPECT_EQ(window.List1()->count(), 0);  // this device never answers
}

INSTANTIATE_TEST_SUITE_P(MultiConnection, MultiConnectionEnding, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "ByClose" : "ByStop"; });

// The port box read as the desktop reads a typed whole number, on a device of our own at a
// port of whole thousands, so that "<n>e3" can name it: a text that names a port from 1 to
// 65535 connects there; any other is refused and said, and nothing connects; so is an empty
// address box.
TEST(MultiConnectionPort, ReadAsTheDesktopReadsAWholeNumber) {
  std::unique_ptr<CountingServer> server;
  for (int port = 20000; port <= 60000 && !server; port += 1000) {
    server = std::make_unique<CountingServer>(static_cast<std::uint16_t>(port));
    if (server->Port() == 0) server.reset();
  }
  ASSERT_TRUE(server) << "no port of whole thousands is free";
  const std::string port = std::to_string(server->Port());
  const std::string thousands = std::to_string(server->Port() / 1000);
  struct Case {
    std::string text;
    bool connects;
  };
  const Case cases[] = {{port + ".", true},      {thousands + "e3", true}, {" " + port + " ", true},
                        {thousands + " 000", false}, {"x", false},            {"70000", false},
                        {"0", false},            {"", false}};
  LiveUi ui;
  MultiSock window(ui, UiTextsOf(LangEnglish));
  window.show();
  window.TxtHost()->setText("127.0.0.1");
  for (const Case& c : cases) {
    SCOPED_TRACE("port box \"" + c.text + "\"");
    ui.messages.clear();
    const int accepted = server->accepted;
    window.TxtPort()->setText(QString::fromStdString(c.text));
    // Stopped once all eight have connected, or after a while so that a fault fails here; the
    // polls end with the case.
    QObject thisCase;
    When(&thisCase, [&] { return server->accepted == accepted + 8; }, [&] { window.Command2()->click(); });
    Later(&thisCase, 5000, [&] { window.Command2()->click(); });
    window.Command1()->click();
    EXPECT_FALSE(window.Running());
    if (c.connects) {
      EXPECT_EQ(server->accepted, accepted + 8);
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_EQ(server->accepted, accepted);
      EXPECT_EQ(ui.messages, Strings{"Not a port from 1 to 65535: \"" + c.text + "\""});
    }
  }
  // No address: nothing to connect to, and said.
  ui.messages.clear();
  window.TxtHost()->setText(" ");
  window.TxtPort()->setText(QString::fromStdString(port));
  const int accepted = server->accepted;
  window.Command1()->click();
  EXPECT_EQ(server->accepted, accepted);
  EXPECT_EQ(ui.messages, Strings{"Type the address of the device first"});
}

TEST(MultiConnectionWindowClose, ClosingWhileIdleCloses) {
  LiveUi ui;
  MultiSock window(ui, UiTextsOf(LangEnglish));
  window.show();
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace qvr::test
