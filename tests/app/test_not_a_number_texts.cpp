// The register box and the project files' readers each say of a text that is no number in a
// message of their own; one file names both.
#include <gtest/gtest.h>

#include "app/input_box_apply.h"
#include "project/project_text.h"
#include "support/ui_texts.h"

namespace qvr {
namespace {

TEST(NotANumberTexts, TheRegisterBoxAndTheFileReadersEachHaveTheirOwn) {
  const LanguageTexts& english = test::UiTextsOf(LangEnglish);
  const LanguageTexts& italian = test::UiTextsOf(LangItalian);
  EXPECT_EQ(english.UiText[kNotANumberBoxText], "Not a number");
  EXPECT_EQ(italian.UiText[kNotANumberBoxText], "Non è un numero");
  EXPECT_EQ(FillIn(english.UiText[kNotANumberInFileText], {"1x"}), "not a number: 1x");
  EXPECT_EQ(FillIn(italian.UiText[kNotANumberInFileText], {"1x"}), "non è un numero: 1x");
}

}  // namespace
}  // namespace qvr
