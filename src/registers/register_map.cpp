/*
 * Fills the register table with the labels, formats, classes and names that belong to the device
 * type in force. Constant tables and small per-model methods hold the rules, and one pass applies
 * them from the general to the particular: reserved area, user and parameter ranges, common
 * registers, then the blocks that depend on a feature or a model. A later layer wins over an
 * earlier one, so moving a step changes the map. Labels reach the table through SetRegisterEntry,
 * which checks the bounds and forms the name; a kept user range just gets its missing names.
 */
#include "registers/register_map.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "model/value_format.h"

namespace qvr {

namespace {

// What one rule writes into a register; a null label means the rule leaves it alone.
struct Entry {
  // The pointer is stored, not the text, so the text has to outlive the entry; the tables use
  // string literals. An empty label is not the same as a null one: it is written and blanks what
  // the register showed.
  const char* Label;
  std::uint8_t Format;
  std::uint8_t Class;
};

struct RegEntry {
  // The register's own index in the table, so the order of rows in an array carries no meaning
  // unless a register occurs twice.
  int Register;
  Entry Value;
};

// Format and class are placeholders here, because Set writes nothing at all when the label is
// null.
inline constexpr Entry kNotSet{nullptr, FmtUInt, RegSystem};
inline constexpr Entry kReserved{kReservedLabel, FmtUInt, RegSystem};
// Reserved gaps inside a channel block are signed like the channels around them.
inline constexpr Entry kReservedInt{kReservedLabel, FmtInt, RegSystem};

// Highest valid index, shared by the clipping in the range loops and the refusal in
// SetRegisterEntry, so both agree on where the table ends.
inline constexpr int kLastRegister = kRegisterEntries - 1;

using M = ModelId;

// Membership selects the Controller column of kSerialPorts. A model that is neither here nor in
// the two other tests of SerialPorts gets no serial labels.
constexpr std::array kControllerModels = {
    M::Model9000,   M::Model9000IO, M::Model9000DL,  M::Model9000DLIO, M::Model9011,
    M::Model9011DL, M::Model9550,   M::Model9000USB, M::Model9011USB,
};
// A subset of the list above. A model in it gets the network block together with the USB status
// and the log directories.
constexpr std::array kUsbControllerModels = {M::Model9000USB, M::Model9011USB};
// Used in three places: the column choice in SystemArea, the network block, and IoBlock, where
// membership turns the on-board I/O labels into reserved ones. Adding a model here changes all
// three.
constexpr std::array kNetworkIoModels = {
    M::Model8130, M::Model8188, M::Model8148,  M::Model8014,  M::Model8015,
    M::Model8016, M::Model8017I, M::Model8017V, M::Model8018, M::Model8019,
    M::Model8022, M::Model8024, M::Model8011,
};

// Every model.
constexpr std::array<RegEntry, 5> kCommonEntries = {{
    {1, {"Firmware[0]", FmtHex, RegSetting}},
    {2, {"Firmware[1]", FmtHex, RegSetting}},
    {3, {"Name[0]", FmtAscii, RegSetting}},
    {4, {"Name[1]", FmtAscii, RegSetting}},
    {6, {"Address", FmtUInt, RegSetting}},
}};

// Registers 10..21; the analog module and the network I/O modules lack most of them.
struct SystemAreaRow {
  int Register;
  Entry Parvo;
  Entry DigitalNetworkIo;  // Model8130, Model8188
  Entry OtherNetworkIo;
  // Also serves a model that none of the tests in SystemArea matches, so a newly added model
  // starts with the full set of system registers.
  Entry Other;
};
inline constexpr Entry kSystemFlags{"System Flags", FmtBin, RegSystem};
inline constexpr Entry kPowerUpSafe{"PowerUp / Safe ", FmtBin, RegSystem};
inline constexpr Entry kWatchDog{"WatchDog Time", FmtUInt, RegSetting};
constexpr std::array<SystemAreaRow, 7> kSystemArea = {{
    {10, kReserved, kSystemFlags, kSystemFlags, kSystemFlags},
    {11, kPowerUpSafe, kPowerUpSafe, kReserved, kReserved},
    {12, kReserved, kWatchDog, kWatchDog, kWatchDog},
    {14, kReserved, kReserved, kReserved, {"Status[0]", FmtBin, RegSystem}},
    {15, kReserved, kReserved, kReserved, {"Status[1]", FmtUInt, RegSystem}},
    {20, kReserved, kReserved, kReserved, {"Timers Enable", FmtBin, RegSystem}},
    {21, kReserved, kReserved, kReserved, {"Time Base Flags", FmtBin, RegSystem}},
}};

// Serial-port registers; models of no column keep what the earlier steps wrote.
struct SerialRow {
  int Register;
  // A kNotSet cell has the same effect as a model outside the columns: the register stays as the
  // reserved or user layer left it.
  Entry Controller;
  Entry AnalogInput;   // Model9550AI
  Entry AnalogModule;  // Model3011, ModelPARVO3011
};
// The analog module's cell for register 18 repeats this label but spells the entry out, because it
// needs FmtUInt and RegSystem instead of FmtHex and RegSetting.
inline constexpr Entry kPort0{"Port 0 Set (485 slave)", FmtHex, RegSetting};
inline constexpr Entry kComErrors{"COM Errors", FmtUInt, RegSystem};
constexpr std::array<SerialRow, 6> kSerialPorts = {{
    {5, {"Port 1 Set (485 master)", FmtHex, RegSetting}, kReserved, kNotSet},
    {7, {"Port 1 Timeout", FmtUInt, RegSetting}, kReserved, kNotSet},
    {16, kComErrors, kComErrors, kNotSet},
    {17, {"Gateway Mask[L-H]", FmtHex, RegSystem}, kReserved, kNotSet},
    {18, kPort0, kPort0, {"Port 0 Set (485 slave)", FmtUInt, RegSystem}},
    {19, {"Port 2 Set (232 slave)", FmtHex, RegSetting}, kReserved, kNotSet},
}};

constexpr std::array<RegEntry, 4> kClockEntries = {{
    {22, {"RTC[Sec]", FmtHex, RegSystem}},
    {23, {"RTC[Min/Hours]", FmtHex, RegSystem}},
    {24, {"RTC[Day/Date]", FmtHex, RegSystem}},
    {25, {"RTC[Month/Year]", FmtHex, RegSystem}},
}};

// Ethernet block shared by the USB controllers and the network I/O modules
// (the retain registers 1026..1045 are written by a loop).
constexpr std::array<RegEntry, 19> kNetworkEntries = {{
    {945, {"IP[3/2]", FmtHex, RegSystem}},
    {946, {"IP[1/0]", FmtHex, RegSystem}},
    {947, {"Mask[3/2]", FmtHex, RegSystem}},
    {948, {"Mask[1/0]", FmtHex, RegSystem}},
    {949, {"Gateway[3/2]", FmtHex, RegSystem}},
    {950, {"Gateway[1/0]", FmtHex, RegSystem}},
    {951, {"DNS1[3/2]", FmtHex, RegSystem}},
    {952, {"DNS1[1/0]", FmtHex, RegSystem}},
    {953, {"DNS2[3/2]", FmtHex, RegSystem}},
    {954, {"DNS2[1/0]", FmtHex, RegSystem}},
    {955, {"Option", FmtBin, RegSystem}},
    {956, kReserved},
    {957, kReserved},
    {958, kReserved},
    {959, {"Command", FmtUInt, RegSystem}},
    {1024, {"Status DDNS", FmtUInt, RegSystem}},
    {1025, {"Status Email", FmtUInt, RegSystem}},
    {1046, {"Status NTP [0]", FmtUInt, RegSystem}},
    {1047, {"Status NTP [1]", FmtUInt, RegSystem}},
}};
// 1026 + 20 - 1 = 1045, so the loop fills exactly the gap between Status Email at 1025 and Status
// NTP at 1046.
inline constexpr int kFirstRetain = 1026;
inline constexpr int kRetainCount = 20;
inline constexpr int kStatusUsb = 1048;
// Registers 1220..1223 also fall inside the 1216..1231 that Analog5028 writes. The two do not
// meet, because Model5028 is in neither of the lists that open the network block.
inline constexpr int kFirstLogDir = 1220;
inline constexpr int kLogDirCount = 4;

// On-board I/O of the controllers; the network I/O modules keep these reserved.
constexpr std::array<RegEntry, 11> kIoEntries = {{
    {8, {"Digital Inputs", FmtBin, RegSystem}},
    {9, {"Digital Outputs", FmtBin, RegSystem}},
    {928, {"Freq[0]", FmtUInt, RegSystem}},
    {929, {"Freq[1]", FmtUInt, RegSystem}},
    {930, {"Freq[2]", FmtUInt, RegSystem}},
    {931, {"Freq[3]", FmtUInt, RegSystem}},
    {932, {"Counter[0]", FmtLong, RegSystem}},
    {934, {"Counter[1]", FmtLong, RegSystem}},
    {936, {"Counter[2]", FmtLong, RegSystem}},
    {938, {"Counter[3]", FmtLong, RegSystem}},
    {940, {"Encoder[0/1]", FmtUInt, RegSystem}},
}};

constexpr std::array<RegEntry, 3> kDisplayEntries = {{
    {8, {"Function Keys", FmtBin, RegSystem}},
    {9, {"Actual Page", FmtUInt, RegSystem}},
    {11, {"Display Options", FmtBin, RegSystem}},
}};

// Channel labels whose spacing does not follow a pattern (blanks are significant).
constexpr std::array<const char*, 10> kParvoInputs = {
    "Analog Input [0 - RTD ]", "Analog Input [1 - RTD ]", "Analog Input [2 - mV  ]",
    "Analog Input [3 - Volt]", "Analog Input [4 - mA  ]", "Analog Input [5 - mA  ]",
    "Analog Input [6 - Volt]", "Analog Input [7 - Volt]", "Analog Input [8 - mV  ]",
    "Analog Input [9 - mA  ]",
};
// The position in the array is the channel number: EightChannels writes entry n to register 40 +
// n.
constexpr std::array<const char*, 8> k8015Inputs = {
    "Analog Input [0 - mA]", "Analog Input [1 - V]",  "Analog Input [2 - mA]",
    "Analog Input [3 - V]",  "Analog Input [4- mA]",  "Analog Input [5 - V]",
    "Analog Input [6- mA]",  "Analog Input [7 - V]",
};
constexpr std::array<const char*, 7> k5028Settings = {
    "Output Type", "Zero In", "Span In", "Zero Out", "Span Out", "Input Type", "T 0 (ms)",
};
constexpr std::array<const char*, 16> k5028Parameters = {
    "Input Type (def)", "Output Type (def)", "Zero In (def)",   "Span In (def)",
    "Zero Out (def)",   "Span Out (def)",    "1 Lo (prg)",      "1 Hi (prg)",
    "2 Lo (prg)",       "2 Hi (prg)",        "3 Lo (prg)",      "3 Hi (prg)",
    "4 Lo (prg)",       "4 Hi (prg)",        "T on 1/10s (prg)", "T 0  1/10s (prg)",
};

// Writes the map's entries for the current device type; the steps run in order and a
// later one overwrites an earlier one.
class MapWriter {
 public:
  // The device type is looked up once, here, and kept as a reference. A writer serves a single
  // Build; one held across a change of type would go on using the type found at construction.
  explicit MapWriter(AppState& state)
      : state_(state), type_(state.CurrentDeviceType()), names_(state.Texts.ModelNames) {}

