// The simulator program end to end: started through the harness, driven by a raw TCP socket
// and a raw pseudo-terminal client that send hand-made frames.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/modbus_frame.h"
#include "support/bytes.h"
#include "support/simulator.h"

namespace qvr::test {
namespace {

constexpr int kReplyWaitMs = 3000;
// Waited out in full wherever a test expects silence. A delayed reply has to come later than this
// to be seen as late: the 800 ms of the slow test leaves 500 ms to spare.
constexpr int kSilenceWaitMs = 300;

// What arrived, as the reads returned it, and when the last chunk was read, counted from the
// last send: the simulator cannot have sent it earlier, however late a loaded machine reads it.
struct Received {
  std::vector<Bytes> chunks;
  // Stays -1 when nothing arrived, so a lower bound on the time cannot pass on an empty result.
  qint64 lastMs = -1;
  Bytes All() const { return Join(chunks); }
};

class RawTcp {
 public:
  bool Connect(std::uint16_t port) {
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return socket_.waitForConnected(kReplyWaitMs);
  }
  void Send(const Bytes& bytes) {
    sinceSend_.start();
    socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    socket_.waitForBytesWritten(kReplyWaitMs);
  }
  // Reads until `count` bytes have come or `timeoutMs` has passed.
  Received Receive(std::size_t count, int timeoutMs) {
    Received r;
    QElapsedTimer clock;
    clock.start();
    std::size_t total = 0;
    while (total < count && clock.elapsed() < timeoutMs) {
      // Data may already sit in the socket's buffer from an earlier wait, and waitForReadyRead
      // waits for new data, so the buffer is asked first.
      if (socket_.bytesAvailable() == 0 &&
          !socket_.waitForReadyRead(static_cast<int>(timeoutMs - clock.elapsed()))) {
        // A closed connection ends the wait early and returns what came so far; a plain timeout
        // goes back to the loop condition, which then ends it.
        if (socket_.state() != QAbstractSocket::ConnectedState) break;
        continue;
      }
      const QByteArray data = socket_.readAll();
      if (data.isEmpty()) continue;
      r.lastMs = sinceSend_.elapsed();
      r.chunks.emplace_back(data.begin(), data.end());
      total += static_cast<std::size_t>(data.size());
    }
    return r;
  }
  Bytes Exchange(const Bytes& request, std::size_t replyLength) {
    Send(request);
    return Receive(replyLength, kReplyWaitMs).All();
  }
  QTcpSocket& Socket() { return socket_; }

