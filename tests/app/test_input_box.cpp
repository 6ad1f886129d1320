#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/input_box_logic.h"
#include "app/startup.h"
#include "util/convert.h"

namespace qvr {
namespace {

struct InputBox : ::testing::Test {
  void SetUp() override {
    state = std::make_unique<AppState>();
    StartUpState(*state, BuildSwitches{}, {});  // row 48: first user register 45
  }
  void SetRegister(int reg, std::int32_t value, std::uint8_t format) {
    state->Device.Registers[static_cast<std::size_t>(reg)].Value = value;
    state->Device.Registers[static_cast<std::size_t>(reg)].Format = format;
  }
  std::unique_ptr<AppState> state;
};

TEST_F(InputBox, HexRegisterShowsFourDigitsAndItsBits) {
  SetRegister(30, 255, FmtHex);
  const auto m = InputBoxModel::ForRegister(*state, 30, '.');
  EXPECT_EQ(m.value(), "00FF");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.bit(i), i < 8) << i;
  EXPECT_FALSE(m.highBitsVisible());
  EXPECT_FALSE(m.labelEnabled());  // 30 is below the first user register
}

TEST_F(InputBox, LongPairWordOrderFollowsTheEdition) {
  SetRegister(50, 1, FmtLong);
  SetRegister(51, 2, FmtInt);
  auto standard = InputBoxModel::ForRegister(*state, 50, '.');
  EXPECT_EQ(standard.value(), "131073");
  EXPECT_TRUE(standard.highBitsVisible());
  EXPECT_TRUE(standard.bit(0));
  EXPECT_TRUE(standard.bit(17));
  EXPECT_TRUE(standard.labelEnabled());

  state->Build.Switches.EditionCustomerRQ = true;
  auto customer = InputBoxModel::ForRegister(*state, 50, '.');
  EXPECT_EQ(customer.value(), "65538");
  EXPECT_TRUE(customer.bit(0));
  EXPECT_TRUE(customer.bit(17));
}

TEST_F(InputBox, BitClicksRecomputeTheValue) {
  SetRegister(60, 0, FmtUInt);
  auto m = InputBoxModel::ForRegister(*state, 60, '.');
  m.ToggleBit(15);
  EXPECT_EQ(m.value(), "32768");
  m.ToggleBit(15);
  EXPECT_EQ(m.value(), "0");
  // Another type shows both panels; bit 16 then counts.
  m.SelectType(0);
  EXPECT_TRUE(m.highBitsVisible());
  m.ToggleBit(16);
  EXPECT_EQ(m.value(), "65536");
}

TEST_F(InputBox, OkWritesByType) {
  struct Case {
    std::uint8_t format;
    const char* text;
    InputBoxModel::Write::Kind kind;
    double number;
  } cases[] = {
      {FmtFloat, "1.5", InputBoxModel::Write::Kind::Float, 1.5},
      {FmtHex, "FF", InputBoxModel::Write::Kind::Word, 65280},
      {FmtUInt, "12abc", InputBoxModel::Write::Kind::Word, 12},
      // A number type whose field holds no finite number writes nothing.
      {FmtBin, "abc", InputBoxModel::Write::Kind::NotANumber, 0},
      {FmtKLong, "-inf", InputBoxModel::Write::Kind::NotANumber, 0},
      {FmtULong, "NaN", InputBoxModel::Write::Kind::NotANumber, 0},
      {FmtLong, "", InputBoxModel::Write::Kind::NotANumber, 0},
      {FmtUInt, " 7", InputBoxModel::Write::Kind::Word, 7},
      {FmtLong, "-5", InputBoxModel::Write::Kind::Long, -5},
      {FmtKFlt, "3", InputBoxModel::Write::Kind::None, 0},
      {FmtStringRam, "x", InputBoxModel::Write::Kind::None, 0},
  };
  for (const auto& c : cases) {
    SetRegister(70, 0, c.format);
    auto m = InputBoxModel::ForRegister(*state, 70, '.');
    m.SetValueText(c.text);
    const auto w = m.OkWrite();
    EXPECT_EQ(w.kind, c.kind) << c.text;
    EXPECT_EQ(w.number, c.number) << c.text;
    EXPECT_EQ(w.reg, 70);
    EXPECT_EQ(m.OkFormat(), c.format);
  }
  SetRegister(70, 0, FmtAscii);
  auto text = InputBoxModel::ForRegister(*state, 70, '.');
  text.SetValueText("AB");
  EXPECT_EQ(text.OkWrite().kind, InputBoxModel::Write::Kind::Text);
  EXPECT_EQ(text.OkWrite().text, "AB");
}

// A pair shows and takes its type's range: "uLong" 0 .. 4294967295, "Long" the signed one.
TEST_F(InputBox, UnsignedPairShowsAndTakesNoSign) {
  using Kind = InputBoxModel::Write::Kind;
  struct Shown {
    std::uint8_t format;
    std::int32_t low, high;
    const char* text;
  } shown[] = {
      {FmtULong, 0xFFFF, 0xFFFF, "4294967295"},
      {FmtLong, 0xFFFF, 0xFFFF, "-1"},
      {FmtULong, 0x0000, 0x8000, "2147483648"},
      {FmtLong, 0x0000, 0x8000, "-2147483648"},
      {FmtULong, 0xFFFF, 0x7FFF, "2147483647"},
  };
  for (const Shown& c : shown) {
    SetRegister(90, c.low, c.format);
    SetRegister(91, c.high, FmtUInt);
    const auto m = InputBoxModel::ForRegister(*state, 90, '.');
    EXPECT_EQ(m.value(), c.text);
    const std::uint32_t pair = (static_cast<std::uint32_t>(c.high) << 16) | static_cast<std::uint32_t>(c.low);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m.bit(i), ((pair >> i) & 1u) != 0) << c.text << " bit " << i;
  }