  // A step may leave registers out because the ones before it have already filled them. The steps
  // after the branch on keepUserRegisters run in both modes, so a fixed register that lies inside
  // the user range is relabelled even when that range is kept.
  void Build(bool keepUserRegisters) {
    // Reserved area below the first user register.
    SetRange(0, type_.FirstUserRegister - 1, kReserved);

    if (!keepUserRegisters) {
      // The user range goes first because the parameter block may lie inside it; in the other
      // order the parameters would be turned back into user registers.
      SetRange(type_.FirstUserRegister, type_.RegisterCount - 1, {"", FmtInt, RegUser});
      // With a ParamRegCount of 0 the end is one below the start, for example 1000..999, and
      // nothing is written.
      SetRange(type_.ParamRegStart, type_.ParamRegStart + type_.ParamRegCount - 1,
               {"", FmtInt, RegParameter});
    } else {
      NameUnnamed(type_.FirstUserRegister, type_.RegisterCount - 1);
    }

    // Has to follow the reserved fill, which covers registers 1..4 and 6 when the user range
    // starts above them and would wipe these labels.
    SetAll(kCommonEntries);
    SystemArea();
    // Registers 0 and 13 are in no table, so a type that is not programmable keeps what the range
    // steps wrote there.
    if (type_.Programmable) {
      Set(0, {"RUN", FmtUInt, RegSystem});
      // Entry is spelled out because both arms of ?: need a type, and a braced list alone has
      // none.
      Set(13, Is(M::ModelPARVO3011) ? kReserved : Entry{"PC", FmtUInt, RegSystem});
    }
    SerialPorts();
    // No other fixed rule writes 22..25, so without a clock they stay as the range steps left
    // them.
    if (type_.HasRtc) SetAll(kClockEntries);
    NetworkBlock();
    if (type_.IoCount != 0) IoBlock();
    ChannelBlock();
    // Comes last because registers 8 and 9 may carry on-board I/O labels from IoBlock and 11 an
    // entry from SystemArea; on a type with a display these labels replace them.
    if (type_.HasDisplay) SetAll(kDisplayEntries);
  }

