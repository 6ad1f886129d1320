#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "project/program_rows.h"
#include "project/rung_commands.h"
#include "support/recording_ui.h"

namespace qvr {
namespace {

struct RungCommands : ::testing::Test {
  void SetUp() override { state = std::make_unique<AppState>(); }

  // Appends rungs labelled "A", "B", ... in order.
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(AddRungRow(*state, ui));
      Program().Rungs[static_cast<std::size_t>(Program().RungCount)].Label = std::string(1, char('A' + i));
    }
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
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

  Program().RungCount = 0;
  Fill(3);
  SelectRung(*state, 2);
  ASSERT_TRUE(AddRungAfterSelection(*state, ui));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"A", "B", "", "C"}));
  EXPECT_EQ(state->Editor.CurrentRung, 3);
  EXPECT_FALSE(Program().Rungs[3].Valid);

  SelectRung(*state, 1);
  ASSERT_TRUE(AddRungBeforeSelection(*state, ui));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"", "A", "B", "", "C"}));
  EXPECT_EQ(state->Editor.CurrentRung, 1);

  // The copy buffer never enters the program.
  Program().Rungs[0].Label = "buffer";
  SelectRung(*state, 0);
  ASSERT_TRUE(AddRungBeforeSelection(*state, ui));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"", "", "A", "B", "", "C"}));
}

TEST_F(RungCommands, AFullProgramRefusesTheNextRung) {
  Fill(kMaxRungs);
  SelectRung(*state, 10);
  const auto before = Labels();
  state->Editor.ProjectModified = false;
  EXPECT_FALSE(AddRungAfterSelection(*state, ui));
  EXPECT_FALSE(AddRungBeforeSelection(*state, ui));
  EXPECT_EQ(Program().RungCount, kMaxRungs);
  EXPECT_EQ(Labels(), before);
  EXPECT_FALSE(state->Editor.ProjectModified);
  EXPECT_FALSE(ui.messages.empty());
}

}  // namespace
}  // namespace qvr
