/*
 * Writes two fixed sets of records into the project's variable table, in place. Each entry point
 * first asks VariableLimit how many rows the device type allows. SetSystemVar writes the rows that
 * fit, growing the count beforehand where needed, and names the others in a message, while
 * SetRQVar writes its whole set or nothing. Both set ProjectModified only after a write, and
 * AskSetSystemVar puts a question in front of the first.
 */
#include "registers/variable_presets.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/value_format.h"
#include "registers/variables_model.h"

namespace qvr {

namespace {

// A preset row; a field left empty keeps the value the row had.
struct PresetRow {
  int Row;
  // Optional rather than 0 for "kept", because 0 is a real location here: row 35 uses it.
  std::optional<std::int32_t> Location;
  std::uint8_t Format;
  const char* OutputFormat;  // nullptr: kept
  const char* Label;
  const char* CsvHeader;     // nullptr: kept
};

// Registers 1024, 1025: DDNS and e-mail status; 1220: the log directory. The identity rows
// name project strings 0..3.
constexpr std::array<PresetRow, 9> kSystemRows{{
    {24, 1024, FmtUInt, kDefaultOutputFormat, "ddnsSta", nullptr},
    {25, 1025, FmtUInt, kDefaultOutputFormat, "mailSta", nullptr},
    {26, 1220, FmtStringRam, nullptr, "storDir", nullptr},
    {28, std::nullopt, FmtDate, nullptr, "Date", nullptr},
    {29, std::nullopt, FmtTime, nullptr, "Time", nullptr},
    {35, 0, FmtStringEprom, nullptr, "Model", "Model"},
    {36, 1, FmtStringEprom, nullptr, "SN", "SN"},
    {37, 2, FmtStringEprom, nullptr, "Site", "Site"},
    {38, 3, FmtStringEprom, nullptr, "Country", "Country"},
}};

// The row is not checked, so callers must compare it with VariableLimit first.
VariableRecord& Var(AppState& state, int row) {
  return state.Project.Variables[static_cast<std::size_t>(row)];
}

void Write(AppState& state, const PresetRow& p) {
  VariableRecord& v = Var(state, p.Row);
  if (p.Location) v.Location = *p.Location;
  v.Format = p.Format;
  if (p.OutputFormat) v.OutputFormat = p.OutputFormat;
  v.Label = p.Label;
  if (p.CsvHeader) v.CsvHeader = p.CsvHeader;
}

// Pads to three digits: 24 gives "#024", while 120 stays "#120".
std::string RowName(int row) {
  std::string digits = std::to_string(row);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "#" + digits;
}

// Odd orders 3..25 of the currents (four conductors) and then of the line and phase voltages
// (three each).
std::string HarmonicLabel(int h) {
  static constexpr std::array<const char*, 4> kCurrents{"HI1", "HI2", "HI3", "HIn"};
  static constexpr std::array<const char*, 3> kLineVoltages{"HU12", "HU23", "HU31"};
  static constexpr std::array<const char*, 3> kPhaseVoltages{"HV1", "HV2", "HV3"};
  std::string prefix;
  int order = 0;
  if (h < 48) {
    // The conductor changes fastest, the order after every four: h = 5 gives HI2 and 3 + 2 * 1 =
    // 5, so "HI2r5".
    prefix = kCurrents[static_cast<std::size_t>(h % 4)];
    order = 3 + 2 * (h / 4);
  } else if (h < 84) {
    // 36 labels, three voltages by twelve orders: h = 83 gives g = 35, so HU31 and 3 + 2 * 11 =
    // 25.
    const int g = h - 48;
    prefix = kLineVoltages[static_cast<std::size_t>(g % 3)];
    order = 3 + 2 * (g / 3);
  } else {
    const int g = h - 84;
    prefix = kPhaseVoltages[static_cast<std::size_t>(g % 3)];
    order = 3 + 2 * (g / 3);
  }
  return prefix + "r" + std::to_string(order);
}

}  // namespace

void SetSystemVar(AppState& state, Ui& ui) {
  const int limit = VariableLimit(state);
  std::vector<int> leftOut;
  int highest = -1;
  for (const PresetRow& p : kSystemRows) {
    if (p.Row >= limit) {
      leftOut.push_back(p.Row);
    } else {
      // kSystemRows is in ascending order, so the last assignment is the highest row that fits.
      // With a limit of 30 that is 29, and rows 35..38 are left out.
      highest = p.Row;
    }
  }
  // Rows past the count would be neither listed nor downloaded, and a later "+" would wipe
  // them; bring them into use the way "+" does before writing over them.
  while (state.Project.VariableCount <= highest) {
    // A refused add leaves the loop, which would otherwise not end. From a count of 10 with
    // highest 38, 29 adds bring the count to 39.
    if (!AddVariable(state)) break;
  }
  for (const PresetRow& p : kSystemRows) {
    if (p.Row < limit) Write(state, p);
  }
  if (highest >= 0) state.Editor.ProjectModified = true;

  if (!leftOut.empty()) {
    std::string names;
    for (int row : leftOut) names += (names.empty() ? "" : ", ") + RowName(row);
    ui.ShowMessage(FillIn(state.Texts.UiText[kSystemVariablesLeftOutText], {names, std::to_string(limit)}),
                   MessageIcon::Exclamation);
  }
}

void AskSetSystemVar(AppState& state, Ui& ui) {
  if (ui.Ask(kOverwriteSystemQuestion, Buttons::YesNo) != Answer::Yes) return;
  SetSystemVar(state, ui);
}

void SetRQVar(AppState& state, Ui& ui) {
  const int limit = VariableLimit(state);
  // Checked before the first write, so a refusal cannot leave the table half replaced.
  if (limit < kMeterVariableCount) {
    ui.ShowMessage(FillIn(state.Texts.UiText[kMeterVariablesTooManyText],
                          {std::to_string(kMeterVariableCount), std::to_string(limit)}),
                   MessageIcon::Exclamation);
    return;
  }
  static constexpr std::array<const char*, 5> kEnergies{"Ea+[kWh]", "Er+[kvarh]", "Es[kVAh]",
                                                        "Ea-[kWh]", "Er-[kvarh]"};
  static constexpr std::array<const char*, 10> kDistortions{
      "THDU12", "THDU23", "THDU31", "THDV1", "THDV2", "THDV3", "THDI1", "THDI2", "THDI3", "THDIn"};

  Var(state, 0).Format = FmtDate;
  Var(state, 0).Label = "Date";
  Var(state, 1).Format = FmtTime;
  Var(state, 1).Label = "Time";
  // Returns the record so that a caller can add a CSV header; rows written without one keep the
  // header they had.
  const auto put = [&state](int row, std::int32_t location, std::uint8_t format,
                            std::string label) -> VariableRecord& {
    VariableRecord& v = Var(state, row);
    v.Location = location;
    v.Format = format;
    v.OutputFormat = kDefaultOutputFormat;
    v.Label = std::move(label);
    return v;
  };
  for (int b = 0; b < 5; ++b) {
    for (int q = 0; q < 5; ++q) {
      // Rows 2..26 in five groups of five: b = 1, q = 2 is row 9 at location 514, labelled
      // "Es[kVAh]".
      put(2 + 5 * b + q, 500 + 10 * b + 2 * q, FmtULong, kEnergies[static_cast<std::size_t>(q)]);
    }
  }
  for (int k = 0; k < 8; ++k) {
    put(27 + k, 600 + 2 * k, FmtULong, "EAd[" + std::to_string(k) + "]").CsvHeader = "Ea+";
  }
  for (int k = 0; k < 10; ++k) {
    put(35 + k, 300 + 2 * k, FmtFloat, kDistortions[static_cast<std::size_t>(k)]);
  }
  for (int h = 0; h < 120; ++h) {
    // Starts after the ten distortion rows 35..44; h = 119 lands on row 164, the last of the 165.
    put(45 + h, 320 + 2 * h, FmtFloat, HarmonicLabel(h)).CsvHeader = "HARM" + std::to_string(h);
  }
  // The count is set outright, so it shrinks too when the table held more rows. 165 fits in the
  // eight bits.
  state.Project.VariableCount = static_cast<std::uint8_t>(kMeterVariableCount);
  state.Editor.ProjectModified = true;
}

}  // namespace qvr