 private:
  bool Is(ModelId id) const { return IsNamedModel(type_, id, names_); }

  template <typename Models>
  bool IsAny(const Models& models) const {
    return std::any_of(models.begin(), models.end(), [this](ModelId id) { return Is(id); });
  }
  // A braced list such as {M::Model8130, M::Model8188} cannot deduce the template parameter above,
  // so such calls need this overload.
  bool IsAny(std::initializer_list<ModelId> models) const {
    return std::any_of(models.begin(), models.end(), [this](ModelId id) { return Is(id); });
  }

  // The null test is made here alone. A direct call of SetRegisterEntry has to bring a real label,
  // since building a std::string from a null pointer is undefined.
  void Set(int reg, const Entry& e) {
    if (e.Label != nullptr) SetRegisterEntry(state_, reg, e.Label, e.Format, e.Class);
  }

  // Inclusive range; bounds from the device row are clipped to the table.
  // A kept register that was never named (before the first full rebuild) gets its "%R" name;
  // its label, format and class stay as they are.
  void NameUnnamed(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, kLastRegister);
    for (int reg = first; reg <= last; ++reg) {
      RegisterRecord& r = state_.Device.Registers[static_cast<std::size_t>(reg)];
      // Class indexes the prefixes in the next line, so a stored class past their end leaves the
      // register unnamed.
      if (r.Name.empty() && r.Class < kRegisterPrefixCount) {
        r.Name = state_.Texts.RegisterPrefixes[r.Class] + std::to_string(reg);
      }
    }
  }

