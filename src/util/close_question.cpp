/*
 * Finds the CloseQuestion among a window's direct children and runs its functions; a window
 * without one may close at once.
 */
#include "util/close_question.h"

#include <QWidget>
#include <utility>

namespace qvr {
namespace {

const CloseQuestion* QuestionOf(const QWidget& window) {
  for (QObject* child : window.children()) {
    // CloseQuestion declares no Q_OBJECT, so dynamic_cast picks it out; the first match wins.
    if (auto* question = dynamic_cast<const CloseQuestion*>(child)) return question;
  }
  return nullptr;
}

}  // namespace

CloseQuestion::CloseQuestion(QWidget& window, std::function<bool()> ask, std::function<void()> askAgain)
    : QObject(&window), ask_(std::move(ask)), askAgain_(std::move(askAgain)) {}

bool AskBeforeClose(QWidget& window) {
  const CloseQuestion* question = QuestionOf(window);
  if (!question) return true;
  const std::function<bool()> ask = question->Question();
  // The function must not be empty, since calling an empty std::function throws.
  return ask();
}

void ForgetCloseAnswer(QWidget& window) {
  const CloseQuestion* question = QuestionOf(window);
  if (!question) return;
  if (const std::function<void()> forget = question->Forget()) forget();
}

}  // namespace qvr
