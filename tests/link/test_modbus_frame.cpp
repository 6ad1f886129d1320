#include <gtest/gtest.h>

#include <random>

#include "link/modbus_frame.h"
#include "frame_cases.h"
#include "link_fixture.h"

namespace qvr::test {
namespace {

TEST(ModbusFrame, BuildersAndFramingOfEveryFunctionCode) {
  for (const FrameCase& c : FrameCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.request, Hex(c.expected));
    EXPECT_EQ(RtuFrame(c.request), Hex(c.rtu));
    EXPECT_EQ(TcpFrame(c.request), Hex(c.tcp));
  }
}

TEST(ModbusFrame, ReplyLengthFollowsTheRequest) {
  struct Case {
    const char* request;
    std::optional<std::size_t> length;
  } cases[] = {
      {"01 04 00 01 00 01", 5},           // one register: address, function, count, 2 bytes
      {"01 03 00 00 00 7D", 3 + 250},     // the most registers a count byte can carry
      {"01 03 00 00 00 80", std::nullopt},  // 256 data bytes: only an exception can answer
      {"01 01 00 00 00 0A", 5},           // 10 coils in 2 bytes
      {"01 02 00 00 00 08", 4},           // 8 inputs in 1 byte
      {"01 05 00 03 FF 00", 6},
      {"01 06 00 1E FF FF", 6},
      {"01 0F 00 00 00 0A 02 CD 01", 6},
      {"01 10 00 28 00 02 04 00 01 00 02", 6},
      {"01 14 01 00 00 00 20", 35},       // program read of 32 bytes
      {"01 14 02 00 00 13 04", 7},
      {"01 14 05 01 23 45 10", 19},
      {"01 14 04 00 00 13 01 56", std::nullopt},  // a write's reply is not fixed
      {"01 14 02 00 00", std::nullopt},           // cut before its count
      {"01 04 00 01", std::nullopt},
      {"01 2B 0E 01 00", std::nullopt},           // a function code the system does not send
      {"01", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(ExpectedReplyLength(Hex(c.request)), c.length);
  }
}

TEST(ModbusFrame, EveryFunctionCodeHasOneRowInTheLengthTable) {
  for (std::uint8_t f : {1, 2, 3, 4, 5, 6, 15, 16, 20}) {
    const auto n = std::count_if(kReplyLengthTable.begin(), kReplyLengthTable.end(),
                                 [f](const ReplyLengthRule& r) { return r.function == f; });
    EXPECT_EQ(n, 1) << int{f};
  }
}

TEST(ModbusFrame, ReplyChecks) {
  struct Case {
    const char* request;
    const char* reply;
    ReplyFault fault;
  } cases[] = {
      {"01 04 00 01 00 01", "01 04 02 12 34", ReplyFault::None},
      {"01 04 00 01 00 01", "02 04 02 12 34", ReplyFault::Address},
      {"01 04 00 01 00 01", "01 03 02 12 34", ReplyFault::Function},
      {"01 04 00 01 00 01", "01 84 02", ReplyFault::Function},  // exception reply
      {"01 04 00 01 00 01", "01 04 04 12 34 56 78", ReplyFault::Length},  // more than asked
      {"01 04 00 01 00 01", "01 04 02 12", ReplyFault::Length},         // count says 2, 1 came
      {"01 04 00 01 00 01", "01 04 03 12 34", ReplyFault::Length},      // count disagrees
      {"01 04 00 01 00 01", "01 04", ReplyFault::Length},                // no count
      {"01 04 00 01 00 01", "01", ReplyFault::Length},
      {"01 04 00 01 00 01", "", ReplyFault::Length},
      {"01 01 00 00 00 0A", "01 01 02 CD 01", ReplyFault::None},
      {"01 01 00 00 00 0A", "01 01 01 CD", ReplyFault::Length},
      {"01 06 00 1E FF FF", "01 06 00 1E FF FF", ReplyFault::None},
      {"01 06 00 1E FF FF", "01 06 00 1E", ReplyFault::Length},
      {"01 10 00 28 00 02 04 00 01 00 02", "01 10 00 28 00 02", ReplyFault::None},
      {"01 14 02 00 00 13 04", "01 14 02 AA BB CC DD", ReplyFault::None},
      {"01 14 02 00 00 13 04", "01 14 00 AA BB CC DD", ReplyFault::None},  // byte 2 not examined
      {"01 14 02 00 00 13 04", "01 14 02 AA BB", ReplyFault::Length},
      {"01 14 04 00 00 13 01 56", "01 14", ReplyFault::None},  // a write's reply is not relied on
      {"01 2B 0E 01 00", "01 2B", ReplyFault::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " / " + c.reply);
    EXPECT_EQ(CheckReply(Hex(c.request), Hex(c.reply)), c.fault);
  }
}

// A write is answered by bytes 2..5 of its request. A reply of the right length and function
// code that names another address, value or count answers another write: one that came late.
TEST(ModbusFrame, WriteRepliesRepeatTheirRequest) {
  struct Case {
    const char* request;
    const char* reply;
    ReplyFault fault;
  } cases[] = {
      // Function 6: register 30 := FFFF.
      {"01 06 00 1E FF FF", "01 06 00 1E FF FF", ReplyFault::None},
      {"01 06 00 1E FF FF", "01 06 00 1F FF FF", ReplyFault::Echo},  // register 31
      {"01 06 00 1E FF FF", "01 06 00 1E FF FE", ReplyFault::Echo},  // another value
      // The controller's stop (252) answered by the echo of its halt (100).
      {"0A 06 00 00 00 FC", "0A 06 00 00 00 64", ReplyFault::Echo},
      // Port 1's settings (register 5) answered by the echo of the watchdog (register 12).
      {"0A 06 00 05 00 4C", "0A 06 00 0C 00 1E", ReplyFault::Echo},
      // Function 5: coil 3 on (FF00).
      {"01 05 00 03 FF 00", "01 05 00 03 FF 00", ReplyFault::None},
      {"01 05 00 03 FF 00", "01 05 00 03 00 00", ReplyFault::Echo},  // off
      {"01 05 00 03 FF 00", "01 05 00 04 FF 00", ReplyFault::Echo},  // coil 4
      // Function 16: two registers from 40 (0x28); the data are not repeated.
      {"01 10 00 28 00 02 04 00 01 00 02", "01 10 00 28 00 02", ReplyFault::None},
      {"01 10 00 28 00 02 04 00 01 00 02", "01 10 00 29 00 02", ReplyFault::Echo},
      {"01 10 00 28 00 02 04 00 01 00 02", "01 10 00 28 00 01", ReplyFault::Echo},
      // Function 15: ten coils from 0.
      {"01 0F 00 00 00 0A 02 CD 01", "01 0F 00 00 00 0A", ReplyFault::None},
      {"01 0F 00 00 00 0A 02 CD 01", "01 0F 00 01 00 0A", ReplyFault::Echo},
      {"01 0F 00 00 00 0A 02 CD 01", "01 0F 00 00 00 08", ReplyFault::Echo},
      // Length and function are judged first.
      {"01 06 00 1E FF FF", "01 06 00 1F FF", ReplyFault::Length},
      {"01 06 00 1E FF FF", "01 86 02", ReplyFault::Function},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " / " + c.reply);
    EXPECT_EQ(CheckReply(Hex(c.request), Hex(c.reply)), c.fault);
  }
}

// The 7010 module's raw read reuses function 4 with four type codes where the register range
// stands: read as a register request, 07 07 would ask for 1799 registers.
TEST(ModbusFrame, ReplyDataBytesOverrideTheRequest) {
  const Bytes raw = Hex("F7 04 07 07 07 07");
  EXPECT_EQ(ExpectedReplyLength(raw), std::nullopt);
  EXPECT_EQ(ExpectedReplyLength(raw, 8), 11u);
  struct Case {
    const char* reply;
    ReplyFault fault;
  } cases[] = {
      {"F7 04 08 FF FF 00 64 80 00 7F FF", ReplyFault::None},
      {"F7 04 08 FF FF 00 64 80 00 7F", ReplyFault::Length},        // one byte short
      {"F7 04 08 FF FF 00 64 80 00 7F FF 00", ReplyFault::Length},  // one byte more
      {"F7 04 06 FF FF 00 64 80 00 7F FF", ReplyFault::Length},     // count disagrees
      {"F7 04 06 FF FF 00 64 80 00", ReplyFault::Length},           // consistent, but not 8
      {"F6 04 08 FF FF 00 64 80 00 7F FF", ReplyFault::Address},
      {"F7 84 04", ReplyFault::Function},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(CheckReply(raw, Hex(c.reply), 8), c.fault);
  }
  // Over RTU the reply ends at 11 bytes and its CRC.
  const Bytes reply = RtuFrame(Hex("F7 04 08 FF FF 00 64 80 00 7F FF"));
  for (std::size_t n = 0; n < reply.size(); ++n) {
    EXPECT_FALSE(RtuReplyComplete(raw, std::span(reply).first(n), 8)) << n;
  }
  EXPECT_TRUE(RtuReplyComplete(raw, reply, 8));
}

TEST(ModbusFrame, RtuReplyIsCompleteAtItsLengthWithItsCrc) {
  const Bytes request = Hex("01 04 00 01 00 01");
  const Bytes reply = Hex("01 04 02 12 34 B4 47");
  for (std::size_t n = 0; n < reply.size(); ++n) {
    EXPECT_FALSE(RtuReplyComplete(request, std::span(reply).first(n))) << n;
  }
  EXPECT_TRUE(RtuReplyComplete(request, reply));
  EXPECT_FALSE(RtuReplyComplete(request, Hex("01 04 02 12 34 B4 48")));        // CRC wrong
  EXPECT_FALSE(RtuReplyComplete(request, Hex("01 04 02 12 34 B4 47 00")));     // longer
  EXPECT_TRUE(RtuReplyComplete(request, Hex("01 84 02 C2 C1")));               // exception: 5 bytes
  EXPECT_TRUE(RtuReplyComplete(request, Hex("02 04 02 12 34 F0 47")));         // other node, same length
  // A function the request does not know the length of ends where the CRC matches.
  EXPECT_TRUE(RtuReplyComplete(Hex("01 14 04 00 00 13 01 56"), Hex("01 14 04 00 00 13 01 35 E4")));
}

TEST(ModbusFrame, TcpReplyIsFramedByItsHeader) {
  struct Case {
    const char* received;
    TcpReply::Status status;
    std::size_t length;
  } cases[] = {
      {"", TcpReply::Incomplete, 0},
      {"00 00 00 00 00", TcpReply::Incomplete, 0},
      {"00 00 00 00 00 05 01 04 02", TcpReply::Incomplete, 0},
      {"00 00 00 00 00 05 01 04 02 12 34", TcpReply::Complete, 5},
      {"00 07 00 00 00 05 01 04 02 12 34 99", TcpReply::Complete, 5},  // transaction id not compared
      {"00 00 00 01 00 05 01 04 02 12 34", TcpReply::Invalid, 0},      // protocol id 1
      {"00 00 00 00 00 01 01", TcpReply::Invalid, 0},                  // no room for a function
      {"00 00 00 00 00 00", TcpReply::Invalid, 0},
      {"00 00 00 00 00 FF", TcpReply::Invalid, 0},
      {"00 00 00 00 01 05", TcpReply::Invalid, 0},
      {"00 00 00 00 00 02 01 04", TcpReply::Complete, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.received);
    const TcpReply r = FrameTcpReply(Hex(c.received));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.length, c.length);
  }
}

