/*
 * Follows a rung through the encoder: a form is set up as the dialog would leave it,
 * CompilaComando parses its texts and writes codes, delay and length into the rung and captions
 * and summary into the matching program view row, and the tests read both back. A refused form
 * must leave rung and row as they were, with the returned status as the one sign of what happened.
 * Later tests close the circle by loading an encoded rung into a new form or passing a stored one
 * through ReencodeStoredRung. The fixture selects rung 2 of 3.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "blocks/block_state_fixture.h"
#include "blocks/encoder.h"

namespace qvr {
namespace {

using test::AddRungs;
using test::CurrentRow;
using test::CurrentRung;
using test::MakeBlockState;

class EncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = MakeBlockState();
    // Three rungs with the middle one selected let a test aim at a neighbour, and at index 4 just
    // past the end.
    AddRungs(*state, 3);
    state->Editor.CurrentRung = 2;
  }
  // The dialog as a user leaves it: block chosen, then the given texts typed into rows.
  BlockForm Form(int code, std::initializer_list<std::pair<int, const char*>> texts = {}) {
    BlockForm form;
    ChooseBlock(form, code, *state);
    // The texts go in after the choice, because ChooseBlock fills the rows with its own defaults.
    for (const auto& [row, text] : texts) SetRowText(form, row, text);
    return form;
  }
  std::unique_ptr<AppState> state;
};

TEST_F(EncoderTest, ArgumentTextsAreReadAsTheEncoderReadsThem) {
  // A text starting with % loses its first two characters, whatever the second one is, and the
  // rest is read as a number: %R100 gives 100, %X12 gives 12, %12 gives 2, and %R has nothing left
  // and gives 0. An empty text gives 0 as well. A comma is turned into a point, and the changed
  // text goes back to the form and on into the rung and the row.
  BlockForm form = Form(3, {{1, "3,5"}, {2, "%R100"}, {4, "%R"}, {5, "%X12"}, {6, "%12"}, {0, ""}});
  ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
  EXPECT_EQ(form.Rows[1].Text, "3.5");
  EXPECT_DOUBLE_EQ(form.FbArguments[1].Value, 3.5);
  EXPECT_DOUBLE_EQ(form.FbArguments[2].Value, 100);
  EXPECT_DOUBLE_EQ(form.FbArguments[4].Value, 0);
  EXPECT_DOUBLE_EQ(form.FbArguments[5].Value, 12);
  EXPECT_DOUBLE_EQ(form.FbArguments[6].Value, 2);
  EXPECT_DOUBLE_EQ(form.FbArguments[0].Value, 0);
  const Rung& rung = CurrentRung(*state);
  EXPECT_EQ(rung.ArgTexts[1], "3.5");
  EXPECT_EQ(rung.ArgTexts[2], "%R100");
  EXPECT_EQ(rung.ArgTexts[0], "");
  EXPECT_EQ(CurrentRow(*state).ArgValues[1], "3.5");
}

// The rung encoded is the one named, whatever rung the editor has selected.
TEST_F(EncoderTest, EncodesTheRungItIsGiven) {
  BlockForm form = Form(16, {{0, "1"}, {1, "500"}});
  // Copied before encoding, so that a write into the selected rung instead of the named one would
  // show as a difference.
  const Rung selectedBefore = state->Project.Programs[0].Rungs[2];
  ASSERT_EQ(CompilaComando(form, *state, RungAt{0, 3}), EncodeStatus::Encoded);
  const Rung& third = state->Project.Programs[0].Rungs[3];
  EXPECT_TRUE(third.Valid);
  EXPECT_EQ(third.Funzione, ClassLocal);
  EXPECT_EQ(third.TipoFunz, OpTimer);
  EXPECT_EQ(third.EncodedLength, 10);
  EXPECT_EQ(third.ArgTexts[1], "500");
  EXPECT_EQ(state->Project.Programs[0].Rows[3].ArgValues[1], "500");
  const Rung& selected = state->Project.Programs[0].Rungs[2];
  EXPECT_FALSE(selected.Valid);
  EXPECT_EQ(selected.Funzione, selectedBefore.Funzione);
  EXPECT_EQ(selected.ArgTexts[1], selectedBefore.ArgTexts[1]);
  EXPECT_EQ(CompilaComando(form, *state, RungAt{0, 4}), EncodeStatus::NoRung);
}

TEST_F(EncoderTest, HiddenRowsAreParsedAndStoredToo) {
  BlockForm form = Form(16);  // Timer: rows 0..2
  // Row 6 is not part of the Timer and stays hidden, yet its text is parsed into the descriptor
  // and kept in the rung. Visibility is copied to the program view row but does not filter what is
  // stored, which is why choosing a block has to empty the rows it hides.
  SetRowText(form, 6, "77");
  ASSERT_FALSE(form.Rows[6].ValueVisible);
  ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
  EXPECT_EQ(CurrentRung(*state).ArgTexts[6], "77");
  EXPECT_DOUBLE_EQ(form.FbArguments[6].Value, 77);
  EXPECT_FALSE(CurrentRow(*state).ValueVisible[6]);
  EXPECT_TRUE(CurrentRow(*state).ValueVisible[2]);
  EXPECT_EQ(CurrentRung(*state).ArgTexts[8], "") << "the ninth text is never written";
}

TEST_F(EncoderTest, TriggerFields) {
  Rung& rung = CurrentRung(*state);
  rung.TriggerEnabled = true;
  rung.TriggerValue1 = 5;
  rung.TriggerValue2 = 6;
  BlockForm form = Form(16);
  // An unticked trigger is stored as 0 and 0: the 9 in the register box and the earlier 5 and 6
  // are all dropped.
  form.TriggerChecked = false;
  form.TriggerReg = "9";
  ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
  EXPECT_FALSE(rung.TriggerEnabled);
  EXPECT_EQ(rung.TriggerValue1, 0);
  EXPECT_EQ(rung.TriggerValue2, 0);

  form.TriggerChecked = true;
  form.TriggerReg = "7";
  form.TriggerMask = "2.5";
  ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
  EXPECT_TRUE(rung.TriggerEnabled);
  EXPECT_EQ(rung.TriggerValue1, 7);
  EXPECT_EQ(rung.TriggerValue2, 2);
}

TEST_F(EncoderTest, BlockWithoutItsOwnPartKeepsSlotsLengthDelayAndRowTexts) {
  Rung& rung = CurrentRung(*state);
  // Each slot gets a known pattern, and delay and length get values of their own, so that a block
  // which clears or rewrites them is noticed. Codes, label, name and icon are still written, and
  // the rung becomes valid.
  for (auto& slot : rung.Params) slot = {1, 2, 3, 4};
  rung.Delay = 9;
  rung.EncodedLength = 18;
  ProgramViewRow& row = CurrentRow(*state);
  row.ArgCaptions[0] = "old caption";
  row.Summary = "[ old ]";
  for (int code : {12, 64}) {  // the blank entry (class 0) and Write (pointer) (class 15)
    const Rung paramsBefore = rung;
    BlockForm form = Form(code);
    form.Label = "HERE";
    ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded) << code;
    const BlockCatalogueEntry e = FbCatalogue(code);
    EXPECT_EQ(rung.Funzione, e.Funzione);
    EXPECT_EQ(rung.TipoFunz, e.TipoFunz);
    EXPECT_EQ(rung.Params, paramsBefore.Params) << code;
    EXPECT_EQ(rung.Delay, 9);
    EXPECT_EQ(rung.EncodedLength, 18);
    EXPECT_TRUE(rung.Valid);
    EXPECT_EQ(rung.Label, "HERE");
    EXPECT_EQ(row.Label, "HERE");
    EXPECT_EQ(row.ArgCaptions[0], "old caption");
    EXPECT_EQ(row.Summary, "[ old ]");
    EXPECT_EQ(row.BlockName, state->Texts.FbNames[static_cast<std::size_t>(code)]);
    EXPECT_EQ(row.Icon, e.Icon);
    EXPECT_TRUE(row.IconVisible);
  }
}

struct RefusalCase {
  const char* name;
  int code;
  int row;
  std::string text;
  const char* delay;
  // Null leaves the trigger boxes as choosing the block set them.
  const char* triggerReg;
  EncodeStatus status;
};

// A lone % is too short for the two-character prefix, and %R with 254 digits is 256 characters,
// one more than the longest accepted text. The 16-bit range is -32768 to 32767, so -32769 and
// 32768 each miss it by one, while 1e400 is too large for a double and is read as infinity.
const RefusalCase kRefusals[] = {
    {"percent_alone", 16, 2, "%", "0", nullptr, EncodeStatus::BadRegisterText},
    {"register_text_too_long", 16, 2, "%R" + std::string(254, '1'), "0", nullptr,
     EncodeStatus::BadRegisterText},
    {"modbus_delay_past_16_bits", 40, 0, "1", "40000", nullptr, EncodeStatus::OutOfRange},
    {"modbus_delay_infinite", 40, 0, "1", "1e400", nullptr, EncodeStatus::OutOfRange},
    {"device_delay_below_16_bits", 2, 1, "1", "-32769", nullptr, EncodeStatus::OutOfRange},
    {"trigger_past_16_bits", 16, 0, "1", "0", "32768", EncodeStatus::OutOfRange},
};

class EncoderRefusalTest : public EncoderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EncoderRefusalTest, LeavesTheRungAndItsRowExactlyAsTheyWere) {
  const RefusalCase& c = GetParam();
  // A rung holding an earlier block.
  BlockForm earlier = Form(4);
  earlier.Label = "OLD";
  ASSERT_EQ(CompilaComando(earlier, *state, EditorRung(*state)), EncodeStatus::Encoded);
  // Marks a slot after the first encode, so that clearing the slots ahead of a refusal would
  // change the rung. The refusal has to take effect before anything is written to either the rung
  // or its row.
  CurrentRung(*state).Params[5] = {9, 9, 9, 9};
  const Rung rungBefore = CurrentRung(*state);
  const ProgramViewRow rowBefore = CurrentRow(*state);

  BlockForm form = Form(c.code, {{c.row, c.text.c_str()}});
  form.Label = "NEW";
  form.DelayText = c.delay;
  if (c.triggerReg) {
    form.TriggerChecked = true;
    form.TriggerReg = c.triggerReg;
    form.TriggerMask = "1";
  }
  EXPECT_EQ(CompilaComando(form, *state, EditorRung(*state)), c.status);
  EXPECT_EQ(CurrentRung(*state), rungBefore);
  EXPECT_EQ(CurrentRow(*state), rowBefore);
}

INSTANTIATE_TEST_SUITE_P(Texts, EncoderRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(EncoderTest, LongestRegisterTextIsRead) {
  // %R, 252 zeros and a 5 make 255 characters, the longest text accepted. The temporary string
  // lives until Form returns, so the pointer holds for the whole call.
  BlockForm form = Form(16, {{2, ("%R" + std::string(252, '0') + "5").c_str()}});
  ASSERT_EQ(form.Rows[2].Text.size(), 255u);
  EXPECT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
  EXPECT_DOUBLE_EQ(form.FbArguments[2].Value, 5);
}

TEST_F(EncoderTest, NoRungToEncodeInto) {
  BlockForm form = Form(16);
  state->Editor.CurrentRung = 0;  // the copy buffer is not part of the program
  EXPECT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::NoRung);
  state->Editor.CurrentRung = 4;
  EXPECT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::NoRung);
  state->Editor.CurrentRung = 1;
  // Rung 1 can be encoded in program 0 but not in program 5, so the program is checked as well as
  // the rung number.
  state->Editor.CurrentProgram = 5;
  EXPECT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::NoRung);
  EXPECT_FALSE(state->Project.Programs[0].Rungs[0].Valid);
}

// What the frame writes for one block of each family: codes, delay, length and row texts.
struct FamilyCase {
  const char* name;
  int code;
  std::vector<std::pair<int, const char*>> texts;
  const char* delay;
  std::int16_t funzione, tipo, sub;
  std::int16_t delayAfter;   // the rung held 99 before
  std::int16_t lengthAfter;  // the rung held 99 before
  std::vector<std::pair<int, std::string>> captions;
  std::string summary;  // the row held "[ old ]" before
};

// Captions carry the type in brackets where one applies; blocks such as compare and return keep
// the old caption and summary. An empty place in a summary stands for a hidden row, as in
// write_single and sqrt, while read_pointer closes the gap. The typed delay is stored for the
// Modbus blocks, becomes 0 for add although 5 was typed, and is left at 99 by log_write. An empty
// delay text counts as 0, as in read_device.
const FamilyCase kFamilies[] = {
    {"read_holding", 40, {{0, "3"}, {1, "100"}, {2, "10"}, {4, "%R40"}}, "10", 4, 0, 0, 10, 0,
     {{0, "Address"}, {1, "Register"}, {2, "Number"}, {4, "Dest (uInt)"}},
     "[ 3 , 100 , 10 , %R40 ]"},
    {"write_single", 65, {{0, "3"}, {1, "100"}, {4, "%R40"}}, "300", 9, 0, 0, 300, 0,
     {{4, "Source (uInt)"}}, "[ 3 , 100 ,  , %R40 ]"},
    {"read_pointer", 63, {{4, "%R41"}}, "10", 14, 0, 0, 10, 0, {{0, "Block"}, {4, "Dest (uInt)"}},
     "[ 1 , %R41 ]"},
    {"read_device", 2, {}, "", 2, 1, 0, 0, 0, {{0, "Device"}, {4, "Resource"}, {7, "Dest (Int)"}},
     "[ ZLV3014 , 1 , Analog In , 0 , 0 , %R30 ]"},
    {"add", 4, {}, "5", 3, 1, 0, 0, 34,
     {{0, "Source A (Int)"}, {1, "Source B (Int)"}, {4, "Dest (Int)"}}, "[ %R30 , %R30 , %R30 ]"},
    {"sqrt", 8, {}, "", 3, 1, 7, 0, 34, {{0, "Source A (Int)"}, {4, "Dest (Int)"}},
     "[ %R30 ,  , %R30 ]"},
    {"pid", 55, {}, "", 3, 142, 0, 0, 34, {{1, "Kp (K_Flt)"}, {5, "Ki (K_Flt)"}},
     "[ %R30 , 1 , 0 , %R30 , 1 ]"},
    {"compare", 10, {}, "", 3, 128, 0, 0, 34, {{0, "old caption"}}, "[ old ]"},
    {"trip", 20, {}, "", 3, 137, 0, 0, 34,
     {{0, "Input (Int)"}, {3, "Dest (uInt)"}, {4, "Mask"}, {7, "Timer OFF"}},
     "[ %R1 , %R1 , %R1 , %R30 , 1 , 0 , 1000 , 1000 ]"},
    {"a_greater_b", 49, {}, "", 3, 141, 2, 0, 34, {{1, "Input B (Int)"}, {4, "Mask (K_Long)"}},
     "[ %R26 , %R26 ,  , %R30 , 1 ]"},
    {"and_word", 21, {{5, "240"}}, "", 3, 133, 0, 0, 34,
     {{0, "Source A (uInt)"}, {1, ""}, {2, "Source B (uInt)"}, {4, "Dest (uInt)"}, {5, "Mask"}},
     "[ %R30 ,  , %R30 ,  , %R30 , 240 ]"},
    {"if_bit_goto", 13, {{0, "%R26"}, {1, "3"}, {4, "LOOP"}, {5, "END"}}, "", 3, 129, 0, 0, 34,
     {{0, "Source (uInt)"}, {1, "Bit [0\u00F715]"}, {4, "Goto if True"}, {5, "Goto if False"}},
     "[ %R26 , 3 , LOOP , END ]"},
    {"goto", 11, {{4, "LOOP"}}, "", 3, 130, 0, 0, 6, {{4, "Block"}}, "[ LOOP ]"},
    {"return", 15, {}, "", 3, 132, 0, 0, 2, {{0, "old caption"}}, "[ old ]"},
    {"while", 66, {}, "", 3, 147, 0, 0, 18, {{0, "Source (uInt)"}, {1, "While <= (K_Flt)"}, {4, "Call"}},
     "[ %R30 , 0 , 0 ]"},
    {"timer", 16, {{0, "3"}, {1, "1000"}, {2, "%R40"}}, "", 3, 134, 0, 0, 10,
     {{0, "Timer"}, {1, "mSec"}, {2, "Reg"}}, "[ 3 , 1000 , %R40 ]"},
    {"block_move", 46, {}, "", 3, 6, 0, 0, 10, {{0, "Source (uInt)"}, {4, "Dest (Direct)"}},
     "[ %R30 , 1 , %R30 ]"},
    {"log_write", 41, {}, "", 3, 138, 0, 99, 10, {{0, "old caption"}}, "[ old ]"},
    {"call_page", 43, {}, "", 3, 3, 253, 0, 34, {{0, "old caption"}}, "[ old ]"},
    {"display_refresh", 44, {}, "", 3, 3, 254, 0, 6, {}, "[ old ]"},
};

class EncoderFamilyTest : public EncoderTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(EncoderFamilyTest, FrameWritesCodesDelayLengthAndRowTexts) {
  const FamilyCase& c = GetParam();
  Rung& rung = CurrentRung(*state);
  rung.Delay = 99;
  // No case expects 99 as a length, so a field still holding it was left alone by the encoder.
  rung.EncodedLength = 99;
  ProgramViewRow& row = CurrentRow(*state);
  row.ArgCaptions[0] = "old caption";
  row.Summary = "[ old ]";

  BlockForm form;
  // Form takes an initializer_list, which a vector cannot become, so its steps are repeated here.
  // The delay is set after the choice because ChooseBlock puts its own default there.
  ChooseBlock(form, c.code, *state);
  for (const auto& [r, text] : c.texts) SetRowText(form, r, text);
  form.DelayText = c.delay;
  ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded);

  EXPECT_EQ(rung.Funzione, c.funzione);
  EXPECT_EQ(rung.TipoFunz, c.tipo);
  EXPECT_EQ(rung.Sottofunzione, c.sub);
  EXPECT_EQ(rung.Delay, c.delayAfter);
  EXPECT_EQ(rung.EncodedLength, c.lengthAfter);
  EXPECT_TRUE(rung.Valid);
  for (const auto& [n, caption] : c.captions) {
    EXPECT_EQ(row.ArgCaptions[static_cast<std::size_t>(n)], caption) << "caption " << n;
  }
  EXPECT_EQ(row.Summary, c.summary);
  EXPECT_EQ(row.BlockName, state->Texts.FbNames[static_cast<std::size_t>(c.code)]);
  EXPECT_EQ(row.BlockColour, CatalogueInfo(c.code).colour);
  EXPECT_EQ(row.Icon, FbCatalogue(c.code).Icon);
}

INSTANTIATE_TEST_SUITE_P(Families, EncoderFamilyTest, ::testing::ValuesIn(kFamilies),
                         [](const auto& p) { return std::string(p.param.name); });

// Encode, reopen the rung as the rung editor does, press OK again: the same rung and row.
TEST_F(EncoderTest, ReopenedRungEncodesToTheSameRungAndRow) {
  struct Case {
    int code;
    std::vector<std::pair<int, const char*>> texts;
  };
  const Case cases[] = {
      {40, {{0, "3"}, {1, "100"}, {2, "10"}, {4, "%R40"}}},
      {2, {{0, "ZLV3148"}, {1, "4"}, {7, "%R55"}}},
      {13, {{0, "%R26"}, {1, "3"}, {4, "LOOP"}, {5, "END"}}},
      {16, {{0, "3"}, {1, "1500,7"}, {2, "%R40"}}},
      {10, {{0, "300"}, {4, "255"}}},
      {64, {}},
  };
  for (const Case& c : cases) {
    BlockForm form;
    ChooseBlock(form, c.code, *state);
    for (const auto& [r, text] : c.texts) SetRowText(form, r, text);
    // ZLV3148 has no channel rows, so the rows that depend on the module have to be rebuilt before
    // encoding.
    if (c.code == 2) TxtVarClick(form, 0);
    form.Label = "L" + std::to_string(c.code);
    form.DelayText = "25";
    form.TriggerChecked = true;
    form.TriggerReg = "40";
    form.TriggerMask = "3";
    ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded) << c.code;
    const Rung first = CurrentRung(*state);
    const ProgramViewRow firstRow = CurrentRow(*state);

    // Starts blank, so what the second encode writes must come from the stored rung. The Timer
    // text 1500,7 was already saved as 1500.7 the first time, which is why both results can be
    // equal.
    BlockForm again;
    LoadRungIntoForm(again, *state, 2);
    EXPECT_EQ(again.SelectedCode, c.code);
    EXPECT_EQ(again.Label, first.Label);
    EXPECT_TRUE(again.TriggerChecked);
    EXPECT_EQ(again.TriggerReg, "40");
    ASSERT_EQ(CompilaComando(again, *state, EditorRung(*state)), EncodeStatus::Encoded) << c.code;
    EXPECT_EQ(CurrentRung(*state), first) << c.code;
    EXPECT_EQ(CurrentRow(*state), firstRow) << c.code;
  }
}

TEST_F(EncoderTest, StoredRungIsEncodedAgainAsTheLoaderDoes) {
  Rung& rung = CurrentRung(*state);
  // The comma is removed from the rung's description but kept in the comment of the view row.
  // Delay itself is not set here: it is recovered from slot 4, where 25 is the low byte.
  rung.Description = "pump,start";
  rung.Label = "P1";
  rung.Funzione = 4;
  rung.ArgTexts = {"3", "100", "10", "", "%R40", "", "", "", ""};
  rung.Params[4] = {25, 0, 0, 0};
  rung.Valid = true;
  BlockForm form;
  ASSERT_EQ(ReencodeStoredRung(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
  EXPECT_EQ(rung.Description, "pumpstart");
  EXPECT_EQ(CurrentRow(*state).Comment, "pump,start");
  EXPECT_EQ(CurrentRow(*state).Label, "P1");
  EXPECT_EQ(rung.Delay, 25);
  EXPECT_EQ(CurrentRow(*state).Summary, "[ 3 , 100 , 10 , %R40 ]");
  EXPECT_EQ(CurrentRow(*state).BlockName, "Read Holding");
}

// The delay comes back from both of its bytes: 300 is 2C in slot 4 and 01 in slot 5, -5 is
// FB and FF. A delay read from the low byte alone would become 44 and 251.
TEST_F(EncoderTest, StoredDelayPastOneByteSurvivesTheLoader) {
  struct Case {
    std::uint8_t low, high;
    std::int16_t delay;
  };
  // The value is low plus 256 times high, taken as signed 16 bits: 44 + 256 = 300, and 0xFFFB is
  // 65531 - 65536 = -5. Encoding must also write the same two bytes back.
  for (const Case c : {Case{0x2C, 0x01, 300}, Case{0xFB, 0xFF, -5}, Case{0x0A, 0x00, 10}}) {
    Rung& rung = CurrentRung(*state);
    rung = Rung{};
    rung.Funzione = 2;  // Read Input
    rung.ArgTexts = {"3", "100", "10", "", "%R40", "", "", "", ""};
    rung.Params[4] = {c.low, 0, 0, 0};
    rung.Params[5] = {c.high, 0, 0, 0};
    rung.Valid = true;
    BlockForm form;
    ASSERT_EQ(ReencodeStoredRung(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
    EXPECT_EQ(rung.Delay, c.delay);
    EXPECT_EQ(rung.Params[4][0], c.low);
    EXPECT_EQ(rung.Params[5][0], c.high);
  }
}

// A stored rung whose address, count or channel range the dialog refuses is refused again on
// open: the loader reports it and the rung keeps the bytes of the file.
TEST_F(EncoderTest, StoredModbusFieldsPastTheirRangeAreRefusedAgain) {
  struct Case {
    const char* name;
    std::int16_t funzione, tipo;
    std::array<std::string, 9> texts;
    EncodeStatus status;
  };
  // A channel range that runs backwards, from 5 to 2, has a status of its own; address 300 and
  // count 256 are reported as out of range.
  const Case cases[] = {
      {"address 300", 4, 0, {"300", "100", "10", "", "%R40", "", "", "", ""}, EncodeStatus::OutOfRange},
      {"number 256", 2, 0, {"3", "100", "256", "", "%R40", "", "", "", ""}, EncodeStatus::OutOfRange},
      {"from 5 to 2", 2, 1, {"ZLV3014", "1", "", "", "Analog In", "5", "2", "%R40", ""},
       EncodeStatus::ChannelCheckFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rung& rung = CurrentRung(*state);
    rung = Rung{};
    rung.Funzione = c.funzione;
    rung.TipoFunz = c.tipo;
    rung.ArgTexts = c.texts;
    // The slots are filled so that a refusal which had already cleared or rewritten them would
    // break the comparison with the stored copy.
    rung.Params[0] = {0x2C, 0x01, 0, 0};
    rung.Params[2] = {0xFE, 0xFF, 0, 0};
    rung.Params[4] = {10, 0, 0, 0};
    rung.Valid = true;
    const Rung stored = rung;
    BlockForm form;
    EXPECT_EQ(ReencodeStoredRung(form, *state, EditorRung(*state)), c.status);
    EXPECT_EQ(rung, stored);
  }
}

TEST_F(EncoderTest, StoredBlockMoveKeepsItsWordOrderInTheTaggedLayout) {
  // Both runs use the same bytes and differ in the last argument alone: true restores Swap, false
  // gives Direct. The caller must therefore say which layout the rung came in.
  for (bool tagged : {true, false}) {
    Rung& rung = CurrentRung(*state);
    rung = Rung{};
    rung.Funzione = 3;
    rung.TipoFunz = 6;
    rung.Params[1] = {8, 0, 1, 0};
    BlockForm form;
    ASSERT_EQ(ReencodeStoredRung(form, *state, EditorRung(*state), tagged), EncodeStatus::Encoded);
    EXPECT_EQ(CurrentRow(*state).ArgCaptions[4], tagged ? "Dest (Swap)" : "Dest (Direct)");
  }
}

// Zero is a length to store, while nullopt means that the rung's length is left alone. A display
// block needs its subfunction: 253 and 254 have lengths, but 0 matches no block and gives nullopt,
// as does type 143.
TEST(EncodedLengthTest, FollowsTheBlock) {
  EXPECT_EQ(EncodedLengthFor(1, 1, 0), 0);
  EXPECT_EQ(EncodedLengthFor(14, 0, 0), 0);
  EXPECT_EQ(EncodedLengthFor(15, 0, 0), std::nullopt);
  EXPECT_EQ(EncodedLengthFor(0, 0, 0), std::nullopt);
  EXPECT_EQ(EncodedLengthFor(3, OpDisplay, 0), std::nullopt);
  EXPECT_EQ(EncodedLengthFor(3, 143, 0), std::nullopt);
  EXPECT_EQ(EncodedLengthFor(3, OpPid, 0), 34);
}

}  // namespace
}  // namespace qvr
