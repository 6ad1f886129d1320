/*
 * Builds the device-type table that the rest of the program reads through the application state,
 * and finds a row in it by device code. The constant rows list what differs between devices, and a
 * shared set of defaults supplies the common memory addresses. Each table row starts as a copy of
 * the defaults, takes its listed values, then the customer edition's changes, and last the two
 * values computed from the others. Display names are copied in, so the table must be rebuilt after
 * the model names or the build switches change. A row's position is its device index, so rows
 * cannot be reordered freely.
 */
#include "model/device_table.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace qvr {

namespace {

// A display name comes either from the brand's model names or is a fixed text.
using NameRef = std::variant<ModelId, std::string_view>;

// What a row gives beyond the addresses every row shares with row 0.
struct DeviceRow {
  // The rows below fill these fields by position. Swapping two of the 16-bit counts here would
  // still compile and would put the values in the wrong fields.
  std::string_view Code;
  // The alternative chosen here also decides DeviceType::Model: a ModelId is recorded there, while
  // a fixed text leaves it empty, so IsNamedModel never matches such a row.
  NameRef Name;
  // This total includes the parameter registers, which take the top of the range; see
  // ParamRegStart in BuildDeviceTable.
  std::int16_t RegisterCount;
  std::int16_t MaxVariables;
  std::int16_t StringCount;
  std::int16_t BlockCount;
  std::int16_t MaxTasks;
  std::int16_t ParamRegCount;
  std::int16_t FirstUserRegister;
  std::uint8_t VariableRecordSize;
  std::uint8_t IoCount;
  // D display, P programmable, R clock, U USB, A pointer args, E enable flag,
  // L second CSV logger, B block operands, S schedule, N block names.
  std::string_view Flags;
  // Programmable only in the factory edition (these devices are I/O modules in the field).
  bool FactoryProgrammable = false;
};

// A new letter needs two edits: here, so that the compile-time check accepts it, and in ApplyRow,
// where a letter that is not looked up has no effect.
inline constexpr std::string_view kFlagLetters = "DPRUAELBSN";
inline constexpr bool kFactory = true;

using M = ModelId;

// clang-format off
inline constexpr std::array<DeviceRow, kFilledDeviceTypes> kDeviceRows = {{
    // code    name                         regs  vars strs blks tasks param first rec I/O flags
    {"9040", M::Model9000,                  1024,  32,   0,   0,  16,  64,  26,  16,  0, "P"},
    {"9041", M::Model9000IO,                1024,  32,   0,   0,  16,  64,  26,  16,  4, "P"},
    {"9042", M::Model9000DL,                1024,  32,   0,   0,  16,  64,  26,  16,  0, "PR"},
    {"9043", M::Model9000DLIO,              1024,  32,   0,   0,  16,  64,  26,  16,  4, "PR"},
    {"9033", M::Model9000DLIO,              1024,  32,   0,   0,  16,  64,  26,  16,  4, "PR"},
    {"93B2", M::Model9000USB,               1280,  96,  64,   0,  16,  64,  26,  16,  4, "PRU"},
    {"9044", M::Model9011,                  1024,  32,   0,   0,  16,  64,  34,  16,  2, "P"},
    {"9045", M::Model9011DL,                1024,  32,   0,   0,  16,  64,  34,  16,  2, "PR"},
    {"92A4", M::Model9011USB,               1280,  96,   0,   0,  16,  64,  34,  16,  2, "PRU"},
    {"9550", std::string_view{kQvr500Name}, 1024,  32,   0,   0,   0,  64,  26,  16,  0, "DP"},
    {"1330", M::Model3011,                  1280,  96,   0,   0,  16,  64,  26,  16,  3, "P"},
    {"2320", M::Model5028,                  1280,  96,   0,   0,  16,  64,  26,  16,  0, "P"},
    {"3580", std::string_view{"ZLV3580-MBTCP"}, 1280, 96, 0,  0,  16,  64,  26,  16,  0, "P"},
    {"1320", M::Model3011,                  1280,  96,   0,   0,  16,  64,  26,  16,  3, "P"},
    {"9035", M::Model9011DL,                1024,  32,   0,   0,  16,  64,  34,  16,  2, "PR"},
    {"94B2", M::Model9000USB,               1280,  96,  64,   0,  16,  64,  26,  16,  4, "PRUAB"},
    {"94A2", M::Model9011USB,               1280,  96,   0,   0,  16,  64,  34,  16,  2, "PRUAB"},
    {"93A2", M::Model9011USB,               1280,  96,   0,   0,  16,  64,  34,  16,  2, "PRU"},
    {"9392", M::Model9000USB,               1280, 128,  64,   2,  16,  64,  26,  16,  4, "PRUB"},
    {"95A2", M::Model9011USB,               1280, 128,  64,   2,  16,  64,  34,  16,  2, "PRUAB"},
    {"96A2", M::Model9011USB,               1280,  96,   0,   0,  16,  64,  34,  16,  2, "PRUAB"},
    {"9492", M::Model9000USB,               1280, 128,  64,   2,  16,  64,  26,  16,  4, "PRUB"},
    {"9592", M::Model9000USB,               1280, 127,  64,   2,  16,  64,  26,  16,  4, "PRUB"},
    {"97B2", M::Model9000USB,               1280, 127,  64,   8,  16,  64,  34,  16,  4, "PRUALB"},
    {"97A0", M::Model9000USB,               1280,  96,  64,   8,  16,  64,  34,  16,  4, "PRUABS"},
    {"97A4", M::Model9011USB,               1280,  96,  64,   8,  16,  64,  34,  16,  4, "PRUABS"},
    {"9602", M::Model9000USB,               1280, 127,  64,   2,  16,  64,  26,  16,  4, "PRUB"},
    {"98B2", M::Model9000USB,               1280, 127, 128,  16,  16,  64,  34,  16,  4, "PRUALBSN"},
    {"98A2", M::Model9011USB,               1280, 127, 128,  16,  16,  64,  34,  16,  4, "PRUALBSN"},
    {"9612", M::Model9000USB,               1280, 127, 128,   8,  16,  64,  26,  16,  4, "PUBN"},
    {"99B2", M::Model9000USB,               1280, 127, 127,  16,  16,  64,  35,  16,  4, "PRUALBSN"},
    {"99A2", M::Model9011USB,               1280, 127, 128,  16,  16, 128,  35,  16,  4, "PRUALBSN"},
    {"9AB2", M::Model9000USB,               1280, 255, 128,  32,  32,  64,  35,  32,  4, "PRUALBSN"},
    {"9AA4", M::Model9011USB,               1280, 255, 128,  32,  32,  64,  35,  32,  4, "PRUALBSN"},
    {"8010", M::Model8130,                  1280, 255, 128,  32,  32,  64,  45,  32,  8, "ABN", kFactory},
    {"1340", M::ModelPARVO3011,             1280,   1,   1,  32,  32,  64,  39,  32,  3, "PEBN"},
    {"8110", M::Model8188,                  1280, 255, 128,  32,  32,  64,  45,  32,  8, "ABN", kFactory},
    {"955A", M::Model9550AI,                1024,  32,   0,   0,   0,  64,  27,  32,  0, "DP"},
    {"8210", M::Model8148,                  1280, 255, 128,  32,  32,  64,  45,  32, 16, "ABN", kFactory},
    {"8300", M::Model8014,                  1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
    {"8400", M::Model8015,                  1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
    {"8500", M::Model8016,                  1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
    {"8600", M::Model8017I,                 1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
    {"8700", M::Model8017V,                 1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
    {"8800", M::Model8018,                  1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
    {"8900", M::Model8019,                  1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
    {"8A00", M::Model8022,                  1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
    {"8B00", M::Model8024,                  1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
    {"8C00", M::Model8011,                  1280, 255, 128,  32,  32,  64,  45,  32,  0, "ABN", kFactory},
}};
// clang-format on

consteval bool FlagLettersKnown() {
  // Looks only for letters outside the known set. A letter left out of a row, or written twice,
  // passes.
  for (const DeviceRow& row : kDeviceRows) {
    for (char c : row.Flags) {
      if (kFlagLetters.find(c) == std::string_view::npos) return false;
    }
  }
  return true;
}
// ApplyRow ignores a letter it does not look up, so without this check a mistyped flag would
// simply leave a capability switched off.
static_assert(FlagLettersKnown(), "unknown flag letter in the device rows");

// The one row whose layout changes with the customer edition.
inline constexpr int kCustomerRow = 32;
inline constexpr std::int16_t kCustomerParamRegCount = 128;
inline constexpr std::uint16_t kCustomerProgramMaxSize = 7664;
// Stands apart from the program area: the usual sum for this row would be 512 + 7664 = 8176, or
// 0x1FF0, so BuildDeviceTable has to bypass it.
inline constexpr std::uint16_t kCustomerConfigBase = 0x5CF0;

// Row 0 defaults for what the row table does not list; every row starts from them.
DeviceType RowZeroDefaults() {
  DeviceType t;
  t.BlockSize = 512;
  t.BlockBase = 0xB000;
  t.VariableBase = 0x1E00;
  t.ProgramBase = 512;
  t.ProgramMaxSize = 5634;
  // Equals ProgramBase + ProgramMaxSize, 512 + 5634 = 6146. BuildDeviceTable writes the field
  // again for each filled row, so changing only this number has no effect on the table.
  t.ConfigBase = 0x1802;
  t.StringBase = 0x8C00;
  return t;
}

// Returns its own copy of the text, so a later change to the names does not reach a row already
// built. A model with no name loaded gives an empty string.
std::string DisplayName(const NameRef& name, const ModelNameSet& names) {
  if (const ModelId* id = std::get_if<ModelId>(&name)) return names[*id];
  return std::string(std::get<std::string_view>(name));
}

// Writes only what the row lists or its flags imply. The caller must have put the defaults in
// first, and must compute ParamRegStart and ConfigBase afterwards.
void ApplyRow(DeviceType& t, const DeviceRow& row, const ModelNameSet& names,
              const BuildSwitches& switches) {
  t.Code = std::string(row.Code);
  t.Name = DisplayName(row.Name, names);
  // Nothing is cleared for a fixed name; Model is empty there because the caller has just reset
  // the whole row.
  if (const ModelId* id = std::get_if<ModelId>(&row.Name)) t.Model = *id;
  t.RegisterCount = row.RegisterCount;
  t.MaxVariables = row.MaxVariables;
  t.StringCount = row.StringCount;
  t.BlockCount = row.BlockCount;
  t.MaxTasks = row.MaxTasks;
  t.ParamRegCount = row.ParamRegCount;
  t.FirstUserRegister = row.FirstUserRegister;
  t.VariableRecordSize = row.VariableRecordSize;
  t.IoCount = row.IoCount;

  const auto has = [&row](char letter) { return row.Flags.find(letter) != std::string_view::npos; };
  t.HasDisplay = has('D');
  // For a factory-programmable row the edition switch alone decides and a 'P' flag would be
  // ignored. "8010" is therefore programmable with EditionFactory on and not otherwise.
  t.Programmable = row.FactoryProgrammable ? switches.EditionFactory : has('P');
  t.HasRtc = has('R');
  t.HasUsb = has('U');
  t.HasPointerArgs = has('A');
  t.HasEnableFlag = has('E');
  t.HasCsvLogger2 = has('L');
  t.HasBlockOperands = has('B');
  t.HasSchedule = has('S');
  t.HasBlockNames = has('N');
}

}  // namespace

DeviceTypeTable BuildDeviceTable(const ModelNameSet& names, const BuildSwitches& switches) {
  DeviceTypeTable table{};
  const DeviceType defaults = RowZeroDefaults();
  for (int i = 0; i < kFilledDeviceTypes; ++i) {
    DeviceType& t = table[static_cast<std::size_t>(i)];
    // Resets every field, including those ApplyRow may leave alone, such as Model and the base
    // addresses.
    t = defaults;
    ApplyRow(t, kDeviceRows[static_cast<std::size_t>(i)], names, switches);
    // Has to come after ApplyRow, which would put the listed 64 parameter registers back, and
    // before ParamRegStart, which depends on the count.
    if (i == kCustomerRow && switches.EditionCustomerRQ) {
      t.ParamRegCount = kCustomerParamRegCount;
      t.ProgramMaxSize = kCustomerProgramMaxSize;
    }
    // The parameter registers are the last ones: 1280 - 64 gives 1216, and 1280 - 128 gives 1152
    // for the customer row.
    t.ParamRegStart = static_cast<std::int16_t>(t.RegisterCount - t.ParamRegCount);
    t.ConfigBase = (i == kCustomerRow && switches.EditionCustomerRQ)
                       ? kCustomerConfigBase
                       : static_cast<std::uint16_t>(t.ProgramBase + t.ProgramMaxSize);
  }
  return table;
}

// Replaces the contents of all rows in place. A reference to a row stays on the same index, but
// pointers into its old strings must not be kept across this call.
void BuildDeviceTable(AppState& state) {
  state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, state.Build.Switches);
}

std::optional<int> FindDeviceTypeByCode(const DeviceTypeTable& table, std::string_view code) {
  std::optional<int> found;
  // Stops before the two unfilled rows, whose empty codes would otherwise match an empty search
  // text.
  for (int i = 0; i < kFilledDeviceTypes; ++i) {
    // The scan goes on after a match, so a repeated code would give the higher row. The listed
    // codes are all different: "9AA4" gives 33.
    if (table[static_cast<std::size_t>(i)].Code == code) found = i;
  }
  // Empty when no code matches, which includes any non-empty code looked up before the table is
  // built.
  return found;
}

}  // namespace qvr
