// The simulator's slave logic, framing, faults and control commands, frame by frame.
// Expected frames are written out by hand; CRCs of the fixed frames were worked separately,
// the others come from the RTU framing helper, which has tests of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_device.h"
#include "sim/sim_engine.h"
#include "link/modbus_frame.h"
#include "sim/sim_framing.h"
#include "support/bytes.h"

namespace qvr::test {
namespace {

Bytes Counting(int first, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(first + i));
  return out;
}

// A function-20 write of `data` at a 16-bit address, as the download sends it.
Bytes MemWrite(int node, int address, const Bytes& data) {
  Bytes out = B({node, 20, 4, 0, address >> 8, address & 0xFF, static_cast<int>(data.size())});
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(SimTypeCode, EachHexDigitIsOneByte) {
  struct Case {
    const char* code;
    std::uint16_t reg1, reg2;
  } cases[] = {{"9AB2", 0x090A, 0x0B02}, {"8C00", 0x080C, 0x0000}, {"9040", 0x0900, 0x0400},
               {"955a", 0x0905, 0x050A}};
  for (const auto& c : cases) {
    const auto regs = TypeCodeRegisters(c.code);
    ASSERT_TRUE(regs) << c.code;
    EXPECT_EQ((*regs)[0], c.reg1) << c.code;
    EXPECT_EQ((*regs)[1], c.reg2) << c.code;
  }
  for (const char* bad : {"", "9AB", "9AB20", "9AG2", " 9AB"}) {
    EXPECT_FALSE(TypeCodeRegisters(bad)) << bad;
  }
}

struct SlaveCase {
  const char* name;
  std::function<void(DeviceSlave&)> setup;
  Bytes request;
  Bytes reply;
};

TEST(SimDevice, AnswersRequestsByteForByte) {
  const Bytes data32 = Counting(0xA0, 32);
  const auto holding100 = [](DeviceSlave& d) { d.SetHolding(100, 1234); };
  const auto program = [&](DeviceSlave& d) {
    std::copy(data32.begin(), data32.end(), d.Memory().begin() + 512);
  };
  const SlaveCase cases[] = {
      {"type code in input registers 1 and 2", {},
       B({0x0A, 4, 0, 1, 0, 2}), B({0x0A, 4, 4, 0x09, 0x0A, 0x0B, 0x02})},
      {"run state after start is stop", {},
       B({0x0A, 4, 0, 0, 0, 1}), B({0x0A, 4, 2, 0, 252})},
      {"holding register read", holding100,
       B({0x0A, 3, 0, 100, 0, 1}), B({0x0A, 3, 2, 0x04, 0xD2})},
      {"input register mirrors holding", holding100,
       B({0x0A, 4, 0, 99, 0, 2}), B({0x0A, 4, 4, 0, 0, 0x04, 0xD2})},
      {"executing rung in input 13", [](DeviceSlave& d) { d.SetInput(13, 7); },
       B({0x0A, 4, 0, 13, 0, 1}), B({0x0A, 4, 2, 0, 7})},
      {"last register 2048", [](DeviceSlave& d) { d.SetHolding(2048, 0xBEEF); },
       B({0x0A, 3, 0x08, 0x00, 0, 1}), B({0x0A, 3, 2, 0xBE, 0xEF})},
      {"write single register echoes", {},
       B({0x0A, 6, 0, 0x1E, 0xFF, 0xFF}), B({0x0A, 6, 0, 0x1E, 0xFF, 0xFF})},
      {"write 32-bit pair", {},
       B({0x0A, 16, 0, 0x28, 0, 2, 4, 0, 1, 0, 2}), B({0x0A, 16, 0, 0x28, 0, 2})},
      {"write coil on", {},
       B({0x0A, 5, 0, 7, 0xFF, 0}), B({0x0A, 5, 0, 7, 0xFF, 0})},
      {"write coils", {},
       B({0x0A, 15, 0, 8, 0, 10, 2, 0xCD, 0x01}), B({0x0A, 15, 0, 8, 0, 10})},
      {"debug byte starts in debug mode", {},
       B({0x0A, 20, 2, 0, 0x00, 0x13, 1}), B({0x0A, 20, 1, 0x56})},
      {"memory write echoes the header", {},
       MemWrite(0x0A, 512, data32), B({0x0A, 20, 4, 0, 0x02, 0x00, 32})},
      {"program read counts from 512", program,
       B({0x0A, 20, 1, 0, 0, 0, 32}), Join({B({0x0A, 20, 32}), data32})},
      {"24-bit read inside memory", {},
       B({0x0A, 20, 5, 0x00, 0x00, 0x12, 2}), B({0x0A, 20, 2, 0x00, 0x56})},
      {"24-bit read beyond memory is erased flash", {},
       B({0x0A, 20, 5, 0x01, 0x23, 0x45, 3}), B({0x0A, 20, 3, 0xFF, 0xFF, 0xFF})},
      {"unit id echoed", {},
       B({0x33, 4, 0, 2, 0, 1}), B({0x33, 4, 2, 0x0B, 0x02})},
      {"read coils unsupported", {},
       B({0x0A, 1, 0, 0, 0, 8}), B({0x0A, 0x81, 0x01})},
      {"unknown function", {},
       B({0x0A, 7}), B({0x0A, 0x87, 0x01})},
      {"read past the last register", {},
       B({0x0A, 4, 0x07, 0xF0, 0, 32}), B({0x0A, 0x84, 0x02})},
      {"write past the last register", {},
       B({0x0A, 6, 0x08, 0x01, 0, 1}), B({0x0A, 0x86, 0x02})},
      {"read of no registers", {},
       B({0x0A, 3, 0, 0, 0, 0}), B({0x0A, 0x83, 0x03})},
      {"read of 126 registers", {},
       B({0x0A, 3, 0, 0, 0, 126}), B({0x0A, 0x83, 0x03})},
      {"byte count disagrees", {},
       B({0x0A, 16, 0, 0, 0, 2, 3, 0, 1, 0}), B({0x0A, 0x90, 0x03})},
      {"coil value neither on nor off", {},
       B({0x0A, 5, 0, 7, 0x12, 0x34}), B({0x0A, 0x85, 0x03})},
      {"coil past the last", {},
       B({0x0A, 5, 0x08, 0x01, 0xFF, 0}), B({0x0A, 0x85, 0x02})},
      {"memory sub-function 3 unknown", {},
       B({0x0A, 20, 3, 0, 0, 0, 1}), B({0x0A, 0x94, 0x01})},
      {"memory read past the end", {},
       B({0x0A, 20, 2, 0, 0xFF, 0xFF, 2}), B({0x0A, 0x94, 0x02})},
      {"program read past the end", {},
       B({0x0A, 20, 1, 0, 0xFE, 0x00, 1}), B({0x0A, 0x94, 0x02})},
      {"memory read of no bytes", {},
       B({0x0A, 20, 2, 0, 0, 0x13, 0}), B({0x0A, 0x94, 0x03})},
      {"memory write shorter than its count", {},
       B({0x0A, 20, 4, 0, 0, 0x13, 2, 0x55}), B({0x0A, 0x94, 0x03})},
  };
  for (const auto& c : cases) {
    DeviceSlave device;
    if (c.setup) c.setup(device);
    EXPECT_EQ(device.Handle(c.request), c.reply) << c.name;
  }
}

TEST(SimDevice, WritesLandWhereTheFramesSay) {
  DeviceSlave device;
  device.Handle(B({0x0A, 16, 0, 0x28, 0, 2, 4, 0, 1, 0, 2}));
  EXPECT_EQ(device.Holding(40), 1);
  EXPECT_EQ(device.Holding(41), 2);
  device.Handle(B({0x0A, 6, 0, 0x64, 0x12, 0x34}));
  EXPECT_EQ(device.Holding(100), 0x1234);
  EXPECT_EQ(device.Input(100), 0x1234);

  // 0xCD 0x01 from coil 8: bits low first.
  device.Handle(B({0x0A, 15, 0, 8, 0, 10, 2, 0xCD, 0x01}));
  const bool expected[] = {true, false, true, true, false, false, true, true, true, false};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(device.Coil(8 + i), expected[i]) << "coil " << 8 + i;
  device.Handle(B({0x0A, 5, 0, 8, 0, 0}));
  EXPECT_FALSE(device.Coil(8));

  device.Handle(B({0x0A, 20, 4, 0, 0x00, 0x13, 1, 0x55}));
  EXPECT_EQ(device.Memory()[0x13], 0x55);
  EXPECT_EQ(device.Handle(B({0x0A, 20, 2, 0, 0x00, 0x13, 1})), B({0x0A, 20, 1, 0x55}));
}

TEST(SimDevice, DownloadThenReadBack) {
  DeviceSlave device;
  const Bytes frame0 = Counting(1, 32);
  const Bytes frame1 = Counting(101, 32);
  device.Handle(MemWrite(0x0A, 512, frame0));
  device.Handle(MemWrite(0x0A, 544, frame1));
  EXPECT_EQ(device.Handle(B({0x0A, 20, 1, 0, 0, 0, 32})), Join({B({0x0A, 20, 32}), frame0}));
  EXPECT_EQ(device.Handle(B({0x0A, 20, 1, 0, 0, 32, 32})), Join({B({0x0A, 20, 32}), frame1}));
  EXPECT_EQ(device.Handle(B({0x0A, 20, 2, 0, 0x02, 0x1F, 2})), B({0x0A, 20, 2, 32, 101}));
}

TEST(SimDevice, CommandsDriveRunStateAndRung) {
  struct Step {
    std::uint16_t command;
    std::uint16_t state;
    std::uint16_t rung;
  };
  const std::vector<Step> steps = {
      {100, 100, 0},  // halt from stop: no step yet
      {100, 100, 1},  // halted: one rung
      {100, 100, 2},
      {255, 255, 2},  // run
      {100, 100, 2},  // halt while running: no step
      {100, 100, 3},
      {90, 90, 3},    // run to break
      {252, 252, 0},  // stop: back to the first rung
      {7, 252, 0},    // not a command
  };
  DeviceSlave device;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& s = steps[i];
    const Bytes request = B({0x0A, 6, 0, 0, s.command >> 8, s.command & 0xFF});
    EXPECT_EQ(device.Handle(request), request) << "step " << i;
    EXPECT_EQ(device.RunState(), s.state) << "step " << i;
    EXPECT_EQ(device.Rung(), s.rung) << "step " << i;
    EXPECT_EQ(device.Handle(B({0x0A, 4, 0, 0, 0, 1})), B({0x0A, 4, 2, 0, s.state & 0xFF}))
        << "step " << i;
    EXPECT_EQ(device.Handle(B({0x0A, 4, 0, 13, 0, 1})), B({0x0A, 4, 2, 0, s.rung}))
        << "step " << i;
  }
  // Through function 16 as well.
  device.Handle(B({0x0A, 16, 0, 0, 0, 1, 2, 0, 255}));
  EXPECT_EQ(device.RunState(), 255);
}

TEST(SimDevice, StepsWrapAtTheRungCount) {
  DeviceSlave device;
  device.SetRungCount(3);
  const Bytes halt = B({0x0A, 6, 0, 0, 0, 100});
  device.Handle(halt);
  const std::uint16_t rungs[] = {1, 2, 0, 1};
  for (std::uint16_t expected : rungs) {
    device.Handle(halt);
    EXPECT_EQ(device.Rung(), expected);
  }
}

TEST(SimRtuFraming, RequestLengthFromTheLayout) {
  struct Case {
    Bytes start;
    std::optional<std::size_t> length;
  } cases[] = {
      {B({0x0A}), std::nullopt},
      {B({0x0A, 3}), 8},
      {B({0x0A, 4}), 8},
      {B({0x0A, 5}), 8},
      {B({0x0A, 6}), 8},
      {B({0x0A, 16, 0, 0, 0, 2}), std::nullopt},
      {B({0x0A, 16, 0, 0, 0, 2, 4}), 13},
      {B({0x0A, 15, 0, 8, 0, 10, 2}), 11},
      {B({0x0A, 20, 4, 0, 2, 0, 32}), 41},
      {B({0x0A, 20, 2, 0, 0, 0x13, 1}), 9},
      {B({0x0A, 20, 5, 1, 0x23, 0x45, 4}), 9},
      {B({0x0A, 7}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RtuRequestLength(c.start), c.length);
}

TEST(SimRtuFraming, ReceiverCutsTheStream) {
  const Bytes a = B({0x0A, 4, 0, 1, 0, 2, 0x21, 0x70});
  const Bytes b = RtuFrame(MemWrite(0x0A, 512, Counting(0, 32)));
  RtuReceiver rx;
  // Two frames in one read.
  auto frames = rx.Feed(Join({a, b}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], a);
  EXPECT_EQ(frames[1], b);
  EXPECT_FALSE(rx.Pending());
  // One frame in three reads.
  EXPECT_TRUE(rx.Feed(Bytes(b.begin(), b.begin() + 5)).empty());
  EXPECT_TRUE(rx.Feed(Bytes(b.begin() + 5, b.begin() + 20)).empty());
  frames = rx.Feed(Bytes(b.begin() + 20, b.end()));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], b);
  // An unknown layout waits for the silence.
  const Bytes unknown = RtuFrame(B({0x0A, 7}));
  EXPECT_TRUE(rx.Feed(unknown).empty());
  EXPECT_TRUE(rx.Pending());
  EXPECT_EQ(rx.Flush(), unknown);
  EXPECT_FALSE(rx.Pending());
}

TEST(SimTcpFraming, HeaderCutsTheStream) {
  const Bytes a = B({0x00, 0x01, 0, 0, 0, 6, 0x0A, 4, 0, 1, 0, 2});
  const Bytes b = B({0x12, 0x34, 0, 0, 0, 6, 0x0B, 3, 0, 0, 0, 1});
  TcpReceiver rx;
  std::vector<TcpRequest> out;
  ASSERT_TRUE(rx.Feed(Bytes(a.begin(), a.begin() + 4), out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(rx.Feed(Join({Bytes(a.begin() + 4, a.end()), b}), out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].transaction, 1);
  EXPECT_EQ(out[0].pdu, B({0x0A, 4, 0, 1, 0, 2}));
  EXPECT_EQ(out[1].transaction, 0x1234);
  EXPECT_EQ(out[1].pdu, B({0x0B, 3, 0, 0, 0, 1}));

  TcpReceiver bad;
  EXPECT_FALSE(bad.Feed(B({0, 0, 0, 1, 0, 6, 0x0A, 4, 0, 1, 0, 2}), out));  // protocol 1
  TcpReceiver empty;
  EXPECT_FALSE(empty.Feed(B({0, 0, 0, 0, 0, 0}), out));  // length 0

  EXPECT_EQ(TcpFrame(B({0x0A, 0x84, 0x01}), 0x0102), B({0x01, 0x02, 0, 0, 0, 3, 0x0A, 0x84, 0x01}));
}

// RTU engine of node 10 with the default type code.
SimEngine Node10() { return SimEngine(10, {0x090A, 0x0B02}); }

TEST(SimEngineRtu, AnswersItsNodeOnly) {
  // The frame of the exchange's own example, to a node-1 simulator.
  SimEngine node1(1, {0x090A, 0x0B02});
  auto d = node1.OnRtuFrame(B({0x01, 0x04, 0x00, 0x01, 0x00, 0x01, 0x60, 0x0A}));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], B({0x01, 0x04, 0x02, 0x09, 0x0A, 0x3F, 0x67}));

  SimEngine e = Node10();
  d = e.OnRtuFrame(B({0x0A, 0x04, 0x00, 0x01, 0x00, 0x02, 0x21, 0x70}));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], B({0x0A, 0x04, 0x04, 0x09, 0x0A, 0x0B, 0x02, 0xE4, 0x2B}));
  EXPECT_FALSE(d.close);
  EXPECT_EQ(d.delayMs, 0);

  // Another node, a wrong CRC (either byte), a stub: silence, nothing executed.
  const Bytes ignored[] = {
      RtuFrame(B({0x0B, 6, 0, 100, 0, 1})),
      B({0x0A, 0x06, 0x00, 0x00, 0x00, 0x64, 0x89, 0x5B}),
      B({0x0A, 0x06, 0x00, 0x00, 0x00, 0x64, 0x88, 0x5A}),
      B({0x0A, 0x06, 0x00}),
  };
  for (const auto& frame : ignored) {
    EXPECT_TRUE(e.OnRtuFrame(frame).pieces.empty());
  }
  EXPECT_EQ(e.Device().Holding(100), 0);
  EXPECT_EQ(e.Device().RunState(), 252);
  EXPECT_EQ(e.Command("requests"), "1");

  // Node 255 is answered, node 0 executed silently.
  d = e.OnRtuFrame(RtuFrame(B({0xFF, 4, 0, 2, 0, 1})));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], RtuFrame(B({0xFF, 4, 2, 0x0B, 0x02})));
  EXPECT_TRUE(e.OnRtuFrame(RtuFrame(B({0x00, 6, 0, 100, 0, 5}))).pieces.empty());
  EXPECT_EQ(e.Device().Holding(100), 5);
  EXPECT_EQ(e.Command("last"), "000600640005");
}