  struct Taken {
    std::uint8_t format;
    const char* text;
    Kind kind;
  } taken[] = {
      {FmtULong, "4294967295", Kind::Long},  {FmtULong, "0", Kind::Long},
      {FmtULong, "4294967296", Kind::OutOfRange}, {FmtULong, "-1", Kind::OutOfRange},
      {FmtULong, "-0.4", Kind::Long},         {FmtULong, "4294967295.6", Kind::OutOfRange},
      {FmtLong, "-1", Kind::Long},            {FmtLong, "-2147483648", Kind::Long},
      {FmtLong, "4294967295", Kind::Long},
  };
  for (const Taken& c : taken) {
    SCOPED_TRACE(c.text);
    SetRegister(90, 0, c.format);
    auto m = InputBoxModel::ForRegister(*state, 90, '.');
    m.SetValueText(c.text);
    EXPECT_EQ(m.OkWrite().kind, c.kind);
    EXPECT_EQ(m.OkFormat(), c.format);
  }
}

// The box reads back what it shows in the user's number settings: on a desktop with a decimal
// comma a "Float" pair holding 12.5 shows 12,5, and OK writes 12.5 again. A point typed there
// is a decimal point all the same.
TEST_F(InputBox, FloatReadsBackWhatItShowsWithTheUsersSeparator) {
  struct Case {
    char point;
    std::int32_t low, high;  // the single's low and high halves
    const char* shown;
  } cases[] = {
      {',', 0x0000, 0x4148, "12,5"},  // 12.5
      {'.', 0x0000, 0x4148, "12.5"},
      {',', 0x0000, 0xBF40, "-0,75"},  // -0.75
      {',', 0xCCCD, 0x3DCC, "0,100000001"},  // the single nearest 0.1, to nine digits
      {',', 0x0000, 0x4B80, "16777216"},  // 2^24: no separator at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    SetRegister(100, c.low, FmtFloat);
    SetRegister(101, c.high, FmtUInt);
    const auto m = InputBoxModel::ForRegister(*state, 100, c.point);
    EXPECT_EQ(m.value(), c.shown);
    const auto w = m.OkWrite();
    ASSERT_EQ(w.kind, InputBoxModel::Write::Kind::Float);
    // Written back as the single the pair holds.
    const auto bytes = FloatToBytes(w.number);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(((*bytes)[0] << 8) | (*bytes)[1], c.high);
    EXPECT_EQ(((*bytes)[2] << 8) | (*bytes)[3], c.low);
  }

  struct Typed {
    char point;
    const char* text;
    double number;
  } typed[] = {
      {',', "0,75", 0.75}, {',', "0.75", 0.75}, {',', "12,5 V", 12.5}, {',', " -3,25", -3.25},
      {'.', "0.75", 0.75}, {'.', "0,75", 0},  // a comma is no decimal point where the user's is one
  };
  for (const Typed& c : typed) {
    SCOPED_TRACE(c.text);
    SetRegister(100, 0, FmtFloat);
    auto m = InputBoxModel::ForRegister(*state, 100, c.point);
    m.SetValueText(c.text);
    EXPECT_EQ(m.OkWrite().number, c.number);
  }
}

