#pragma once

#include <QObject>
#include <functional>
#include <utility>

class QWidget;

namespace qvr {

class WindowCommands;

// The close of a tool window whose commands exchange with a device. A close that comes while
// the window's work runs must not delete the window from under it (the work returns into it):
// the close raises StopFlag, runs `stop` (whatever else ends that work), drops the clicks that
// wait, hides the window with its frame at once and is put off. The work ends after the
// exchange in flight (its loops on StopFlag, its transfers on Closing()), and Finish, called
// once the work has returned, closes the window for real, so its frame deletes it.
// A close while nothing runs goes on to the window's own close handling. The object is a child
// of the window and watches its close events. A window the program keeps and shows again
// before Finish (its menu) stays open: the work still ends, but Finish leaves it shown.
class DeferredClose : public QObject {
 public:
  // `stopFlag`: the link's StopFlag, or null for a window whose work has links of its own.
  // `working`: true while the window's own work runs, the work that returns into it and calls
  // Finish; never work shared with other windows, which no Finish of this window would follow.
  // `queue`: the window's waiting clicks.
  DeferredClose(QWidget& window, bool* stopFlag, std::function<bool()> working,
                std::function<void()> stop = {}, WindowCommands* queue = nullptr);
  // A window whose work the user follows to its end (Settings OK connecting): a close meanwhile
  // leaves it on screen, and it goes once the work has returned.
  void KeepShownWhileWorking() { keepShown_ = true; }

  // True from a put-off close until Finish: the work ends before its next request.
  bool Closing() const { return closing_; }
  // Closing() for a transfer that may outlive this object's owner.
  std::function<bool()> ClosingTest() const;
  // After the window's work has returned: a put-off close happens now, unless work still runs.
  // A window that then refuses the close (its own question) is shown again, and what
  // WhenCloseRefused gave runs once.
  void Finish();
  void WhenRefused(std::function<void()> refused) { refused_ = std::move(refused); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  bool* stopFlag_;
  std::function<bool()> working_;
  std::function<void()> stop_;
  WindowCommands* queue_;
  std::function<void()> refused_;
  bool closing_ = false;
  bool keepShown_ = false;
};

// True while a put-off close of `window` waits for its work: the window is on its way out, so
// a menu that opens it makes a fresh one and leaves this one to finish unseen.
bool CloseWaits(const QWidget& window);

// Runs `refused` when the put-off close that `window` waits on ends refused and the window is
// shown again (its own question answered Cancel): the user keeps it after all, so a fresh one
// the menu opened in its place is one too many.
void WhenCloseRefused(QWidget& window, std::function<void()> refused);

}  // namespace qvr