 private:
  QTcpSocket socket_;
  QElapsedTimer sinceSend_;
};

class RawPty {
 public:
  explicit RawPty(const std::string& device) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal; O_NONBLOCK
    // leaves the waiting to poll, so that a read cannot hang past the deadline.
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    // Raw mode switches off echo, line buffering and character translation, without which binary
    // frames could come back or be changed, for example 0x0D turned into 0x0A on input.
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
  }
  ~RawPty() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawPty(const RawPty&) = delete;
  RawPty& operator=(const RawPty&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  void Send(const Bytes& bytes) {
    sinceSend_.start();
    // ASSERT_EQ returns from the function it stands in and needs that to return void; the test
    // itself goes on after a failed or partial write.
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  Received Receive(std::size_t count, int timeoutMs) {
    Received r;
    QElapsedTimer clock;
    clock.start();
    std::size_t total = 0;
    while (total < count) {
      const qint64 left = timeoutMs - clock.elapsed();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      std::uint8_t buffer[512];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) continue;
      r.lastMs = sinceSend_.elapsed();
      r.chunks.emplace_back(buffer, buffer + n);
      total += static_cast<std::size_t>(n);
    }
    return r;
  }
  Bytes Exchange(const Bytes& request, std::size_t replyLength) {
    Send(request);
    return Receive(replyLength, kReplyWaitMs).All();
  }

 private:
  int fd_ = -1;
  QElapsedTimer sinceSend_;
};

// ---------------------------------------------------------------- harness

TEST(SimulatorHarness, CommandsAndShorthands) {
  auto sim = Simulator::StartTcp();
  ASSERT_NE(sim, nullptr);
  EXPECT_NE(sim->Port(), 0);
  EXPECT_EQ(sim->Command("state"), "252");
  EXPECT_EQ(sim->Command("set holding 100 1234"), "ok");
  EXPECT_EQ(sim->Holding(100), 1234);
  sim->SetInput(13, 7);
  EXPECT_EQ(sim->Input(13), 7);
  sim->WriteMemory(0x200, B({1, 2, 0xFE}));
  // Reads 0x1FF to 0x203 around the three bytes written at 0x200, so the zeros at both ends show
  // that the write left its neighbours alone.
  EXPECT_EQ(sim->ReadMemory(0x1FF, 5), B({0, 1, 2, 0xFE, 0}));
  EXPECT_EQ(sim->ReadMemory(0x13, 1), B({0x56}));
  EXPECT_EQ(sim->Command("reboot"), "error unknown command reboot");
  EXPECT_THROW(sim->SetHolding(5000, 1), std::runtime_error);
  EXPECT_THROW(sim->SetFault(SimFault::Slow, 1), std::runtime_error);  // slow needs its delay
  // With three arguments the middle one is the fault's parameter, here a delay of 100 ms, and the
  // last is the number of requests affected.
  EXPECT_NO_THROW(sim->SetFault(SimFault::Slow, 100, 1));
  EXPECT_NO_THROW(sim->SetFault(SimFault::None));
  EXPECT_EQ(sim->RequestCount(), 0);
  EXPECT_TRUE(sim->LastRequest().empty());
}

TEST(SimulatorHarness, LeavesNoProcessBehind) {
  auto sim = Simulator::StartTcp();
  ASSERT_NE(sim, nullptr);
  const auto pid = static_cast<pid_t>(sim->ProcessId());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), 0);
  sim.reset();
  // Signal 0 sends nothing and asks whether the process exists. ESRCH also rules out a zombie, so
  // the child must have been reaped and not just have ended.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(SimulatorHarness, RefusesBadArguments) {
  EXPECT_EQ(Simulator::StartTcp({"--node", "0"}), nullptr);
  EXPECT_EQ(Simulator::StartTcp({"--type", "9AG2"}), nullptr);
  EXPECT_EQ(Simulator::StartTcp({"--frobnicate"}), nullptr);
  EXPECT_EQ(Simulator::StartTcp({"--nodes", "10:pump"}), nullptr);
  EXPECT_EQ(Simulator::StartTcp({"--nodes", "io3011", "--node", "5"}), nullptr);
}

// ---------------------------------------------------------------- TCP

class SimTcp : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = Simulator::StartTcp();
    ASSERT_NE(sim_, nullptr);
    ASSERT_TRUE(client_.Connect(sim_->Port()));
  }
  std::unique_ptr<Simulator> sim_;
  RawTcp client_;
};

// The request is transaction 1, protocol 0, length 6, then unit 0x0A, function 4, start 1, count
// 2. The reply's length 7 covers unit, function, byte count and four data bytes; the six bytes
// before the unit make it the 13 waited for. LastRequest leaves those six out.
TEST_F(SimTcp, IdentificationRequest) {
  EXPECT_EQ(client_.Exchange(B({0x00, 0x01, 0, 0, 0, 6, 0x0A, 4, 0, 1, 0, 2}), 13),
            B({0x00, 0x01, 0, 0, 0, 7, 0x0A, 4, 4, 0x09, 0x0A, 0x0B, 0x02}));
  EXPECT_EQ(sim_->LastRequest(), B({0x0A, 4, 0, 1, 0, 2}));
  EXPECT_EQ(sim_->RequestCount(), 1);
}