  // An end below the start is an empty range: with a first user register of 0 the reserved fill is
  // 0..-1 and writes nothing.
  void SetRange(int first, int last, const Entry& e) {
    first = std::max(first, 0);
    last = std::min(last, kLastRegister);
    for (int reg = first; reg <= last; ++reg) Set(reg, e);
  }

  template <std::size_t N>
  void SetAll(const std::array<RegEntry, N>& entries) {
    for (const RegEntry& r : entries) Set(r.Register, r.Value);
  }

  // Numbered labels: prefix, n, suffix for n = 0..count-1 on consecutive registers.
  void SetNumbered(int first, int count, int step, const std::string& prefix,
                   const std::string& suffix, std::uint8_t format) {
    // n numbers the label while step spaces the registers: first 38 and step 2 put labels 0..3 on
    // 38, 40, 42 and 44. The registers in between keep their earlier entries.
    for (int n = 0; n < count; ++n) {
      const std::string label = prefix + std::to_string(n) + suffix;
      // Entry holds a bare pointer, so a label built at run time goes directly to SetRegisterEntry
      // as a std::string.
      SetRegisterEntry(state_, first + n * step, label, format, RegSystem);
    }
  }

  void SystemArea() {
    const bool parvo = Is(M::ModelPARVO3011);
    const bool networkIo = IsAny(kNetworkIoModels);
    // Both models are in the network I/O list as well, so the loop has to test this flag before
    // networkIo; the other way round their own column would never be used.
    const bool digitalIo = IsAny({M::Model8130, M::Model8188});
    for (const SystemAreaRow& row : kSystemArea) {
      if (parvo) {
        Set(row.Register, row.Parvo);
      } else if (digitalIo) {
        Set(row.Register, row.DigitalNetworkIo);
      } else if (networkIo) {
        Set(row.Register, row.OtherNetworkIo);
      } else {
        Set(row.Register, row.Other);
      }
    }
  }

