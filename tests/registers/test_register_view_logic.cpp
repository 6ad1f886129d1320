/*
 * Checks the plain functions behind a register list: the texts and colours of a row, the block of
 * up to 32 registers that is read, the read itself and the request that zeroes user registers. The
 * text tests put format and value into the state's register table and call RegisterRow, which also
 * looks at the neighbours, because a 32-bit value spans two registers. The communication tests use
 * the fixture's simulated device, which records requests in pdus and can be given a fixed reply. A
 * read stores its result in the table, whereas clearing changes only the device.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "model/value_format.h"
#include "register_fixture.h"
#include "registers/register_view_logic.h"

// The register window's rules without the window: value texts by format, colours, the block
// in sight and its bounds, the block read and the clearing request.
namespace qvr::test {
namespace {

// The position in this list is the format code, since the fixture copies name f to
// ValueFormatNames[f]. The order therefore has to follow the Fmt constants.
constexpr std::array<const char*, 19> kFormatNames = {
    "uInt", "Int", "uLong", "Long", "Float", "K_Flt", "K_Long", "Hex", "ASCII", "Bin",
    "Table", "Direct", "Swap", "String (Ram)", "String (Eprom)", "String (Flash)", "Date", "Time", "Firmware"};

class RegisterView : public RegisterFixture {
 protected:
  RegisterView() {
    for (std::size_t f = 0; f < kFormatNames.size(); ++f) state.Texts.ValueFormatNames[f] = kFormatNames[f];
  }
  // Leaves name, label and changed flag as they are, since the value texts do not need them.
  void Set(int r, std::uint8_t format, std::int32_t value) {
    Reg(r).Format = format;
    Reg(r).Value = value;
  }
};

// ---- value texts ----------------------------------------------------------------------------

struct ValueCase {
  // Printed with a failure, as all cases run through the same lines of one test.
  const char* what;
  std::uint8_t format;
  std::int32_t value;  // register 100
  std::int32_t next;   // register 101 (uInt)
  // Decides which register of an integer pair holds the high word: r + 1 when false, r when true.
  // Floats ignore it.
  bool customer;
  char point;
  const char* text;
  const char* type;
};

// For a pair with 1 in register 100 and 2 in register 101 the usual order gives 2 * 65536 + 1 =
// 131073, and the customer order gives 1 * 65536 + 2 = 65538. The same bits differ by sign between
// formats: words 0xFFFE and 0xFFFF make 0xFFFFFFFE, which is -2 as Long and 4294967294 as uLong.
const ValueCase kValueCases[] = {
    {"uInt shows a written -1 as 65535", FmtUInt, -1, 0, false, '.', "65535", "uInt"},
    {"uInt 0", FmtUInt, 0, 0, false, '.', "0", "uInt"},
    {"uInt 65535", FmtUInt, 65535, 0, false, '.', "65535", "uInt"},
    {"Int 65535 is -1", FmtInt, 65535, 0, false, '.', "-1", "Int"},
    {"Int 32768 is -32768", FmtInt, 32768, 0, false, '.', "-32768", "Int"},
    {"Int 32767 stays", FmtInt, 32767, 0, false, '.', "32767", "Int"},
    {"Int written negative stays", FmtInt, -5, 0, false, '.', "-5", "Int"},
    {"Hex 255", FmtHex, 255, 0, false, '.', "00FF", "Hex"},
    {"Hex of a written -1", FmtHex, -1, 0, false, '.', "FFFF", "Hex"},
    {"Hex 0xABCD", FmtHex, 0xABCD, 0, false, '.', "ABCD", "Hex"},
    {"ASCII: low byte first", FmtAscii, 0x4142, 0, false, '.', "BA", "ASCII"},
    {"ASCII: a zero low byte is left out", FmtAscii, 0x4100, 0, false, '.', "A", "ASCII"},
    {"ASCII: a zero high byte shows nothing", FmtAscii, 0x0041, 0, false, '.', "A", "ASCII"},
    {"String (Ram) as ASCII", FmtStringRam, 0x4142, 0, false, '.', "BA", "String (Ram)"},
    {"Bin with the byte gap", FmtBin, 0x8001, 0, false, '.', "10000000 00000001", "Bin"},
    {"Bin 5", FmtBin, 5, 0, false, '.', "00000000 00000101", "Bin"},
    {"Long: high word in r + 1", FmtLong, 1, 2, false, '.', "131073", "Long"},
    {"Long, customer edition: high word in r", FmtLong, 1, 2, true, '.', "65538", "Long"},
    {"uLong as Long", FmtULong, 1, 2, false, '.', "131073", "uLong"},
    {"K_Long as Long", FmtKLong, 1, 2, false, '.', "131073", "K_Long"},
    {"Long is signed", FmtLong, 0xFFFE, 0xFFFF, false, '.', "-2", "Long"},
    {"Long 0xFFFF 0xFFFF is -1", FmtLong, 0xFFFF, 0xFFFF, false, '.', "-1", "Long"},
    {"Long of 0x80000000 is the lowest", FmtLong, 0, 0x8000, false, '.', "-2147483648", "Long"},
    {"uLong has no sign: 0xFFFE 0xFFFF", FmtULong, 0xFFFE, 0xFFFF, false, '.', "4294967294", "uLong"},
    {"uLong 0xFFFF 0xFFFF is 2^32 - 1", FmtULong, 0xFFFF, 0xFFFF, false, '.', "4294967295", "uLong"},
    {"uLong of 0x80000000 is 2^31", FmtULong, 0, 0x8000, false, '.', "2147483648", "uLong"},
    {"uLong, customer edition: 0x8000 in r is the high word", FmtULong, 0x8000, 1, true, '.', "2147483649", "uLong"},
    {"uLong 0", FmtULong, 0, 0, false, '.', "0", "uLong"},
    {"K_Long stays signed", FmtKLong, 0xFFFF, 0xFFFF, false, '.', "-1", "K_Long"},
    {"Long of 0x7FFFFFFF", FmtLong, 0xFFFF, 0x7FFF, false, '.', "2147483647", "Long"},
    // A pair written keeps its value in r, words exchanged: r's own word is the low half, 0x1234.
    {"Long written as 0x12345678", FmtLong, 0x56781234, 0x5678, false, '.', "1450709556", "Long"},
    // -2 = 0xFFFFFFFE, kept exchanged as 0xFFFEFFFF = -65537: r's word 0xFFFF, the high one.
    {"Long written as -2, customer edition", FmtLong, -65537, 0xFFFE, true, '.', "-2", "Long"},
    {"Float 1 (3F80 in r + 1)", FmtFloat, 0, 0x3F80, false, '.', "1.00000", "Float"},
    {"Float with a decimal comma", FmtFloat, 0, 0x3F80, false, ',', "1,00000", "Float"},
    {"Float: same halves in the customer edition", FmtFloat, 0, 0x3F80, true, '.', "1.00000", "Float"},
    {"Float 1.5", FmtFloat, 0, 0x3FC0, false, '.', "1.50000", "Float"},
    {"Float -2.5", FmtFloat, 0, 0xC020, false, '.', "-2.50000", "Float"},
    {"Float 0", FmtFloat, 0, 0, false, '.', "0.00000", "Float"},
    {"Float 0.1 (3DCCCCCD)", FmtFloat, 0xCCCD, 0x3DCC, false, '.', "0.10000", "Float"},
    {"K_Flt shows the stored value", FmtKFlt, 1234, 0, false, '.', "1234", "K_Flt"},
    {"Date shows the stored value", FmtDate, 7, 0, false, '.', "7", "Date"},
    {"Firmware shows the stored value", FmtFirmware, 258, 0, false, '.', "258", "Firmware"},
    {"Table shows the stored value", FmtTable, 3, 0, false, '.', "3", "Table"},
    {"an unnamed code: no type name", 25, 12, 0, false, '.', "12", ""},
};

TEST_F(RegisterView, ValueTextsByFormat) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(c.what);
    state.Build.Switches.EditionCustomerRQ = c.customer;
    // Register 99 has to hold a single-register format. After a pair format there, register 100
    // would count as its second half and show dashes instead of the value under test.
    Set(99, FmtUInt, 0);
    Set(100, c.format, c.value);
    Set(101, FmtUInt, c.next);
    // The decimal character is passed in here; the other tests leave it to the default.
    const RegisterRowTexts row = RegisterRow(state, 100, c.point);
    EXPECT_EQ(row.value, c.text);
    EXPECT_EQ(row.type, c.type);
  }
}

TEST_F(RegisterView, NameAndLabelComeFromTheTable) {
  Reg(40).Name = "%R40";
  Reg(40).Label = "Level";
  const RegisterRowTexts row = RegisterRow(state, 40);
  EXPECT_EQ(row.name, "%R40");
  EXPECT_EQ(row.label, "Level");
}

// Whether a register is a second half depends only on the format of the one before it. That is why
// the test changes register 100 and looks at the text of 101.
TEST_F(RegisterView, SecondRegisterOfAPairShowsDashesAndNoType) {
  for (std::uint8_t pair : {FmtULong, FmtLong, FmtFloat, FmtKLong}) {
    SCOPED_TRACE(static_cast<int>(pair));
    Set(100, pair, 1);
    Set(101, FmtHex, 2);  // its own format does not matter
    const RegisterRowTexts row = RegisterRow(state, 101);
    EXPECT_EQ(row.value, "---");
    EXPECT_EQ(row.type, "");
  }
  // K_Flt belongs to the single formats although its name resembles Float, so the register after
  // it shows its own value, here as four hexadecimal digits.
  for (std::uint8_t single : {FmtUInt, FmtInt, FmtKFlt, FmtHex, FmtBin}) {
    Set(100, single, 1);
    Set(101, FmtHex, 2);
    EXPECT_EQ(RegisterRow(state, 101).value, "0002");
  }
}

// Register 0 has no predecessor, so the lookup of the previous format must not run for it.
TEST_F(RegisterView, RegisterZeroIsNeverASecondHalf) {
  Set(0, FmtInt, 5);
  EXPECT_EQ(RegisterRow(state, 0).value, "5");
  EXPECT_EQ(RegisterRow(state, 0).type, "Int");
}

TEST_F(RegisterView, PairOnTheLastEntryReadsAMissingHighWordAsZero) {
  // A single format here keeps 2048 from counting as a second half. 2048 is the last entry, so no
  // r + 1 exists and the value is 0 * 65536 + 7.
  Set(2047, FmtUInt, 0);
  Set(2048, FmtLong, 7);
  EXPECT_EQ(RegisterRow(state, 2048).value, "7");
}

// ---- colours --------------------------------------------------------------------------------

TEST(RegisterColours, NameAndLabelByClass) {
  struct Case {
    std::uint8_t cls;
    // Empty means that the class has no colour of its own, as for 4 and 200, which are not among
    // the four named classes.
    std::optional<Rgb> colour;
  };
  const Case cases[] = {
      {RegUser, Rgb{0, 0, 0}},       {RegSystem, Rgb{255, 0, 0}}, {RegSetting, Rgb{255, 0, 0}},
      {RegParameter, Rgb{0, 0, 255}}, {4, std::nullopt},          {200, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cls));
    EXPECT_EQ(ClassColour(c.cls), c.colour);
  }
}

TEST(RegisterColours, ValueByChangedFlag) {
  EXPECT_EQ(ValueColour(true), (Rgb{192, 0, 0}));
  EXPECT_EQ(ValueColour(false), (Rgb{0, 192, 0}));
}

// Even rows get the darker grey and odd rows the lighter one, so the stripe depends on the row
// number and not on the position in sight.
TEST(RegisterColours, RowStripes) {
  EXPECT_EQ(RowBackground(0), (Rgb{224, 224, 224}));
  EXPECT_EQ(RowBackground(1), (Rgb{240, 240, 240}));
  EXPECT_EQ(RowBackground(27), (Rgb{240, 240, 240}));
  EXPECT_EQ(RowBackground(2048), (Rgb{224, 224, 224}));
}

// ---- the block in sight ---------------------------------------------------------------------

TEST(RegisterBlockInSight, StartsAtTheTopRowAndNeverPassesTheLastRegister) {
  struct Case {
    int firstRow, registers;
    RegisterBlock block;
  };
  // The start is the top row, held between 0 and the register count minus 32. Top row 997 of 1024
  // gives 1024 - 32 = 992, so the block ends at 1023 and still covers the rows in sight. With 20
  // registers the limit would be negative, so the start is 0 and the length shrinks to 20.
  const Case cases[] = {
      {0, 1024, {0, 32}},
      {100, 1024, {100, 32}},
      {992, 1024, {992, 32}},     // the last whole block
      {997, 1024, {992, 32}},     // top row at the scroll maximum (1024 - 27): not 997..1028
      {1023, 1024, {992, 32}},
      {1253, 1280, {1248, 32}},   // 1280 - 27
      {2022, 2049, {2017, 32}},   // 2049 - 27: up to register 2048
      {5, 20, {0, 20}},           // fewer registers than a block
      {-3, 64, {0, 32}},
      {0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstRow) + " of " + std::to_string(c.registers));
    EXPECT_EQ(BlockFrom(c.firstRow, c.registers), c.block);
  }
}

TEST_F(RegisterView, ShownRowsFollowTheDeviceTypeWithinTheTable) {
  // The arguments are the register count and the first user register. The count is limited to the
  // table's 2049 entries, and a negative one gives no rows.
  UseDeviceType(1280, 26);
  EXPECT_EQ(ShownRegisterCount(state), 1280);
  UseDeviceType(3000, 26);
  EXPECT_EQ(ShownRegisterCount(state), 2049);
  UseDeviceType(-1, 26);
  EXPECT_EQ(ShownRegisterCount(state), 0);
}

// ---- block read -----------------------------------------------------------------------------

TEST_F(RegisterView, BlockReadStoresValuesAndChangedFlags) {
  for (int i = 0; i < 32; ++i) device->slave.SetHolding(100 + i, static_cast<std::uint16_t>(1000 + i));
  Reg(100).Value = 1000;  // same as the device: not changed
  Reg(101).Value = 5;
  Reg(101).Changed = false;
  Reg(132).Value = 77;  // past the block: untouched

  ASSERT_EQ(ReadRegisterBlock(*link, state.Device.Registers, 100, 32), BlockRead::Done);

  ASSERT_EQ(device->pdus.size(), 1u);
  // One request covers the whole block: node 1, function 04, start 0x0064 = 100 and count 0x0020 =
  // 32.
  EXPECT_EQ(device->pdus[0], (Bytes{0x01, 0x04, 0x00, 0x64, 0x00, 0x20}));
  EXPECT_FALSE(Reg(100).Changed);
  EXPECT_TRUE(Reg(101).Changed);
  EXPECT_EQ(Reg(101).Value, 1001);
  EXPECT_EQ(Reg(131).Value, 1031);
  EXPECT_EQ(Reg(132).Value, 77);

  // Read again: nothing moved, so nothing is marked changed.
  ASSERT_EQ(ReadRegisterBlock(*link, state.Device.Registers, 100, 32), BlockRead::Done);
  // The flag describes the latest read only. Register 101 was marked by the first read and loses
  // the mark when the second brings the same value.
  EXPECT_FALSE(Reg(101).Changed);
  EXPECT_FALSE(Reg(131).Changed);
}

// The comparison uses the stored 32-bit number, not its low 16 bits. As uInt both -1 and 65535
// show the same text, yet the register is marked as changed once.
TEST_F(RegisterView, BlockReadKeepsValuesUnsignedAndReplacesNegativeOnes) {
  device->slave.SetHolding(26, 0xFFFF);
  Reg(26).Value = -1;  // written as -1: differs from the 65535 read
  ASSERT_EQ(ReadRegisterBlock(*link, state.Device.Registers, 26, 1), BlockRead::Done);
  EXPECT_EQ(Reg(26).Value, 65535);
  EXPECT_TRUE(Reg(26).Changed);
}

TEST_F(RegisterView, ReplyWithAWrongByteCountChangesNothing) {
  struct Case {
    const char* what;
    Bytes reply;
  };
  // Replies to "01 04 00 64 00 02" (two registers): only 01 04 04 v v v v is right.
  const Case cases[] = {
      {"byte count 2 for two registers", {0x01, 0x04, 0x02, 0x12, 0x34}},
      {"byte count 6 for two registers", {0x01, 0x04, 0x06, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
      {"byte count 4 with six data bytes", {0x01, 0x04, 0x04, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
      {"exception 02", {0x01, 0x84, 0x02}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left in the record, including the changed flag that is
    // expected to stay false.
    Reg(100) = RegisterRecord{};
    Reg(100).Value = 11;
    Reg(101).Value = 22;
    // Set beforehand, so that a failed read that clears flags is noticed as well as one that sets
    // them.
    Reg(101).Changed = true;
    // The failed read is expected to set the flag and to log the error. Without these resets a
    // later case would pass on what an earlier one left behind.
    state.StopFlag = false;
    ui.log.clear();
    // The lambda refers to c, which is valid because the reply is used within this pass and
    // replaced in the next.
    device->reply = [&c](int, const Bytes&) { return std::optional<Bytes>(c.reply); };
    EXPECT_EQ(ReadRegisterBlock(*link, state.Device.Registers, 100, 2), BlockRead::Failed);
    EXPECT_EQ(Reg(100).Value, 11);
    EXPECT_FALSE(Reg(100).Changed);
    EXPECT_EQ(Reg(101).Value, 22);
    EXPECT_TRUE(Reg(101).Changed);
    EXPECT_TRUE(state.StopFlag);
    EXPECT_NE(std::find(ui.log.begin(), ui.log.end(), "Com Error"), ui.log.end());
  }
}

TEST_F(RegisterView, NoReplyChangesNothing) {
  // A reply without bytes stands for a silent device, and the read ends with a timeout message in
  // the panel.
  device->reply = [](int, const Bytes&) { return std::optional<Bytes>(Bytes{}); };
  Reg(40).Value = 3;
  EXPECT_EQ(ReadRegisterBlock(*link, state.Device.Registers, 32, 32), BlockRead::Failed);
  EXPECT_EQ(Reg(40).Value, 3);
  EXPECT_EQ(ui.panels[4], "Com TimeOut");
}

TEST_F(RegisterView, ReadAskedDuringAnotherExchangeSendsNothing) {
  // Inside the wait of one exchange (a click meanwhile) a second read leaves the link alone.
  device->reply = [](int, const Bytes&) { return std::optional<Bytes>(Bytes{}); };
  // Stays empty until the inner read has run, which lets the test tell a refused read from one
  // that was never tried.
  std::optional<BlockRead> nested;
  ui.onWait = [&] {
    // The wait handler may be called several times during one exchange, so the check limits it to
    // one inner read.
    if (!nested) nested = ReadRegisterBlock(*link, state.Device.Registers, 64, 32);
  };
  ReadRegisterBlock(*link, state.Device.Registers, 0, 32);
  ASSERT_TRUE(nested);
  EXPECT_EQ(*nested, BlockRead::Busy);
  // The single request is that of the outer read. Its own result does not matter here, since the
  // device gives no answer.
  EXPECT_EQ(device->pdus.size(), 1u);
}

TEST_F(RegisterView, NotConnectedReadsNothing) {
  state.StopFlag = true;
  DisconnectLink(*link);  // the transport goes with the link
  // The fixture's pointer leads to an object that ended with the link, so it is cleared and must
  // not be used afterwards.
  device = nullptr;
  Reg(0).Value = 9;
  // A missing connection counts as Failed. Busy is kept for a link that is in the middle of an
  // exchange.
  EXPECT_EQ(ReadRegisterBlock(*link, state.Device.Registers, 0, 32), BlockRead::Failed);
  EXPECT_EQ(Reg(0).Value, 9);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Controller not connected"}));
}

// ---- clearing the first user registers ------------------------------------------------------

TEST_F(RegisterView, ClearRequestZeroesSixteenRegistersFromTheFirstUserRegister) {
  state.Link.Connection.NodeAddress = 10;
  Bytes expected = {0x0A, 0x10, 0x00, 0x1A, 0x00, 0x10, 0x20};  // from 26, 16 registers, 32 bytes
  // Seven header bytes and 16 * 2 = 32 zero bytes of data make 39.
  expected.resize(39, 0x00);
  EXPECT_EQ(ClearUserRegistersRequest(state.Link.Connection.NodeAddress, state.CurrentDeviceType()),
            expected);

  UseDeviceType(1280, 35);
  // The low byte of the start address: 35 is 0x23. The node address set above stays in force after
  // the change of device type, so the other bytes remain the same.
  expected[3] = 0x23;
  EXPECT_EQ(ClearUserRegistersRequest(state.Link.Connection.NodeAddress, state.CurrentDeviceType()),
            expected);
}

TEST_F(RegisterView, ClearRequestStopsAtTheLastRegister) {
  UseDeviceType(30, 26);
  // From 26 only 30 - 26 = 4 registers are left, so the count is 4 and the data 8 bytes instead of
  // 16 and 32.
  EXPECT_EQ(ClearUserRegistersRequest(state.Link.Connection.NodeAddress, state.CurrentDeviceType()),
            (Bytes{0x01, 0x10, 0x00, 0x1A, 0x00, 0x04, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}));
  UseDeviceType(26, 26);
  // The first user register lies just past the last register, so nothing is left to clear and the
  // request is empty instead of having a count of 0.
  EXPECT_TRUE(
      ClearUserRegistersRequest(state.Link.Connection.NodeAddress, state.CurrentDeviceType()).empty());
}

TEST_F(RegisterView, ClearZeroesTheDeviceButNotTheTable) {
  // Fills a range wider than the cleared one, so that the registers next to both ends can show a
  // write that goes too far.
  for (int r = 20; r < 50; ++r) device->slave.SetHolding(r, 0x1111);
  Reg(26).Value = 0x1111;
  EXPECT_EQ(ClearUserRegisters(*link, state.CurrentDeviceType()), ComOk);
  EXPECT_EQ(device->slave.Holding(25), 0x1111);
  // Sixteen registers from 26 end at 26 + 16 - 1 = 41; 25 and 42 must keep their contents.
  for (int r = 26; r <= 41; ++r) EXPECT_EQ(device->slave.Holding(r), 0) << r;
  EXPECT_EQ(device->slave.Holding(42), 0x1111);
  // The table still shows the old value. It takes on the zero only when the register is read
  // again.
  EXPECT_EQ(Reg(26).Value, 0x1111);
}

}  // namespace
}  // namespace qvr::test
