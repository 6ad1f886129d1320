/*
 * Runs the rung editing commands straight on an AppState, with a RecordingUi standing in for the
 * windows: it hands out prepared answers and keeps the messages and questions. The fixture fills
 * program 0 with labelled rungs, a test edits them, and the label order then shows which rung
 * ended up where. Selection, undo and paste offers and the modified mark are read from the same
 * state, so they carry over from one command to the next. The last test checks instead whether a
 * rung chosen earlier is still the same one when its command finally runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/program_rows.h"
#include "project/rung_commands.h"
#include "support/recording_ui.h"

namespace qvr {
namespace {

struct RungCommands : ::testing::Test {
  // The table tests also call this by hand to start each case on a new state. Only the state is
  // replaced: what `ui` has recorded stays.
  void SetUp() override { state = std::make_unique<AppState>(); }

  // Appends rungs labelled "A", "B", ... in order.
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(AddRungRow(*state, ui));
      // The new rung is the last one, so the count after the add is its number. The labels start
      // at "A" on each call, whatever the program already holds.
      Program().Rungs[static_cast<std::size_t>(Program().RungCount)].Label = std::string(1, char('A' + i));
    }
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    // Rungs count from 1. Slot 0 is the copy buffer and is left out.
    for (int r = 1; r <= Program().RungCount; ++r) out.push_back(Program().Rungs[static_cast<std::size_t>(r)].Label);
    return out;
  }
  ProgramSlot& Program() { return state->Project.Programs[0]; }

  std::unique_ptr<AppState> state;
  test::RecordingUi ui;
};

TEST_F(RungCommands, AddAfterAndBeforeTheSelection) {
  ASSERT_TRUE(AddRungAfterSelection(*state, ui));  // empty program: the first rung
  EXPECT_EQ(Program().RungCount, 1);
  EXPECT_EQ(state->Editor.CurrentRung, 1);
  EXPECT_TRUE(state->Editor.ProjectModified);

  // Empties the program by its count alone; the slots keep their contents until rungs are added
  // again.
  Program().RungCount = 0;
  Fill(3);
  SelectRung(*state, 2);
  ASSERT_TRUE(AddRungAfterSelection(*state, ui));
  // With B selected as rung 2, the new rung becomes 3 and C moves to 4. A new rung has an empty
  // label, which is how it shows in the list.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"A", "B", "", "C"}));
  EXPECT_EQ(state->Editor.CurrentRung, 3);
  EXPECT_FALSE(Program().Rungs[3].Valid);

  SelectRung(*state, 1);
  ASSERT_TRUE(AddRungBeforeSelection(*state, ui));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"", "A", "B", "", "C"}));
  EXPECT_EQ(state->Editor.CurrentRung, 1);

  // The copy buffer never enters the program.
  Program().Rungs[0].Label = "buffer";
  // With nothing selected the insert still succeeds. A shift that began at slot 0 would carry
  // "buffer" into rung 1, and the labels would show it.
  SelectRung(*state, 0);
  ASSERT_TRUE(AddRungBeforeSelection(*state, ui));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"", "", "A", "B", "", "C"}));
}

TEST_F(RungCommands, AFullProgramRefusesTheNextRung) {
  Fill(kMaxRungs);
  SelectRung(*state, 10);
  const auto before = Labels();
  // Cleared after the fill, so that only the refused commands could set it again.
  state->Editor.ProjectModified = false;
  EXPECT_FALSE(AddRungAfterSelection(*state, ui));
  EXPECT_FALSE(AddRungBeforeSelection(*state, ui));
  EXPECT_EQ(Program().RungCount, kMaxRungs);
  EXPECT_EQ(Labels(), before);
  EXPECT_FALSE(state->Editor.ProjectModified);
  EXPECT_FALSE(ui.messages.empty());
}

// Each edit sequence starts from rungs A, B, C with C selected, and ends with the rung order,
// the selection and the offers of paste and undo.
TEST_F(RungCommands, EditSequences) {
  struct Case {
    const char* name;
    // Results of the commands are ignored here; a case is judged by the state it leaves.
    std::function<void(AppState&, Ui&)> edit;
    std::vector<std::string> order;
    int selected;
    bool undo;
    bool paste;
  };
  // Deleting rung 2 leaves number 2 selected, which is now C; deleting rung 3 leaves no rung 3, so
  // the selection drops to 2. A move selects the rung it moved: moving 3 up gives A, C, B with 2
  // selected. Copy 1 and paste on 3 gives A, B, A and offers both undo and paste; undoing a paste
  // uses up the undo but keeps the copy on offer, while a move withdraws it.
  const Case cases[] = {
      {"insert before the first", [](AppState& s, Ui& u) { SelectRung(s, 1); AddRungBeforeSelection(s, u); },
       {"", "A", "B", "C"}, 1, false, false},
      {"insert after the last", [](AppState& s, Ui& u) { AddRungAfterSelection(s, u); },
       {"A", "B", "C", ""}, 4, false, false},
      {"delete in the middle keeps the number",
       [](AppState& s, Ui&) { SelectRung(s, 2); DeleteRung(s, 2); }, {"A", "C"}, 2, true, false},
      {"delete the last moves the selection", [](AppState& s, Ui&) { DeleteRung(s, 3); }, {"A", "B"}, 2, true, false},
      {"move the first up does nothing", [](AppState& s, Ui&) { MoveRungUp(s, 1); }, {"A", "B", "C"}, 3, false, false},
      {"move up swaps and selects", [](AppState& s, Ui&) { MoveRungUp(s, 3); }, {"A", "C", "B"}, 2, false, false},
      {"move the last down does nothing", [](AppState& s, Ui&) { MoveRungDown(s, 3); }, {"A", "B", "C"}, 3, false, false},
      {"move down", [](AppState& s, Ui&) { MoveRungDown(s, 1); }, {"B", "A", "C"}, 2, false, false},
      {"copy then paste over", [](AppState& s, Ui&) { CopyRung(s, 1); PasteRung(s, 3); },
       {"A", "B", "A"}, 3, true, true},
      {"a move withdraws the paste", [](AppState& s, Ui&) { CopyRung(s, 1); MoveRungUp(s, 2); },
       {"B", "A", "C"}, 1, false, false},
      {"paste without a copy does nothing", [](AppState& s, Ui&) { PasteRung(s, 2); }, {"A", "B", "C"}, 3, false, false},
      {"undo after delete reinserts the rung",
       [](AppState& s, Ui& u) { DeleteRung(s, 2); RestoreUndoRung(s, u); }, {"A", "B", "C"}, 2, false, false},
      {"undo after deleting the last",
       [](AppState& s, Ui& u) { DeleteRung(s, 3); RestoreUndoRung(s, u); }, {"A", "B", "C"}, 3, false, false},
      {"undo after paste brings the pasted-over rung back",
       [](AppState& s, Ui& u) { CopyRung(s, 1); PasteRung(s, 2); RestoreUndoRung(s, u); },
       {"A", "B", "C"}, 2, false, true},
      {"any other command withdraws the undo",
       [](AppState& s, Ui& u) { DeleteRung(s, 1); AddRungAfterSelection(s, u); RestoreUndoRung(s, u); },
       {"B", "C", ""}, 3, false, false},
      {"no selection: nothing happens",
       [](AppState& s, Ui&) { SelectRung(s, 0); DeleteRung(s, 0); CopyRung(s, 0); MoveRungDown(s, 0); },
       {"A", "B", "C"}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Fill(3);
    SelectRung(*state, 3);
    c.edit(*state, ui);
    EXPECT_EQ(Labels(), c.order);
    EXPECT_EQ(state->Editor.CurrentRung, c.selected);
    EXPECT_EQ(state->Editor.UndoAvailable, c.undo);
    EXPECT_EQ(state->Editor.PasteAvailable, c.paste);
  }
}

TEST_F(RungCommands, EveryChangeMarksTheProject) {
  Fill(3);
  // The steps share one program and their order matters: A, B, C becomes B, C, then C, B, then C,
  // C. The last step needs the undo left by the paste and brings back C, B.
  for (auto edit : std::vector<std::function<void()>>{
           [&] { DeleteRung(*state, 1); },
           [&] { MoveRungDown(*state, 1); },
           [&] { CopyRung(*state, 1); PasteRung(*state, 2); },
           [&] { RestoreUndoRung(*state, ui); },
       }) {
    // Cleared before each step, so that a mark left by the step before cannot pass for its own.
    state->Editor.ProjectModified = false;
    edit();
    EXPECT_TRUE(state->Editor.ProjectModified);
  }
}

TEST_F(RungCommands, UndoRestoresEveryFieldAndTheRow) {
  Fill(2);
  Rung& r = Program().Rungs[1];
  r.Funzione = 3;
  r.TipoFunz = 130;
  r.ArgTexts[0] = "target";
  r.Params[0] = {1, 2, 3, 4};
  r.Breakpoint = true;
  r.TriggerEnabled = true;
  r.TriggerValue1 = 40;
  Program().Rows[1].BlockName = "Goto";
  // A copy, because `r` refers to slot 1 and not to the rung: after the delete it reads B.
  const Rung saved = r;
  DeleteRung(*state, 1);
  EXPECT_EQ(Program().Rungs[1].Label, "B");
  // The result is the number of the rung brought back.
  ASSERT_EQ(RestoreUndoRung(*state, ui), 1);
  EXPECT_EQ(Program().Rungs[1], saved);
  // The row is held apart from the rung, so the undo has to restore both.
  EXPECT_EQ(Program().Rows[1].BlockName, "Goto");
  EXPECT_EQ(Program().Rungs[2].Label, "B");
}

TEST_F(RungCommands, UndoOfADeleteInAFullProgramLosesNothing) {
  Fill(kMaxRungs);
  DeleteRung(*state, 10);
  ASSERT_TRUE(AddRungAfterSelection(*state, ui));  // full again
  // The add took the place the delete had freed. Undoing that delete now would need one rung more
  // than kMaxRungs, so the offer must be gone.
  EXPECT_TRUE(state->Editor.UndoAvailable == false);
  // Delete again and undo: the program returns to its full length, the last rung intact.
  const std::string last = Program().Rungs[kMaxRungs].Label;
  DeleteRung(*state, 5);
  ASSERT_EQ(RestoreUndoRung(*state, ui), 5);
  EXPECT_EQ(Program().RungCount, kMaxRungs);
  EXPECT_EQ(Program().Rungs[kMaxRungs].Label, last);
}

TEST_F(RungCommands, BreakpointToggles) {
  Fill(2);
  state->Editor.ProjectModified = false;
  EXPECT_TRUE(ToggleBreakpoint(*state, 2));
  EXPECT_TRUE(Program().Rungs[2].Breakpoint);
  EXPECT_TRUE(state->Editor.ProjectModified);
  // The result says that a toggle took place, not the new setting: it is true here as well, though
  // the mark goes off.
  EXPECT_TRUE(ToggleBreakpoint(*state, 2));
  EXPECT_FALSE(Program().Rungs[2].Breakpoint);
  // Number 0 means no rung; the mark must not land in the copy buffer.
  EXPECT_FALSE(ToggleBreakpoint(*state, 0));
  EXPECT_FALSE(Program().Rungs[0].Breakpoint);
}

TEST_F(RungCommands, DeleteAsksFirst) {
  Fill(2);
  SelectRung(*state, 1);
  // One answer is used per question, in order: the first call is cancelled and deletes nothing,
  // the second goes through.
  ui.answers = {Answer::Cancel, Answer::Ok};
  EXPECT_FALSE(DeleteSelectedRung(*state, ui));
  EXPECT_EQ(Program().RungCount, 2);
  EXPECT_TRUE(DeleteSelectedRung(*state, ui));
  EXPECT_EQ(Program().RungCount, 1);
  EXPECT_EQ(ui.questions, (std::vector<std::string>{"Delete Function Block ?", "Delete Function Block ?"}));
}

// A delete that runs on another rung than the selected one (it waited while the user moved on)
// names its rung; on the selected rung it asks as ever.
TEST_F(RungCommands, DeleteOfARungNotSelectedNamesIt) {
  state->Texts.UiText[kDeleteNamedRungText] = "Delete rung %1 ?";
  Fill(4);
  SelectRung(*state, 1);
  ui.answers = {Answer::Ok, Answer::Ok};
  EXPECT_TRUE(AskAndDeleteRung(*state, ui, 3));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"A", "B", "D"}));
  // Deleting rung 3 leaves the selection on rung 1, so the next call concerns the selected rung
  // and gets the unnamed question.
  EXPECT_EQ(state->Editor.CurrentRung, 1);
  EXPECT_TRUE(AskAndDeleteRung(*state, ui, 1));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(ui.questions, (std::vector<std::string>{"Delete rung 3 ?", "Delete Function Block ?"}));
}

// Rung 3 of four, chosen at a click in project 7, is known again when its command runs only
// where it was, holding what it held, in the program and project it was chosen in.
TEST_F(RungCommands, AChosenRungIsKnownAgainOnlyWhereItWas) {
  struct Case {
    const char* name;
    std::function<void(AppState&)> meanwhile;
    std::uint64_t project;  // counted when the command runs
    // Empty when the command may still run; otherwise the text for the user.
    std::string why;
  };
  // In the text set below, %1 takes the command's name and %2 the rung's number.
  const std::string changed = "changed Delete 3";
  // A break mark and the values a compile writes do not make it another rung; its place, its
  // contents and its comment do. From A, B, C, D with C chosen, deleting rung 2 puts D in place 3,
  // and inserting before rung 1 puts B there. Deleting rung 3 twice leaves two rungs, so number 3
  // is past the end.
  const std::vector<Case> cases = {
      {"untouched", [](AppState&) {}, 7, ""},
      {"its break mark toggled", [](AppState& s) { ToggleBreakpoint(s, 3); }, 7, ""},
      {"a compile wrote its target",
       [](AppState& s) {
         s.Project.Programs[0].Rungs[3].Params[0][0] = 9;
         s.Project.Programs[0].Rungs[3].EncodedLength = 10;
       },
       7, ""},
      {"a later rung deleted", [](AppState& s) { DeleteRung(s, 4); }, 7, ""},
      {"an earlier rung deleted", [](AppState& s) { DeleteRung(s, 2); }, 7, changed},
      {"a rung inserted before it",
       [](AppState& s) {
         test::RecordingUi quiet;
         AddRungBefore(s, quiet, 1);
       },
       7, changed},
      {"pasted over", [](AppState& s) { CopyRung(s, 1); PasteRung(s, 3); }, 7, changed},
      {"its comment typed", [](AppState& s) { CommentChanged(s, 3, "mine"); }, 7, changed},
      {"gone with the program's end", [](AppState& s) { DeleteRung(s, 3); DeleteRung(s, 3); }, 7, changed},
      {"another program current", [](AppState& s) { s.Editor.CurrentProgram = 1; }, 7, changed},
      {"another project", [](AppState&) {}, 8, "gone Delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Set after SetUp, which has just replaced the state and its texts.
    state->Texts.UiText[kChosenRungChangedText] = "changed %1 %2";
    state->Texts.UiText[kChosenProjectGoneText] = "gone %1";
    Fill(4);
    // Chosen before `meanwhile` runs, so that the later check has the earlier rung to compare
    // with.
    const ChosenRung chosen = ChooseRung(*state, 7, 3);
    c.meanwhile(*state);
    EXPECT_EQ(WhyNotChosen(*state, chosen, c.project, "Delete"), c.why);
  }
  // Chosen on no rung (none selected, as for an insert into an empty program, or a number past
  // the end) only the program and the project count: such a command runs as it would at once.
  SetUp();
  state->Texts.UiText[kChosenProjectGoneText] = "gone %1";
  const ChosenRung none = ChooseRung(*state, 7, 0);
  const ChosenRung past = ChooseRung(*state, 7, 3);
  // Both choices were made in an empty program. Two rungs are added since, yet neither choice
  // counts as changed, and number 3 is still past the end.
  Fill(2);
  EXPECT_EQ(WhyNotChosen(*state, none, 7, "Insert After"), "");
  EXPECT_EQ(WhyNotChosen(*state, past, 7, "Copy"), "");
  EXPECT_EQ(WhyNotChosen(*state, none, 8, "Insert After"), "gone Insert After");
}

}  // namespace
}  // namespace qvr