  void SerialPorts() {
    // The three groups share no ModelId, so the order of the tests in the loop does not matter.
    const bool controller = IsAny(kControllerModels);
    const bool analogInput = Is(M::Model9550AI);
    const bool analogModule = IsAny({M::Model3011, M::ModelPARVO3011});
    for (const SerialRow& row : kSerialPorts) {
      if (controller) {
        Set(row.Register, row.Controller);
      } else if (analogInput) {
        Set(row.Register, row.AnalogInput);
      } else if (analogModule) {
        Set(row.Register, row.AnalogModule);
      }
    }
  }

  void NetworkBlock() {
    const bool usb = IsAny(kUsbControllerModels);
    // Other devices leave here with the network registers as the range steps wrote them.
    if (!usb && !IsAny(kNetworkIoModels)) return;
    SetAll(kNetworkEntries);
    SetNumbered(kFirstRetain, kRetainCount, 1, "Retain[", "]", FmtUInt);
    if (usb) {
      Set(kStatusUsb, {"Status USB", FmtBin, RegSystem});
      for (int n = 0; n < kLogDirCount; ++n) {
        const std::string label = "Log Dir [" + std::to_string(n) + "]";
        // RegParameter, unlike the rest of this block, so these registers take the parameter
        // class's name prefix and colour.
        SetRegisterEntry(state_, kFirstLogDir + n, label, FmtAscii, RegParameter);
      }
    } else {
      // Reserved is written out and not just skipped, because the range steps may have left blank
      // user or parameter entries at these registers.
      Set(kStatusUsb, kReserved);
      SetRange(kFirstLogDir, kFirstLogDir + kLogDirCount - 1, kReserved);
    }
  }

  void IoBlock() {
    const bool networkIo = IsAny(kNetworkIoModels);
    // The odd registers 933..939 are the second halves of the FmtLong counters; they are not in
    // the table and keep their earlier entries.
    for (const RegEntry& r : kIoEntries) Set(r.Register, networkIo ? kReserved : r.Value);
  }