// A number that goes on with another separator and a digit cannot be told apart: "0,75" where
// the decimal point is a point would write 0, "1.234,5" where it is a comma 1.234. OK refuses
// it; a number followed by letters, or by a separator and no digit, is that number.
TEST_F(InputBox, ANumberGoingOnWithAnotherSeparatorIsRefused) {
  using Kind = InputBoxModel::Write::Kind;
  struct Case {
    char point;
    std::uint8_t format;
    const char* text;
    Kind kind;
    double number;
  } cases[] = {
      {'.', FmtFloat, "0,75", Kind::NotANumber, 0},
      {'.', FmtFloat, "1,5e3", Kind::NotANumber, 0},
      {'.', FmtFloat, "1,234", Kind::NotANumber, 0},
      {'.', FmtFloat, "1e3,5", Kind::NotANumber, 0},
      {'.', FmtFloat, "12.5.3", Kind::NotANumber, 0},
      {'.', FmtFloat, "12,5abc", Kind::NotANumber, 0},
      {'.', FmtInt, "1,000", Kind::NotANumber, 0},
      {'.', FmtLong, "-70,000", Kind::NotANumber, 0},
      {'.', FmtFloat, "0.75", Kind::Float, 0.75},
      {'.', FmtFloat, "12abc", Kind::Float, 12},
      {'.', FmtFloat, "12.", Kind::Float, 12},
      {'.', FmtFloat, "12,", Kind::Float, 12},
      {'.', FmtFloat, "1e3", Kind::Float, 1000},
      {',', FmtFloat, "1.234,5", Kind::NotANumber, 0},
      {',', FmtFloat, "1,234.5", Kind::NotANumber, 0},
      {',', FmtFloat, "1.234.567", Kind::NotANumber, 0},
      {',', FmtUInt, "1.000,0", Kind::NotANumber, 0},
      {',', FmtFloat, "12,5", Kind::Float, 12.5},
      {',', FmtFloat, "12.5", Kind::Float, 12.5},
      {',', FmtFloat, "12,5abc", Kind::Float, 12.5},
      {',', FmtFloat, "12,5.", Kind::Float, 12.5},
      {',', FmtFloat, "1.2345", Kind::Float, 1.2345},  // a point is a decimal point here too
      // but not before exactly three digits: that is this desktop's thousands.
      {',', FmtFloat, "1.234", Kind::NotANumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.point + "' " + c.text);
    SetRegister(110, 0, c.format);
    auto m = InputBoxModel::ForRegister(*state, 110, c.point);
    m.SetValueText(c.text);
    const auto w = m.OkWrite();
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.number, c.number);
  }
}

// The user's grouping mark before a digit goes on with the number as a point or a comma does:
// on a Swiss desktop "1’234.5" would write 1.
TEST_F(InputBox, TheUsersGroupingMarkBeforeADigitIsRefusedToo) {
  using Kind = InputBoxModel::Write::Kind;
  struct Case {
    char point;
    const char* group;
    const char* text;
    Kind kind;
  } cases[] = {
      {'.', "\u2019", "1\u2019234.5", Kind::NotANumber},
      {',', "\u202F", "1\u202F234,5", Kind::NotANumber},
      {'.', "\u2019", "12\u2019s", Kind::Float},
      {'.', "\u2019", "1\u202F234", Kind::Float},  // not this desktop's mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetRegister(110, 0, FmtFloat);
    auto m = InputBoxModel::ForRegister(*state, 110, c.point, c.group);
    m.SetValueText(c.text);
    EXPECT_EQ(m.OkWrite().kind, c.kind);
  }
}

TEST_F(InputBox, FormatNotOfferedSelectsNothingAndIsKept) {
  SetRegister(80, 7, FmtDate);
  const auto m = InputBoxModel::ForRegister(*state, 80, '.');
  EXPECT_FALSE(m.typeIndex().has_value());
  EXPECT_EQ(m.OkWrite().kind, InputBoxModel::Write::Kind::None);
  EXPECT_EQ(m.OkFormat(), FmtDate);
  SetRegister(81, 7, FmtStringRam);
  EXPECT_EQ(InputBoxModel::ForRegister(*state, 81, '.').typeIndex(), 10);
}

// A value the table holds of another device is not offered: the box starts empty with its bits
// clear, and an OK so writes nothing. A value typed, or made with the bits, is written.
TEST_F(InputBox, AValueNotOfTheDeviceInForceIsNotOffered) {
  for (const std::uint8_t format : {FmtUInt, FmtHex, FmtLong, FmtFloat, FmtAscii}) {
    SCOPED_TRACE(static_cast<int>(format));
    SetRegister(100, 0x00FF, format);
    SetRegister(101, 0x00FF, FmtInt);
    auto m = InputBoxModel::ForRegister(*state, 100, '.', {}, std::nullopt);
    EXPECT_EQ(m.value(), "");
    for (int i = 0; i < 32; ++i) EXPECT_FALSE(m.bit(i)) << i;
    EXPECT_EQ(m.OkWrite().kind, InputBoxModel::Write::Kind::None);
    m.SelectType(*m.typeIndex());  // shown again for its type: still nothing
    EXPECT_EQ(m.value(), "");
    m.SetValueText("7");
    EXPECT_NE(m.OkWrite().kind, InputBoxModel::Write::Kind::None);
  }
  auto bits = InputBoxModel::ForRegister(*state, 100, '.', {}, std::nullopt);
  bits.SelectType(0);
  bits.ToggleBit(1);
  EXPECT_EQ(bits.OkWrite().number, 2);
}