TEST(SimEngineRtu, CommandFrameWithItsHandWorkedCrc) {
  SimEngine e = Node10();
  const Bytes halt = B({0x0A, 0x06, 0x00, 0x00, 0x00, 0x64, 0x89, 0x5A});
  for (int i = 0; i < 3; ++i) {
    const auto d = e.OnRtuFrame(halt);
    ASSERT_EQ(d.pieces.size(), 1u);
    EXPECT_EQ(d.pieces[0], halt);
  }
  EXPECT_EQ(e.Device().RunState(), 100);
  EXPECT_EQ(e.Device().Rung(), 2);
}

struct FaultCase {
  const char* command;
  // What the faulted delivery of "0A 04 00 01 00 02" must be.
  std::vector<Bytes> pieces;
  int delayMs;
  int gapMs;
  bool close;
};

TEST(SimEngineRtu, FaultsShapeTheNextReplies) {
  const Bytes request = B({0x0A, 0x04, 0x00, 0x01, 0x00, 0x02, 0x21, 0x70});
  const Bytes reply = B({0x0A, 0x04, 0x04, 0x09, 0x0A, 0x0B, 0x02, 0xE4, 0x2B});
  const std::vector<Bytes> thirds = {B({0x0A, 0x04, 0x04}), B({0x09, 0x0A, 0x0B}),
                                     B({0x02, 0xE4, 0x2B})};
  const FaultCase cases[] = {
      {"fault no_reply 1", {}, 0, 0, false},
      {"fault drop 1", {}, 0, 0, false},
      {"fault bad_crc 1", {B({0x0A, 0x04, 0x04, 0x09, 0x0A, 0x0B, 0x02, 0x1B, 0x2B})}, 0, 0, false},
      {"fault wrong_address 1", {RtuFrame(B({0x0B, 0x04, 0x04, 0x09, 0x0A, 0x0B, 0x02}))}, 0, 0, false},
      {"fault wrong_function 1", {RtuFrame(B({0x0A, 0x05, 0x04, 0x09, 0x0A, 0x0B, 0x02}))}, 0, 0, false},
      {"fault exception 1", {B({0x0A, 0x84, 0x04, 0x33, 0x01})}, 0, 0, false},
      {"fault exception 2 1", {RtuFrame(B({0x0A, 0x84, 0x02}))}, 0, 0, false},
      {"fault slow 1500 1", {reply}, 1500, 0, false},
      {"fault split 1", thirds, 0, 20, false},
      {"fault split 40 1", thirds, 0, 40, false},
  };
  for (const auto& c : cases) {
    SimEngine e = Node10();
    ASSERT_EQ(e.Command(c.command), "ok") << c.command;
    const auto d = e.OnRtuFrame(request);
    EXPECT_EQ(d.pieces, c.pieces) << c.command;
    EXPECT_EQ(d.delayMs, c.delayMs) << c.command;
    EXPECT_EQ(d.gapMs, c.gapMs) << c.command;
    EXPECT_EQ(d.close, c.close) << c.command;
    // The count was one: the next reply is normal again.
    const auto next = e.OnRtuFrame(request);
    EXPECT_EQ(next.pieces, std::vector<Bytes>{reply}) << c.command;
    EXPECT_EQ(next.delayMs, 0) << c.command;
  }
}

