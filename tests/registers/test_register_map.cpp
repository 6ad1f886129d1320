/*
 * Builds the register map for chosen rows of the device table and compares the label, format,
 * class and name of single registers with literal expectations. The shared fixture owns one
 * AppState; Select stores the build switches, builds the device table again and picks a row, and
 * BuildRegisterMap then fills Device.Registers, which the Expect helpers read back. Model names
 * and switches therefore have to be set before or through Select, edits to a device row after it,
 * and labels to be kept or overwritten before the rebuild under test. Values and changed flags
 * live in the same records but belong to no rebuild.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/device_table.h"
#include "model/value_format.h"
#include "registers/register_map.h"
#include "support/block600_names.h"
#include "support/device_rows.h"

namespace qvr {
namespace {

using test::kRowZlv9000;
using test::kRowZlv9011Usb;
using test::kRowQvr500;
using test::kRowZlv3011;
using test::kRowZlv5028;
using test::kRowZlv8130;
using test::kRowZlv8014;
using test::kRowZlv8011;

constexpr bool kFull = false;  // full rebuild: user range and parameter block reset
constexpr bool kKeep = true;   // keep user labels and formats

// The helpers take a std::string, so this copy saves a conversion at each call. The expectation
// tables hold const char* and use kReservedLabel itself.
const std::string kRes = kReservedLabel;

class RegisterMap : public ::testing::Test {
 protected:
  // The model names go in before BuildDeviceTable because the display names in the table come from
  // them. Only prefixes 0 to 3 are set, one for each of the classes user, system, setting and
  // parameter; prefix 4 stays empty, which the SetRegisterEntry test relies on.
  void SetUp() override {
    state = std::make_unique<AppState>();
    state->Texts.ModelNames = test::Block600Names();
    for (int c = 0; c < 4; ++c) state->Texts.RegisterPrefixes[static_cast<std::size_t>(c)] = "%R";
    BuildDeviceTable(*state);
  }

  // Builds the whole table again, so a test that changes a field of a row does so after this call.
  // The register table is not reset here: values, flags and leftovers of an earlier row stay until
  // BuildRegisterMap decides about them. Leaving out the switches returns them to their defaults.
  void Select(int row, const BuildSwitches& switches = {}) {
    state->Build.Switches = switches;
    BuildDeviceTable(*state);
    SetStartUpDeviceType(*state, static_cast<std::uint8_t>(row));
  }

  // The const overload serves the Expect helpers; the other one lets a test plant labels, formats
  // and values. Neither checks the index, so i must lie in 0 to kRegisterEntries - 1.
  const RegisterRecord& Reg(int i) const {
    return state->Device.Registers[static_cast<std::size_t>(i)];
  }
  RegisterRecord& Reg(int i) { return state->Device.Registers[static_cast<std::size_t>(i)]; }

  // Checks everything but Name, Value and Changed. The unary plus turns the 8-bit codes into int,
  // so that a failure prints a number and not a character.
  void ExpectEntry(int i, const std::string& label, std::uint8_t format, std::uint8_t cls) const {
    SCOPED_TRACE("register " + std::to_string(i));
    EXPECT_EQ(Reg(i).Label, label);
    EXPECT_EQ(+Reg(i).Format, +format);
    EXPECT_EQ(+Reg(i).Class, +cls);
  }

  // Both ends belong to the range, and a first above last would check nothing at all.
  void ExpectRange(int first, int last, const std::string& label, std::uint8_t format,
                   std::uint8_t cls) const {
    for (int i = first; i <= last; ++i) ExpectEntry(i, label, format, cls);
  }

  std::unique_ptr<AppState> state;
};

// One line of a table for a single device; the device row is chosen before the loop that reads it.
struct Expected {
  int reg;
  const char* label;
  std::uint8_t format;
  std::uint8_t cls;
};

// Registers 0 to 25 are written even by the keeping rebuild, since they follow from the device
// type and not from the user. Register 26 still has the default format FmtUInt afterwards; a full
// rebuild would have made it FmtInt, so the format tells whether the user range was reset.
TEST_F(RegisterMap, Qvr500MatchesNoModelAndGetsTheGenericSystemArea) {
  Select(kRowQvr500);
  BuildRegisterMap(*state, kKeep);
  const Expected expected[] = {
      {0, "RUN", FmtUInt, RegSystem},
      {1, "Firmware[0]", FmtHex, RegSetting},
      {2, "Firmware[1]", FmtHex, RegSetting},
      {3, "Name[0]", FmtAscii, RegSetting},
      {4, "Name[1]", FmtAscii, RegSetting},
      {5, kReservedLabel, FmtUInt, RegSystem},
      {6, "Address", FmtUInt, RegSetting},
      {7, kReservedLabel, FmtUInt, RegSystem},
      {8, "Function Keys", FmtBin, RegSystem},
      {9, "Actual Page", FmtUInt, RegSystem},
      {10, "System Flags", FmtBin, RegSystem},
      {11, "Display Options", FmtBin, RegSystem},
      {12, "WatchDog Time", FmtUInt, RegSetting},
      {13, "PC", FmtUInt, RegSystem},
      {14, "Status[0]", FmtBin, RegSystem},
      {15, "Status[1]", FmtUInt, RegSystem},
      {16, kReservedLabel, FmtUInt, RegSystem},
      {17, kReservedLabel, FmtUInt, RegSystem},
      {18, kReservedLabel, FmtUInt, RegSystem},
      {19, kReservedLabel, FmtUInt, RegSystem},
      {20, "Timers Enable", FmtBin, RegSystem},
      {21, "Time Base Flags", FmtBin, RegSystem},
      {22, kReservedLabel, FmtUInt, RegSystem},
      {23, kReservedLabel, FmtUInt, RegSystem},
      {24, kReservedLabel, FmtUInt, RegSystem},
      {25, kReservedLabel, FmtUInt, RegSystem},
  };
  for (const Expected& e : expected) ExpectEntry(e.reg, e.label, e.format, e.cls);
  // The start-up rebuild leaves the user range alone.
  ExpectEntry(26, "", FmtUInt, RegUser);
}

// The row has 1024 registers: 26 to 959 form the user range and the last 64, from 960, the
// parameter block. Both get an empty label and FmtInt, and they differ only in class.
TEST_F(RegisterMap, Qvr500FullRebuildResetsUserRangeAndParameterBlockOnly) {
  Select(kRowQvr500);
  // Planted after Select and before the rebuild, at an index above 1023, so a reset of the whole
  // table instead of the device's own registers would wipe it.
  Reg(1100).Label = "left by a larger device";
  BuildRegisterMap(*state, kFull);
  ExpectRange(26, 959, "", FmtInt, RegUser);
  ExpectRange(960, 1023, "", FmtInt, RegParameter);
  // Entries past the device's registers keep what an earlier device type left.
  EXPECT_EQ(Reg(1100).Label, "left by a larger device");
  // 1024 is the first entry past the device, and no name is written there either.
  EXPECT_EQ(Reg(1024).Name, "");
}

// Walks the map from end to end: the system area up to 44, user registers from 45, the network
// block from 945 to 959, user registers again, the status and retain entries from 1024 to 1048,
// and the parameter block from 1216 to 1279. The checks on both sides of each border catch a block
// that starts or ends one register off.
TEST_F(RegisterMap, Zlv8011FullRebuild) {
  Select(kRowZlv8011);
  BuildRegisterMap(*state, kFull);
  // Not programmable in this build, no clock, no I/O block, no serial columns.
  ExpectEntry(0, kRes, FmtUInt, RegSystem);
  ExpectEntry(1, "Firmware[0]", FmtHex, RegSetting);
  ExpectEntry(5, kRes, FmtUInt, RegSystem);
  ExpectEntry(6, "Address", FmtUInt, RegSetting);
  ExpectEntry(7, kRes, FmtUInt, RegSystem);
  ExpectRange(8, 9, kRes, FmtUInt, RegSystem);
  ExpectEntry(10, "System Flags", FmtBin, RegSystem);
  ExpectEntry(11, kRes, FmtUInt, RegSystem);
  ExpectEntry(12, "WatchDog Time", FmtUInt, RegSetting);
  ExpectRange(13, 44, kRes, FmtUInt, RegSystem);
  ExpectRange(45, 944, "", FmtInt, RegUser);

  // A four-part address takes two registers with the upper pair first, so 945 holds parts 3 and 2
  // of the IP address and 946 holds parts 1 and 0.
  ExpectEntry(945, "IP[3/2]", FmtHex, RegSystem);
  ExpectEntry(946, "IP[1/0]", FmtHex, RegSystem);
  ExpectEntry(949, "Gateway[3/2]", FmtHex, RegSystem);
  ExpectEntry(954, "DNS2[1/0]", FmtHex, RegSystem);
  ExpectEntry(955, "Option", FmtBin, RegSystem);
  ExpectRange(956, 958, kRes, FmtUInt, RegSystem);
  ExpectEntry(959, "Command", FmtUInt, RegSystem);
  ExpectRange(960, 1023, "", FmtInt, RegUser);
  ExpectEntry(1024, "Status DDNS", FmtUInt, RegSystem);
  ExpectEntry(1025, "Status Email", FmtUInt, RegSystem);
  // Retain[n] sits at 1026 + n. Index 10 gives 1036 and index 19 gives 1045, which checks labels
  // with two digits and the last one before the NTP entries.
  ExpectEntry(1026, "Retain[0]", FmtUInt, RegSystem);
  ExpectEntry(1036, "Retain[10]", FmtUInt, RegSystem);
  ExpectEntry(1045, "Retain[19]", FmtUInt, RegSystem);
  ExpectEntry(1046, "Status NTP [0]", FmtUInt, RegSystem);
  ExpectEntry(1047, "Status NTP [1]", FmtUInt, RegSystem);
  ExpectEntry(1048, kRes, FmtUInt, RegSystem);
  ExpectEntry(1049, "", FmtInt, RegUser);
  // The parameter block has a gap: 1220 to 1223 are reserved system registers here, while the
  // registers before and after them are plain parameters.
  ExpectRange(1216, 1219, "", FmtInt, RegParameter);
  ExpectRange(1220, 1223, kRes, FmtUInt, RegSystem);
  ExpectRange(1224, 1279, "", FmtInt, RegParameter);
  EXPECT_EQ(Reg(1280).Name, "");
}

// The same row with the default switches has both registers reserved, as the test above expects.
// Only the edition switch differs, so it alone brings RUN and PC.
TEST_F(RegisterMap, Zlv8011InTheFactoryEditionGetsRunAndPc) {
  Select(kRowZlv8011, BuildSwitches{.EditionFactory = true});
  BuildRegisterMap(*state, kFull);
  ExpectEntry(0, "RUN", FmtUInt, RegSystem);
  ExpectEntry(13, "PC", FmtUInt, RegSystem);
}

TEST_F(RegisterMap, Zlv3011WithBothFlags) {
  Select(kRowZlv3011);
  BuildRegisterMap(*state, kFull);
  // Only register 18 of the serial ports, as a plain system register.
  ExpectEntry(18, "Port 0 Set (485 slave)", FmtUInt, RegSystem);
  // These are port, error and gateway registers on a controller. An I/O module without them has to
  // show them as reserved, not leave them blank.
  for (int r : {5, 7, 16, 17, 19}) ExpectEntry(r, kRes, FmtUInt, RegSystem);
  ExpectEntry(8, "Digital Inputs", FmtBin, RegSystem);
  ExpectEntry(9, "Digital Outputs", FmtBin, RegSystem);
  ExpectEntry(14, "Status[0]", FmtBin, RegSystem);
  ExpectRange(22, 25, kRes, FmtUInt, RegSystem);
  ExpectEntry(26, "Analog Input[0]", FmtInt, RegSystem);
  ExpectEntry(27, "Analog Input[1]", FmtInt, RegSystem);
  // Reserved entries written by the analog channel rules have FmtInt, whereas those of the common
  // system area, such as 22 to 25 above, have FmtUInt. The format thus shows which step wrote an
  // entry.
  ExpectRange(28, 31, kRes, FmtInt, RegSystem);
  ExpectEntry(32, "Analog Output[0]", FmtInt, RegSystem);
  ExpectEntry(33, "Analog Output[1]", FmtInt, RegSystem);
  ExpectEntry(34, "", FmtInt, RegUser);
  ExpectEntry(928, "Freq[0]", FmtUInt, RegSystem);
  ExpectEntry(931, "Freq[3]", FmtUInt, RegSystem);
  // A counter is a 32-bit Long and takes two registers, so Counter[n] starts at 932 + 2n and
  // Counter[3] at 938. The second half, 933, gets no rule of its own and stays a plain user
  // register.
  ExpectEntry(932, "Counter[0]", FmtLong, RegSystem);
  ExpectEntry(933, "", FmtInt, RegUser);
  ExpectEntry(938, "Counter[3]", FmtLong, RegSystem);
  ExpectEntry(940, "Encoder[0/1]", FmtUInt, RegSystem);
  ExpectEntry(945, "", FmtInt, RegUser);  // no network block
  ExpectEntry(1216, "Input Type[1-0]", FmtHex, RegParameter);
  ExpectEntry(1217, "", FmtInt, RegParameter);

  // The keeping rebuild keeps user labels but rewrites every model rule.
  Reg(34).Label = "tank level";
  // Register 34 is the first user register here, so both its label and its format belong to the
  // user and have to survive.
  Reg(34).Format = FmtFloat;
  Reg(1217).Label = "gain";
  // 26 and 1216 are both set by model rules, one in the system area and one in the parameter
  // block. Changing the label of the first and the format of the second shows that a keeping
  // rebuild restores both fields.
  Reg(26).Label = "overwritten";
  Reg(1216).Format = FmtUInt;
  BuildRegisterMap(*state, kKeep);
  ExpectEntry(34, "tank level", FmtFloat, RegUser);
  ExpectEntry(1217, "gain", FmtInt, RegParameter);
  ExpectEntry(26, "Analog Input[0]", FmtInt, RegSystem);
  ExpectEntry(1216, "Input Type[1-0]", FmtHex, RegParameter);
}

// Registers 8, 9 and 11 are claimed by more than one step. Without a display the first row has 8
// reserved and 11 as the power-up entry, and the second has digital inputs in 8; the display
// labels win only if their step comes after the others.
TEST_F(RegisterMap, DisplayStepRunsLast) {
  // No row of the table has both an I/O block and a display, so give them one.
  Select(kRowZlv8130);
  // Set after Select, because Select builds the table again.
  state->Device.DeviceTypes[kRowZlv8130].HasDisplay = true;
  BuildRegisterMap(*state, kFull);
  ExpectEntry(8, "Function Keys", FmtBin, RegSystem);
  ExpectEntry(9, "Actual Page", FmtUInt, RegSystem);
  ExpectEntry(11, "Display Options", FmtBin, RegSystem);

  Select(1);  // ZLV9000-IO, a controller with an I/O block
  state->Device.DeviceTypes[1].HasDisplay = true;
  BuildRegisterMap(*state, kFull);
  ExpectEntry(8, "Function Keys", FmtBin, RegSystem);
  ExpectEntry(9, "Actual Page", FmtUInt, RegSystem);
  ExpectEntry(11, "Display Options", FmtBin, RegSystem);
}

// Register 30 is a user register on the first type but lies in the channel block of the second.
// The keeping rebuild therefore has to tell the two cases apart by the current type, not by
// whether a label is present.
TEST_F(RegisterMap, KeepingRebuildKeepsAUserLabelUnlessAChannelBlockOwnsTheRegister) {
  Select(kRowZlv9000);
  BuildRegisterMap(*state, kFull);
  Reg(30).Label = "my setpoint";
  Reg(30).Format = FmtFloat;
  BuildRegisterMap(*state, kKeep);
  ExpectEntry(30, "my setpoint", FmtFloat, RegUser);

  // No full rebuild comes between the two types, so the user's label is still in register 30 when
  // the channel block writes over it.
  Select(kRowZlv8014);
  BuildRegisterMap(*state, kKeep);
  ExpectEntry(30, "Input Type [0]", FmtHex, RegSystem);

  // Register 49 is past the first user register of ZLV8014 and still belongs to the block.
  Reg(49).Label = "mine";
  // 49 and 50 are neighbours on the two sides of the block's end and get the same treatment. One
  // loses its label and format and the other keeps them, which fixes the border exactly.
  Reg(49).Format = FmtFloat;
  Reg(50).Label = "mine too";
  Reg(50).Format = FmtFloat;
  BuildRegisterMap(*state, kKeep);
  ExpectEntry(49, "--Break Status [0-3]--", FmtBin, RegSystem);
  ExpectEntry(50, "mine too", FmtFloat, RegUser);
}

// Three runs meet here without a gap: seven settings in 1209 to 1215, sixteen named parameters in
// 1216 to 1231, and unnamed parameters up to 1279.
TEST_F(RegisterMap, Zlv5028FullRebuildFillsTheWholeParameterBlock) {
  Select(kRowZlv5028);
  BuildRegisterMap(*state, kFull);
  ExpectEntry(26, "Analog Input", FmtInt, RegSystem);
  ExpectRange(27, 32, kRes, FmtInt, RegSystem);
  ExpectEntry(33, "Analog Output", FmtInt, RegSystem);
  ExpectEntry(34, "", FmtInt, RegUser);
  ExpectEntry(1208, "", FmtInt, RegUser);
  const char* settings[] = {"Output Type", "Zero In", "Span In",  "Zero Out",
                            "Span Out",    "Input Type", "T 0 (ms)"};
  // The settings lie just below the parameter block and have class system although user registers
  // precede them; the last one is 1209 + 6 = 1215.
  for (int n = 0; n < 7; ++n) ExpectEntry(1209 + n, settings[n], FmtInt, RegSystem);
  const char* params[] = {
      "Input Type (def)", "Output Type (def)", "Zero In (def)", "Span In (def)",
      "Zero Out (def)",   "Span Out (def)",    "1 Lo (prg)",    "1 Hi (prg)",
      "2 Lo (prg)",       "2 Hi (prg)",        "3 Lo (prg)",    "3 Hi (prg)",
      "4 Lo (prg)",       "4 Hi (prg)",        "T on 1/10s (prg)", "T 0  1/10s (prg)",
  };
  // The named parameters end at 1216 + 15 = 1231, so the unnamed rest begins at 1232.
  for (int n = 0; n < 16; ++n) ExpectEntry(1216 + n, params[n], FmtInt, RegParameter);
  ExpectRange(1232, 1279, "", FmtInt, RegParameter);
  // ZLV5028 is no controller: the serial ports stay reserved.
  ExpectEntry(5, kRes, FmtUInt, RegSystem);
  ExpectEntry(18, kRes, FmtUInt, RegSystem);
}

// A controller gets the full set of port registers, and the port settings are hexadecimal with
// class setting. The 3011 module above shows register 18 under the same label but as an unsigned
// system register, so the label alone does not tell the two rules apart.
TEST_F(RegisterMap, Zlv9011UsbSetsRegister34InsideTheUserRange) {
  Select(kRowZlv9011Usb);
  BuildRegisterMap(*state, kFull);
  ExpectEntry(34, "Input Type[1-0]", FmtHex, RegSystem);
  ExpectRange(28, 31, kRes, FmtUInt, RegSystem);  // untouched by the channel block
  ExpectEntry(35, "", FmtInt, RegUser);
  ExpectEntry(5, "Port 1 Set (485 master)", FmtHex, RegSetting);
  ExpectEntry(7, "Port 1 Timeout", FmtUInt, RegSetting);
  ExpectEntry(16, "COM Errors", FmtUInt, RegSystem);
  ExpectEntry(17, "Gateway Mask[L-H]", FmtHex, RegSystem);
  ExpectEntry(18, "Port 0 Set (485 slave)", FmtHex, RegSetting);
  ExpectEntry(19, "Port 2 Set (232 slave)", FmtHex, RegSetting);
  ExpectEntry(22, "RTC[Sec]", FmtHex, RegSystem);
  ExpectEntry(23, "RTC[Min/Hours]", FmtHex, RegSystem);
  ExpectEntry(24, "RTC[Day/Date]", FmtHex, RegSystem);
  ExpectEntry(25, "RTC[Month/Year]", FmtHex, RegSystem);
  ExpectEntry(945, "IP[3/2]", FmtHex, RegSystem);
  ExpectEntry(1048, "Status USB", FmtBin, RegSystem);
  // 1220 to 1223 hold the log directory as text on this type, where the 8011 has reserved entries.
  // 1219 and 1224 make sure that the rule covers just those four.
  ExpectEntry(1219, "", FmtInt, RegParameter);
  ExpectEntry(1220, "Log Dir [0]", FmtAscii, RegParameter);
  ExpectEntry(1223, "Log Dir [3]", FmtAscii, RegParameter);
  ExpectEntry(1224, "", FmtInt, RegParameter);
}

// Like Expected, but each line also names its device row, so one table can cover many models.
struct Spot {
  int row;
  int reg;
  const char* label;
  std::uint8_t format;
  std::uint8_t cls;
};

// Model rules spot-checked after a full rebuild, one line per register.
TEST_F(RegisterMap, ModelRulesAcrossTheTable) {
  // The lines of one row stand together, because the loop below builds a map only when the row
  // changes. Some labels pack two channels into a register: on row 40 register 31 is "[3-2]", the
  // second pair counted from 30, while row 39 uses one register per channel and has channel 3 in
  // 33. Row 47 has three groups of eight from 40, 48 and 56, of which the first four are outputs
  // and the rest are reserved.
  const Spot spots[] = {
      // ZLV9000-IO: controller with an I/O block, no network block.
      {1, 8, "Digital Inputs", FmtBin, RegSystem},
      {1, 939, "", FmtInt, RegUser},
      {1, 945, "", FmtInt, RegUser},
      // ZLV9000-DL-IO: clock.
      {3, 22, "RTC[Sec]", FmtHex, RegSystem},
      // ZLV3580-MBTCP: no model.
      {12, 5, kReservedLabel, FmtUInt, RegSystem},
      {12, 14, "Status[0]", FmtBin, RegSystem},
      // PARVO3011.
      {35, 0, "RUN", FmtUInt, RegSystem},
      {35, 10, kReservedLabel, FmtUInt, RegSystem},
      {35, 11, "PowerUp / Safe ", FmtBin, RegSystem},
      {35, 12, kReservedLabel, FmtUInt, RegSystem},
      {35, 13, kReservedLabel, FmtUInt, RegSystem},
      {35, 14, kReservedLabel, FmtUInt, RegSystem},
      {35, 18, "Port 0 Set (485 slave)", FmtUInt, RegSystem},
      {35, 8, "Digital Inputs", FmtBin, RegSystem},
      {35, 26, "Analog Input [0 - RTD ]", FmtInt, RegSystem},
      {35, 28, "Analog Input [2 - mV  ]", FmtInt, RegSystem},
      {35, 29, "Analog Input [3 - Volt]", FmtInt, RegSystem},
      {35, 35, "Analog Input [9 - mA  ]", FmtInt, RegSystem},
      {35, 36, kReservedLabel, FmtInt, RegSystem},
      {35, 37, "Analog Output [0]", FmtInt, RegSystem},
      {35, 38, "Analog Output [1]", FmtInt, RegSystem},
      {35, 39, "", FmtInt, RegUser},
      // ZLV9550AI.
      {37, 5, kReservedLabel, FmtUInt, RegSystem},
      {37, 16, "COM Errors", FmtUInt, RegSystem},
      {37, 18, "Port 0 Set (485 slave)", FmtHex, RegSetting},
      {37, 26, "Analog Input", FmtInt, RegSystem},
      {37, 27, kReservedLabel, FmtUInt, RegSystem},
      {37, 33, kReservedLabel, FmtUInt, RegSystem},
      {37, 34, "Input type", FmtHex, RegSystem},
      {37, 35, "", FmtInt, RegUser},
      {37, 8, "Function Keys", FmtBin, RegSystem},
      // ZLV8130: digital network module with an I/O block.
      {34, 8, kReservedLabel, FmtUInt, RegSystem},
      {34, 928, kReservedLabel, FmtUInt, RegSystem},
      {34, 932, kReservedLabel, FmtUInt, RegSystem},
      {34, 11, "PowerUp / Safe ", FmtBin, RegSystem},
      {34, 14, kReservedLabel, FmtUInt, RegSystem},
      {34, 30, "Digital Outputs", FmtBin, RegSystem},
      {34, 33, "Digital Inputs Fall Latch", FmtBin, RegSystem},
      {34, 34, "Freq[Dig In 0]", FmtUInt, RegSystem},
      {34, 37, "Freq[Dig In 3]", FmtUInt, RegSystem},
      {34, 38, "Counter[Dig In 0]", FmtLong, RegSystem},
      {34, 39, kReservedLabel, FmtUInt, RegSystem},
      {34, 44, "Counter[Dig In 3]", FmtLong, RegSystem},
      {34, 45, kReservedLabel, FmtUInt, RegSystem},
      {34, 46, "", FmtInt, RegUser},
      {34, 1048, kReservedLabel, FmtUInt, RegSystem},
      // ZLV8188 and ZLV8148.
      {36, 11, "PowerUp / Safe ", FmtBin, RegSystem},
      {36, 30, "Digital Outputs", FmtBin, RegSystem},
      {38, 11, kReservedLabel, FmtUInt, RegSystem},
      {38, 30, kReservedLabel, FmtUInt, RegSystem},
      {38, 31, "Digital Inputs", FmtBin, RegSystem},
      {38, 32, "Digital Inputs Rise Latch", FmtBin, RegSystem},
      // ZLV8014 (four channels).
      {39, 29, kReservedLabel, FmtInt, RegSystem},
      {39, 33, "Input Type [3]", FmtHex, RegSystem},
      {39, 34, kReservedLabel, FmtInt, RegSystem},
      {39, 35, "--Enabled channels [0-3]--", FmtBin, RegSystem},
      {39, 43, "Analog Input [3]", FmtInt, RegSystem},
      {39, 48, kReservedLabel, FmtInt, RegSystem},
      {39, 49, "--Break Status [0-3]--", FmtBin, RegSystem},
      {39, 50, "", FmtInt, RegUser},
      // ZLV8015 (eight channels, own input labels).
      {40, 31, "Input Type [3-2]", FmtHex, RegSystem},
      {40, 35, kReservedLabel, FmtInt, RegSystem},
      {40, 40, "Analog Input [0 - mA]", FmtInt, RegSystem},
      {40, 41, "Analog Input [1 - V]", FmtInt, RegSystem},
      {40, 44, "Analog Input [4- mA]", FmtInt, RegSystem},
      {40, 46, "Analog Input [6- mA]", FmtInt, RegSystem},
      {40, 47, "Analog Input [7 - V]", FmtInt, RegSystem},
      {40, 49, "--Break Status [0-7]--", FmtBin, RegSystem},
      // ZLV8016 shares the four-channel block.
      {41, 30, "Input Type [0]", FmtHex, RegSystem},
      // ZLV8017-I, ZLV8017-V, ZLV8018, ZLV8019.
      {42, 33, "Input Type [7-6]", FmtHex, RegSystem},
      {42, 35, "--Enabled channels [0-7]--", FmtBin, RegSystem},
      {42, 47, "Analog Input [7]", FmtInt, RegSystem},
      {42, 49, kReservedLabel, FmtInt, RegSystem},
      {43, 49, kReservedLabel, FmtInt, RegSystem},
      {44, 49, "--Break Status [0-7]--", FmtBin, RegSystem},
      {45, 40, "Analog Input [0]", FmtInt, RegSystem},
      {45, 49, "--Break Status [0-7]--", FmtBin, RegSystem},
      // ZLV8022: no channel block.
      {46, 45, "", FmtInt, RegUser},
      // ZLV8024 (outputs).
      {47, 26, kReservedLabel, FmtInt, RegSystem},
      {47, 30, "Output Type [1-0]", FmtHex, RegSystem},
      {47, 31, "Output Type [3-2]", FmtHex, RegSystem},
      {47, 39, kReservedLabel, FmtInt, RegSystem},
      {47, 40, "Analog Output [0]", FmtInt, RegSystem},
      {47, 43, "Analog Output [3]", FmtInt, RegSystem},
      {47, 47, kReservedLabel, FmtInt, RegSystem},
      {47, 48, "Power-Up Value [0]", FmtInt, RegSystem},
      {47, 51, "Power-Up Value [3]", FmtInt, RegSystem},
      {47, 55, kReservedLabel, FmtInt, RegSystem},
      {47, 56, "Safe Value [0]", FmtInt, RegSystem},
      {47, 59, "Safe Value [3]", FmtInt, RegSystem},
      {47, 63, kReservedLabel, FmtInt, RegSystem},
      {47, 64, "", FmtInt, RegUser},
  };
  // -1 is no row number, so the first line always builds a map.
  int lastRow = -1;
  for (const Spot& s : spots) {
    if (s.row != lastRow) {
      Select(s.row);
      // A full rebuild, so that labels of the previous row do not stay in the user range and pass
      // for the result of this one.
      BuildRegisterMap(*state, kFull);
      lastRow = s.row;
    }
    SCOPED_TRACE("device row " + std::to_string(s.row));
    ExpectEntry(s.reg, s.label, s.format, s.cls);
  }
}

// A name is the prefix of the entry's class followed by the register number in decimal without
// padding.
TEST_F(RegisterMap, NamesCarryTheClassPrefixAndNoLeadingZeros) {
  Select(kRowZlv5028);
  BuildRegisterMap(*state, kFull);
  EXPECT_EQ(Reg(0).Name, "%R0");
  EXPECT_EQ(Reg(7).Name, "%R7");
  EXPECT_EQ(Reg(45).Name, "%R45");
  EXPECT_EQ(Reg(1279).Name, "%R1279");

  // The prefix follows the class the entry ends with.
  state->Texts.RegisterPrefixes = {"U", "S", "T", "P", ""};
  // A map rebuild alone picks up the new prefixes; the device table need not be built again. The
  // class is the index, so U goes to user, S to system, T to setting and P to parameter.
  BuildRegisterMap(*state, kFull);
  EXPECT_EQ(Reg(0).Name, "S0");
  EXPECT_EQ(Reg(1).Name, "T1");
  EXPECT_EQ(Reg(26).Name, "S26");
  EXPECT_EQ(Reg(100).Name, "U100");
  // 1215 is one of the seven settings with class system, so it gets S although 1208, a little
  // below it, is a user register. A prefix chosen by range instead of by final class would fail
  // here.
  EXPECT_EQ(Reg(1215).Name, "S1215");
  EXPECT_EQ(Reg(1216).Name, "P1216");
}

TEST_F(RegisterMap, ValuesAndChangedFlagsAreNeverTouched) {
  for (int i = 0; i < kRegisterEntries; ++i) {
    // Each entry gets a different value, so a record that was moved or copied to another index
    // shows up as well as one that was cleared. The flag pattern repeats every three entries for
    // the same reason.
    Reg(i).Value = -i;
    Reg(i).Changed = (i % 3 == 0);
  }
  // The rows differ in size and in their special blocks, and both kinds of rebuild run on each,
  // all on the same table without a reset in between.
  for (int row : {kRowQvr500, kRowZlv5028, kRowZlv9011Usb, kRowZlv8011}) {
    Select(row);
    BuildRegisterMap(*state, kFull);
    BuildRegisterMap(*state, kKeep);
  }
  for (int i = 0; i < kRegisterEntries; ++i) {
    // ASSERT ends the test at the first bad entry instead of reporting up to two failures for each
    // of the registers.
    ASSERT_EQ(Reg(i).Value, -i) << i;
    ASSERT_EQ(Reg(i).Changed, i % 3 == 0) << i;
  }
}

TEST_F(RegisterMap, EmptyModelNamesMatchNoModel) {
  // Cleared before Select, so that the table is built from the empty names. An empty name must not
  // count as equal to another empty one, or the row would match some model.
  state->Texts.ModelNames = ModelNameSet{};
  Select(kRowZlv8011);  // its display name is now empty
  BuildRegisterMap(*state, kFull);
  // Generic system area instead of the network module's.
  ExpectEntry(14, "Status[0]", FmtBin, RegSystem);
  // With no model matched the network block is not written, and the register keeps what the full
  // rebuild's reset gave it.
  ExpectEntry(945, "", FmtInt, RegUser);
}

// A brand may show several models by one text ("---"): the row's own model decides its map,
// so a ZLV9011 shown like the 3011 I/O modules keeps the controller's registers.
TEST_F(RegisterMap, ModelsSharingAShownNameKeepTheirOwnMaps) {
  constexpr int kRowZlv9011 = 6;  // "9044"
  Select(kRowZlv9011);
  BuildRegisterMap(*state, kFull);
  // A copy, because the second build writes into the same table and a reference would compare the
  // result with itself.
  const RegisterTable own = state->Device.Registers;
  ExpectEntry(13, "PC", FmtUInt, RegSystem);

  for (const ModelId id :
       {ModelId::Model9011, ModelId::Model3011, ModelId::ModelPARVO3011, ModelId::Model5028}) {
    // The shared text has to be in place before the next Select, which carries it into the device
    // table.
    state->Texts.ModelNames[id] = "---";
  }
  Select(kRowZlv9011);
  BuildRegisterMap(*state, kFull);
  for (int i = 0; i < kRegisterEntries; ++i) {
    SCOPED_TRACE("register " + std::to_string(i));
    const RegisterRecord& want = own[static_cast<std::size_t>(i)];
    EXPECT_EQ(Reg(i).Label, want.Label);
    EXPECT_EQ(+Reg(i).Format, +want.Format);
    EXPECT_EQ(+Reg(i).Class, +want.Class);
    // Stops after the first register that differs, since a wrong map would fail in hundreds of
    // places. HasFailure also counts failures from earlier in this test, in which case the loop
    // ends after register 0.
    if (HasFailure()) break;
  }
}

TEST_F(RegisterMap, EmptyRowAndOversizedRowStayInsideTheTable) {
  Select(49);  // an empty row: no registers at all
  BuildRegisterMap(*state, kFull);
  // The fixed system entries are written even for a row with no registers, so they do not depend
  // on the register count.
  ExpectEntry(1, "Firmware[0]", FmtHex, RegSetting);
  // Register 0 still has its default state, FmtUInt and class user, so neither the reset nor the
  // system area reached it.
  ExpectEntry(0, "", FmtUInt, RegUser);

  // A damaged row must not write outside entries 0..2048.
  Select(kRowZlv8011);
  // The reference is used for both damaged variants, with no Select in between, which would build
  // the row again.
  DeviceType& t = state->Device.DeviceTypes[kRowZlv8011];
  t.RegisterCount = 32000;
  t.FirstUserRegister = 2000;
  t.ParamRegStart = 2040;
  t.ParamRegCount = 600;
  BuildRegisterMap(*state, kFull);
  // Everything below the first user register becomes reserved, so 1999 is the last reserved entry
  // and 2000 the first user one.
  ExpectEntry(1999, kRes, FmtUInt, RegSystem);
  ExpectRange(2000, 2039, "", FmtInt, RegUser);
  // The block would run from 2040 to 2639 by its own numbers. It is cut at the last table entry,
  // which leaves nine parameters.
  ExpectRange(2040, 2048, "", FmtInt, RegParameter);
  EXPECT_EQ(Reg(2048).Name, "%R2048");

  t.RegisterCount = 100;
  t.FirstUserRegister = -5;
  // This block ends at -500 + 450 = -50 and has no register in the table, while the user range
  // begins below 0. User entries are therefore expected from the low registers up to 99, with no
  // negative index used.
  t.ParamRegStart = -500;
  t.ParamRegCount = 450;
  BuildRegisterMap(*state, kFull);
  ExpectEntry(5, "", FmtInt, RegUser);
  ExpectEntry(99, "", FmtInt, RegUser);
}

TEST_F(RegisterMap, SetRegisterEntryRefusesIndexesAndClassesOutsideTheTables) {
  // Works on the table as the fixture leaves it; no map has been built yet, and the copy is the
  // state that refused calls must preserve.
  const RegisterTable before = state->Device.Registers;
  SetRegisterEntry(*state, -1, "x", FmtHex, RegSystem);
  SetRegisterEntry(*state, 2049, "x", FmtHex, RegSystem);
  SetRegisterEntry(*state, 100000, "x", FmtHex, RegSystem);
  // There are five prefixes, so 5 is the first class without one and 255 the largest value the
  // 8-bit class can hold. The index is valid in both calls, so only the class can be the reason
  // for refusal.
  SetRegisterEntry(*state, 5, "x", FmtHex, 5);
  SetRegisterEntry(*state, 5, "x", FmtHex, 255);
  for (int i = 0; i < kRegisterEntries; ++i) {
    ASSERT_EQ(state->Device.Registers[static_cast<std::size_t>(i)].Label,
              before[static_cast<std::size_t>(i)].Label);
  }

  // 2048 is the last entry and the counterpart of the refused 2049.
  SetRegisterEntry(*state, 2048, "top", FmtBin, RegParameter);
  ExpectEntry(2048, "top", FmtBin, RegParameter);
  EXPECT_EQ(Reg(2048).Name, "%R2048");
  // Class 4 is a valid prefix index whose prefix is empty.
  SetRegisterEntry(*state, 12, "four", FmtUInt, 4);
  // With an empty prefix the name is the number alone.
  EXPECT_EQ(Reg(12).Name, "12");
  EXPECT_EQ(+Reg(12).Class, 4);
}

}  // namespace
}  // namespace qvr

namespace qvr {
namespace {

// Here the keeping rebuild comes first, with no full one before it. Keeping applies to labels and
// formats, while names are written for every register of the type, up to 1279.
TEST_F(RegisterMap, KeepingRebuildNamesRegistersThatHaveNoNameYet) {
  Select(kRowZlv8011);
  Reg(100).Label = "kept";
  BuildRegisterMap(*state, kKeep);
  EXPECT_EQ(Reg(100).Name, "%R100");
  EXPECT_EQ(Reg(100).Label, "kept");
  EXPECT_EQ(Reg(1279).Name, "%R1279");
  EXPECT_EQ(Reg(1280).Name, "");  // past this type's registers
}

}  // namespace
}  // namespace qvr
