#include <gtest/gtest.h>

#include "config/config_codec.h"

// The settings byte, the decoding of what a read returns and the checks of typed fields.
namespace qvr {
namespace {

TEST(SerialSettingsByteCodec, EncodesAndDecodes) {
  struct Case {
    std::uint8_t byte;
    PortCodes codes;
  };
  const Case cases[] = {
      {0x4C, {4, 64, 8}},   // 19200, Odd, 2 stop bits
      {0x23, {3, 32, 0}},   // 9600, Even, 1
      {0x2B, {3, 32, 8}},   // 9600, Even, 2
      {0x07, {7, 0, 0}},    // 115200, None, 1
      {0x60, {0, 96, 0}},   // parity 96: offered by no item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.byte});
    EXPECT_EQ(DecodeSerialSettingsByte(c.byte), c.codes);
    EXPECT_EQ(SerialSettingsByte(c.codes), c.byte);
  }
  // Bits 4 and 7 belong to nothing.
  EXPECT_EQ(DecodeSerialSettingsByte(0x90), (PortCodes{0, 0, 0}));
}

TEST(SerialSettingsByteCodec, Port0BaudByText) {
  EXPECT_EQ(BaudCodeOfText("1200"), 0);
  EXPECT_EQ(BaudCodeOfText("9600"), 3);
  EXPECT_EQ(BaudCodeOfText("115200"), 7);
  EXPECT_EQ(BaudCodeOfText("96000"), 0);  // none of the eight
  EXPECT_EQ(BaudCodeOfText(""), 0);
  EXPECT_STREQ(kBaudTexts[7], "115200");
}

TEST(SerialSettingsByteCodec, SelectionByItemCode) {
  const std::vector<int> parity = {0, 32, 64};
  EXPECT_EQ(SelectByCode(parity, 64, std::nullopt), 2);
  EXPECT_EQ(SelectByCode(parity, 96, 1), 1);  // no match keeps the selection
  EXPECT_EQ(SelectByCode(parity, 96, std::nullopt), std::nullopt);
  EXPECT_EQ(SelectByCode({0, 8}, 8, 0), 1);
}

TEST(ConfigDecoding, FirmwareNameAndFlags) {
  EXPECT_EQ(FirmwareText(0x312E, 0x3048), "1.0H");
  EXPECT_EQ(FirmwareText(0x0100, 0x0307), "1037");
  EXPECT_EQ(FirmwareText(0x0A02, 0x0005), "10205");
  EXPECT_EQ(ModuleNameBytes(0x4142, 0x4344), "BADC");
  EXPECT_EQ(EventFlags(0x0500), (std::array<bool, 3>{true, false, true}));
  EXPECT_EQ(EventFlags(0xF8FF), (std::array<bool, 3>{false, false, false}));  // bits 3..7 ignored
  EXPECT_EQ(EventMask({false, true, false}), 2);
  EXPECT_EQ(EventMask({true, true, true}), 7);
}

TEST(ConfigFields, NodeText) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> node;
  };
  const Case cases[] = {
      {"10", 10}, {" 10 ", 10}, {"0", 0}, {"255", 255}, {"2.5", 2}, {"3.5", 4},
      {"256", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"12a", std::nullopt},
      {"-3", std::nullopt}, {"1,5", std::nullopt}, {"10,000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NodeFromText(c.text), c.node);
  }
}

// On a desktop with a decimal comma and a grouping point, the box reads the comma, still takes a
// keypad's point, and refuses a point shaped as grouping: "10.000" is no node 10.
TEST(ConfigFields, NodeTextOnACommaDesktop) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> node;
  };
  const Case cases[] = {
      {"10", 10}, {"2,5", 2}, {"3,5", 4}, {"2.5", 2}, {"10.000", std::nullopt},
      {"2.500", std::nullopt}, {"1.234", std::nullopt}, {"1.234,5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NodeFromText(NodeEntry(c.text, ',', ".")), c.node);
  }
}

TEST(ConfigFields, ByteAndAddressFields) {
  EXPECT_EQ(ByteField("50"), 50);
  EXPECT_EQ(ByteField(""), 0);       // no number reads 0
  EXPECT_EQ(ByteField("12a"), 12);
  EXPECT_EQ(ByteField("&HFF"), 255);
  EXPECT_EQ(ByteField("255.4"), 255);
  EXPECT_EQ(ByteField("256"), std::nullopt);
  EXPECT_EQ(ByteField("300"), std::nullopt);
  EXPECT_EQ(ByteField("-1"), std::nullopt);

  EXPECT_EQ(NewAddressField("0.6"), std::nullopt);  // compared before rounding
  EXPECT_EQ(NewAddressField("247.4"), std::nullopt);
  EXPECT_EQ(NewAddressField("1"), 1);
}

// A number that goes on with a separator and a digit is none the field can know: "2,5" would be
// 2, "1.000,5" 1. A separator without a digit after it ends the number as letters do.
TEST(ConfigFields, ANumberGoingOnWithAnotherSeparatorIsRefused) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> byte, address;
  } cases[] = {
      {"2,5", std::nullopt, std::nullopt},
      {"1.000,5", std::nullopt, std::nullopt},
      {"12.5.1", std::nullopt, std::nullopt},
      {"1,000", std::nullopt, std::nullopt},
      {"&H1F,5", std::nullopt, std::nullopt},
      {"1e1,5", std::nullopt, std::nullopt},
      {"12,", 12, 12},
      {"12.5.", 12, 12},
      {"12,abc", 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ByteField(c.text), c.byte);
    EXPECT_EQ(NewAddressField(c.text), c.address);
  }
}

TEST(ConfigDates, DateToSTD) {
  EXPECT_EQ(DateToSTD(0), "1970-01-01 00:00:00");
  EXPECT_EQ(DateToSTD(86400), "1970-01-02 00:00:00");
  EXPECT_EQ(DateToSTD(951782400 + 3723), "2000-02-29 01:02:03");
}

}  // namespace
}  // namespace qvr