// Random and cut replies against every kind of request: the checks never read past a reply
// (the sanitizer build watches), and only a well-formed reply passes.
TEST(ModbusFrame, RandomAndTruncatedRepliesNeverPassUnlessWellFormed) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  const Bytes requests[] = {Hex("01 04 00 01 00 01"), Hex("01 03 00 00 00 04"),
                            Hex("01 01 00 00 00 0A"), Hex("01 06 00 1E FF FF"),
                            Hex("01 14 02 00 00 13 04"), Hex("01 14 04 00 00 13 01 56")};
  for (const Bytes& request : requests) {
    const auto expected = ExpectedReplyLength(request);
    for (int round = 0; round < 3000; ++round) {
      const std::size_t size = static_cast<std::size_t>(byte(random)) % 24;
      Bytes reply(size);
      for (auto& b : reply) b = static_cast<std::uint8_t>(byte(random));
      // Half of them start like a real reply so the later checks get exercised too.
      if (round % 2 == 0 && size >= 2) {
        reply[0] = request[0];
        reply[1] = request[1];
        if (size >= 3 && expected) reply[2] = static_cast<std::uint8_t>(*expected - 3);
      }
      const ReplyFault fault = CheckReply(request, reply);
      if (fault == ReplyFault::None && expected) {
        EXPECT_EQ(reply.size(), *expected);
      }

      const Bytes framed = RtuFrame(reply);
      for (std::size_t cut = 0; cut <= framed.size(); ++cut) {
        const auto part = std::span(framed).first(cut);
        if (RtuReplyComplete(request, part)) {
          EXPECT_TRUE(RtuCrcMatches(part));
        }
        const Bytes tcp = [&] {
          Bytes t = WithHeader(reply);
          t.resize(std::min(t.size(), cut + kTcpHeaderSize));
          return t;
        }();
        const TcpReply r = FrameTcpReply(tcp);
        if (r.status == TcpReply::Complete) {
          EXPECT_LE(kTcpHeaderSize + r.length, tcp.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace qvr::test
