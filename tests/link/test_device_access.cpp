/*
 * Checks the device access functions by the frames they send, the values they return and what they
 * leave in the register table, the memory image, the log and the messages. A test queues replies
 * on the in-memory socket with Answer, makes the call, then compares Sent with the expected
 * frames. A call with no queued reply runs into the time-out, which is how the failure cases are
 * made. Replies are used up in the order they were queued.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "link/device_access.h"
#include "link_fixture.h"
#include "model/value_format.h"

namespace qvr::test {
namespace {

using Strings = std::vector<std::string>;

// A reply that never came: the exchange's lines (it reconnects), then the caller's.
const Strings kFailedLog = {"-- start --", "Com Timeout", "Reconnected after a time-out  [127.0.0.1]", "-- start --",
                            "Error"};

// Device access over TCP: the frames sent are read back without their 6-byte header.
class DeviceAccess : public LinkFixture {
 protected:
  // ConnectTcp also clears the log and the messages of the connect, so tests can compare whole
  // logs from an empty start.
  void SetUp() override { socket = &ConnectTcp(); }

  // The device answers the next request with `reply` (address, function, data).
  void Answer(const Bytes& reply) { socket->QueueReply(WithHeader(reply)); }
  // Every request sent, without its header.
  std::vector<Bytes> Sent() const {
    std::vector<Bytes> out;
    for (const Bytes& frame : socket->written) out.emplace_back(frame.begin() + 6, frame.end());
    return out;
  }
  RegisterRecord& Row(int i) { return state.Device.Registers[static_cast<std::size_t>(i)]; }

  // The transfers as the program mirrors them: bytes read land in the device-memory image at
  // `index`, bytes written come from it. A range outside the image passes no bytes at all.
  std::span<std::uint8_t> Image(std::size_t index, std::size_t count) {
    auto& memory = state.Device.DeviceMemory;
    // Compares count with the room left instead of adding it to index, because the sum of two
    // large values could wrap and pass.
    if (index > memory.size() || count > memory.size() - index) return {};
    return std::span(memory).subspan(index, count);
  }
  template <typename Read>
  bool ReadInto(Read read, std::size_t index, int count) {
    // A negative count becomes 0 here; converted directly to std::size_t it would turn into a huge
    // one.
    const auto into = Image(index, static_cast<std::size_t>(std::max(count, 0)));
    // A range outside the image is passed on as a request for 0 bytes, so the refusal comes from
    // the function under test and is logged by it.
    const auto bytes = read(into.empty() ? 0 : count);
    // Copies only when the read succeeded. The copy is bounded by the bytes returned, so these
    // must not be more than were asked for.
    if (bytes) std::copy(bytes->begin(), bytes->end(), into.begin());
    return bytes.has_value();
  }
  bool ReadBytes(std::uint8_t node, std::int32_t address, std::size_t index, int count) {
    return ReadInto([&](int n) { return ReadDeviceBytes(*link, node, address, n); }, index, count);
  }
  bool ReadBytes24(std::uint8_t node, std::int32_t address, std::size_t index, int count) {
    return ReadInto([&](int n) { return ReadDeviceBytes24(*link, node, address, n); }, index, count);
  }
  // The count reaches the function as the span's size; a negative count or a range outside the
  // image becomes an empty span, which it refuses.
  bool WriteBytes(std::uint8_t node, std::int32_t address, std::size_t index, int count) {
    return WriteDeviceBytes(*link, node, address, Image(index, static_cast<std::size_t>(std::max(count, 0))));
  }

  MemoryTransport* socket = nullptr;
};

// Register 13 is 0x0D in the request, and the reply's bytes 12 34 are read high byte first.
TEST_F(DeviceAccess, ReadInputRegister) {
  Answer(Hex("01 04 02 12 34"));
  EXPECT_EQ(ReadInputRegister(*link, 1, 13), 0x1234);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("01 04 00 0D 00 01")});
  EXPECT_EQ(Row(13).Value, 0);  // reads leave the table alone

  // No reply is queued for this second read, so it times out and returns no value.
  EXPECT_EQ(ReadInputRegister(*link, 1, 13), std::nullopt);
  EXPECT_EQ(ui.log, kFailedLog);
}

// Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Negatives are sent in two's
// complement and kept as the unsigned word, so -32768 goes out as 80 00 and comes back as 32768.
TEST_F(DeviceAccess, WriteRegisterRoundsAndWrapsNegatives) {
  struct Case {
    double value;
    const char* sent;
    double kept;
  } cases[] = {
      {-1, "01 06 00 1E FF FF", 65535},
      {2.5, "01 06 00 1E 00 02", 2},
      {3.5, "01 06 00 1E 00 04", 4},
      {-32768, "01 06 00 1E 80 00", 32768},
      {65535, "01 06 00 1E FF FF", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    socket->written.clear();
    // A device confirms a single-register write by echoing the request, so the expected frame also
    // serves as the reply.
    Answer(Hex(c.sent));
    double value = c.value;
    EXPECT_TRUE(WriteRegister(*link, state.Device.Registers, 1, 30, value));
    EXPECT_EQ(Sent(), std::vector<Bytes>{Hex(c.sent)});
    // The value is passed by reference and comes back as the number that was sent, which is also
    // what the table row holds.
    EXPECT_EQ(value, c.kept);
    EXPECT_EQ(Row(30).Value, c.kept);
  }
}

// The fixture's connection is to node 1; the write to node 2 succeeds, but row 30 does not take
// its value.
TEST_F(DeviceAccess, WriteRegisterToAnotherNodeLeavesTheTable) {
  Answer(Hex("02 06 00 1E 00 05"));
  double value = 5;
  EXPECT_TRUE(WriteRegister(*link, state.Device.Registers, 2, 30, value));
  EXPECT_EQ(Row(30).Value, 0);
}

TEST_F(DeviceAccess, ValuesThatDoNotFitAreRefusedNotCut) {
  Row(30).Value = 9;
  // -32769 is one below the lowest signed word, and 65535.6 lies within half a unit of the top but
  // would round to 65536.
  for (double v : {70000.0, -32769.0, 65535.6, std::nan("")}) {
    SCOPED_TRACE(v);
    double value = v;
    EXPECT_FALSE(WriteRegister(*link, state.Device.Registers, 1, 30, value));
    // NaN is not equal to itself, so an unchanged NaN needs its own check.
    EXPECT_TRUE(std::isnan(v) ? std::isnan(value) : value == v);
  }
  // The first value is 2 to the power 32, one above the largest unsigned number of 32 bits; the
  // second is one below the smallest signed one.
  for (double v : {4294967296.0, -2147483649.0}) {
    double value = v;
    EXPECT_FALSE(WriteRegister32(*link, state.Device.Registers, value, true, 40));
  }
  // The largest finite single-precision value is about 3.4e38, so 1e39 has no float to send.
  EXPECT_FALSE(WriteRegisterFloat(*link, state.Device.Registers, 1e39, 50));
  // The limit is 99 characters: with the closing zero they fill 50 registers.
  EXPECT_FALSE(WriteRegisterText(*link, state.Device.Registers, std::string(100, 'x'), 100));
  EXPECT_TRUE(socket->written.empty());
  EXPECT_EQ(Row(30).Value, 9);
  // Four single registers, two 32-bit values and one float give seven equal messages, then the
  // text gives its own.
  EXPECT_EQ(ui.messages, (Strings{"Value out of range", "Value out of range", "Value out of range",
                                  "Value out of range", "Value out of range", "Value out of range",
                                  "Value out of range", "Text too long"}));
  EXPECT_TRUE(ui.log.empty());
}

// With no reply queued the write times out. The stop flag ends up raised even though the log shows
// that the link reconnected.
TEST_F(DeviceAccess, FailedWriteLeavesTheTable) {
  Row(30).Value = 9;
  double value = 5;
  EXPECT_FALSE(WriteRegister(*link, state.Device.Registers, 1, 30, value));
  EXPECT_EQ(Row(30).Value, 9);
  EXPECT_EQ(ui.log, kFailedLog);
  EXPECT_TRUE(state.StopFlag);
}

// The frame has the high word first, but row 40 takes the two words exchanged: 65538 is
// 0x00010002, and the row gets 0x00020001, which is 131073. Where the exchanged value does not fit
// a signed 32-bit row, the frame is still sent, but the call returns false and both rows stay.
TEST_F(DeviceAccess, WriteRegister32SendsTheHighWordFirst) {
  struct Case {
    double value;
    bool isSigned;
    const char* sent;
    double kept;
    std::optional<std::int32_t> row;  // nullopt: the rows keep their values
    std::int32_t next;                 // row 41 after a write: the low word sent
  } cases[] = {
      {65538, true, "01 10 00 28 00 02 04 00 01 00 02", 65538, 131073, 2},
      {-1, true, "01 10 00 28 00 02 04 FF FF FF FF", 4294967295.0, -1, 0xFFFF},
      {-1, false, "01 10 00 28 00 02 04 FF FF FF FF", 4294967295.0, std::nullopt, 0},
      {32768, false, "01 10 00 28 00 02 04 00 00 80 00", 32768, std::nullopt, 0},  // 0x80000000 exchanged
      {32768, true, "01 10 00 28 00 02 04 00 00 80 00", 32768, INT32_MIN, 0x8000},
  };
  constexpr std::uint64_t kBefore = 99;  // a connect other than the link's
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    socket->written.clear();
    // Different starting values, 7 and 8, make it visible when a case leaves the rows untouched.
    SetDeviceValue(Row(40), 7, kBefore);
    SetDeviceValue(Row(41), 8, kBefore);
    // The reply to a multiple write repeats just the start register, 0x28 for 40, and the count of
    // 2.
    Answer(Hex("01 10 00 28 00 02"));
    double value = c.value;
    EXPECT_EQ(WriteRegister32(*link, state.Device.Registers, value, c.isSigned, 40), c.row.has_value());
    EXPECT_EQ(Sent(), std::vector<Bytes>{Hex(c.sent)});
    EXPECT_EQ(value, c.kept);
    EXPECT_EQ(Row(40).Value, c.row.value_or(7));
    EXPECT_EQ(Row(41).Value, c.row ? c.next : 8);
    // Both words of a pair written are of the connect in force.
    const std::uint64_t session = c.row ? link->ConnectCount() : kBefore;
    EXPECT_EQ(Row(40).ReadAtConnect, session);
    EXPECT_EQ(Row(41).ReadAtConnect, session);
  }
}

// A closing zero is added and the bytes are filled up to whole registers: "AB" needs three bytes
// and so takes two registers, "A" fits in one, and the empty text still writes one register of
// zeros.
TEST_F(DeviceAccess, WriteRegisterText) {
  struct Case {
    std::string text;
    const char* sent;
    int registers;
  } cases[] = {
      {"AB", "01 10 00 64 00 02 04 41 42 00 00", 2},
      {"A", "01 10 00 64 00 01 02 41 00", 1},
      {"", "01 10 00 64 00 01 02 00 00", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    socket->written.clear();
    // Row 102 lies beyond the longest text of these cases and shows that the format change stops
    // at the last register written.
    for (int r = 100; r < 103; ++r) Row(r).Format = FmtUInt;
    Answer(Bytes{0x01, 0x10, 0x00, 0x64, 0x00, static_cast<std::uint8_t>(c.registers)});
    EXPECT_TRUE(WriteRegisterText(*link, state.Device.Registers, c.text, 100));
    EXPECT_EQ(Sent(), std::vector<Bytes>{Hex(c.sent)});
    for (int r = 100; r < 103; ++r) EXPECT_EQ(Row(r).Format, r < 100 + c.registers ? FmtStringRam : FmtUInt) << r;
  }

  socket->written.clear();
  Answer(Hex("01 10 00 64 00 32"));
  // The longest text: 99 characters and the zero make 100 bytes, so the count is 0x32 and the byte
  // count 0x64.
  EXPECT_TRUE(WriteRegisterText(*link, state.Device.Registers, std::string(99, 'x'), 100));
  const Bytes sent = Sent().at(0);
  // Seven bytes come before the text: node, function, two for the start, two for the register
  // count and one for the byte count.
  ASSERT_EQ(sent.size(), 7u + 100u);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 7), Hex("01 10 00 64 00 32 64"));
  EXPECT_EQ(sent.back(), 0);
}

TEST_F(DeviceAccess, WriteRegisterFloatLowHalfFirst) {
  struct Case {
    double value;
    const char* first;
    const char* second;
    std::int32_t row50, row51;
  } cases[] = {
      {1.0, "01 06 00 32 00 00", "01 06 00 33 3F 80", 0, 0x3F80},
      {-2.5, "01 06 00 32 00 00", "01 06 00 33 C0 20", 0, -16352},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    socket->written.clear();
    Answer(Hex(c.first));
    Answer(Hex(c.second));
    EXPECT_TRUE(WriteRegisterFloat(*link, state.Device.Registers, c.value, 50));
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Hex(c.first), Hex(c.second)}));
    EXPECT_EQ(Row(50).Value, c.row50);
    EXPECT_EQ(Row(51).Value, c.row51);
  }
}

// A failed first half does not stop the second: two requests go out, the failure lines appear
// twice, the call returns false and both rows keep their values.
TEST_F(DeviceAccess, WriteRegisterFloatTriesTheSecondHalfAfterAFailure) {
  Row(50).Value = 1;
  Row(51).Value = 2;
  EXPECT_FALSE(WriteRegisterFloat(*link, state.Device.Registers, 1.0, 50));
  EXPECT_EQ(socket->written.size(), 2u);
  Strings twice = kFailedLog;
  twice.insert(twice.end(), kFailedLog.begin(), kFailedLog.end());
  EXPECT_EQ(ui.log, twice);
  EXPECT_EQ(Row(50).Value, 1);
  EXPECT_EQ(Row(51).Value, 2);
}

TEST_F(DeviceAccess, ReadDeviceBytesFillsTheImageOnlyOnSuccess) {
  auto& memory = state.Device.DeviceMemory;
  Answer(Hex("01 14 02 11 22 33 44"));
  EXPECT_TRUE(ReadBytes(1, 0x0013, 19, 4));
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("01 14 02 00 00 13 04")});
  EXPECT_EQ(Bytes(memory.begin() + 19, memory.begin() + 23), Hex("11 22 33 44"));

  // No reply, and a reply with fewer bytes than asked for: the image stays.
  Answer(Hex("01 14 02 55 66"));
  // The first round takes the queued reply, which has two bytes instead of four, and logs "Com
  // Error" without a reconnect. The second round finds no reply and times out.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(ReadBytes(1, 0x0013, 19, 4));
    EXPECT_EQ(Bytes(memory.begin() + 19, memory.begin() + 23), Hex("11 22 33 44"));
  }
  Strings expected = {"-- start --", "Com Error", "-- start --", "Error"};
  expected.insert(expected.end(), kFailedLog.begin(), kFailedLog.end());
  EXPECT_EQ(ui.log, expected);
}

// 74565 is 0x012345 and fills all three address bytes of the 24-bit read. The plain read keeps its
// first address byte zero, so -1 wraps to 00 FF FF.
TEST_F(DeviceAccess, MemoryAddressesAndIndexes) {
  Answer(Hex("01 14 05 AA"));
  EXPECT_TRUE(ReadBytes24(1, 74565, 0, 1));
  Answer(Hex("01 14 02 BB"));
  EXPECT_TRUE(ReadBytes(1, -1, 1, 1));  // a negative address wraps to 0xFFFF
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Hex("01 14 05 01 23 45 01"), Hex("01 14 02 00 FF FF 01")}));
  EXPECT_EQ(state.Device.DeviceMemory[0], 0xAA);
  EXPECT_EQ(state.Device.DeviceMemory[1], 0xBB);

  // Transfers that cannot be framed fail like exchanges: "Error" logged, nothing sent.
  socket->written.clear();
  EXPECT_FALSE(ReadBytes(1, 0, 65535, 2));
  EXPECT_FALSE(WriteBytes(1, 0, 0, 0));
  // The count travels in one byte, so 255 is the most a single transfer can carry.
  EXPECT_FALSE(WriteBytes(1, 0, 0, 256));
  EXPECT_FALSE(ReadBytes(1, 65536, 0, 1));
  // Unlike the 16-bit read, the 24-bit one does not wrap a negative address; it refuses it, as it
  // does the first address past 0xFFFFFF.
  EXPECT_FALSE(ReadBytes24(1, -1, 0, 1));
  EXPECT_FALSE(ReadBytes24(1, 0x1000000, 0, 1));
  EXPECT_TRUE(socket->written.empty());
  // Six refused transfers with two lines each; the successful reads before them logged nothing.
  EXPECT_EQ(ui.log.size(), 12u);
  EXPECT_EQ(ui.log.back(), "Error");
}

// The reply repeats the address and the count but not the data byte.
TEST_F(DeviceAccess, WriteDeviceBytesSendsFromTheImage) {
  state.Device.DeviceMemory[0x13] = 0x56;
  Answer(Hex("01 14 04 00 00 13 01"));
  EXPECT_TRUE(WriteBytes(1, 0x13, 0x13, 1));
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("01 14 04 00 00 13 01 56")});
}

// Seventy bytes split into 32, 32 and 6, so the address moves from 0x0100 to 0x0120 and 0x0140 and
// the last frame has count 6.
TEST_F(DeviceAccess, BulkTransfersGoIn32ByteBlocks) {
  auto& memory = state.Device.DeviceMemory;
  // Each byte holds its own offset, so the last one sent must be 69.
  for (std::size_t i = 0; i < 70; ++i) memory[1000 + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 3; ++i) Answer(Hex("01 14 04"));
  EXPECT_TRUE(WriteDeviceMemory(*link, 1, 0x0100, Image(1000, 70)));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 7), Hex("01 14 04 00 01 00 20"));
  EXPECT_EQ(Bytes(sent[1].begin(), sent[1].begin() + 7), Hex("01 14 04 00 01 20 20"));
  EXPECT_EQ(Bytes(sent[2].begin(), sent[2].begin() + 7), Hex("01 14 04 00 01 40 06"));
  EXPECT_EQ(sent[2].size(), 7u + 6u);
  EXPECT_EQ(sent[2].back(), 69);

  // A read that fails halfway stops there.
  socket->written.clear();
  // A reply is queued for the first block alone; the second request times out and the third is not
  // sent.
  Bytes block = Hex("01 14 02");
  block.resize(3 + 32, 0xEE);
  Answer(block);
  EXPECT_FALSE(ReadDeviceMemory(*link, 1, 0x0100, Image(2000, 70)));
  EXPECT_EQ(socket->written.size(), 2u);
  // The first block stays in the image after the failure, while offset 2032, where the second
  // block would begin, is untouched.
  EXPECT_EQ(memory[2000], 0xEE);
  EXPECT_EQ(memory[2032], 0);
}

// The wait callback runs while the outer read is still open. A write tried from there is refused
// at once: it returns false and sends nothing.
TEST_F(DeviceAccess, ARequestDuringAnExchangeLeavesItsBuffersAlone) {
  ui.onWait = [&] {
    ui.onWait = nullptr;
    double value = 3;
    EXPECT_FALSE(WriteRegister(*link, state.Device.Registers, 1, 30, value));
    // The outer reply arrives only after the refused write, so the read is certain to be still
    // waiting when the write is tried.
    socket->Arrive(WithHeader(Hex("01 04 02 12 34")));
  };
  EXPECT_EQ(ModbusTransact(*link, Hex("01 04 00 01 00 01"), true).result, ComOk);
  // Had the inner write used the shared transmit buffer, its own frame, starting 01 06 00 1E,
  // would stand here.
  EXPECT_EQ(Bytes(Buffers().ModbusTxBuffer.begin(), Buffers().ModbusTxBuffer.begin() + 6), Hex("01 04 00 01 00 01"));
  EXPECT_EQ(socket->written.size(), 1u);
}

}  // namespace
}  // namespace qvr::test