// "deaf" delays the reply as "slow" does and tells the serial line to hear nothing until that
// reply has gone; a TCP connection is not a shared line, so there it is "slow".
TEST(SimEngineRtu, DeafFaultDelaysTheReplyAndDeafensOnlyTheSerialLine) {
  const Bytes request = B({0x0A, 0x04, 0x00, 0x01, 0x00, 0x02, 0x21, 0x70});
  const Bytes reply = B({0x0A, 0x04, 0x04, 0x09, 0x0A, 0x0B, 0x02, 0xE4, 0x2B});
  SimEngine e = Node10();
  ASSERT_EQ(e.Command("fault deaf 1200 1"), "ok");
  auto d = e.OnRtuFrame(request);
  EXPECT_EQ(d.pieces, std::vector<Bytes>{reply});
  EXPECT_EQ(d.delayMs, 1200);
  EXPECT_TRUE(d.deaf);
  d = e.OnRtuFrame(request);
  EXPECT_EQ(d.delayMs, 0);
  EXPECT_FALSE(d.deaf);
  ASSERT_EQ(e.Command("fault slow 1200 1"), "ok");
  EXPECT_FALSE(e.OnRtuFrame(request).deaf);

  ASSERT_EQ(e.Command("fault deaf 300 1"), "ok");
  d = e.OnTcpRequest(0, B({0x0A, 4, 0, 1, 0, 2}));
  EXPECT_EQ(d.delayMs, 300);
  EXPECT_FALSE(d.deaf);

  // Executed when heard, like "slow": only the answer is late.
  const Bytes write = RtuFrame(B({0x0A, 6, 0, 100, 0, 9}));
  ASSERT_EQ(e.Command("fault deaf 10 1"), "ok");
  e.OnRtuFrame(write);
  EXPECT_EQ(e.Device().Holding(100), 9);

  EXPECT_EQ(e.Command("fault deaf 1"), "error usage: fault deaf MS COUNT");
  EXPECT_EQ(e.Command("fault deaf 1200"), "error usage: fault deaf MS COUNT");
}