TEST_F(SimTcp, SeveralRequestsPerConnectionAndSeveralConnections) {
  RawTcp second;
  ASSERT_TRUE(second.Connect(sim_->Port()));
  // Two requests in one write, then a request on the other connection.
  client_.Send(B({0x00, 0x11, 0, 0, 0, 6, 0x0A, 6, 0, 100, 0x12, 0x34,
                  0x00, 0x12, 0, 0, 0, 6, 0x0A, 3, 0, 100, 0, 1}));
  // The write's 12-byte echo and the read's 11-byte reply must come in the order of the requests:
  // 12 + 11 = 23.
  EXPECT_EQ(client_.Receive(23, kReplyWaitMs).All(),
            B({0x00, 0x11, 0, 0, 0, 6, 0x0A, 6, 0, 100, 0x12, 0x34,
               0x00, 0x12, 0, 0, 0, 5, 0x0A, 3, 2, 0x12, 0x34}));
  // Unit 0x21 sees the 0x1234 written through unit 0x0A: without --nodes both reach the same
  // registers.
  EXPECT_EQ(second.Exchange(B({0xAB, 0xCD, 0, 0, 0, 6, 0x21, 4, 0, 100, 0, 1}), 11),
            B({0xAB, 0xCD, 0, 0, 0, 5, 0x21, 4, 2, 0x12, 0x34}));
  EXPECT_EQ(sim_->Holding(100), 0x1234);
}

TEST_F(SimTcp, ExceptionReplies) {
  EXPECT_EQ(client_.Exchange(B({0, 5, 0, 0, 0, 2, 0x0A, 7}), 9),
            B({0, 5, 0, 0, 0, 3, 0x0A, 0x87, 0x01}));
  // Registers 2032 to 2063 are asked for and refused with code 2; the failing function comes back
  // with its top bit set, 4 becoming 0x84.
  EXPECT_EQ(client_.Exchange(B({0, 6, 0, 0, 0, 6, 0x0A, 4, 0x07, 0xF0, 0, 32}), 9),
            B({0, 6, 0, 0, 0, 3, 0x0A, 0x84, 0x02}));
}

TEST_F(SimTcp, DownloadFrameThenReadBack) {
  // Length 39 is unit, function, five bytes of download header and 32 data bytes. The address
  // 0x0220 is 544, and the data runs from 0x40 to 0x5F without repeats, so a shifted or swapped
  // byte shows.
  Bytes write = B({0, 0, 0, 0, 0, 39, 0x0A, 20, 4, 0, 0x02, 0x20, 32});
  for (int i = 0; i < 32; ++i) write.push_back(static_cast<std::uint8_t>(0x40 + i));
  EXPECT_EQ(client_.Exchange(write, 13), B({0, 0, 0, 0, 0, 7, 0x0A, 20, 4, 0, 0x02, 0x20, 32}));
  Bytes expected = B({0, 0, 0, 0, 0, 35, 0x0A, 20, 32});
  expected.insert(expected.end(), write.begin() + 13, write.end());
  // Offset 32 of program memory is device address 544.
  EXPECT_EQ(client_.Exchange(B({0, 0, 0, 0, 0, 7, 0x0A, 20, 1, 0, 0, 32, 32}), 41), expected);
  EXPECT_EQ(sim_->ReadMemory(544, 32), Bytes(write.begin() + 13, write.end()));
}

TEST_F(SimTcp, HaltWhileHaltedSteps) {
  const Bytes halt = B({0, 0, 0, 0, 0, 6, 0x0A, 6, 0, 0, 0, 100});
  // The simulator starts in state 252, so the first write halts it and the two that follow step
  // it, which leaves input 13 at 2.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client_.Exchange(halt, 12), halt);
  EXPECT_EQ(sim_->RunState(), 100);
  EXPECT_EQ(sim_->Input(13), 2);
  EXPECT_EQ(client_.Exchange(B({0, 0, 0, 0, 0, 6, 0x0A, 4, 0, 13, 0, 1}), 11),
            B({0, 0, 0, 0, 0, 5, 0x0A, 4, 2, 0, 2}));
}

TEST_F(SimTcp, NoReplyFault) {
  sim_->SetFault(SimFault::NoReply, 1);
  client_.Send(B({0, 1, 0, 0, 0, 6, 0x0A, 6, 0, 100, 0, 9}));
  EXPECT_TRUE(client_.Receive(1, kSilenceWaitMs).chunks.empty());
  // The swallowed request is not carried out either: the register keeps 0 instead of taking 9.
  EXPECT_EQ(sim_->Holding(100), 0);
  // Only one request was affected.
  EXPECT_EQ(client_.Exchange(B({0, 2, 0, 0, 0, 6, 0x0A, 4, 0, 2, 0, 1}), 11),
            B({0, 2, 0, 0, 0, 5, 0x0A, 4, 2, 0x0B, 0x02}));
}

