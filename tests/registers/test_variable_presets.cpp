/*
 * Checks the two presets that write ready-made rows into the project's variable table: SetRQVar,
 * which replaces the table as a whole or refuses, and SetSystemVar, which writes scattered rows
 * and leaves out those that do not fit. The fixture fills the records with recognisable old
 * values, and each test copies the table before the call, so a field the preset does not name can
 * be compared with what stood there. Device limit and variable count are set through Limit and
 * Count before the preset runs. Messages and questions land in a recording ui that SetUp does not
 * renew.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "registers/variable_presets.h"
#include "support/recording_ui.h"
#include "support/ui_texts.h"

namespace qvr {
namespace {

constexpr int kFirstUserRegister = 26;

class VariablePresets : public ::testing::Test {
 protected:
  // Some tests call this again inside their loops to start each case from a new AppState.
  // References obtained from Var before such a call are then dangling, and ui keeps its earlier
  // messages.
  void SetUp() override {
    state = std::make_unique<AppState>();
    test::LoadUiTexts(*state, LangEnglish);
    SetStartUpDeviceType(*state, 0);
    Limit(255);
    state->Device.DeviceTypes[0].FirstUserRegister = kFirstUserRegister;
    // Every record carries values a preset must keep where it names nothing.
    for (int i = 0; i < kVariableRecords; ++i) {
      // The old values differ from those that the presets and a newly added row use, so a field
      // left alone, written or reset can be told apart. Location 7000 + i also shows which row a
      // value came from.
      VariableRecord& v = Var(i);
      v.Location = 7000 + i;
      v.Format = 1;
      v.OutputFormat = "%3d";
      v.Label = "old" + std::to_string(i);
      v.AltLocation = 9;
      v.TriggerReg = 8;
      v.Mask = 3;
      v.Swap = 1;
      v.CsvHeader = "csv" + std::to_string(i);
    }
  }

  void Limit(int maxVariables) {
    state->Device.DeviceTypes[0].MaxVariables = static_cast<std::int16_t>(maxVariables);
  }
  // The count is stored in one byte, so n must lie between 0 and 255.
  void Count(int n) { state->Project.VariableCount = static_cast<std::uint8_t>(n); }
  VariableRecord& Var(int i) { return state->Project.Variables[static_cast<std::size_t>(i)]; }

  std::unique_ptr<AppState> state;
  test::RecordingUi ui;
};

// What one row must hold after a preset. An empty optional means that the preset names no value
// for that field.
struct ExpectedVariable {
  int row;
  std::optional<int> location;  // none: the old value stays
  int format;
  std::optional<std::string> outputFormat;
  std::string label;
  std::optional<std::string> csvHeader;
};

// Compares one row with its expectation and takes the value from before the call for each empty
// optional. It fits rows that were already in use or are not reset first; a row newly brought into
// use by SetSystemVar gets default values instead.
void ExpectRow(const VariableRecord& v, const VariableRecord& before, const ExpectedVariable& e) {
  SCOPED_TRACE("row " + std::to_string(e.row));
  EXPECT_EQ(v.Location, e.location.value_or(before.Location));
  // The plus promotes the field to int, so that a byte-sized field is printed as a number when the
  // check fails.
  EXPECT_EQ(+v.Format, e.format);
  EXPECT_EQ(v.OutputFormat, e.outputFormat.value_or(before.OutputFormat));
  EXPECT_EQ(v.Label, e.label);
  EXPECT_EQ(v.CsvHeader, e.csvHeader.value_or(before.CsvHeader));
  // Fields no preset names.
  EXPECT_EQ(v.AltLocation, before.AltLocation);
  EXPECT_EQ(v.TriggerReg, before.TriggerReg);
  EXPECT_EQ(v.Mask, before.Mask);
  EXPECT_EQ(v.Swap, before.Swap);
}

// ---- "Set RQ Var" -------------------------------------------------------------------------

TEST_F(VariablePresets, MeterRowsReplaceTheWholeTable) {
  const std::string f = "%+5.0f";
  // A sample of the 165 rows, chosen at the ends of each run. Locations rise by two per row, from
  // 500 at row 2, 600 at row 27 and 300 at row 35, so row 92 gives 300 + 57 * 2 = 414. From row 45
  // on, the HARM number is the row less 45.
  const ExpectedVariable rows[] = {
      {0, std::nullopt, 16, std::nullopt, "Date", std::nullopt},
      {1, std::nullopt, 17, std::nullopt, "Time", std::nullopt},
      {2, 500, 2, f, "Ea+[kWh]", std::nullopt},
      {3, 502, 2, f, "Er+[kvarh]", std::nullopt},
      {4, 504, 2, f, "Es[kVAh]", std::nullopt},
      {6, 508, 2, f, "Er-[kvarh]", std::nullopt},
      {7, 510, 2, f, "Ea+[kWh]", std::nullopt},
      {15, 526, 2, f, "Ea-[kWh]", std::nullopt},
      {26, 548, 2, f, "Er-[kvarh]", std::nullopt},
      {27, 600, 2, f, "EAd[0]", "Ea+"},
      {34, 614, 2, f, "EAd[7]", "Ea+"},
      {35, 300, 4, f, "THDU12", std::nullopt},
      {38, 306, 4, f, "THDV1", std::nullopt},
      {44, 318, 4, f, "THDIn", std::nullopt},
      {45, 320, 4, f, "HI1r3", "HARM0"},
      {48, 326, 4, f, "HInr3", "HARM3"},
      {49, 328, 4, f, "HI1r5", "HARM4"},
      {92, 414, 4, f, "HInr25", "HARM47"},
      {93, 416, 4, f, "HU12r3", "HARM48"},
      {96, 422, 4, f, "HU12r5", "HARM51"},
      {128, 486, 4, f, "HU31r25", "HARM83"},
      {129, 488, 4, f, "HV1r3", "HARM84"},
      {135, 500, 4, f, "HV1r7", "HARM90"},
      {164, 558, 4, f, "HV3r25", "HARM119"},
  };
  // Whatever the count was before, the meter set is the whole table.
  for (int before : {0, 40, 200}) {
    SCOPED_TRACE("count before " + std::to_string(before));
    SetUp();
    Count(before);
    // A copy, taken between SetUp and the call, because the preset writes into the table in place.
    const auto old = state->Project.Variables;
    SetRQVar(*state, ui);
    EXPECT_EQ(state->Project.VariableCount, 165);
    EXPECT_TRUE(state->Editor.ProjectModified);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.questions.empty());
    for (const ExpectedVariable& e : rows) {
      ExpectRow(Var(e.row), old[static_cast<std::size_t>(e.row)], e);
    }
    // Rows past the set are not touched.
    EXPECT_EQ(Var(165), old[165]);
  }
}

// The set needs 165 variables, so 164 is the largest limit that must refuse. A refusal is
// complete: no row, count or modified flag changes, and the one message names the limit.
TEST_F(VariablePresets, MeterSetIsRefusedWhereTheDeviceTypeHasFewerVariables) {
  for (int limit : {128, 164}) {
    SCOPED_TRACE(limit);
    Limit(limit);
    Count(20);
    state->Editor.ProjectModified = false;
    ui.messages.clear();
    const auto old = state->Project.Variables;
    SetRQVar(*state, ui);
    EXPECT_EQ(state->Project.VariableCount, 20);
    EXPECT_EQ(state->Project.Variables, old);
    EXPECT_FALSE(state->Editor.ProjectModified);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find(std::to_string(limit)), std::string::npos) << ui.messages[0];
  }
  // 165 is enough.
  Limit(165);
  SetRQVar(*state, ui);
  EXPECT_EQ(state->Project.VariableCount, 165);
}

// ---- "Set System Var" ---------------------------------------------------------------------

const ExpectedVariable kSystemRows[] = {
    {24, 1024, 0, "%+5.0f", "ddnsSta", std::nullopt},
    {25, 1025, 0, "%+5.0f", "mailSta", std::nullopt},
    {26, 1220, 13, std::nullopt, "storDir", std::nullopt},
    {28, std::nullopt, 16, std::nullopt, "Date", std::nullopt},
    {29, std::nullopt, 17, std::nullopt, "Time", std::nullopt},
    {35, 0, 14, std::nullopt, "Model", "Model"},
    {36, 1, 14, std::nullopt, "SN", "SN"},
    {37, 2, 14, std::nullopt, "Site", "Site"},
    {38, 3, 14, std::nullopt, "Country", "Country"},
};

TEST_F(VariablePresets, SystemRowsAfterYes) {
  Count(60);
  const auto old = state->Project.Variables;
  ui.answers = {Answer::Yes};
  AskSetSystemVar(*state, ui);
  ASSERT_EQ(ui.questions, std::vector<std::string>{"Overwrite system variables?"});
  EXPECT_EQ(ui.lastQuestionTitle, "");
  // All these rows were in use already with a count of 60, so Date and Time keep their old
  // locations, 7028 and 7029.
  for (const ExpectedVariable& e : kSystemRows) ExpectRow(Var(e.row), old[static_cast<std::size_t>(e.row)], e);
  // The gaps between the written rows and the neighbours on both sides, 23 and 39.
  for (int untouched : {23, 27, 30, 31, 32, 33, 34, 39}) {
    EXPECT_EQ(Var(untouched), old[static_cast<std::size_t>(untouched)]) << untouched;
  }
  EXPECT_EQ(state->Project.VariableCount, 60);
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(VariablePresets, SystemRowsAnsweredNoChangeNothing) {
  Count(10);
  const auto old = state->Project.Variables;
  ui.answers = {Answer::No};
  AskSetSystemVar(*state, ui);
  EXPECT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(state->Project.Variables, old);
  EXPECT_EQ(state->Project.VariableCount, 10);
  EXPECT_FALSE(state->Editor.ProjectModified);
}

// The count covers every written row and never passes the device type's maximum; rows at or
// past the maximum are left out and named.
TEST_F(VariablePresets, SystemRowsAgainstTheCountAndTheMaximum) {
  // The count after is the last written row plus one, or the old count if that is larger. Row 38
  // gives 39; a maximum of 32 leaves row 29 as the last that fits, which gives 30; a maximum of 36
  // still admits row 35.
  struct Case {
    int count;
    int limit;
    int countAfter;
    bool modified;
    std::vector<int> leftOut;
    const char* leftOutNames;  // as the message names them
  };
  const Case cases[] = {
      {10, 128, 39, true, {}, nullptr},
      {10, 32, 30, true, {35, 36, 37, 38}, "#035, #036, #037, #038"},
      {30, 36, 36, true, {36, 37, 38}, "#036, #037, #038"},
      // Nothing fits: nothing written, nothing to save.
      {10, 24, 10, false, {24, 25, 26, 28, 29, 35, 36, 37, 38}, "#024, #025, #026, #028, #029, #035"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + ", maximum " + std::to_string(c.limit));
    SetUp();
    ui.messages.clear();
    Limit(c.limit);
    Count(c.count);
    state->Editor.ProjectModified = false;
    const auto old = state->Project.Variables;
    // Called without the question that AskSetSystemVar puts first, so no answer has to be
    // prepared.
    SetSystemVar(*state, ui);

    EXPECT_EQ(state->Project.VariableCount, c.countAfter);
    EXPECT_EQ(state->Editor.ProjectModified, c.modified);
    for (int row : c.leftOut) EXPECT_EQ(Var(row), old[static_cast<std::size_t>(row)]) << row;
    if (c.leftOutNames) {
      ASSERT_EQ(ui.messages.size(), 1u);
      // The check looks for a part of the message. In the last case nine rows are left out and the
      // text compared covers the first six.
      EXPECT_NE(ui.messages[0].find(c.leftOutNames), std::string::npos) << ui.messages[0];
      EXPECT_NE(ui.messages[0].find(std::to_string(c.limit) + " variables"), std::string::npos)
          << ui.messages[0];
    } else {
      EXPECT_TRUE(ui.messages.empty());
    }
    // Rows brought into use that the preset does not write are as "+" makes them.
    for (int row = c.count; row < c.countAfter; ++row) {
      if (row == 24 || row == 25 || row == 26 || row == 28 || row == 29 || row >= 35) continue;
      SCOPED_TRACE("row " + std::to_string(row));
      const VariableRecord& v = Var(row);
      EXPECT_EQ(v.Label, "Var" + std::to_string(row));
      EXPECT_EQ(v.CsvHeader, v.Label);
      EXPECT_EQ(v.Location, kFirstUserRegister);
      EXPECT_EQ(v.AltLocation, kFirstUserRegister);
      EXPECT_EQ(+v.Format, 0);
      EXPECT_EQ(v.OutputFormat, "%+5.0f");
      EXPECT_EQ(v.TriggerReg, 0);
      EXPECT_EQ(v.Mask, 1);
      EXPECT_EQ(v.Swap, 0);
    }
    // A written row brought into use keeps no stale value where the preset names nothing.
    if (c.count <= 28 && c.countAfter > 28) {
      EXPECT_EQ(Var(28).Label, "Date");
      EXPECT_EQ(Var(28).Location, kFirstUserRegister);
      EXPECT_EQ(Var(28).Mask, 1);
    }
  }
}

}  // namespace
}  // namespace qvr