TEST(SimEngineRtu, RefusedRequestsAreNotExecuted) {
  const Bytes write = RtuFrame(B({0x0A, 6, 0, 100, 0, 9}));
  for (const char* fault : {"fault no_reply 1", "fault drop 1", "fault exception 1"}) {
    SimEngine e = Node10();
    ASSERT_EQ(e.Command(fault), "ok");
    e.OnRtuFrame(write);
    EXPECT_EQ(e.Device().Holding(100), 0) << fault;
  }
  for (const char* fault :
       {"fault bad_crc 1", "fault slow 10 1", "fault split 1", "fault wrong_address 1"}) {
    SimEngine e = Node10();
    ASSERT_EQ(e.Command(fault), "ok");
    e.OnRtuFrame(write);
    EXPECT_EQ(e.Device().Holding(100), 9) << fault;
  }
}

TEST(SimEngineRtu, FaultCountAndClearing) {
  const Bytes request = B({0x0A, 0x04, 0x00, 0x01, 0x00, 0x02, 0x21, 0x70});
  SimEngine e = Node10();
  ASSERT_EQ(e.Command("fault no_reply 2"), "ok");
  // A frame for another node does not use up the fault.
  e.OnRtuFrame(RtuFrame(B({0x0B, 4, 0, 1, 0, 2})));
  EXPECT_TRUE(e.OnRtuFrame(request).pieces.empty());
  EXPECT_TRUE(e.OnRtuFrame(request).pieces.empty());
  EXPECT_EQ(e.OnRtuFrame(request).pieces.size(), 1u);

  ASSERT_EQ(e.Command("fault no_reply 5"), "ok");
  ASSERT_EQ(e.Command("fault none"), "ok");
  EXPECT_EQ(e.OnRtuFrame(request).pieces.size(), 1u);
}

TEST(SimEngineTcp, HeaderEchoedAndFaults) {
  SimEngine e = Node10();
  auto d = e.OnTcpRequest(0x0007, B({0x0A, 4, 0, 1, 0, 2}));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], B({0x00, 0x07, 0, 0, 0, 7, 0x0A, 4, 4, 0x09, 0x0A, 0x0B, 0x02}));
  // Any unit id is answered and echoed, whatever the node.
  d = e.OnTcpRequest(0, B({0x63, 6, 0, 100, 0x12, 0x34}));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], B({0, 0, 0, 0, 0, 6, 0x63, 6, 0, 100, 0x12, 0x34}));

  ASSERT_EQ(e.Command("fault drop 1"), "ok");
  d = e.OnTcpRequest(0, B({0x0A, 4, 0, 1, 0, 2}));
  EXPECT_TRUE(d.close);
  EXPECT_TRUE(d.pieces.empty());

  // No CRC on TCP: bad_crc leaves the reply as it is.
  ASSERT_EQ(e.Command("fault bad_crc 1"), "ok");
  d = e.OnTcpRequest(0, B({0x0A, 4, 0, 2, 0, 1}));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], B({0, 0, 0, 0, 0, 5, 0x0A, 4, 2, 0x0B, 0x02}));

  ASSERT_EQ(e.Command("fault wrong_address 1"), "ok");
  d = e.OnTcpRequest(0, B({0x0A, 4, 0, 2, 0, 1}));
  EXPECT_EQ(d.pieces[0], B({0, 0, 0, 0, 0, 5, 0x0B, 4, 2, 0x0B, 0x02}));

  ASSERT_EQ(e.Command("fault split 1"), "ok");
  d = e.OnTcpRequest(0, B({0x0A, 4, 0, 1, 0, 2}));
  ASSERT_EQ(d.pieces.size(), 3u);
  EXPECT_EQ(Join(d.pieces), B({0, 0, 0, 0, 0, 7, 0x0A, 4, 4, 0x09, 0x0A, 0x0B, 0x02}));
  EXPECT_EQ(d.pieces[0].size(), 4u);
}

TEST(SimControl, CommandsAnswerOneLine) {
  struct Case {
    const char* line;
    const char* answer;
  } cases[] = {
      {"state", "252"},
      {"requests", "0"},
      {"last", "none"},
      {"set holding 100 1234", "ok"},
      {"get holding 100", "1234"},
      {"get input 100", "1234"},
      {"set input 13 7", "ok"},
      {"get input 13", "7"},
      {"get holding 13", "0"},
      {"set input 0 300", "ok"},
      {"state", "300"},
      {"get input 1", "2314"},
      {"get input 0x2", "2818"},
      {"set coil 5 1", "ok"},
      {"get coil 5", "1"},
      {"get holding 2048", "0"},
      {"mem read 0x13 1", "56"},
      {"mem write 512 0102A0ff", "ok"},
      {"mem read 511 6", "000102A0FF00"},
      {"mem write 65535 AA", "ok"},
      {"mem read 65534 2", "00AA"},
      {"fault slow 1500 1", "ok"},
      {"fault none", "ok"},
      {"", "error empty command"},
      {"get holding 2049", "error bad index"},
      {"set holding 1 65536", "error bad value"},
      {"set holding 1 -1", "error bad value"},
      {"get register 1", "error unknown table register"},
      {"set coil 1 2", "error bad value"},
      {"mem read 65535 2", "error bad count"},
      {"mem read 65536 1", "error bad address"},
      {"mem write 65535 AABB", "error beyond memory"},
      {"mem write 0 ABC", "error bad hex"},
      {"fault slow 1", "error usage: fault slow MS COUNT"},
      {"fault no_reply 5 1", "error usage: fault no_reply COUNT"},
      {"fault no_reply 0", "error bad count"},
      {"fault sometimes 1", "error unknown fault sometimes"},
      {"reboot", "error unknown command reboot"},
      {"state now", "error usage: state"},
      {"quit", "ok"},
  };
  SimEngine e = Node10();
  for (const auto& c : cases) EXPECT_EQ(e.Command(c.line), c.answer) << "'" << c.line << "'";
  EXPECT_TRUE(e.QuitRequested());
}

// What the requests wrote to holding register 0 (function 6 or 16), oldest first; a control
// "set" is no request and executes nothing, so it is not listed.
TEST(SimControl, CommandsListsTheRequestsCommandWrites) {
  SimEngine e = Node10();
  EXPECT_EQ(e.Command("commands"), "none");
  e.OnTcpRequest(0, B({0x0A, 6, 0, 0, 0, 255}));
  e.OnTcpRequest(1, B({0x0A, 6, 0, 1, 0, 7}));
  e.OnTcpRequest(2, B({0x0A, 16, 0, 0, 0, 2, 4, 0, 100, 0, 9}));
  ASSERT_EQ(e.Command("set holding 0 90"), "ok");
  e.OnTcpRequest(3, B({0x0A, 6, 0, 0, 0, 252}));
  EXPECT_EQ(e.Command("commands"), "255 100 252");
  EXPECT_EQ(e.Command("state"), "252");
  EXPECT_EQ(e.Command("commands now"), "error usage: commands");
}

// ---------------------------------------------------------------- several nodes on one link