TEST_F(SimTcp, SplitFaultSendsPiecesWithGaps) {
  sim_->SetFault(SimFault::Split, 150, 1);
  client_.Send(B({0, 1, 0, 0, 0, 6, 0x0A, 4, 0, 1, 0, 2}));
  const Received r = client_.Receive(13, kReplyWaitMs);
  EXPECT_EQ(r.All(), B({0, 1, 0, 0, 0, 7, 0x0A, 4, 4, 0x09, 0x0A, 0x0B, 0x02}));
  // One read may return pieces that arrived separately, so two chunks are enough here although two
  // gaps make three pieces.
  EXPECT_GE(r.chunks.size(), 2u);
  // The bound lies above one gap and 100 ms below the full 300, so a single gap does not reach it
  // unless the read itself comes late.
  EXPECT_GE(r.lastMs, 200);  // two gaps of 150 ms
}

TEST_F(SimTcp, SlowFaultDelaysTheReply) {
  sim_->SetFault(SimFault::Slow, 800, 1);
  client_.Send(B({0, 1, 0, 0, 0, 6, 0x0A, 4, 0, 2, 0, 1}));
  EXPECT_TRUE(client_.Receive(1, kSilenceWaitMs).chunks.empty());
  EXPECT_EQ(client_.Receive(11, kReplyWaitMs).All(), B({0, 1, 0, 0, 0, 5, 0x0A, 4, 2, 0x0B, 0x02}));
}

TEST_F(SimTcp, DropFaultClosesTheConnection) {
  sim_->SetFault(SimFault::Drop, 1);
  client_.Send(B({0, 1, 0, 0, 0, 6, 0x0A, 4, 0, 1, 0, 2}));
  // waitForDisconnected returns false on a socket that is already unconnected, so the state is
  // looked at first.
  const bool closed = client_.Socket().state() == QAbstractSocket::UnconnectedState ||
                      client_.Socket().waitForDisconnected(kReplyWaitMs);
  EXPECT_TRUE(closed);
  EXPECT_EQ(client_.Socket().bytesAvailable(), 0);
  // The server still takes new connections.
  RawTcp again;
  ASSERT_TRUE(again.Connect(sim_->Port()));
  EXPECT_EQ(again.Exchange(B({0, 2, 0, 0, 0, 6, 0x0A, 4, 0, 2, 0, 1}), 11),
            B({0, 2, 0, 0, 0, 5, 0x0A, 4, 2, 0x0B, 0x02}));
}

TEST_F(SimTcp, ReplyAlteringFaults) {
  struct Case {
    SimFault fault;
    // -1 marks a fault set without a parameter, through the two-argument SetFault. Exception then
    // answers with code 4, while a parameter of 2 replaces that code.
    int param;
    Bytes reply;
  } cases[] = {
      {SimFault::WrongAddress, -1, B({0, 1, 0, 0, 0, 5, 0x0B, 4, 2, 0x0B, 0x02})},
      {SimFault::WrongFunction, -1, B({0, 1, 0, 0, 0, 5, 0x0A, 5, 2, 0x0B, 0x02})},
      {SimFault::Exception, -1, B({0, 1, 0, 0, 0, 3, 0x0A, 0x84, 0x04})},
      {SimFault::Exception, 2, B({0, 1, 0, 0, 0, 3, 0x0A, 0x84, 0x02})},
  };
  for (const auto& c : cases) {
    if (c.param < 0) sim_->SetFault(c.fault, 1);
    else sim_->SetFault(c.fault, c.param, 1);
    client_.Send(B({0, 1, 0, 0, 0, 6, 0x0A, 4, 0, 2, 0, 1}));
    EXPECT_EQ(client_.Receive(c.reply.size(), kReplyWaitMs).All(), c.reply) << SimFaultName(c.fault);
  }
}

TEST_F(SimTcp, NotModbusTcpClosesTheConnection) {
  client_.Send(B({0, 1, 0, 7, 0, 6, 0x0A, 4, 0, 1, 0, 2}));  // protocol 7
  const bool closed = client_.Socket().state() == QAbstractSocket::UnconnectedState ||
                      client_.Socket().waitForDisconnected(kReplyWaitMs);
  EXPECT_TRUE(closed);
}