  // At most one branch runs, so a device gets one channel layout. A model without a branch keeps
  // what the earlier steps put at 26 and above.
  void ChannelBlock() {
    if (Is(M::Model3011)) {
      Analog3011();
    } else if (Is(M::ModelPARVO3011)) {
      for (std::size_t n = 0; n < kParvoInputs.size(); ++n) {
        // Inputs 0..9 land on 26..35, which leaves 36 as the gap before the outputs.
        Set(26 + static_cast<int>(n), {kParvoInputs[n], FmtInt, RegSystem});
      }
      Set(36, kReservedInt);
      Set(37, {"Analog Output [0]", FmtInt, RegSystem});
      Set(38, {"Analog Output [1]", FmtInt, RegSystem});
    } else if (Is(M::Model8024)) {
      Output8024();
    } else if (Is(M::Model5028)) {
      Analog5028();
    } else if (Is(M::Model9550AI)) {
      Set(26, {"Analog Input", FmtInt, RegSystem});
      SetRange(27, 33, kReserved);
      Set(34, {"Input type", FmtHex, RegSystem});
    } else if (IsAny({M::Model9011, M::Model9011DL, M::Model9011USB})) {
      // 28..31 keep what the earlier steps wrote.
      Set(26, {"Analog Input[0]", FmtInt, RegSystem});
      Set(27, {"Analog Input[1]", FmtInt, RegSystem});
      Set(32, {"Analog Output[0]", FmtInt, RegSystem});
      Set(33, {"Analog Output[1]", FmtInt, RegSystem});
      Set(34, {"Input Type[1-0]", FmtHex, RegSystem});
    } else if (IsAny({M::Model8015, M::Model8017I, M::Model8017V, M::Model8018, M::Model8019})) {
      EightChannels();
    } else if (IsAny({M::Model8014, M::Model8016})) {
      FourChannels();
    } else if (IsAny({M::Model8130, M::Model8188, M::Model8148})) {
      DigitalChannels();
    }
  }

  void Analog3011() {
    Set(26, {"Analog Input[0]", FmtInt, RegSystem});
    Set(27, {"Analog Input[1]", FmtInt, RegSystem});
    SetRange(28, 31, kReservedInt);
    Set(32, {"Analog Output[0]", FmtInt, RegSystem});
    Set(33, {"Analog Output[1]", FmtInt, RegSystem});
    // The input type lies outside the channel block here and counts as a parameter, while the 9011
    // layout has it at 34 as a system register.
    Set(1216, {"Input Type[1-0]", FmtHex, RegParameter});
  }

  // From 40 on the layout repeats every eight registers, four in use and four reserved. Channel 2
  // therefore has its output at 42, its power-up value at 50 and its safe value at 58.
  void Output8024() {
    SetRange(26, 29, kReservedInt);
    Set(30, {"Output Type [1-0]", FmtHex, RegSystem});
    Set(31, {"Output Type [3-2]", FmtHex, RegSystem});
    SetRange(32, 39, kReservedInt);
    SetNumbered(40, 4, 1, "Analog Output [", "]", FmtInt);
    SetRange(44, 47, kReservedInt);
    SetNumbered(48, 4, 1, "Power-Up Value [", "]", FmtInt);
    SetRange(52, 55, kReservedInt);
    SetNumbered(56, 4, 1, "Safe Value [", "]", FmtInt);
    SetRange(60, 63, kReservedInt);
  }

  void Analog5028() {
    Set(26, {"Analog Input", FmtInt, RegSystem});
    SetRange(27, 32, kReservedInt);
    Set(33, {"Analog Output", FmtInt, RegSystem});
    // Seven settings fill 1209..1215 and the parameters follow at 1216 without a gap, up to 1231.
    // An eighth setting would be overwritten by the second loop.
    for (std::size_t n = 0; n < k5028Settings.size(); ++n) {
      Set(1209 + static_cast<int>(n), {k5028Settings[n], FmtInt, RegSystem});
    }
    for (std::size_t n = 0; n < k5028Parameters.size(); ++n) {
      Set(1216 + static_cast<int>(n), {k5028Parameters[n], FmtInt, RegParameter});
    }
  }