TEST(SimNodeList, NamedSetsAndExplicitLists) {
  using K = SimNodeKind;
  struct Good {
    const char* text;
    std::vector<SimNodeEntry> nodes;
  } good[] = {
      {"io3011", {{10, K::Controller}, {1, K::Controller}, {247, K::Io3011}, {246, K::Io3011}}},
      {"io7010", {{10, K::Controller}, {247, K::Io7010}}},
      {"10:controller", {{10, K::Controller}}},
      {"255:controller,1:io3011,86:io7010", {{255, K::Controller}, {1, K::Io3011}, {86, K::Io7010}}},
      {"factory", {{1, K::Controller}, {10, K::Controller}, {255, K::Controller}, {5, K::Meter}}},
      {"5:meter,10:controller", {{5, K::Meter}, {10, K::Controller}}},
      {"bench3011", {{1, K::Controller}, {10, K::Controller}, {247, K::Io3011}, {246, K::Io3011}}},
      {"bench5028", {{255, K::Controller}, {10, K::Controller}, {247, K::Io3011}, {246, K::Io3011}}},
      {"ctltest", {{10, K::Controller}, {99, K::Controller}}},
  };
  for (const auto& c : good) {
    const auto nodes = ParseNodeList(c.text);
    ASSERT_TRUE(nodes) << c.text;
    EXPECT_EQ(*nodes, c.nodes) << c.text;
  }
  for (const char* bad : {"", "10", "10:", ":controller", "0:controller", "256:controller",
                          "10:pump", "10:controller,10:io3011", "10:controller,", ",10:controller",
                          "io3011,5:controller"}) {
    EXPECT_FALSE(ParseNodeList(bad)) << bad;
  }
}

SimEngine Link(const char* nodes) { return SimEngine(*ParseNodeList(nodes), {0x090A, 0x0B02}); }

TEST(SimMultiNode, EachNodeAnswersOnlyItsOwnAddress) {
  SimEngine e = Link("10:controller,20:controller");
  // The same holding write to each node, then to a node that is not there.
  auto d = e.OnRtuFrame(RtuFrame(B({10, 6, 0, 9, 0x11, 0x11})));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], RtuFrame(B({10, 6, 0, 9, 0x11, 0x11})));
  d = e.OnRtuFrame(RtuFrame(B({20, 6, 0, 9, 0x22, 0x22})));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], RtuFrame(B({20, 6, 0, 9, 0x22, 0x22})));
  EXPECT_TRUE(e.OnRtuFrame(RtuFrame(B({30, 6, 0, 9, 0x33, 0x33}))).pieces.empty());
  // 255 is nobody's wildcard here.
  EXPECT_TRUE(e.OnRtuFrame(RtuFrame(B({255, 6, 0, 9, 0x44, 0x44}))).pieces.empty());
  EXPECT_EQ(e.DeviceAt(10)->Holding(9), 0x1111);
  EXPECT_EQ(e.DeviceAt(20)->Holding(9), 0x2222);
  EXPECT_EQ(e.DeviceAt(30), nullptr);

  // Over TCP the unit id chooses the node, and the reply carries it back.
  d = e.OnTcpRequest(0x0102, B({20, 3, 0, 9, 0, 1}));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], B({0x01, 0x02, 0, 0, 0, 5, 20, 3, 2, 0x22, 0x22}));
  d = e.OnTcpRequest(0x0103, B({10, 3, 0, 9, 0, 1}));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], B({0x01, 0x03, 0, 0, 0, 5, 10, 3, 2, 0x11, 0x11}));
  EXPECT_TRUE(e.OnTcpRequest(0x0104, B({30, 3, 0, 9, 0, 1})).pieces.empty());

  // A broadcast reaches every node and is answered by none.
  EXPECT_TRUE(e.OnRtuFrame(RtuFrame(B({0, 6, 0, 9, 0, 7}))).pieces.empty());
  EXPECT_TRUE(e.OnTcpRequest(1, B({0, 6, 0, 10, 0, 8})).pieces.empty());
  for (int node : {10, 20}) {
    EXPECT_EQ(e.DeviceAt(static_cast<std::uint8_t>(node))->Holding(9), 7) << node;
    EXPECT_EQ(e.DeviceAt(static_cast<std::uint8_t>(node))->Holding(10), 8) << node;
  }
}

TEST(SimMultiNode, Node255IsADeviceOfItsOwn) {
  SimEngine e = Link("10:controller,255:controller");
  const auto d = e.OnRtuFrame(RtuFrame(B({255, 6, 0, 9, 0xAB, 0xCD})));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], RtuFrame(B({255, 6, 0, 9, 0xAB, 0xCD})));
  EXPECT_EQ(e.DeviceAt(255)->Holding(9), 0xABCD);
  EXPECT_EQ(e.DeviceAt(10)->Holding(9), 0);
}

TEST(SimMultiNode, InputsAndHoldingsStayApart) {
  SimEngine e = Link("10:controller,247:io3011");
  DeviceSlave& controller = *e.DeviceAt(10);
  controller.SetHolding(100, 1234);
  controller.SetInput(101, 4321);
  EXPECT_EQ(controller.Handle(B({10, 4, 0, 100, 0, 2})), B({10, 4, 4, 0, 0, 0x10, 0xE1}));
  EXPECT_EQ(controller.Handle(B({10, 3, 0, 100, 0, 2})), B({10, 3, 4, 0x04, 0xD2, 0, 0}));
  // The controller still tells its run state and type in inputs 0..2.
  EXPECT_EQ(controller.Handle(B({10, 4, 0, 0, 0, 3})), B({10, 4, 6, 0, 252, 0x09, 0x0A, 0x0B, 0x02}));
  // A module has no identity registers: its inputs are a plain table.
  DeviceSlave& module = *e.DeviceAt(247);
  module.SetInput(1, 5);
  module.SetHolding(1, 6);
  EXPECT_EQ(module.Handle(B({247, 4, 0, 0, 0, 2})), B({247, 4, 4, 0, 0, 0, 5}));
  EXPECT_EQ(module.Handle(B({247, 3, 0, 1, 0, 1})), B({247, 3, 2, 0, 6}));
}

TEST(SimMultiNode, AFaultOnOneNodeLeavesTheOtherAnswering) {
  SimEngine e = Link("10:controller,247:io3011");
  ASSERT_EQ(e.Command("node 247"), "ok");
  ASSERT_EQ(e.Command("fault no_reply 2"), "ok");
  const Bytes to10 = RtuFrame(B({10, 3, 0, 9, 0, 1}));
  const Bytes to247 = RtuFrame(B({247, 3, 0, 9, 0, 1}));
  EXPECT_TRUE(e.OnRtuFrame(to247).pieces.empty());
  EXPECT_EQ(e.OnRtuFrame(to10).pieces.size(), 1u);  // does not use up 247's fault
  EXPECT_TRUE(e.OnRtuFrame(to247).pieces.empty());
  EXPECT_EQ(e.OnRtuFrame(to247).pieces.size(), 1u);
  // Counters and the last request are the selected node's.
  EXPECT_EQ(e.Command("requests"), "3");
  EXPECT_EQ(e.Command("last"), "F70300090001");
  ASSERT_EQ(e.Command("node 10"), "ok");
  EXPECT_EQ(e.Command("requests"), "1");
}