TEST(SimTcpOptions, TypeCodeFromTheCommandLine) {
  // Identification spreads the type over two registers, one hex digit per byte: 8C00 reads back as
  // 08 0C 00 00.
  auto sim = Simulator::StartTcp({"--type", "8C00"});
  ASSERT_NE(sim, nullptr);
  RawTcp client;
  ASSERT_TRUE(client.Connect(sim->Port()));
  EXPECT_EQ(client.Exchange(B({0, 0, 0, 0, 0, 6, 0x0A, 4, 0, 1, 0, 2}), 13),
            B({0, 0, 0, 0, 0, 7, 0x0A, 4, 4, 0x08, 0x0C, 0x00, 0x00}));
}

TEST(SimTcpNodes, EachUnitIdReachesItsOwnNode) {
  auto sim = Simulator::StartTcp({"--nodes", "io3011"});
  ASSERT_NE(sim, nullptr);
  RawTcp client;
  ASSERT_TRUE(client.Connect(sim->Port()));
  // SelectNode chooses the node that the following harness calls act on. The two nodes get
  // different values, so a request answered by the wrong one shows.
  sim->SelectNode(1);
  sim->SetHolding(9, 0x0101);
  sim->SelectNode(10);
  sim->SetHolding(9, 0x1010);
  EXPECT_EQ(client.Exchange(B({0, 1, 0, 0, 0, 6, 1, 3, 0, 9, 0, 1}), 11),
            B({0, 1, 0, 0, 0, 5, 1, 3, 2, 0x01, 0x01}));
  EXPECT_EQ(client.Exchange(B({0, 2, 0, 0, 0, 6, 10, 3, 0, 9, 0, 1}), 11),
            B({0, 2, 0, 0, 0, 5, 10, 3, 2, 0x10, 0x10}));
  // The 3011 module's firmware and model bytes at 256.
  EXPECT_EQ(client.Exchange(B({0, 3, 0, 0, 0, 7, 247, 20, 2, 0, 1, 0, 2}), 11),
            B({0, 3, 0, 0, 0, 5, 247, 20, 2, 12, 1}));
  // A unit id that nobody has stays unanswered; the connection goes on.
  client.Send(B({0, 4, 0, 0, 0, 6, 11, 3, 0, 9, 0, 1}));
  EXPECT_TRUE(client.Receive(1, kSilenceWaitMs).chunks.empty());
  sim->SelectNode(247);
  sim->SetFault(SimFault::NoReply, 1);
  client.Send(B({0, 5, 0, 0, 0, 6, 247, 3, 0, 0, 0, 1}));
  EXPECT_TRUE(client.Receive(1, kSilenceWaitMs).chunks.empty());
  EXPECT_EQ(client.Exchange(B({0, 6, 0, 0, 0, 6, 10, 6, 0, 32, 0x4E, 0x20}), 12),
            B({0, 6, 0, 0, 0, 6, 10, 6, 0, 32, 0x4E, 0x20}));
  sim->SelectNode(10);
  EXPECT_EQ(sim->Holding(32), 20000);
  EXPECT_EQ(sim->LastRequest(), B({10, 6, 0, 32, 0x4E, 0x20}));
}

// ---------------------------------------------------------------- RTU

class SimRtu : public ::testing::Test {
 protected:
  // Called by the tests themselves rather than from SetUp, since they start the simulator with
  // different options. The device name comes from the simulator, so that has to be started before
  // the client can open its end.
  void Start(std::vector<std::string> args = {}) {
    if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
    sim_ = Simulator::StartRtu(std::move(args));
    ASSERT_NE(sim_, nullptr);
    pty_ = std::make_unique<RawPty>(sim_->MasterDevice());
    ASSERT_TRUE(pty_->IsOpen());
  }
  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<RawPty> pty_;
};

// Identification request and reply of node 10, CRCs worked by hand.
const Bytes kIdentify = B({0x0A, 0x04, 0x00, 0x01, 0x00, 0x02, 0x21, 0x70});
// Three bytes, four of data and the checksum, low byte first, make the 9 that later tests wait
// for. As literals these frames do not depend on RtuFrame, so an error there cannot cancel itself
// out.
const Bytes kIdentity = B({0x0A, 0x04, 0x04, 0x09, 0x0A, 0x0B, 0x02, 0xE4, 0x2B});

