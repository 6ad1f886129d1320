/*
 * Checks the rung operations that work on the state alone (append, copy, select, edit a comment),
 * then the layout and hit test that turn one rung into drawable items. A program keeps two
 * parallel arrays under the same index: Rungs holds the record, Rows what the list shows of it.
 * Rungs count from 1 to RungCount, and entry 0 is set apart as the copy buffer. Several tests
 * compare whole records, so a field changed by accident shows up too. RowLayoutTest reuses the
 * fixture with one filled timer row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "blocks/block_state_fixture.h"
#include "project/program_rows.h"
#include "project/row_layout.h"
#include "support/recording_ui.h"

namespace qvr {
namespace {

using test::MakeBlockState;

class ProgramRowsTest : public ::testing::Test {
 protected:
  std::unique_ptr<AppState> state = MakeBlockState();
  test::RecordingUi ui;
  ProgramSlot& Main() { return state->Project.Programs[0]; }
};

TEST_F(ProgramRowsTest, AppendingToAnEmptyProgramGivesAnEmptyRow) {
  ASSERT_TRUE(AddRungRow(*state, ui));
  EXPECT_EQ(Main().RungCount, 1);
  EXPECT_EQ(Main().Rungs[1], Rung{});
  EXPECT_EQ(Main().Rows[1], ProgramViewRow{});
  EXPECT_EQ(Main().Rows[1].Comment, "<...>");
  EXPECT_EQ(state->Editor.CurrentRung, 0) << "appending does not select";
}

TEST_F(ProgramRowsTest, AppendedRowNeverShowsWhatAnEarlierRungLeft) {
  Main().RungCount = 2;
  // Entry 3 lies just past RungCount 2, so it is the one the append hands out. Its old block must
  // be wiped from both arrays.
  Main().Rungs[3].Funzione = 3;
  Main().Rows[3].BlockName = "Add";
  Main().Rows[0].Summary = "[ copy buffer ]";
  ASSERT_TRUE(AddRungRow(*state, ui));
  EXPECT_EQ(Main().Rungs[3], Rung{});
  EXPECT_EQ(Main().Rows[3], ProgramViewRow{});
}

TEST_F(ProgramRowsTest, TheTwoHundredFiftySeventhRungIsRefused) {
  for (int i = 0; i < kMaxRungs; ++i) ASSERT_TRUE(AddRungRow(*state, ui));
  SelectRung(*state, 256);
  Main().Rungs[256].Label = "LAST";
  // Taken while the program is full: the refusal has to come before anything is written, so count,
  // selection, rungs and rows must all match afterwards.
  const ProgramSlot before = Main();
  EXPECT_FALSE(AddRungRow(*state, ui));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"A program holds at most 256 rungs"});
  EXPECT_EQ(Main().RungCount, 256);
  EXPECT_EQ(state->Editor.CurrentRung, 256);
  EXPECT_EQ(Main().Rungs, before.Rungs);
  EXPECT_EQ(Main().Rows, before.Rows);
}

TEST_F(ProgramRowsTest, AProgramSlotOutsideTheTableAppendsNothing) {
  // Index 5 is past the last slot. The append must check it before indexing the array, and no
  // other slot may receive the rung instead.
  state->Editor.CurrentProgram = 5;
  EXPECT_FALSE(AddRungRow(*state, ui));
  for (const ProgramSlot& slot : state->Project.Programs) EXPECT_EQ(slot.RungCount, 0);
}

TEST_F(ProgramRowsTest, CopyTakesRecordAndRowButNotTheNinthArgument) {
  Main().RungCount = 3;
  Rung& from = Main().Rungs[1];
  from.Funzione = 3;
  from.TipoFunz = 134;
  from.Sottofunzione = 2;
  from.Label = "T1";
  from.Delay = 5;
  from.Breakpoint = true;
  from.Valid = true;
  from.EncodedLength = 10;
  from.TriggerEnabled = true;
  from.TriggerValue1 = 40;
  from.TriggerValue2 = 3;
  // The source gets nine arguments but the copy covers only indexes 0 to 7. The target's own entry
  // at index 8 has to survive.
  for (std::size_t j = 0; j < 9; ++j) {
    from.ArgTexts[j] = "t" + std::to_string(j);
    from.Params[j] = {static_cast<std::uint8_t>(j), 1, 2, 3};
  }
  ProgramViewRow& fromRow = Main().Rows[1];
  fromRow.Comment = "start,pump";
  fromRow.Label = "T1";
  fromRow.BlockName = "Timer";
  fromRow.BlockColour = 0xFF00FF;
  fromRow.Summary = "[ 3 ]";
  fromRow.ArgCaptions[0] = "Timer";
  fromRow.CaptionVisible[0] = true;
  fromRow.ArgValues[0] = "3";
  fromRow.ValueVisible[0] = true;
  fromRow.Icon = 15;
  Rung& to = Main().Rungs[3];
  to.ArgTexts[8] = "keep";
  to.Params[8] = {9, 9, 9, 9};

  ASSERT_TRUE(CopyRungRow(*state, 1, 3));
  Rung expected = from;
  expected.ArgTexts[8] = "keep";
  expected.Params[8] = {9, 9, 9, 9};
  // The description is rebuilt from the copied comment without its commas, so "start,pump" gives
  // "startpump".
  expected.Description = "startpump";
  EXPECT_EQ(to, expected);
  ProgramViewRow expectedRow = fromRow;
  // The source row never set IconVisible; the copy turns it on for the target.
  expectedRow.IconVisible = true;
  EXPECT_EQ(Main().Rows[3], expectedRow);
}

// The description is rewritten only when the row's comment text changes. With "same" on both sides
// nothing changes, so a description that differs from its comment survives the copy.
TEST_F(ProgramRowsTest, CopyOntoAnEqualCommentLeavesTheDescription) {
  Main().RungCount = 2;
  Main().Rows[1].Comment = "same";
  Main().Rows[2].Comment = "same";
  Main().Rungs[2].Description = "different";
  ASSERT_TRUE(CopyRungRow(*state, 1, 2));
  EXPECT_EQ(Main().Rungs[2].Description, "different");
}

TEST_F(ProgramRowsTest, CopyNeedsBothRows) {
  Main().RungCount = 2;
  // Valid indexes run from 0, the copy buffer, to RungCount. With two rungs, 2 to 0 works, while
  // 3, -1 and 257 are refused.
  EXPECT_TRUE(CopyRungRow(*state, 2, 0));
  EXPECT_FALSE(CopyRungRow(*state, 1, 3));
  EXPECT_FALSE(CopyRungRow(*state, -1, 1));
  EXPECT_FALSE(CopyRungRow(*state, 257, 1));
}

TEST_F(ProgramRowsTest, SelectionStaysInsideTheProgram) {
  Main().RungCount = 4;
  SelectRung(*state, 3);
  EXPECT_EQ(state->Editor.CurrentRung, 3);
  SelectRung(*state, 3);
  EXPECT_EQ(state->Editor.CurrentRung, 3);
  // Indexes outside the four rungs are ignored, not clamped: 5 does not become 4, and rung 3 stays
  // selected.
  SelectRung(*state, 5);
  SelectRung(*state, -1);
  EXPECT_EQ(state->Editor.CurrentRung, 3);
}

TEST_F(ProgramRowsTest, CommentKeepsItsCommasTheDescriptionDoesNot) {
  Main().RungCount = 1;
  CommentChanged(*state, 1, "a,b,c");
  EXPECT_EQ(Main().Rows[1].Comment, "a,b,c");
  EXPECT_EQ(Main().Rungs[1].Description, "abc");
}

TEST_F(ProgramRowsTest, ClickingThePlaceholderEmptiesIt) {
  Main().RungCount = 2;
  // Only the "<...>" placeholder is emptied, in row and record together. A comment with real text,
  // as on rung 1 below, survives the click.
  CommentClicked(*state, 2);
  EXPECT_EQ(state->Editor.CurrentRung, 2);
  EXPECT_EQ(Main().Rows[2].Comment, "");
  EXPECT_EQ(Main().Rungs[2].Description, "");
  CommentChanged(*state, 1, "kept");
  CommentClicked(*state, 1);
  EXPECT_EQ(Main().Rows[1].Comment, "kept");
}

// ---- row layout ------------------------------------------------------------------------------

std::vector<std::pair<RowPart, std::string>> Shown(const std::vector<RowItem>& items) {
  std::vector<std::pair<RowPart, std::string>> shown;
  for (const RowItem& i : items) {
    // Items without text, such as the picture and the break mark, are dropped here; the tests look
    // for those with Has().
    if (!i.text.empty()) shown.emplace_back(i.part, i.text);
  }
  return shown;
}

bool Has(const std::vector<RowItem>& items, RowPart part) {
  return std::any_of(items.begin(), items.end(), [part](const RowItem& i) { return i.part == part; });
}

class RowLayoutTest : public ProgramRowsTest {
 protected:
  void SetUp() override {
    Main().RungCount = 1;
    ProgramViewRow& row = Main().Rows[1];
    row.Label = "T1";
    row.BlockName = "Timer";
    row.Summary = "[ 3 ]";
    row.ArgCaptions[0] = "Timer";
    row.CaptionVisible[0] = true;
    row.ArgValues[0] = "3";
    row.ValueVisible[0] = true;
    // This caption has text but its CaptionVisible flag stays off, so it must not appear in the
    // layout.
    row.ArgCaptions[5] = "hidden";
    row.IconVisible = true;
    row.Icon = 15;
    row.Comment = "note";
  }
};

TEST_F(RowLayoutTest, FullRowShowsGridPictureAndComment) {
  const auto items = LayoutRow(Main(), 1, false);
  const std::vector<std::pair<RowPart, std::string>> expected = {
      {RowPart::Number, "1"}, {RowPart::Label, "T1"}, {RowPart::Caption, "Timer"},
      {RowPart::Value, "3"},  {RowPart::Comment, "note"}};
  EXPECT_EQ(Shown(items), expected);
  EXPECT_TRUE(Has(items, RowPart::Picture));
  EXPECT_FALSE(Has(items, RowPart::Break));
  EXPECT_EQ(items.front().part, RowPart::Frame);
  // Frame height in twips. The full pitch of 1800 leaves 165 between frames; compact rows use 520
  // of 565 and leave 45.
  EXPECT_EQ(items.front().rect.height, 1635);
  EXPECT_EQ(items.front().back.system, SystemColour::ButtonFace);
}

TEST_F(RowLayoutTest, CompactRowShowsNameAndSummaryOnOneLine) {
  Main().ViewFormat = ViewCompact;
  Main().Rungs[1].Breakpoint = true;
  Main().Rows[1].Executing = true;
  const auto items = LayoutRow(Main(), 1, true);
  const std::vector<std::pair<RowPart, std::string>> expected = {
      {RowPart::Number, "1"}, {RowPart::Label, "T1"}, {RowPart::BlockName, "Timer"},
      {RowPart::Summary, "[ 3 ]"}};
  EXPECT_EQ(Shown(items), expected);
  EXPECT_TRUE(Has(items, RowPart::Break));
  EXPECT_FALSE(Has(items, RowPart::Picture));
  EXPECT_EQ(items.front().rect.height, 520);
  // These checks pick items by position, so a change in the order LayoutRow emits them breaks
  // them.
  EXPECT_EQ(items.front().back, (RowColour{SystemColour::None, 0xFF0000}));
  EXPECT_EQ(items[2].back, (RowColour{SystemColour::None, 0xFFFF00}));  // the executing rung
  EXPECT_EQ(GeometryOf(ViewCompact).pitch, 565);
  EXPECT_EQ(GeometryOf(ViewFull).pitch, 1800);
}

TEST_F(RowLayoutTest, ClicksHitTheControlUnderThem) {
  // Points are in twips from the row's corner, and the innermost part wins: a control over the
  // panel, the panel over the frame. For a caption, index receives the argument number.
  int index = -1;
  EXPECT_EQ(HitTestRow(Main(), 1, 10, 10), RowPart::Frame);
  EXPECT_EQ(HitTestRow(Main(), 1, 100, 100), RowPart::Number);
  EXPECT_EQ(HitTestRow(Main(), 1, 600, 100), RowPart::Label);
  EXPECT_EQ(HitTestRow(Main(), 1, 200, 500, &index), RowPart::Caption);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(HitTestRow(Main(), 1, 200, 700), RowPart::Panel) << "a hidden caption is not there";
  EXPECT_EQ(HitTestRow(Main(), 1, 3500, 600), RowPart::Picture);
  EXPECT_EQ(HitTestRow(Main(), 1, 500, 1300), RowPart::Comment);
}

}  // namespace
}  // namespace qvr