  // Input types are packed two to a register with the higher channel named first, so channel 5 has
  // its type in 32. The inputs have a register each, channel 5 at 45.
  void EightChannels() {
    const bool is8015 = Is(M::Model8015);
    SetRange(26, 29, kReservedInt);
    Set(30, {"Input Type [1-0]", FmtHex, RegSystem});
    Set(31, {"Input Type [3-2]", FmtHex, RegSystem});
    Set(32, {"Input Type [5-4]", FmtHex, RegSystem});
    Set(33, {"Input Type [7-6]", FmtHex, RegSystem});
    Set(34, kReservedInt);
    // Model8015 has no enable mask here but gets the break status at 49; for Model8017I and
    // Model8017V it is the other way round.
    Set(35, is8015 ? kReservedInt : Entry{"--Enabled channels [0-7]--", FmtBin, RegSystem});
    SetRange(36, 39, kReservedInt);
    if (is8015) {
      for (std::size_t n = 0; n < k8015Inputs.size(); ++n) {
        Set(40 + static_cast<int>(n), {k8015Inputs[n], FmtInt, RegSystem});
      }
    } else {
      SetNumbered(40, 8, 1, "Analog Input [", "]", FmtInt);
    }
    Set(48, kReservedInt);
    Set(49, IsAny({M::Model8017I, M::Model8017V})
                ? kReservedInt
                : Entry{"--Break Status [0-7]--", FmtBin, RegSystem});
  }

  // Unlike the eight-channel layout, each input type has a register of its own, 30..33. The enable
  // mask and the break status keep the same places, 35 and 49.
  void FourChannels() {
    SetRange(26, 29, kReservedInt);
    SetNumbered(30, 4, 1, "Input Type [", "]", FmtHex);
    Set(34, kReservedInt);
    Set(35, {"--Enabled channels [0-3]--", FmtBin, RegSystem});
    SetRange(36, 39, kReservedInt);
    SetNumbered(40, 4, 1, "Analog Input [", "]", FmtInt);
    SetRange(44, 48, kReservedInt);
    Set(49, {"--Break Status [0-3]--", FmtBin, RegSystem});
  }

  void DigitalChannels() {
    // Model8148 has no digital outputs.
    Set(30, Is(M::Model8148) ? kReserved : Entry{"Digital Outputs", FmtBin, RegSystem});
    Set(31, {"Digital Inputs", FmtBin, RegSystem});
    Set(32, {"Digital Inputs Rise Latch", FmtBin, RegSystem});
    Set(33, {"Digital Inputs Fall Latch", FmtBin, RegSystem});
    SetNumbered(34, 4, 1, "Freq[Dig In ", "]", FmtUInt);
    // Each counter takes two registers.
    SetNumbered(38, 4, 2, "Counter[Dig In ", "]", FmtLong);
    // The fourth counter starts at 38 + 3 * 2 = 44, so 45 is its second half. It is marked
    // reserved, while 39, 41 and 43 keep what the earlier steps wrote.
    Set(45, kReserved);
  }

  AppState& state_;
  const DeviceType& type_;
  const ModelNameSet& names_;
};

}  // namespace

void SetRegisterEntry(AppState& state, int index, const std::string& label, std::uint8_t format,
                      std::uint8_t registerClass) {
  // A bad index or class would write past the tables; refuse it.
  if (index < 0 || index > kLastRegister || registerClass >= kRegisterPrefixCount) return;
  RegisterRecord& r = state.Device.Registers[static_cast<std::size_t>(index)];
  r.Label = label;
  r.Format = format;
  r.Class = registerClass;
  // The name follows from class and index, so a change of class also renames the register. With
  // the prefix "%R", index 300 gives "%R300".
  r.Name = state.Texts.RegisterPrefixes[registerClass] + std::to_string(index);
}

void BuildRegisterMap(AppState& state, bool keepUserRegisters) {
  MapWriter(state).Build(keepUserRegisters);
}

}  // namespace qvr