// The value offered is the device's of the edit's session: each register shown must have been
// read or written under it, both of a pair. An OK under a later session writes a value only
// when the user typed it: the one read, or bits flipped in it, may be another device's.
TEST_F(InputBox, TheValueOfferedCarriesItsSession) {
  constexpr std::uint64_t kSession = 3;
  const auto held = [this](int reg, std::int32_t value, std::uint8_t format, std::uint64_t session) {
    SetRegister(reg, value, format);
    state->Device.Registers[static_cast<std::size_t>(reg)].ReadAtConnect = session;
  };
  using Kind = InputBoxModel::Write::Kind;

  held(100, 77, FmtUInt, kSession);
  held(101, 5, FmtUInt, kSession - 1);
  auto m = InputBoxModel::ForRegister(*state, 100, '.', {}, kSession);
  EXPECT_EQ(m.value(), "77");
  for (int i = 16; i < 32; ++i) EXPECT_FALSE(m.bit(i)) << i;  // %R101 is of the session before
  EXPECT_EQ(m.OkWrite(kSession).kind, Kind::Word);
  EXPECT_EQ(m.OkWrite(kSession + 1).kind, Kind::None);
  m.ToggleBit(3);  // 77 + 8
  EXPECT_EQ(m.OkWrite(kSession + 1).kind, Kind::None);
  m.SetValueText("12");
  EXPECT_EQ(m.OkWrite(kSession + 1).kind, Kind::Word);
  EXPECT_EQ(m.OkWrite(kSession + 1).number, 12);

  // A pair type needs both words: picked here, it shows nothing; so does a register read
  // before the session.
  m.SelectType(3);  // "Long"
  EXPECT_EQ(m.value(), "");
  EXPECT_EQ(m.OkWrite(kSession).kind, Kind::None);
  held(101, 5, FmtUInt, kSession);
  m.SelectType(3);
  EXPECT_EQ(m.value(), "327757");  // 5 x 65536 + 77
  held(100, 77, FmtUInt, kSession - 1);
  EXPECT_EQ(InputBoxModel::ForRegister(*state, 100, '.', {}, kSession).value(), "");

  // The table keeps a written pair in its first register, words exchanged: the register's own
  // word is the low half. 0x56781234 there means 0x1234 on the device, 0x5678 in %R101.
  held(100, 0x56781234, FmtLong, kSession);
  held(101, 0x5678, FmtInt, kSession);
  EXPECT_EQ(InputBoxModel::ForRegister(*state, 100, '.', {}, kSession).value(), "1450709556");
}

TEST(InputBoxValue, BitPatternEditor) {
  auto m = InputBoxModel::ForValue("5", '.');
  EXPECT_TRUE(m.bit(0));
  EXPECT_FALSE(m.bit(1));
  EXPECT_TRUE(m.bit(2));
  EXPECT_TRUE(m.highBitsVisible());
  m.ToggleBit(1);
  EXPECT_EQ(m.value(), "7");
  auto big = InputBoxModel::ForValue("65538", '.');
  EXPECT_TRUE(big.bit(1));
  EXPECT_TRUE(big.bit(16));
  big.ToggleBit(31);
  EXPECT_EQ(big.value(), "2147549186");
  EXPECT_EQ(InputBoxModel::ForValue("junk", '.').value(), "junk");
}

// The bits show the number the text holds: none for a number that goes on with another
// separator and a digit, as for a text without a number.
TEST(InputBoxValue, BitsOfANumberGoingOnWithAnotherSeparator) {
  struct Case {
    const char* text;
    char point;
    std::uint32_t bits;
  } cases[] = {
      {"1,234", '.', 0},     {"3.5.1", '.', 0},     {"1.234,5", ',', 0},
      {"12,5", ',', 0b1100}, {"12.5", ',', 0b1100}, {"7,", '.', 0b111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto m = InputBoxModel::ForValue(c.text, c.point);
    EXPECT_EQ(m.value(), c.text);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m.bit(i), ((c.bits >> i) & 1u) != 0) << "bit " << i;
  }
}

}  // namespace
}  // namespace qvr