TEST(SimMultiNode, ModuleAreasThroughFunction20) {
  SimEngine e = Link("io3011");
  // Firmware and model bytes of a fresh 3011 module.
  EXPECT_EQ(e.DeviceAt(247)->Handle(B({247, 20, 2, 0, 0x01, 0x00, 2})),
            B({247, 20, 2, kSim3011DefaultFirmware, kSim3011DefaultModel}));
  // Write 11 bytes at 32 to 246 and read them back; 247 keeps its zeros.
  const Bytes eleven = Counting(0x40, 11);
  EXPECT_EQ(e.DeviceAt(246)->Handle(Join({B({246, 20, 4, 0, 0, 32, 11}), eleven})),
            B({246, 20, 4, 0, 0, 32, 11}));
  EXPECT_EQ(e.DeviceAt(246)->Handle(B({246, 20, 2, 0, 0, 32, 11})), Join({B({246, 20, 11}), eleven}));
  EXPECT_EQ(e.DeviceAt(247)->Handle(B({247, 20, 2, 0, 0, 32, 1})), B({247, 20, 1, 0}));
  // The area ends at 300; program memory and 24-bit reads belong to controllers.
  EXPECT_EQ(e.DeviceAt(247)->Handle(B({247, 20, 2, 0, 0x01, 0x2B, 1})), B({247, 20, 1, 0}));
  EXPECT_EQ(e.DeviceAt(247)->Handle(B({247, 20, 2, 0, 0x01, 0x2B, 2})), B({247, 0x94, 2}));
  EXPECT_EQ(e.DeviceAt(247)->Handle(B({247, 20, 4, 0, 0x01, 0x2C, 1, 9})), B({247, 0x94, 2}));
  EXPECT_EQ(e.DeviceAt(247)->Handle(B({247, 20, 1, 0, 0, 0, 1})), B({247, 0x94, 1}));
  EXPECT_EQ(e.DeviceAt(247)->Handle(B({247, 20, 5, 0, 0, 0, 1})), B({247, 0x94, 1}));
  // The link device keeps its configuration area in its full memory.
  EXPECT_EQ(e.DeviceAt(10)->Handle(Join({B({10, 20, 4, 0, 0x18, 0x22, 2}), B({4, 8})})),
            B({10, 20, 4, 0, 0x18, 0x22, 2}));
  EXPECT_EQ(e.DeviceAt(10)->Memory()[0x1822], 4);
  EXPECT_EQ(e.DeviceAt(10)->Memory()[0x1823], 8);
}

TEST(SimMultiNode, The7010RawReadGivesFourScriptedValues) {
  SimEngine e = Link("io7010");
  ASSERT_EQ(e.Command("node 247"), "ok");
  for (const char* line : {"set input 0 0xFFFF", "set input 1 100", "set input 2 0x8000", "set input 3 32767"})
    ASSERT_EQ(e.Command(line), "ok") << line;
  // Four type codes in place of a register range; eight data bytes back.
  const auto d = e.OnRtuFrame(B({0xF7, 0x04, 0x07, 0x07, 0x07, 0x07, 0x17, 0xDB}));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], RtuFrame(B({0xF7, 4, 8, 0xFF, 0xFF, 0x00, 0x64, 0x80, 0x00, 0x7F, 0xFF})));
  EXPECT_EQ(e.Command("last"), "F70407070707");
  // The 86-byte calibration area.
  EXPECT_EQ(e.Command("mem write 82 0000803F"), "ok");
  EXPECT_EQ(e.Command("mem read 82 4"), "0000803F");
  EXPECT_EQ(e.Command("mem read 86 1"), "error bad address");
}

TEST(SimMultiNode, MeterAnswersFunction3FarBeyondAControllersRegisters) {
  SimEngine e = Link("factory");
  ASSERT_EQ(e.Command("node 5"), "ok");
  for (const char* line : {"set holding 0xC65C 0xFFFF", "set holding 0xC65D 0xFFFE", "set holding 0xFFFF 7"})
    ASSERT_EQ(e.Command(line), "ok") << line;
  EXPECT_EQ(e.Command("get holding 50781"), "65534");  // 0xC65D
  // Over TCP at unit id 5: three registers from 0xC65C, the third never set.
  auto d = e.OnTcpRequest(0x0001, B({5, 3, 0xC6, 0x5C, 0, 3}));
  ASSERT_EQ(d.pieces.size(), 1u);
  EXPECT_EQ(d.pieces[0], B({0, 1, 0, 0, 0, 9, 5, 3, 6, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0}));
  EXPECT_EQ(e.Command("last"), "0503C65C0003");
  DeviceSlave& meter = *e.DeviceAt(5);
  struct Case {
    Bytes request;
    Bytes reply;
  } cases[] = {
      {B({5, 3, 0xFF, 0xFF, 0, 1}), B({5, 3, 2, 0, 7})},          // the last register
      {B({5, 3, 0xFF, 0xFF, 0, 2}), B({5, 0x83, 2})},             // past the end
      {B({5, 3, 0xC6, 0x5C, 0, 0}), B({5, 0x83, 3})},             // no register
      {B({5, 4, 0, 14, 0, 3}), B({5, 0x84, 1})},                  // a meter has no input read
      {B({5, 6, 0, 9, 0, 1}), B({5, 0x86, 1})},                   // nor writes
      {B({5, 20, 2, 0, 0, 0, 1}), B({5, 0x94, 1})},               // nor memory
  };
  for (const auto& c : cases) EXPECT_EQ(meter.Handle(c.request), c.reply) << HexText(c.request);
  // The script reaches the whole range on a meter only; a controller keeps its 2049.
  EXPECT_EQ(e.Command("set holding 65536 1"), "error bad index");
  ASSERT_EQ(e.Command("node 1"), "ok");
  EXPECT_EQ(e.Command("set holding 2049 1"), "error bad index");
  EXPECT_EQ(e.Command("set holding 0xC65C 1"), "error bad index");
  EXPECT_EQ(e.DeviceAt(1)->Handle(B({1, 3, 0xC6, 0x5C, 0, 1})), B({1, 0x83, 2}));
}

TEST(SimMultiNode, NodeCommands) {
  SimEngine e = Link("io3011");
  EXPECT_EQ(e.Command("nodes"), "10 1 247 246");
  EXPECT_EQ(e.Node(), 10);  // the first node is selected at the start
  EXPECT_EQ(e.Command("node 246"), "ok");
  EXPECT_EQ(e.Node(), 246);
  EXPECT_EQ(e.Command("mem read 256 2"), "0C01");
  EXPECT_EQ(e.Command("mem read 299 2"), "error bad count");
  EXPECT_EQ(e.Command("node 9"), "error no node 9");
  EXPECT_EQ(e.Command("node 300"), "error bad node");
  EXPECT_EQ(e.Command("node"), "error usage: node N");
  EXPECT_EQ(e.Node(), 246);
  // Single mode knows only its own address.
  SimEngine single = Node10();
  EXPECT_EQ(single.Command("nodes"), "10");
  EXPECT_EQ(single.Command("node 10"), "ok");
  EXPECT_EQ(single.Command("node 247"), "error no node 247");
}

// The I/O-module bench sets with their wiring, as the simulator program builds them.
SimEngine Bench(const char* set) {
  SimEngine e = Link(set);
  e.AttachModuleBench(*ModuleBenchWiringFor(set));
  return e;
}

// One request over TCP; the reply without its header, empty when there is none.
Bytes Ask(SimEngine& e, const Bytes& pdu) {
  const auto d = e.OnTcpRequest(7, pdu);
  if (d.pieces.empty()) return {};
  EXPECT_EQ(d.pieces.size(), 1u);
  return Bytes(d.pieces[0].begin() + 6, d.pieces[0].end());
}

TEST(SimModuleBench, WiringOfTheNamedSetsOnly) {
  EXPECT_EQ(ModuleBenchWiringFor("bench3011"), (ModuleBenchWiring{1, 10}));
  EXPECT_EQ(ModuleBenchWiringFor("bench5028"), (ModuleBenchWiring{255, 10}));
  EXPECT_FALSE(ModuleBenchWiringFor("io3011"));
  // Without the bench the link knows none of its commands.
  SimEngine plain = Link("io3011");
  EXPECT_EQ(plain.Command("script input 26 1"), "error unknown command script");
  EXPECT_EQ(plain.Command("wire in 8 broken"), "error unknown command wire");
}

