#pragma once

#include <QPointer>
#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

class QObject;
class QTimer;

namespace qvr {

// The commands of one window, one at a time: a click that comes while the window's own command
// or any exchange on the link is in flight waits here and runs, in order, once the line is free.
// A command may delete the owner; nothing of the queue is touched after that.
class CommandQueue {
 public:
  // `running` is the owner's flag of a command in flight (its loops set it too); `busy` tells
  // whether the link is in an exchange; `afterEach` runs after a command while the owner lives.
  CommandQueue(QObject* owner, bool& running, std::function<bool()> busy, std::function<void()> afterEach,
               int retryMs);

  void Run(std::function<void()> command);
  // A command that moves the link (a bench's re-pointing): it waits for `moveBusy` as well,
  // which asks the loops on the link to end (SetMoveBusy).
  void RunMovingLink(std::function<void()> command);
  void SetMoveBusy(std::function<bool()> moveBusy) { moveBusy_ = std::move(moveBusy); }
  // Runs what waits, as far as the line is free; called between the reads of a loop too.
  void RunPending();
  // Drops what waits (the window is closing).
  void Clear();

  // For a window's repeat loop, which runs for as long as the user lets it:
  // a start clicked while a command or an exchange is in flight waits here, then starts. True
  // when it was put off (the caller returns).
  bool PutOffWhileBusy(std::function<void()> start);
  // One pass of the loop, marked as the window's command in flight while the owner lives.
  std::function<bool()> LoopPass(std::function<bool()> pass);
  // Between two passes: the clicks that wait run, then the window's events.
  std::function<void()> LoopBetween();
  std::size_t Size() const { return pending_.size(); }

 private:
  struct Pending {
    std::function<void()> command;
    bool movesLink = false;
  };

  void Queue(std::function<void()> command, bool movesLink);
  // A move's own check comes first: it asks the loops to end even while the line is busy.
  bool MustWait(bool movesLink) const {
    const bool moveWaits = movesLink && moveBusy_ && moveBusy_();
    return moveWaits || running_ || busy_();
  }
  void RunNow(const std::function<void()>& command);

  QPointer<QObject> owner_;
  bool& running_;
  std::function<bool()> busy_;
  std::function<bool()> moveBusy_;
  std::function<void()> afterEach_;
  std::deque<Pending> pending_;
  QTimer* retry_;  // a child of the owner
};

}  // namespace qvr
