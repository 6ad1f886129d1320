/*
 * Tests the device-type table that BuildDeviceTable makes from a set of model names and the build
 * switches, and the lookup of a row by its code. Chosen rows are compared field by field with
 * hand-written values, and loops then check rules that hold across the filled rows. The edition
 * and language tests build two tables, patch a copied row with the expected difference and compare
 * whole rows, so an unexpected change in another field fails too. Each test builds its own tables
 * and shares nothing but constants with the others.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "model/device_table.h"
#include "support/block600_names.h"

namespace qvr {
namespace {

constexpr BuildSwitches kPlainBuild{};  // brand A only
constexpr BuildSwitches kFactoryBuild{.EditionFactory = true};
constexpr BuildSwitches kCustomerBuild{.EditionCustomerRQ = true};

// Rows whose Programmable follows the factory switch.
const std::set<int> kFactoryRows = {34, 36, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};

// Returns a reference into the table passed in, so that table must be a named local that outlives
// it; a row taken from a temporary would dangle after the statement.
const DeviceType& Row(const DeviceTypeTable& t, int i) { return t[static_cast<std::size_t>(i)]; }

// Addresses every row shares in the plain build.
DeviceType WithSharedAddresses(DeviceType t) {
  // Takes the row by value and hands the changed copy back, so a case can pass a braced row with
  // just its own fields. ConfigBase follows from two of the others: 512 + 5634 = 6146 = 0x1802.
  t.BlockSize = 512;
  t.BlockBase = 0xB000;
  t.VariableBase = 0x1E00;
  t.ProgramBase = 512;
  t.ProgramMaxSize = 5634;
  t.ConfigBase = 0x1802;
  t.StringBase = 0x8C00;
  return t;
}

// A field that a case leaves out of its braces takes DeviceType's default and is compared all the
// same. Row 9 names no Model, for example, so its Model must be the default one.
struct RowCase {
  int row;
  DeviceType expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in RowCase's namespace.
// Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << "row " << c.row; }

class DeviceTableRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(DeviceTableRows, MatchesTheRowFieldByField) {
  const DeviceTypeTable table = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  const DeviceType& got = Row(table, GetParam().row);
  const DeviceType& want = GetParam().expected;
  // EXPECT carries on after a mismatch, so one run lists each of these fields that differs; the
  // whole-row comparison at the end would not point to the field.
  EXPECT_EQ(got.Code, want.Code);
  EXPECT_EQ(got.Name, want.Name);
  EXPECT_EQ(got.RegisterCount, want.RegisterCount);
  EXPECT_EQ(got.MaxVariables, want.MaxVariables);
  EXPECT_EQ(got.StringCount, want.StringCount);
  EXPECT_EQ(got.BlockCount, want.BlockCount);
  EXPECT_EQ(got.MaxTasks, want.MaxTasks);
  EXPECT_EQ(got.ParamRegCount, want.ParamRegCount);
  EXPECT_EQ(got.ParamRegStart, want.ParamRegStart);
  EXPECT_EQ(got.FirstUserRegister, want.FirstUserRegister);
  EXPECT_EQ(got.VariableRecordSize, want.VariableRecordSize);
  EXPECT_EQ(got.IoCount, want.IoCount);
  EXPECT_EQ(got.HasDisplay, want.HasDisplay);
  EXPECT_EQ(got.Programmable, want.Programmable);
  EXPECT_EQ(got.HasRtc, want.HasRtc);
  EXPECT_EQ(got.HasUsb, want.HasUsb);
  EXPECT_EQ(got.HasPointerArgs, want.HasPointerArgs);
  EXPECT_EQ(got.HasEnableFlag, want.HasEnableFlag);
  EXPECT_EQ(got.HasCsvLogger2, want.HasCsvLogger2);
  EXPECT_EQ(got.HasBlockOperands, want.HasBlockOperands);
  EXPECT_EQ(got.HasSchedule, want.HasSchedule);
  EXPECT_EQ(got.HasBlockNames, want.HasBlockNames);
  EXPECT_EQ(got.Model, want.Model);
  // Addresses and anything not listed above.
  EXPECT_EQ(got, want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceTableRows,
    ::testing::Values(
        RowCase{0, WithSharedAddresses({.Code = "9040", .Name = "ZLV9000", .RegisterCount = 1024,
            .MaxVariables = 32, .StringCount = 0, .BlockCount = 0, .MaxTasks = 16,
            .ParamRegCount = 64, .ParamRegStart = 960, .FirstUserRegister = 26,
            .VariableRecordSize = 16, .IoCount = 0, .Programmable = true, .Model = ModelId::Model9000})},
        RowCase{4, WithSharedAddresses({.Code = "9033", .Name = "ZLV9000-DL-IO", .RegisterCount = 1024,
            .MaxVariables = 32, .MaxTasks = 16, .ParamRegCount = 64, .ParamRegStart = 960,
            .FirstUserRegister = 26, .VariableRecordSize = 16, .IoCount = 4,
            .Programmable = true, .HasRtc = true, .Model = ModelId::Model9000DLIO})},
        RowCase{9, WithSharedAddresses({.Code = "9550", .Name = "QVR500", .RegisterCount = 1024,
            .MaxVariables = 32, .MaxTasks = 0, .ParamRegCount = 64, .ParamRegStart = 960,
            .FirstUserRegister = 26, .VariableRecordSize = 16, .IoCount = 0,
            .HasDisplay = true, .Programmable = true})},
        RowCase{12, WithSharedAddresses({.Code = "3580", .Name = "ZLV3580-MBTCP", .RegisterCount = 1280,
            .MaxVariables = 96, .MaxTasks = 16, .ParamRegCount = 64, .ParamRegStart = 1216,
            .FirstUserRegister = 26, .VariableRecordSize = 16, .Programmable = true})},
        RowCase{23, WithSharedAddresses({.Code = "97B2", .Name = "ZLV9000-USB", .RegisterCount = 1280,
            .MaxVariables = 127, .StringCount = 64, .BlockCount = 8, .MaxTasks = 16,
            .ParamRegCount = 64, .ParamRegStart = 1216, .FirstUserRegister = 34,
            .VariableRecordSize = 16, .IoCount = 4, .Programmable = true, .HasRtc = true,
            .HasUsb = true, .HasPointerArgs = true, .HasCsvLogger2 = true,
            .HasBlockOperands = true, .Model = ModelId::Model9000USB})},
        RowCase{29, WithSharedAddresses({.Code = "9612", .Name = "ZLV9000-USB", .RegisterCount = 1280,
            .MaxVariables = 127, .StringCount = 128, .BlockCount = 8, .MaxTasks = 16,
            .ParamRegCount = 64, .ParamRegStart = 1216, .FirstUserRegister = 26,
            .VariableRecordSize = 16, .IoCount = 4, .Programmable = true, .HasUsb = true,
            .HasBlockOperands = true, .HasBlockNames = true, .Model = ModelId::Model9000USB})},
        RowCase{31, WithSharedAddresses({.Code = "99A2", .Name = "ZLV9011-USB", .RegisterCount = 1280,
            .MaxVariables = 127, .StringCount = 128, .BlockCount = 16, .MaxTasks = 16,
            .ParamRegCount = 128, .ParamRegStart = 1152, .FirstUserRegister = 35,
            .VariableRecordSize = 16, .IoCount = 4, .Programmable = true, .HasRtc = true,
            .HasUsb = true, .HasPointerArgs = true, .HasCsvLogger2 = true,
            .HasBlockOperands = true, .HasSchedule = true, .HasBlockNames = true,
            .Model = ModelId::Model9011USB})},
        RowCase{35, WithSharedAddresses({.Code = "1340", .Name = "PARVO3011", .RegisterCount = 1280,
            .MaxVariables = 1, .StringCount = 1, .BlockCount = 32, .MaxTasks = 32,
            .ParamRegCount = 64, .ParamRegStart = 1216, .FirstUserRegister = 39,
            .VariableRecordSize = 32, .IoCount = 3, .Programmable = true,
            .HasEnableFlag = true, .HasBlockOperands = true, .HasBlockNames = true,
            .Model = ModelId::ModelPARVO3011})},
        RowCase{37, WithSharedAddresses({.Code = "955A", .Name = "ZLV9550AI", .RegisterCount = 1024,
            .MaxVariables = 32, .MaxTasks = 0, .ParamRegCount = 64, .ParamRegStart = 960,
            .FirstUserRegister = 27, .VariableRecordSize = 32, .HasDisplay = true,
            .Programmable = true, .Model = ModelId::Model9550AI})},
        RowCase{38, WithSharedAddresses({.Code = "8210", .Name = "ZLV8148", .RegisterCount = 1280,
            .MaxVariables = 255, .StringCount = 128, .BlockCount = 32, .MaxTasks = 32,
            .ParamRegCount = 64, .ParamRegStart = 1216, .FirstUserRegister = 45,
            .VariableRecordSize = 32, .IoCount = 16, .HasPointerArgs = true,
            .HasBlockOperands = true, .HasBlockNames = true, .Model = ModelId::Model8148})},
        RowCase{48, WithSharedAddresses({.Code = "8C00", .Name = "ZLV8011", .RegisterCount = 1280,
            .MaxVariables = 255, .StringCount = 128, .BlockCount = 32, .MaxTasks = 32,
            .ParamRegCount = 64, .ParamRegStart = 1216, .FirstUserRegister = 45,
            .VariableRecordSize = 32, .IoCount = 0, .Programmable = false,
            .HasPointerArgs = true, .HasBlockOperands = true, .HasBlockNames = true,
            .Model = ModelId::Model8011})}),
    [](const ::testing::TestParamInfo<RowCase>& p) { return "Row" + std::to_string(p.param.row); });
// clang-format on

TEST(DeviceTable, CodesAreUniqueFourUpperCaseHexDigits) {
  const DeviceTypeTable table = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  // The second member of insert's result is false when the code is already there, so a repeat is
  // reported at the later row. FindDeviceTypeByCode gives the last match, so a shared code would
  // put the earlier row out of reach.
  std::set<std::string> codes;
  for (int i = 0; i < kFilledDeviceTypes; ++i) {
    const std::string& code = Row(table, i).Code;
    SCOPED_TRACE("row " + std::to_string(i));
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(code.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_TRUE(codes.insert(code).second) << "duplicate " << code;
  }
}

TEST(DeviceTable, SharedAddressesAndDerivedFieldsHoldInEveryRow) {
  const DeviceTypeTable table = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  for (int i = 0; i < kFilledDeviceTypes; ++i) {
    const DeviceType& t = Row(table, i);
    SCOPED_TRACE("row " + std::to_string(i));
    // The parameter registers are counted back from the end: 1024 - 64 = 960, 1280 - 64 = 1216,
    // and in row 31, with 128 of them, 1280 - 128 = 1152.
    EXPECT_EQ(t.ParamRegStart, t.RegisterCount - t.ParamRegCount);
    EXPECT_EQ(t.ConfigBase, t.ProgramBase + t.ProgramMaxSize);
    EXPECT_EQ(t.BlockSize, 512);
    EXPECT_EQ(t.BlockBase, 0xB000);
    EXPECT_EQ(t.VariableBase, 0x1E00);
    EXPECT_EQ(t.ProgramBase, 512);
    EXPECT_EQ(t.ProgramMaxSize, 5634);
    EXPECT_EQ(t.ConfigBase, 0x1802);
    EXPECT_EQ(t.StringBase, 0x8C00);
    // Pins the result as well as the formula, since wrong counts could still agree with a wrong
    // start.
    const int expectedStart = t.RegisterCount == 1024 ? 960 : (i == 31 ? 1152 : 1216);
    EXPECT_EQ(t.ParamRegStart, expectedStart);
  }
}

TEST(DeviceTable, OnlyRow29IsAUsbRowWithoutClockAndOnly9And37HaveADisplay) {
  const DeviceTypeTable table = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  // Row numbers are collected and compared as sets, so a failure prints which rows are extra or
  // missing. The last two sets are equal: in this build a filled row has a display exactly when
  // its MaxTasks is 0.
  std::set<int> usbWithoutClock;
  std::set<int> withDisplay;
  std::set<int> withoutTasks;
  for (int i = 0; i < kFilledDeviceTypes; ++i) {
    const DeviceType& t = Row(table, i);
    if (t.HasUsb && !t.HasRtc) usbWithoutClock.insert(i);
    if (t.HasDisplay) withDisplay.insert(i);
    if (t.MaxTasks == 0) withoutTasks.insert(i);
  }
  EXPECT_EQ(usbWithoutClock, (std::set<int>{29}));
  EXPECT_EQ(withDisplay, (std::set<int>{9, 37}));
  EXPECT_EQ(withoutTasks, (std::set<int>{9, 37}));
}

TEST(DeviceTable, RowsFortyNineAndFiftyStayEmpty) {
  // The factory switch is on here to show that it does not fill these rows either.
  const DeviceTypeTable table = BuildDeviceTable(test::Block600Names(), kFactoryBuild);
  EXPECT_EQ(Row(table, 49), DeviceType{});
  EXPECT_EQ(Row(table, 50), DeviceType{});
}

TEST(DeviceTable, FactoryEditionMakesThirteenRowsProgrammableAndNothingElse) {
  const DeviceTypeTable plain = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  const DeviceTypeTable factory = BuildDeviceTable(test::Block600Names(), kFactoryBuild);
  for (int i = 0; i < kDeviceTypeRows; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    // A copy, because a listed row gets its flag changed before the comparison. With that one
    // difference levelled, the whole-row check shows that nothing else in the row moved. The loop
    // runs to kDeviceTypeRows, so the empty rows are compared as well.
    DeviceType p = Row(plain, i);
    const DeviceType& f = Row(factory, i);
    if (kFactoryRows.count(i) != 0) {
      EXPECT_FALSE(p.Programmable);
      EXPECT_TRUE(f.Programmable);
      p.Programmable = true;
    }
    EXPECT_EQ(p, f);
  }
  // Row 35 is programmable in every edition.
  EXPECT_TRUE(Row(plain, 35).Programmable);
}

TEST(DeviceTable, CustomerEditionChangesOnlyRow32) {
  const DeviceTypeTable plain = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  const DeviceTypeTable customer = BuildDeviceTable(test::Block600Names(), kCustomerBuild);
  const DeviceType& c32 = Row(customer, 32);
  EXPECT_EQ(c32.ParamRegCount, 128);
  EXPECT_EQ(c32.ParamRegStart, 1152);
  EXPECT_EQ(c32.ProgramMaxSize, 7664);
  // ConfigBase is not the end of the program area here: 512 + 7664 = 8176 = 0x1FF0, while the row
  // has 0x5CF0. The sum checked for the plain build must not be expected of this row in the
  // customer build.
  EXPECT_EQ(c32.ConfigBase, 0x5CF0);
  EXPECT_EQ(c32.ProgramBase, 512);

  // Copied so that four fields can be set to the customer values; the comparison after that proves
  // that no fifth field differs.
  DeviceType p32 = Row(plain, 32);
  EXPECT_EQ(p32.ParamRegCount, 64);
  EXPECT_EQ(p32.ParamRegStart, 1216);
  EXPECT_EQ(p32.ProgramMaxSize, 5634);
  EXPECT_EQ(p32.ConfigBase, 0x1802);
  p32.ParamRegCount = 128;
  p32.ParamRegStart = 1152;
  p32.ProgramMaxSize = 7664;
  p32.ConfigBase = 0x5CF0;
  EXPECT_EQ(p32, c32);

  for (int i = 0; i < kDeviceTypeRows; ++i) {
    if (i != 32) {
      EXPECT_EQ(Row(plain, i), Row(customer, i)) << "row " << i;
    }
  }
}

TEST(DeviceTable, NamesAreEmptyBeforeTheModelNamesAreLoadedExceptTheFixedOnes) {
  // Rows 9 and 12 do not take their names from the ModelNameSet, so they are named even when it is
  // empty. For the other rows a missing model name must give an empty text.
  const DeviceTypeTable table = BuildDeviceTable(ModelNameSet{}, kPlainBuild);
  for (int i = 0; i < kFilledDeviceTypes; ++i) {
    const std::string& name = Row(table, i).Name;
    if (i == 9) {
      EXPECT_EQ(name, "QVR500");
    } else if (i == 12) {
      EXPECT_EQ(name, "ZLV3580-MBTCP");
    } else {
      EXPECT_EQ(name, "") << "row " << i;
    }
  }
}

TEST(DeviceTable, NamesFollowTheLoadedModelNames) {
  const DeviceTypeTable table = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  // Some rows share a name, such as 3 and 4 or 10 and 13, so a name does not identify a row, but
  // its code does. Rows in neither this list nor the row cases are just required to have some
  // name.
  const std::pair<int, const char*> cases[] = {
      {1, "ZLV9000-IO"},  {2, "ZLV9000-DL"},  {3, "ZLV9000-DL-IO"}, {4, "ZLV9000-DL-IO"},
      {5, "ZLV9000-USB"}, {6, "ZLV9011"},     {7, "ZLV9011-DL"},    {8, "ZLV9011-USB"},
      {10, "ZLV3011"},    {11, "ZLV5028"},    {13, "ZLV3011"},      {14, "ZLV9011-DL"},
      {34, "ZLV8130"},    {36, "ZLV8188"},    {39, "ZLV8014"},      {40, "ZLV8015"},
      {41, "ZLV8016"},    {42, "ZLV8017-I"},  {43, "ZLV8017-V"},    {44, "ZLV8018"},
      {45, "ZLV8019"},    {46, "ZLV8022"},    {47, "ZLV8024"},
  };
  for (const auto& [row, name] : cases) EXPECT_EQ(Row(table, row).Name, name) << "row " << row;
  for (int i = 0; i < kFilledDeviceTypes; ++i) EXPECT_FALSE(Row(table, i).Name.empty()) << i;
}

TEST(DeviceTable, ALanguageSwitchChangesOnlyTheNames) {
  ModelNameSet other = test::Block600Names();
  other[ModelId::Model8011] = "OTHER-8011";
  other[ModelId::Model9000USB] = "OTHER-USB";
  const DeviceTypeTable before = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  const DeviceTypeTable after = BuildDeviceTable(other, kPlainBuild);
  EXPECT_EQ(Row(after, 48).Name, "OTHER-8011");
  EXPECT_EQ(Row(after, 32).Name, "OTHER-USB");
  EXPECT_EQ(Row(after, 9).Name, "QVR500");
  for (int i = 0; i < kDeviceTypeRows; ++i) {
    // Putting the old name back into the copy makes the whole-row comparison overlook Name and
    // nothing else.
    DeviceType a = Row(after, i);
    a.Name = Row(before, i).Name;
    EXPECT_EQ(a, Row(before, i)) << "row " << i;
  }
}

TEST(DeviceTable, StateOverloadRebuildsFromTheStateNamesAndSwitches) {
  auto state = std::make_unique<AppState>();
  // The state overload reads the switches and the model names from the state and writes the table
  // back into it, so both must be set before the call.
  state->Build.Switches = kFactoryBuild;
  state->Texts.ModelNames = test::Block600Names();
  // Left-overs in any row are replaced: the table is built from scratch.
  state->Device.DeviceTypes[49].Code = "DEAD";
  state->Device.DeviceTypes[48].RegisterCount = 7;
  BuildDeviceTable(*state);
  EXPECT_EQ(state->Device.DeviceTypes, BuildDeviceTable(test::Block600Names(), kFactoryBuild));
  EXPECT_EQ(state->Device.DeviceTypes[48].Name, "ZLV8011");
  EXPECT_TRUE(state->Device.DeviceTypes[48].Programmable);
  EXPECT_EQ(state->Device.DeviceTypes[49], DeviceType{});
}

TEST(FindDeviceTypeByCode, FindsExactCodesOnly) {
  const DeviceTypeTable table = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  EXPECT_EQ(FindDeviceTypeByCode(table, "8C00"), 48);
  EXPECT_EQ(FindDeviceTypeByCode(table, "9040"), 0);
  EXPECT_EQ(FindDeviceTypeByCode(table, "9550"), 9);
  EXPECT_EQ(FindDeviceTypeByCode(table, "955A"), 37);
  // A match needs the same case and length: lower-case letters, a missing digit and a trailing
  // blank each give nullopt.
  EXPECT_EQ(FindDeviceTypeByCode(table, "8c00"), std::nullopt);
  EXPECT_EQ(FindDeviceTypeByCode(table, "8C0"), std::nullopt);
  EXPECT_EQ(FindDeviceTypeByCode(table, "8C00 "), std::nullopt);
  EXPECT_EQ(FindDeviceTypeByCode(table, "FFFF"), std::nullopt);
  // The empty rows 49 and 50 are not searched.
  EXPECT_EQ(FindDeviceTypeByCode(table, ""), std::nullopt);
}

TEST(FindDeviceTypeByCode, TheLastMatchingRowWinsAndRowsPast48AreIgnored) {
  DeviceTypeTable table = BuildDeviceTable(test::Block600Names(), kPlainBuild);
  // Row 0 already has 9040, so two rows match now and the higher index wins; a search that stopped
  // at the first hit would return 0.
  table[40].Code = "9040";
  EXPECT_EQ(FindDeviceTypeByCode(table, "9040"), 40);
  // Row 50 would be the last match if the search went beyond the filled rows, so an unchanged 40
  // shows where it ends.
  table[50].Code = "9040";
  EXPECT_EQ(FindDeviceTypeByCode(table, "9040"), 40);
}

}  // namespace
}  // namespace qvr