TEST(SimModuleBench, ScriptedReadingsGoOnePerReadAndTheLastStays) {
  SimEngine e = Bench("bench3011");
  ASSERT_EQ(e.Command("node 1"), "ok");
  ASSERT_EQ(e.Command("script input 26 9850 0x1388 0"), "ok");
  ASSERT_EQ(e.Command("script input 27 7"), "ok");
  EXPECT_EQ(e.Command("script input 26"), "3");
  // 9850 = 0x267A, 5000 = 0x1388; one read of 26..27 takes one value of each.
  EXPECT_EQ(Ask(e, B({1, 4, 0, 26, 0, 2})), B({1, 4, 4, 0x26, 0x7A, 0, 7}));
  EXPECT_EQ(Ask(e, B({1, 4, 0, 26, 0, 1})), B({1, 4, 2, 0x13, 0x88}));
  // A read that never reached the module takes nothing.
  ASSERT_EQ(e.Command("fault no_reply 1"), "ok");
  EXPECT_TRUE(Ask(e, B({1, 4, 0, 26, 0, 1})).empty());
  EXPECT_EQ(e.Command("script input 26"), "1");
  EXPECT_EQ(Ask(e, B({1, 4, 0, 26, 0, 1})), B({1, 4, 2, 0, 0}));
  EXPECT_EQ(Ask(e, B({1, 4, 0, 26, 0, 1})), B({1, 4, 2, 0, 0}));
  EXPECT_EQ(e.Command("script input 26"), "0");
  // Holding 26 and the same input of another node are untouched.
  EXPECT_EQ(Ask(e, B({1, 3, 0, 26, 0, 1})), B({1, 3, 2, 0, 0}));
  ASSERT_EQ(e.Command("node 10"), "ok");
  ASSERT_EQ(e.Command("set input 26 0x0102"), "ok");
  EXPECT_EQ(Ask(e, B({10, 4, 0, 26, 0, 1})), B({10, 4, 2, 1, 2}));
  for (const char* bad :
       {"script input 2049 1", "script input 26 65536", "script input 26 x", "script holding 9 1"})
    EXPECT_EQ(e.Command(bad).substr(0, 5), "error") << bad;
}

TEST(SimModuleBench, WiresCarryBitsEightToTenEachWayAndABrokenOneNothing) {
  SimEngine e = Bench("bench5028");
  // The 5028's DIP switches in the low bits of its input 8 stay beside the wired bits.
  ASSERT_EQ(e.Command("node 255"), "ok");
  ASSERT_EQ(e.Command("script input 8 3 0"), "ok");
  ASSERT_EQ(Ask(e, B({10, 6, 0, 9, 0x0F, 0xFF})), B({10, 6, 0, 9, 0x0F, 0xFF}));
  EXPECT_EQ(Ask(e, B({255, 4, 0, 8, 0, 1})), B({255, 4, 2, 0x07, 0x03}));
  EXPECT_EQ(Ask(e, B({255, 4, 0, 8, 0, 1})), B({255, 4, 2, 0x07, 0x00}));
  struct Case {
    const char* command;  // one wire changed before the reads
    int benchOut, moduleOut;
    int moduleIn, benchIn;
  } cases[] = {
      {"wire in 8 ok", 0x0100, 0x0400, 0x0100, 0x0400},
      {"wire in 9 broken", 0x0200, 0x0200, 0x0000, 0x0200},
      {"wire in 9 broken", 0x0700, 0x0700, 0x0500, 0x0700},
      {"wire out 10 broken", 0x0400, 0x0400, 0x0400, 0x0000},
      {"wire in 9 ok", 0x0700, 0x0700, 0x0700, 0x0300},
      {"wire out 10 ok", 0x0000, 0x0300, 0x0000, 0x0300},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(e.Command(c.command), "ok") << c.command;
    const auto hi = [](int v) { return v >> 8; };
    Ask(e, B({10, 6, 0, 9, hi(c.benchOut), 0}));
    Ask(e, B({255, 6, 0, 9, hi(c.moduleOut), 0}));
    EXPECT_EQ(Ask(e, B({255, 4, 0, 8, 0, 1})), B({255, 4, 2, hi(c.moduleIn), 0})) << c.command;
    EXPECT_EQ(Ask(e, B({10, 4, 0, 8, 0, 1})), B({10, 4, 2, hi(c.benchIn), 0})) << c.command;
  }
  for (const char* bad :
       {"wire in 7 broken", "wire in 11 broken", "wire up 8 ok", "wire in 8 cut", "wire in 8"})
    EXPECT_EQ(e.Command(bad).substr(0, 5), "error") << bad;
}

TEST(SimModuleBench, ImageBlocksLandInTheImageMemoryOnlyInDebugMode) {
  SimEngine e = Bench("bench3011");
  const Bytes block = Counting(0xA0, 32);
  // The module comes up in release mode and refuses a block.
  EXPECT_EQ(e.DeviceAt(1)->Memory()[kSimDebugByteAddress], 0x55);
  EXPECT_EQ(Ask(e, MemWrite(1, 0, block)), B({1, 0x94, 4}));
  // Debug mode on: blocks at 0 and at 1984 (the last) are taken, 2016 is past the end.
  EXPECT_EQ(Ask(e, MemWrite(1, 0x13, B({0x56}))), B({1, 20, 4, 0, 0, 0x13, 1}));
  EXPECT_EQ(Ask(e, MemWrite(1, 0, block)), B({1, 20, 4, 0, 0, 0, 32}));
  EXPECT_EQ(Ask(e, MemWrite(1, 1984, block)), B({1, 20, 4, 0, 0x07, 0xC0, 32}));
  EXPECT_EQ(Ask(e, MemWrite(1, 2016, block)), B({1, 0x94, 2}));
  // A block that says 32 bytes and carries 31.
  EXPECT_EQ(Ask(e, Join({B({1, 20, 4, 0, 0, 32, 32}), Counting(0, 31)})), B({1, 0x94, 3}));
  ASSERT_EQ(e.Command("node 1"), "ok");
  EXPECT_EQ(e.Command("image blocks"), "2");
  EXPECT_EQ(e.Command("image read 0 3"), "A0A1A2");
  EXPECT_EQ(e.Command("image read 2013 3"), "BDBEBF");
  EXPECT_EQ(e.Command("image read 2014 3"), "error bad range");
  // The image left the module's own bytes alone: the debug byte, and the output calibration
  // written beside it in debug mode.
  EXPECT_EQ(e.Command("mem read 19 1"), "56");
  EXPECT_EQ(Ask(e, MemWrite(1, 24, B({0, 0, 0x20, 0x4E}))), B({1, 20, 4, 0, 0, 24, 4}));
  EXPECT_EQ(e.Command("mem read 24 4"), "0000204E");
  EXPECT_EQ(e.Command("image read 24 4"), "B8B9BABB");
  // A measuring node takes 32 bytes into its own area like any write.
  EXPECT_EQ(Ask(e, MemWrite(247, 0, block)), B({247, 20, 4, 0, 0, 0, 32}));
  EXPECT_EQ(e.DeviceAt(247)->Memory()[31], 0xBF);
}

// ---------------------------------------------------------------- the controller-test bench

// The bench set with a clock the test moves by hand.
struct ControllerBench {
  std::chrono::steady_clock::time_point now{};
  SimEngine engine = SimEngine(*ParseNodeList("ctltest"), {0x090A, 0x0B02});

