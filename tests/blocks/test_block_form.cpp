/*
 * Drives the block dialog's form as plain data: a block code and the program state go into
 * ChooseBlock, and the resulting rows, type lists and defaults are inspected. The device, project
 * or rung is changed before the block is chosen, because the form is worked out at that moment.
 * Calls such as ChooseType, ChooseValue, PickRegister and TxtVarClick then act on the same form.
 * The parameterised part puts stored slot bytes into the rung and expects the matching types to be
 * selected while the rung itself stays unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/block_form.h"
#include "blocks/block_state_fixture.h"

namespace qvr {
namespace {

using test::AddRungs;
using test::CurrentRung;
using test::MakeBlockState;
using test::TestDevice;

std::vector<std::string> TypeNames(const ArgumentRow& row) {
  std::vector<std::string> names;
  for (const TypeItem& t : row.Types) names.push_back(t.name);
  return names;
}
std::vector<std::string> ValueTexts(const ArgumentRow& row) {
  std::vector<std::string> texts;
  for (const ListItem& v : row.Values) texts.push_back(v.text);
  return texts;
}

class BlockFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = MakeBlockState();
    AddRungs(*state, 1);
  }
  BlockForm Choose(int code) {
    BlockForm form;
    ChooseBlock(form, code, *state);
    return form;
  }
  std::unique_ptr<AppState> state;
};

TEST_F(BlockFormTest, UnusedRowsStayHiddenEmptyAndReset) {
  BlockForm form = Choose(5);  // Sub: Source A, Source B, Dest
  // Add does not use row 2, so this text survives if the second choice fails to clear the rows it
  // leaves hidden. Choose would not show that, since it starts from a new form.
  form.Rows[2].Text = "left over";
  ChooseBlock(form, 4, *state);  // Add uses rows 0, 1 and 4 on this device
  for (int i : {2, 3, 5, 6, 7}) {
    const ArgumentRow& row = form.Rows[static_cast<std::size_t>(i)];
    EXPECT_FALSE(row.CaptionVisible || row.ValueVisible || row.TypeVisible || row.SetVisible) << i;
    EXPECT_TRUE(row.Values.empty() && row.Types.empty() && row.Text.empty()) << i;
    EXPECT_EQ(form.FbArguments[static_cast<std::size_t>(i)], ArgumentDescriptor{}) << i;
  }
  for (int i : {0, 1, 4}) EXPECT_TRUE(form.Rows[static_cast<std::size_t>(i)].ValueVisible) << i;
  EXPECT_EQ(form.Rows[0].Caption, "Source A");
  EXPECT_EQ(form.Rows[1].Caption, "Source B");
  EXPECT_EQ(form.Rows[4].Caption, "Dest");
  EXPECT_EQ(form.Rows[0].Text, "%R30");
  EXPECT_EQ(form.Rows[0].TypeText(), "Int");
  EXPECT_EQ(TypeNames(form.Rows[4]), (std::vector<std::string>{"uInt", "Int", "uLong", "Long", "Float"}));
  EXPECT_EQ(form.ArgomentoAttivo, 4);  // Dest is shown last
  EXPECT_EQ(form.BlockName, "Add");
  EXPECT_EQ(form.SelectedTab, TabMath);
  EXPECT_FALSE(form.DelayVisible);
}

// Both flags are set before choosing, since the rows are built from the device at that time.
// Pointer support appends five Punt entries after the six plain types, and block operands bring up
// row 3, which Add otherwise keeps hidden.
TEST_F(BlockFormTest, DeviceFeaturesAddRowsAndPointerTypes) {
  TestDevice(*state).HasPointerArgs = true;
  TestDevice(*state).HasBlockOperands = true;
  BlockForm add = Choose(4);
  EXPECT_EQ(TypeNames(add.Rows[0]),
            (std::vector<std::string>{"uInt", "Int", "uLong", "Long", "Float", "K_Flt", "Punt->uInt",
                                      "Punt->Int", "Punt->uLong", "Punt->Long", "Punt->Float"}));
  EXPECT_TRUE(add.Rows[3].ValueVisible);
  EXPECT_EQ(add.Rows[3].Caption, "Block");
  EXPECT_EQ(add.Rows[3].Text, "1");
  BlockForm move = Choose(7);
  EXPECT_TRUE(move.Rows[5].ValueVisible);
  EXPECT_EQ(move.Rows[5].Caption, "Number");
  // Row 5 is visible and has the higher index, yet the active row is 4: it follows the order in
  // which rows are shown, not their numbers.
  EXPECT_EQ(move.ArgomentoAttivo, 4);
}

// A long constant is not typed in: its row is locked and gets a set button whose action is the bit
// pattern. Both flags depend on the chosen type and change together. In the list uInt, uLong,
// K_Long, index 2 locks row 0 and index 1 opens it again.
TEST_F(BlockFormTest, LongConstantRowIsEnteredThroughTheBitPatternOnly) {
  BlockForm form = Choose(21);  // AND(word): sources offer uInt, uLong, K_Long
  EXPECT_TRUE(form.Rows[5].SetVisible);  // Mask
  EXPECT_TRUE(form.Rows[5].ValueLocked);
  EXPECT_EQ(SetButtonAction(form, 5), SetAction::BitPattern);
  EXPECT_FALSE(form.Rows[0].SetVisible);
  ChooseType(form, 0, 2);  // K_Long
  EXPECT_TRUE(form.Rows[0].SetVisible);
  EXPECT_TRUE(form.Rows[0].ValueLocked);
  EXPECT_EQ(form.FbArguments[0].ValueType, FmtKLong);
  ChooseType(form, 0, 1);  // uLong
  EXPECT_FALSE(form.Rows[0].SetVisible);
  EXPECT_FALSE(form.Rows[0].ValueLocked);

  ChooseBlock(form, 4, *state);  // a new block unlocks every row again
  for (const ArgumentRow& row : form.Rows) EXPECT_FALSE(row.ValueLocked || row.SetVisible);
}

// The table count decides how many names are listed, so a count of 2 gives PT100 and NTC. The row
// is locked and its button leads to the table chooser.
TEST_F(BlockFormTest, TableRowListsTheTablesAndStartsOnTheFirst) {
  state->Project.LinTableCount = 2;
  state->Project.LinTables[0].Nome = "PT100";
  state->Project.LinTables[1].Nome = "NTC";
  BlockForm form = Choose(30);  // Linearization
  const ArgumentRow& row = form.Rows[1];
  EXPECT_EQ(TypeNames(row), (std::vector<std::string>{"Table"}));
  EXPECT_EQ(row.TypeText(), "Table");
  EXPECT_EQ(form.FbArguments[1].ValueType, FmtTable);
  EXPECT_EQ(ValueTexts(row), (std::vector<std::string>{"PT100", "NTC"}));
  EXPECT_EQ(row.ValueIndex, 0);
  EXPECT_EQ(row.Text, "PT100");
  EXPECT_TRUE(row.SetVisible);
  EXPECT_TRUE(row.ValueLocked);
  EXPECT_EQ(SetButtonAction(form, 1), SetAction::TableChooser);

  state->Project.LinTableCount = 3;
  state->Project.LinTables[2].Nome = "K";
  // The arguments are row 1 and the index to select. The count is raised first, so that index 2
  // exists when the list is rebuilt.
  RefillTableList(form, 1, 2, *state);
  EXPECT_EQ(form.Rows[1].Text, "K");
  EXPECT_EQ(form.Rows[1].ValueIndex, 2);
}

// A picked register goes to the row named by ArgomentoAttivo. If that row holds a constant, as the
// last one of Trip does, the pick returns false and changes neither text nor descriptors.
TEST_F(BlockFormTest, RegisterPickFillsOnlyARegisterRow) {
  BlockForm form = Choose(20);  // Trip: the last row shown is the constant "Timer OFF"
  ASSERT_EQ(form.ArgomentoAttivo, 7);
  const BlockForm before = form;
  EXPECT_FALSE(PickRegister(form, 100, FmtInt, *state));
  EXPECT_EQ(form.Rows[7].Text, before.Rows[7].Text);
  EXPECT_EQ(form.FbArguments, before.FbArguments);

  form.ArgomentoAttivo = 1;  // MAX
  EXPECT_TRUE(PickRegister(form, 100, FmtLong, *state));
  EXPECT_EQ(form.Rows[1].Text, "%R100");
  EXPECT_EQ(form.Rows[1].TypeText(), "Long");

  form.ArgomentoAttivo = 3;  // Dest offers uInt and uLong only
  EXPECT_TRUE(PickRegister(form, 7, FmtFloat, *state));
  EXPECT_EQ(form.Rows[3].Text, "%R7");
  // Float is not among the types this row offers, so the list has no selection, but the register
  // is still accepted and the descriptor records Float. The index alone therefore does not tell
  // the row's type.
  EXPECT_EQ(form.Rows[3].TypeIndex, -1);
  EXPECT_EQ(form.FbArguments[3].ValueType, FmtFloat);
}

TEST_F(BlockFormTest, ConstantsUseTheUsersDecimalSeparator) {
  BlockForm form;
  form.DecimalSeparator = ',';
  ChooseBlock(form, 3, *state);  // Scale
  form.FbArguments[1].Value = 0.5;
  ShowArg(form, 1, *state);
  EXPECT_EQ(form.Rows[1].Text, "0,5");
  EXPECT_EQ(form.Rows[0].Text, "%R30");
}

// Two separate conditions are at work. The device's enable flag decides whether the trigger row is
// visible, and the rung's Valid flag decides whether its contents are loaded, so 40 and 3 arrive
// as text even while the row is hidden.
TEST_F(BlockFormTest, TriggerRowFollowsTheDeviceAndAValidRung) {
  Rung& rung = CurrentRung(*state);
  rung.Valid = true;
  rung.TriggerEnabled = true;
  rung.TriggerValue1 = 40;
  rung.TriggerValue2 = 3;
  BlockForm form = Choose(16);
  EXPECT_FALSE(form.TriggerVisible);
  EXPECT_TRUE(form.TriggerChecked);
  EXPECT_EQ(form.TriggerReg, "40");
  EXPECT_EQ(form.TriggerMask, "3");

  TestDevice(*state).HasEnableFlag = true;
  rung.TriggerEnabled = false;
  ChooseBlock(form, 16, *state);
  EXPECT_TRUE(form.TriggerVisible);
  EXPECT_FALSE(form.TriggerChecked);

  rung.Valid = false;  // a rung that is not valid leaves the trigger row alone
  form.TriggerChecked = true;
  ChooseBlock(form, 16, *state);
  EXPECT_TRUE(form.TriggerChecked);
}

struct RestoreCase {
  const char* name;
  int code;
  bool valid;
  std::array<std::uint8_t, 4> slot0;
  std::array<std::uint8_t, 4> slot1;
  std::vector<std::pair<int, std::string>> types;  // row, chosen type ("" none)
};

// Whether the stored types of a rung that is not valid are read depends on the block. The first
// two Add cases share the same bytes: valid gives uLong, Long and Float, not valid gives Int in
// each row. The limit_int, word AND and While cases are not valid and still take types from the
// slots. A stored type the row does not offer leaves no selection, which reads as an empty text.
// The Average count, shift count and Modbus destination have one fixed type whatever the bytes
// are.
const RestoreCase kRestoreCases[] = {
    {"add_valid", 4, true, {}, {0x32, 0x04, 0, 0}, {{0, "uLong"}, {1, "Long"}, {4, "Float"}}},
    {"add_not_valid", 4, false, {}, {0x32, 0x04, 0, 0}, {{0, "Int"}, {1, "Int"}, {4, "Int"}}},
    {"add_type_not_offered", 4, true, {}, {0x07, 0x01, 0, 0}, {{0, ""}, {1, "uInt"}, {4, "Int"}}},
    {"average_count_is_always_kflt", 29, true, {}, {0x11, 0x01, 0, 0}, {{1, "K_Flt"}}},
    {"scale_zero_out", 3, true, {}, {0x11, 0x55, 0x35, 0}, {{5, "K_Flt"}, {6, "Long"}}},
    {"trip_valid", 20, true, {}, {0x23, 0x12, 0, 0}, {{0, "Int"}, {1, "Long"}, {2, "uLong"}, {3, "uLong"}}},
    {"a_equal_b_fresh", 47, false, {}, {}, {{0, "Int"}, {1, "Int"}, {3, "uInt"}, {4, "K_Long"}}},
    {"limit_ext_fresh", 54, false, {}, {}, {{0, "uInt"}, {1, "uInt"}, {2, "uInt"}, {3, "uInt"}}},
    {"limit_int_not_valid_reads_slot", 53, false, {}, {0x34, 0x12, 0, 0},
     {{0, "Int"}, {1, "Float"}, {2, "Long"}, {3, "uInt"}}},
    {"and_word_not_valid_reads_slot", 21, false, {}, {0x62, 0x02, 0, 0},
     {{0, "uLong"}, {2, "K_Long"}, {4, "uLong"}, {5, "K_Long"}}},
    {"shift_count_is_uint", 25, true, {}, {0x62, 0x00, 0, 0}, {{0, "uLong"}, {2, "uInt"}}},
    {"while_source_from_slot_0", 66, false, {0x03, 0x02, 0, 0}, {}, {{0, "Long"}, {1, "K_Flt"}}},
    {"block_move_valid", 46, true, {}, {0x08, 0x02, 0x01, 0}, {{0, "uLong"}, {4, "Swap"}}},
    {"block_move_not_valid", 46, false, {}, {0x08, 0x02, 0x01, 0}, {{0, "uInt"}, {4, "Direct"}}},
    {"modbus_dest_always_uint", 40, true, {}, {0x33, 0x33, 0, 0}, {{4, "uInt"}}},
};

class TypeRestoreTest : public BlockFormTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(TypeRestoreTest, StoredTypesComeBack) {
  const RestoreCase& c = GetParam();
  Rung& rung = CurrentRung(*state);
  rung.Valid = c.valid;
  rung.Params[0] = c.slot0;
  rung.Params[1] = c.slot1;
  const Rung before = rung;
  BlockForm form = Choose(c.code);
  // The type's text is compared rather than its index, because positions differ between rows:
  // uLong is third in the Dest list of Add but second in the sources of the word AND.
  for (const auto& [row, type] : c.types) {
    EXPECT_EQ(form.Rows[static_cast<std::size_t>(row)].TypeText(), type) << "row " << row;
  }
  EXPECT_EQ(rung, before) << "setting up a block must not touch the rung";
}

INSTANTIATE_TEST_SUITE_P(Blocks, TypeRestoreTest, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Without labels the list is empty and the row falls back to 0. The rung from SetUp and six more
// make indices 1 to 7 usable. Labels are listed in rung order with duplicates kept, so A on rungs
// 2 and 5 appears twice, and the first label becomes the text.
TEST_F(BlockFormTest, JumpTargetsListTheProgramsLabels) {
  BlockForm none = Choose(11);
  EXPECT_TRUE(none.Rows[4].Values.empty());
  EXPECT_EQ(none.Rows[4].Text, "0");
  EXPECT_FALSE(none.Rows[4].TypeVisible);

  AddRungs(*state, 6);
  ProgramSlot& slot = state->Project.Programs[0];
  slot.Rungs[2].Label = "A";
  slot.Rungs[5].Label = "A";
  slot.Rungs[7].Label = "B";
  BlockForm form = Choose(13);
  for (int r : {4, 5}) {
    EXPECT_EQ(ValueTexts(form.Rows[static_cast<std::size_t>(r)]), (std::vector<std::string>{"A", "A", "B"}));
    EXPECT_EQ(form.Rows[static_cast<std::size_t>(r)].Text, "A");
  }
  // The escape takes exactly four hex digits, so the 15 after it stays part of the caption as
  // ordinary text.
  EXPECT_EQ(form.Rows[1].Caption, "Bit [0\u00F715]");
  EXPECT_EQ(form.Rows[4].Caption, "Goto if True");
  EXPECT_EQ(form.Rows[5].Caption, "Goto if False");
  EXPECT_EQ(Choose(45).Rows[4].Caption, "Delay(*50mS)");
}

TEST_F(BlockFormTest, CompareRowsAreBareControls) {
  BlockForm form = Choose(10);
  const std::vector<std::string> captions = {"Reg A", "Reg B", "Mask", "Dest", "And if True",
                                             "Or if True", "And if False", "Or if False"};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(form.Rows[i].Caption, captions[i]);
    EXPECT_TRUE(form.Rows[i].CaptionVisible && form.Rows[i].ValueVisible);
    EXPECT_FALSE(form.Rows[i].TypeVisible);
    EXPECT_EQ(form.Rows[i].Text, "0");
    EXPECT_EQ(form.FbArguments[i], ArgumentDescriptor{});
  }
}

// Row 0 picks the module, and that choice rebuilds the resource list in row 4, the channel rows 5
// and 6 and the limits. The last figure of the limits is the channel count: 0 to 7 gives 8, 0 to
// 15 gives 16.
TEST_F(BlockFormTest, ReadDeviceOffersModulesResourcesAndLimits) {
  BlockForm form = Choose(2);
  EXPECT_EQ(form.Rows[0].Text, "ZLV3014");
  EXPECT_EQ(form.Rows[0].Values.size(), 13u);
  EXPECT_EQ(ValueTexts(form.Rows[4]), (std::vector<std::string>{"Analog In", "Sync Inputs"}));
  EXPECT_EQ(form.Rows[4].Text, "Analog In");
  EXPECT_EQ(form.Rows[5].Text, "0");
  EXPECT_EQ(form.Rows[6].Text, "0");
  EXPECT_EQ(form.Rows[7].Text, "%R30");
  EXPECT_EQ(form.Rows[7].TypeText(), "Int");
  EXPECT_EQ(form.Rows[7].Caption, "Dest");
  EXPECT_EQ(form.DelayText, "10");
  EXPECT_TRUE(form.DelayVisible);
  EXPECT_EQ(form.Limits, (ChannelLimits{0, 7, 8}));

  ChooseValue(form, 0, 2);  // ZLV3016 has a cold-junction value
  EXPECT_EQ(ValueTexts(form.Rows[4]), (std::vector<std::string>{"Analog In", "Sync Inputs", "CJC Value"}));

  ChooseValue(form, 0, 11);  // ZLV3148: sixteen digital inputs, no channel rows
  EXPECT_EQ(form.Rows[0].Text, "ZLV3148");
  EXPECT_EQ(ValueTexts(form.Rows[4]), (std::vector<std::string>{"Digital In"}));
  EXPECT_EQ(form.Rows[4].Values[0].data, 10);
  EXPECT_FALSE(form.Rows[5].ValueVisible || form.Rows[6].ValueVisible);
  EXPECT_EQ(form.Limits, (ChannelLimits{0, 15, 16}));

  // The module is set as typed text here, and TxtVarClick on row 0 then brings back the channel
  // rows and limits that the digital module had removed.
  SetRowText(form, 0, "ZLV3014");
  TxtVarClick(form, 0);
  EXPECT_TRUE(form.Rows[5].ValueVisible && form.Rows[6].ValueVisible);
  EXPECT_EQ(form.Rows[5].Text, "0");
  EXPECT_EQ(form.Limits, (ChannelLimits{0, 7, 8}));

  TxtVarClick(form, 1);  // other rows do nothing
  EXPECT_EQ(form.Limits, (ChannelLimits{0, 7, 8}));
}

TEST_F(BlockFormTest, WriteDeviceOffersOutputModulesOnly) {
  BlockForm form = Choose(9);
  EXPECT_EQ(ValueTexts(form.Rows[0]),
            (std::vector<std::string>{"ZLV3022", "ZLV3024", "ZLV3028", "ZLV3130", "ZLV3140", "ZLV3188"}));
  EXPECT_EQ(ValueTexts(form.Rows[4]), (std::vector<std::string>{"Analog Out"}));
  EXPECT_EQ(form.Rows[7].Caption, "Source");
  ChooseValue(form, 0, 3);
  EXPECT_EQ(ValueTexts(form.Rows[4]), (std::vector<std::string>{"Digital Out"}));
  EXPECT_TRUE(form.Rows[5].ValueVisible);
}

TEST_F(BlockFormTest, ModbusRowsAndDelay) {
  BlockForm form = Choose(65);  // Write Single: no Number row
  EXPECT_FALSE(form.Rows[2].ValueVisible);
  EXPECT_EQ(form.Rows[4].Caption, "Source");
  EXPECT_EQ(form.DelayText, "10");
  BlockForm pointer = Choose(63);
  EXPECT_EQ(TypeNames(pointer.Rows[0]), (std::vector<std::string>{"Punt->uInt"}));
  EXPECT_EQ(pointer.Rows[0].TypeText(), "Punt->uInt");
  EXPECT_EQ(pointer.Rows[0].Text, "1");
  BlockForm none = Choose(64);
  for (const ArgumentRow& row : none.Rows) EXPECT_FALSE(row.ValueVisible);
  EXPECT_FALSE(none.DelayVisible);
}

// The class codes find the block and the label is loaded even when the rung is not valid. Texts
// and delay need Valid: row 0 goes from the default 1 to 3, and the delay from 10 to 25.
TEST_F(BlockFormTest, LoadingARungPutsItsTextsBackOnlyWhenValid) {
  Rung& rung = CurrentRung(*state);
  rung.Funzione = 4;  // Read Holding
  rung.Label = "L1";
  rung.ArgTexts = {"3", "100", "10", "", "%R40", "", "", "", ""};
  rung.Delay = 25;
  BlockForm form;
  LoadRungIntoForm(form, *state, 1);
  EXPECT_EQ(form.SelectedCode, 40);
  EXPECT_EQ(form.Label, "L1");
  EXPECT_EQ(form.Rows[0].Text, "1");  // the block's default: the rung is not valid
  EXPECT_EQ(form.DelayText, "10");

  rung.Valid = true;
  LoadRungIntoForm(form, *state, 1);
  EXPECT_EQ(form.Rows[0].Text, "3");
  EXPECT_EQ(form.Rows[4].Text, "%R40");
  EXPECT_EQ(form.DelayText, "25");
  EXPECT_EQ(state->Editor.CurrentRung, 1);
}

}  // namespace
}  // namespace qvr
