#include <gtest/gtest.h>

#include "link/multi_connection.h"
#include "link_fixture.h"

// The multi-connection test without its window: the reply line, and the send loop over eight
// connections on a clock that only moves in its pauses.
namespace qvr::test {
namespace {

using namespace std::chrono_literals;

TEST(MultiSockReplyLine, EachByteInHexWithoutLeadingZero) {
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {{}, ""},
      {{5}, "5 | "},
      {{171}, "AB | "},
      {{0}, "0 | "},
      {{15, 16}, "F | 10 | "},
      {{255}, "FF | "},
      // The reply to the fixed read of a register holding 42.
      {Hex("00 00 00 00 00 05 0B 04 02 00 2A"), "0 | 0 | 0 | 0 | 0 | 5 | B | 4 | 2 | 0 | 2A | "},
  };
  for (const auto& [bytes, line] : cases) EXPECT_EQ(MultiSockReplyLine(bytes), line);
}

TEST(MultiSockRequest, IsTheFixedRead) {
  EXPECT_EQ(Bytes(kMultiSockRequest.begin(), kMultiSockRequest.end()), Hex("00 00 00 00 00 06 0B 04 00 01 00 01"));
  EXPECT_STREQ(kMultiSockHost, "192.168.1.119");
  EXPECT_EQ(kMultiSockPort, 502);
}

// A connection that is up as soon as it is asked for, unless it refuses.
class FakeChannel : public MultiSockChannel {
 public:
  explicit FakeChannel(const RecordingUi& clock) : clock_(clock) {}
  void Connect(const std::string& h, std::uint16_t p) override {
    ++connects;
    host = h;
    port = p;
    connected = !refuses;
  }
  bool IsConnected() const override { return connected; }
  void Send(std::span<const std::uint8_t> bytes) override {
    sent.emplace_back(bytes.begin(), bytes.end());
    sendTimes.push_back(clock_.now);
  }
  void Close() override {
    ++closes;
    connected = false;
  }

  bool refuses = false;
  bool connected = false;
  int connects = 0;
  int closes = 0;
  std::string host;
  std::uint16_t port = 0;
  std::vector<Bytes> sent;
  std::vector<SteadyClock::time_point> sendTimes;

 private:
  const RecordingUi& clock_;
};

class MultiConnection : public ::testing::Test {
 protected:
  MultiConnection() {
    MultiSockChannels pointers{};
    for (std::size_t i = 0; i < channels.size(); ++i) {
      channels[i] = std::make_unique<FakeChannel>(ui);
      pointers[i] = channels[i].get();
    }
    test = std::make_unique<MultiConnectionTest>(ui, pointers);
  }

  // Stop is pressed during wait number `n`.
  void StopAtWait(int n) {
    ui.onWait = [this, n] {
      if (ui.waits == n) test->Stop();
    };
  }

  RecordingUi ui;
  std::array<std::unique_ptr<FakeChannel>, kMultiSockConnections> channels;
  std::unique_ptr<MultiConnectionTest> test;
};

// One cycle: eight pauses of 10 ms, one of 1 s: nine waits.
constexpr int kWaitsPerCycle = 9;

TEST_F(MultiConnection, SendsTheRequestOnEveryConnectionEachCycleUntilStop) {
  StopAtWait(2 * kWaitsPerCycle + 9);  // during the third cycle's one-second pause
  const auto start = ui.now;
  test->Run("127.0.0.1", 1502);
  for (const auto& c : channels) {
    EXPECT_EQ(c->connects, 1);
    EXPECT_EQ(c->host, "127.0.0.1");
    EXPECT_EQ(c->port, 1502);
    ASSERT_EQ(c->sent.size(), 3u);
    for (const Bytes& b : c->sent) EXPECT_EQ(b, Hex("00 00 00 00 00 06 0B 04 00 01 00 01"));
    EXPECT_EQ(c->sendTimes[1] - c->sendTimes[0], 1080ms);
    EXPECT_EQ(c->closes, 1);
    EXPECT_FALSE(c->connected);
  }
  // Each socket waits its own 10 ms before it sends.
  EXPECT_EQ(channels[0]->sendTimes[0] - start, 10ms);
  EXPECT_EQ(channels[7]->sendTimes[0] - start, 80ms);
  // Stop during the pause ends it there.
  EXPECT_EQ(ui.now - start, 2 * 1080ms + 80ms);
  EXPECT_FALSE(test->Running());
}

TEST_F(MultiConnection, AConnectionThatIsNotUpIsSkipped) {
  channels[3]->refuses = true;
  StopAtWait(kWaitsPerCycle + 9);
  test->Run("127.0.0.1", 1502);
  EXPECT_TRUE(channels[3]->sent.empty());
  EXPECT_EQ(channels[3]->connects, 1);  // never connected again
  EXPECT_EQ(channels[2]->sent.size(), 2u);
  EXPECT_EQ(channels[4]->sent.size(), 2u);
  for (const auto& c : channels) EXPECT_EQ(c->closes, 1);
}

TEST_F(MultiConnection, StopBetweenTwoSendsEndsTheCycleThere) {
  StopAtWait(4);  // the pause before the fourth socket's send
  test->Run("127.0.0.1", 1502);
  for (std::size_t i = 0; i < channels.size(); ++i) EXPECT_EQ(channels[i]->sent.size(), i < 3 ? 1u : 0u) << i;
  for (const auto& c : channels) EXPECT_EQ(c->closes, 1);
}

TEST_F(MultiConnection, StartWhileRunningChangesNothing) {
  ui.onWait = [this] {
    if (ui.waits == 3) test->Run("127.0.0.2", 1503);
    if (ui.waits == kWaitsPerCycle) test->Stop();
  };
  test->Run("127.0.0.1", 1502);
  for (const auto& c : channels) {
    EXPECT_EQ(c->connects, 1);
    EXPECT_EQ(c->host, "127.0.0.1");
    EXPECT_EQ(c->closes, 1);
  }
}

TEST_F(MultiConnection, PortZeroDoesNothing) {
  test->Run("127.0.0.1", 0);
  EXPECT_EQ(ui.waits, 0);
  for (const auto& c : channels) EXPECT_EQ(c->connects, 0);
}

TEST_F(MultiConnection, ATestGoneDuringAPauseLeavesItsChannelsAlone) {
  ui.onWait = [this] { test.reset(); };
  MultiConnectionTest* raw = test.get();
  raw->Run("127.0.0.1", 1502);
  for (const auto& c : channels) EXPECT_EQ(c->closes, 0);
}

}  // namespace
}  // namespace qvr::test
