/*
 * Checks when the program may close with a modified project and what it asks first. Each row of a
 * table sets the modified flag, scripts the user's answer and the outcome of the save, then
 * compares MayClose's result with the number of saves and the questions recorded. A separate test
 * checks that the question comes in the loaded language.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/closing.h"
#include "app/language.h"
#include "app/startup.h"

namespace qvr {
namespace {

struct CloseCase {
  const char* name;
  bool modified;
  std::optional<Answer> answer;  // nullopt: no question may be asked
  int saveResult;                // -1 no save wired, 0 save fails or is cancelled, 1 saved
  bool closes;
  int savesExpected;
};

const CloseCase kCloseCases[] = {
    {"Unmodified", false, std::nullopt, 1, true, 0},
    {"YesAndSaved", true, Answer::Yes, 1, true, 1},
    {"YesButSaveFails", true, Answer::Yes, 0, false, 1},
    {"YesWithoutSaveWired", true, Answer::Yes, -1, false, 0},
    {"NoDropsChanges", true, Answer::No, 1, true, 0},
    {"CancelKeepsProgramOpen", true, Answer::Cancel, 1, false, 0},
};

class Closing : public ::testing::TestWithParam<CloseCase> {};

TEST_P(Closing, AnswersAndSaves) {
  const CloseCase& c = GetParam();
  auto state = std::make_unique<AppState>();
  StartUpState(*state, BuildSwitches{}, {});
  state->Editor.ProjectModified = c.modified;

  std::vector<std::string> questions;
  int saves = 0;
  auto ask = [&](const std::string& text) {
    questions.push_back(text);
    // The Cancel fallback serves only rows without an answer; a question asked there is still
    // recorded and fails the check below.
    return c.answer.value_or(Answer::Cancel);
  };
  // Stays an empty std::function when saveResult is -1, so a Yes then has nothing to call and the
  // program must stay open.
  std::function<bool()> save;
  if (c.saveResult >= 0) {
    save = [&] {
      ++saves;
      return c.saveResult == 1;
    };
  }

  EXPECT_EQ(MayClose(*state, ask, save), c.closes);
  EXPECT_EQ(saves, c.savesExpected);
  // Comparing the whole list also catches a question asked twice.
  if (c.answer) {
    EXPECT_EQ(questions, (std::vector<std::string>{"Do you want to save your changes?"}));
  } else {
    EXPECT_TRUE(questions.empty());
  }
}

// The row names become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Answers, Closing, ::testing::ValuesIn(kCloseCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ClosingQuestion, FollowsTheLanguage) {
  auto state = std::make_unique<AppState>();
  StartUpState(*state, BuildSwitches{}, {});
  LoadLanguage(*state, LangItalian);
  state->Editor.ProjectModified = true;
  std::string asked;
  MayClose(*state, [&](const std::string& text) { asked = text; return Answer::No; }, {});
  EXPECT_EQ(asked, "Salvare i cambiamenti?");
}

}  // namespace
}  // namespace qvr
