/*
 * Checks the CRC-16 that closes a Modbus RTU frame, the test of a received frame against it, and
 * the conversion between Windows-1252 and UTF-8. Each test feeds fixed input and shares no state
 * with the others. The frame tests pass a callback that collects messages, so both the verdict and
 * the reported text are checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/checksum.h"
#include "util/codepage.h"

namespace qvr {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(Crc16, PublishedCheckValue) {
  const std::string digits = "123456789";
  const auto crc = ComputeCrc16({reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()});
  EXPECT_EQ(crc.value(), 0x4B37);
  EXPECT_EQ(crc.lo, 0x37);
  EXPECT_EQ(crc.hi, 0x4B);
}

// The low byte goes out first, so a CRC of 0x0A60 ends the frame as 60 0A. Empty data leaves the
// start value FFFF.
TEST(Crc16, RtuFramesLowByteFirst) {
  struct Case {
    std::vector<std::uint8_t> request;
    std::uint8_t lo, hi;
  } cases[] = {
      {Bytes({0x01, 0x04, 0x00, 0x01, 0x00, 0x01}), 0x60, 0x0A},
      {Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), 0xC5, 0xCD},
      {{}, 0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    const auto crc = ComputeCrc16(c.request);
    EXPECT_EQ(crc.lo, c.lo);
    EXPECT_EQ(crc.hi, c.hi);
  }
}

TEST(CheckRtuCrc, AcceptsGoodFrameAndNamesTheWrongByte) {
  std::vector<std::string> messages;
  auto record = [&](std::string_view m) { messages.emplace_back(m); };

  EXPECT_TRUE(CheckRtuCrc(Bytes({0x01, 0x04, 0x00, 0x01, 0x00, 0x01, 0x60, 0x0A}), record));
  EXPECT_TRUE(messages.empty());

  // Both CRC bytes are wrong here, yet only the first is reported: the check stops at the low
  // byte.
  EXPECT_FALSE(CheckRtuCrc(Bytes({0x01, 0x04, 0x00, 0x01, 0x00, 0x01, 0x61, 0x0B}), record));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Errore Checksum 1");

  messages.clear();
  EXPECT_FALSE(CheckRtuCrc(Bytes({0x01, 0x04, 0x00, 0x01, 0x00, 0x01, 0x60, 0x0B}), record));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Errore Checksum 2");
}

TEST(CheckRtuCrc, ShortFrameFailsQuietly) {
  int calls = 0;
  auto record = [&](std::string_view) { ++calls; };
  EXPECT_FALSE(CheckRtuCrc(Bytes({0x01}), record));
  EXPECT_FALSE(CheckRtuCrc({}, record));
  EXPECT_EQ(calls, 0);
  // Two bytes are a frame of no data whose CRC is FFFF.
  EXPECT_TRUE(CheckRtuCrc(Bytes({0xFF, 0xFF}), record));
}

TEST(CodePage, Windows1252RoundTrip) {
  EXPECT_EQ(Cp1252ToUtf8("Luned\xEC"), "Lunedì");
  EXPECT_EQ(Utf8ToCp1252("Modalità ÷ €"), "Modalit\xE0 \xF7 \x80");
  // Every byte value must survive the trip, including the five that Windows-1252 leaves undefined.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  // Two stray bytes give two question marks, while a whole character outside the code page gives
  // one.
  EXPECT_EQ(Utf8ToCp1252("\xE2\x82"), "??");  // cut-off sequence
  EXPECT_EQ(Utf8ToCp1252("漢"), "?");
}

}  // namespace
}  // namespace qvr