TEST_F(SimRtu, IdentificationRequest) {
  Start();
  EXPECT_EQ(pty_->Exchange(kIdentify, kIdentity.size()), kIdentity);
  EXPECT_EQ(sim_->LastRequest(), B({0x0A, 0x04, 0x00, 0x01, 0x00, 0x02}));
}

TEST_F(SimRtu, OtherNodesAndBadChecksumsGetNoReply) {
  Start();
  pty_->Send(RtuFrame(B({0x0B, 4, 0, 1, 0, 2})));
  EXPECT_TRUE(pty_->Receive(1, kSilenceWaitMs).chunks.empty());
  pty_->Send(B({0x0A, 0x04, 0x00, 0x01, 0x00, 0x02, 0x21, 0x71}));
  EXPECT_TRUE(pty_->Receive(1, kSilenceWaitMs).chunks.empty());
  EXPECT_EQ(pty_->Exchange(kIdentify, kIdentity.size()), kIdentity);
  EXPECT_EQ(sim_->RequestCount(), 1);
}

TEST_F(SimRtu, RequestArrivingInPiecesIsOneFrame) {
  Start();
  // With its checksum the frame is 7 + 32 + 2 = 41 bytes, so the cut after 10 falls among the data
  // bytes.
  Bytes write = B({0x0A, 20, 4, 0, 0x02, 0x00, 32});
  for (int i = 0; i < 32; ++i) write.push_back(static_cast<std::uint8_t>(i * 7));
  const Bytes frame = RtuFrame(write);
  // Two writes one after the other, which the line may hand over in one read or two: a pause
  // between them could only let the machine's load stretch it past the simulator's silence,
  // which ends a frame. The receiver's joining of pieces is tested on its own.
  pty_->Send(Bytes(frame.begin(), frame.begin() + 10));
  pty_->Send(Bytes(frame.begin() + 10, frame.end()));
  EXPECT_EQ(pty_->Receive(9, kReplyWaitMs).All(), RtuFrame(B({0x0A, 20, 4, 0, 0x02, 0x00, 32})));
  EXPECT_EQ(sim_->ReadMemory(512, 32), Bytes(write.begin() + 7, write.end()));
}

// An RTU frame has no general length field, so for a function the receiver does not know, the
// silence is what marks the end. The reply sets the top bit, 0x41 becoming 0xC1, with code 1.
TEST_F(SimRtu, UnknownFunctionAnsweredAfterTheSilence) {
  Start();
  EXPECT_EQ(pty_->Exchange(RtuFrame(B({0x0A, 0x41, 1, 2, 3})), 5), RtuFrame(B({0x0A, 0xC1, 0x01})));
}

TEST_F(SimRtu, Faults) {
  Start();
  sim_->SetFault(SimFault::BadCrc, 1);
  // Just the first checksum byte is changed, inverted from 0xE4 to 0x1B; address and data are
  // those of the good reply.
  EXPECT_EQ(pty_->Exchange(kIdentify, 9), B({0x0A, 0x04, 0x04, 0x09, 0x0A, 0x0B, 0x02, 0x1B, 0x2B}));

  sim_->SetFault(SimFault::NoReply, 1);
  pty_->Send(kIdentify);
  EXPECT_TRUE(pty_->Receive(1, kSilenceWaitMs).chunks.empty());

  sim_->SetFault(SimFault::Split, 150, 1);
  pty_->Send(kIdentify);
  const Received split = pty_->Receive(9, kReplyWaitMs);
  EXPECT_EQ(split.All(), kIdentity);
  EXPECT_GE(split.chunks.size(), 2u);
  EXPECT_GE(split.lastMs, 200);  // two gaps of 150 ms

  sim_->SetFault(SimFault::WrongAddress, 1);
  // The checksum is worked out over the altered address, so the frame is valid in itself and
  // merely claims to come from node 0x0B.
  EXPECT_EQ(pty_->Exchange(kIdentify, 9), RtuFrame(B({0x0B, 0x04, 0x04, 0x09, 0x0A, 0x0B, 0x02})));

  EXPECT_EQ(pty_->Exchange(kIdentify, 9), kIdentity);
}