  ControllerBench() {
    EXPECT_TRUE(engine.AttachControllerBench([this] { return now; }));
  }
  void Advance(int ms) { now += std::chrono::milliseconds(ms); }
  // One TCP exchange; the reply without its MBAP header.
  Bytes Tcp(const Bytes& pdu) {
    const SimDelivery d = engine.OnTcpRequest(1, pdu);
    if (d.pieces.size() != 1 || d.pieces[0].size() < 7) return {};
    return {d.pieces[0].begin() + 6, d.pieces[0].end()};
  }
};

TEST(SimControllerBench, UnitReportsType9000AndKeepsTheClockRegisters) {
  ControllerBench b;
  EXPECT_EQ(b.Tcp(B({10, 4, 0, 1, 0, 1})), B({10, 4, 2, 0x09, 0x00}));  // 2304
  EXPECT_EQ(b.Tcp(B({99, 4, 0, 1, 0, 1})), B({99, 4, 2, 0x09, 0x0A}));  // the bench keeps --type
  // The clock frame of 09:05:07 on 3 March 2031 lands in holdings 22..25.
  EXPECT_EQ(b.Tcp(B({0x0A, 0x10, 0x00, 0x16, 0x00, 0x04, 0x08, 0x00, 0x07, 0x05, 0x09, 0x00, 0x03, 0x03, 0x31})),
            B({0x0A, 0x10, 0x00, 0x16, 0x00, 0x04}));
  EXPECT_EQ(b.Tcp(B({10, 3, 0, 22, 0, 4})), B({10, 3, 8, 0x00, 0x07, 0x05, 0x09, 0x00, 0x03, 0x03, 0x31}));
  // Only sets with both nodes are a bench.
  SimEngine other = Link("10:controller,20:controller");
  EXPECT_FALSE(other.AttachControllerBench());
  SimEngine single = Node10();
  EXPECT_FALSE(single.AttachControllerBench());
}

TEST(SimControllerBench, LoopbackRowsInBothDirections) {
  // Relay bit 8 drives inputs 8 (open contact) and 9 (closed one), relay bit 9 inputs 10 and 11.
  struct Row {
    int pattern;
    int high;  // high byte of input 8 of the other side
  } rows[] = {{256, 0x09}, {512, 0x06}, {768, 0x05}, {0, 0x0A}};
  for (const Row& r : rows) {
    ControllerBench b;
    const int hi = r.pattern >> 8;
    // The bench drives, the unit reads: holding 8 of the reader is written apart from its input 8.
    ASSERT_EQ(b.Tcp(B({99, 6, 0, 9, hi, 0})), B({99, 6, 0, 9, hi, 0}));
    ASSERT_EQ(b.Tcp(B({10, 6, 0, 8, 0, 0})), B({10, 6, 0, 8, 0, 0}));
    EXPECT_EQ(b.Tcp(B({10, 4, 0, 8, 0, 1})), B({10, 4, 2, r.high, 0})) << r.pattern;
    // The unit drives, the bench reads.
    ASSERT_EQ(b.Tcp(B({10, 6, 0, 9, hi, 0})), B({10, 6, 0, 9, hi, 0}));
    ASSERT_EQ(b.Tcp(B({99, 6, 0, 8, 0, 0})), B({99, 6, 0, 8, 0, 0}));
    EXPECT_EQ(b.Tcp(B({99, 4, 0, 8, 0, 1})), B({99, 4, 2, r.high, 0})) << r.pattern;
  }
}

TEST(SimControllerBench, ABrokenBitShowsInItsRowAndOnItsReaderOnly) {
  ControllerBench b;
  ASSERT_EQ(b.engine.Command("loopback break 10 3 10"), "ok");
  const auto read = [&b](int out, int in, int pattern) {
    b.Tcp(B({out, 6, 0, 9, pattern >> 8, 0}));
    const Bytes reply = b.Tcp(B({in, 4, 0, 8, 0, 1}));
    return reply.size() == 5 ? reply[3] : -1;
  };
  EXPECT_EQ(read(99, 10, 768), 0x01);  // bit 10 lost from 0x05
  EXPECT_EQ(read(99, 10, 512), 0x06);
  EXPECT_EQ(read(99, 10, 0), 0x0A);
  EXPECT_EQ(read(10, 99, 768), 0x05);
  ASSERT_EQ(b.engine.Command("loopback mend"), "ok");
  EXPECT_EQ(read(99, 10, 768), 0x05);
}

TEST(SimControllerBench, CountClimbsWhileTheBenchFlagIsUp) {
  ControllerBench b;
  const auto count = [&b] {
    const Bytes reply = b.Tcp(B({10, 4, 0, 27, 0, 1}));
    return reply.size() == 5 ? reply[3] << 8 | reply[4] : -1;
  };
  b.Advance(5000);
  EXPECT_EQ(count(), 0);  // no flag, no count
  ASSERT_FALSE(b.Tcp(B({99, 6, 0, 26, 0, 1})).empty());
  EXPECT_EQ(b.Tcp(B({99, 4, 0, 26, 0, 1})), B({99, 4, 2, 0, 1}));  // the flag mirrored
  b.Advance(1002);
  EXPECT_EQ(count(), 501);  // 500 a second
  b.Advance(1);
  EXPECT_EQ(count(), 501);  // half a count carried
  b.Advance(1);
  EXPECT_EQ(count(), 502);
  // A write of 0 starts it again; a frozen count stands still, then climbs on.
  ASSERT_FALSE(b.Tcp(B({10, 6, 0, 27, 0, 0})).empty());
  ASSERT_EQ(b.engine.Command("rs485 freeze"), "ok");
  b.Advance(10000);
  EXPECT_EQ(count(), 0);
  ASSERT_EQ(b.engine.Command("rs485 run"), "ok");
  ASSERT_EQ(b.engine.Command("rs485 rate 100"), "ok");
  b.Advance(100);
  EXPECT_EQ(count(), 10);
  // The flag down: the count stops, and the bench's input says so.
  ASSERT_FALSE(b.Tcp(B({99, 6, 0, 26, 0, 0})).empty());
  b.Advance(1000);
  EXPECT_EQ(count(), 10);
  EXPECT_EQ(b.Tcp(B({99, 4, 0, 26, 0, 1})), B({99, 4, 2, 0, 0}));
  // The script sees the same count; the count never wraps.
  EXPECT_EQ(b.engine.Command("get input 27"), "10");
  ASSERT_EQ(b.engine.Command("node 99"), "ok");
  ASSERT_EQ(b.engine.Command("set holding 26 1"), "ok");
  b.Advance(700000);
  ASSERT_EQ(b.engine.Command("node 10"), "ok");
  EXPECT_EQ(b.engine.Command("get input 27"), "65535");
}

TEST(SimControllerBench, CommandsAnswerOneLine) {
  ControllerBench b;
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"rs485 freeze", "ok"},
      {"rs485 rate 0", "error bad rate"},
      {"rs485 rate fast", "error bad rate"},
      {"rs485", "error usage: rs485 freeze|run|rate N"},
      {"loopback break 10 4 11", "ok"},
      {"loopback break 20 1 8", "error bad node"},
      {"loopback break 99 5 8", "error bad row"},
      {"loopback break 99 0 8", "error bad row"},
      {"loopback break 99 1 12", "error bad bit"},
      {"loopback break 99 1", "error usage: loopback break NODE ROW BIT | loopback mend"},
      {"loopback mend", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(b.engine.Command(c.line), c.answer) << c.line;
  // Without a bench they are unknown.
  SimEngine other = Link("factory");
  EXPECT_EQ(other.Command("rs485 freeze"), "error unknown command rs485");
}

}  // namespace
}  // namespace qvr::test
