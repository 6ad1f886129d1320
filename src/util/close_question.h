#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace qvr {

// What a tool window settles before the program ends, asked while all work still goes on: its
// own question (save the list?), the store of its input into the project, or why it cannot
// close now. The object is a child of the window, where the program's end finds it. The
// window's own close comes only after every answer, and does not ask what was answered here.
class CloseQuestion : public QObject {
 public:
  // `ask`: true when the window may close; a window that may not says why itself.
  // `askAgain`: the end it agreed to did not come, so its next close asks afresh.
  CloseQuestion(QWidget& window, std::function<bool()> ask, std::function<void()> askAgain = {});

  // Copies of the answers, as the window may go while its question is asked.
  std::function<bool()> Question() const { return ask_; }
  std::function<void()> Forget() const { return askAgain_; }

 private:
  std::function<bool()> ask_;
  std::function<void()> askAgain_;
};

// Asks `window`'s question, when it has one; true when the window may close.
bool AskBeforeClose(QWidget& window);
// The close `window` agreed to will not come: its next close asks again.
void ForgetCloseAnswer(QWidget& window);

}  // namespace qvr