// A request sent while the device works on a late answer: "slow" hears and executes it,
// "deaf" drops it unheard and uncounted, as a half-duplex device busy with its answer does;
// once the late answer has gone the line is heard again.
TEST_F(SimRtu, DeafFaultHearsNothingUntilItsLateReplyHasGone) {
  Start();
  const Bytes write = RtuFrame(B({0x0A, 6, 0, 100, 0, 9}));
  struct Case {
    SimFault fault;
    bool heard;
  } cases[] = {{SimFault::Slow, true}, {SimFault::Deaf, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SimFaultName(c.fault)));
    // The slow case leaves 9 behind, which would hide whether the deaf case ignored the write.
    sim_->SetHolding(100, 0);
    const long before = sim_->RequestCount();
    sim_->SetFault(c.fault, 600, 1);
    // Sent back to back, so that the write arrives while the 600 ms delay of the first answer is
    // still running.
    pty_->Send(kIdentify);
    pty_->Send(write);
    Bytes expected = kIdentity;
    if (c.heard) expected.insert(expected.begin(), write.begin(), write.end());  // answered at once
    const Received r = pty_->Receive(expected.size(), kReplyWaitMs);
    EXPECT_EQ(r.All(), expected);
    // Catches a late answer to the write in the deaf case, and surplus bytes in both.
    EXPECT_TRUE(pty_->Receive(1, kSilenceWaitMs).chunks.empty());
    EXPECT_EQ(sim_->RequestCount(), before + (c.heard ? 2 : 1));
    EXPECT_EQ(sim_->Holding(100), c.heard ? 9 : 0);
  }
  EXPECT_EQ(pty_->Exchange(write, write.size()), write);
  EXPECT_EQ(sim_->Holding(100), 9);
}

TEST_F(SimRtu, NodeAndTypeFromTheCommandLine) {
  Start({"--node", "1", "--type", "9550"});
  // The exchange's own example frame.
  EXPECT_EQ(pty_->Exchange(B({0x01, 0x04, 0x00, 0x01, 0x00, 0x01, 0x60, 0x0A}), 7),
            RtuFrame(B({0x01, 0x04, 0x02, 0x09, 0x05})));
  pty_->Send(kIdentify);  // node 10 is someone else now
  EXPECT_TRUE(pty_->Receive(1, kSilenceWaitMs).chunks.empty());
}

TEST_F(SimRtu, TwoNodesOnOneLine) {
  Start({"--nodes", "10:controller,247:io7010"});
  sim_->SelectNode(247);
  // Inputs 0 to 3 get the values 1 to 4. The request below has 0x0707 both as start and as count,
  // yet the reply is not 1799 registers long: it holds these four inputs in 8 bytes, and 3 + 8 + 2
  // gives the 13 waited for.
  for (int ch = 0; ch < 4; ++ch) sim_->SetInput(ch, static_cast<std::uint16_t>(ch + 1));
  EXPECT_EQ(pty_->Exchange(B({0xF7, 0x04, 0x07, 0x07, 0x07, 0x07, 0x17, 0xDB}), 13),
            RtuFrame(B({0xF7, 4, 8, 0, 1, 0, 2, 0, 3, 0, 4})));
  EXPECT_EQ(pty_->Exchange(kIdentify, kIdentity.size()), kIdentity);
  pty_->Send(RtuFrame(B({0xFF, 4, 0, 1, 0, 2})));  // no node 255 on this line
  EXPECT_TRUE(pty_->Receive(1, kSilenceWaitMs).chunks.empty());
  // Counts are kept per node: 247 is still selected, so the identification that node 10 answered
  // is left out.
  EXPECT_EQ(sim_->RequestCount(), 1);
}

TEST_F(SimRtu, EchoingLine) {
  Start({"--echo"});
  // The line returns the request ahead of the reply, 8 + 9 = 17 bytes in one stream.
  Bytes expected = kIdentify;
  expected.insert(expected.end(), kIdentity.begin(), kIdentity.end());
  EXPECT_EQ(pty_->Exchange(kIdentify, expected.size()), expected);
}

}  // namespace
}  // namespace qvr::test
