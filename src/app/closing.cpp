/*
 * Lets an unmodified project close unasked; otherwise the answer, or after Yes the save's result,
 * decides.
 */
#include "app/closing.h"

namespace qvr {

namespace {
constexpr int kSavePromptOffset = 172;
}

bool MayClose(const AppState& state, const std::function<Answer(const std::string& text)>& ask,
              const std::function<bool()>& saveProject) {
  if (!state.Editor.ProjectModified) return true;
  // Unlike `saveProject`, `ask` is called untested, so it must be set whenever the project is
  // modified.
  switch (ask(state.Texts.UiText[kSavePromptOffset])) {
    case Answer::Yes:
    case Answer::Ok:
      return saveProject && saveProject();
    case Answer::No:
      return true;
    case Answer::Cancel:
      break;
  }
  // Cancel and any answer without a case end here, keeping the program open.
  return false;
}

}  // namespace qvr
