#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTimerEvent>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qvr::test {

// Runs an action once, from whichever event loop is waiting, as soon as its condition holds:
// a test acts on what the simulator or the program has reached, never after a guessed delay.
// The polls die with this object, so it must go before whatever its actions touch.
class WhenReady {
 public:
  explicit WhenReady(int pollMs) : pollMs_(pollMs) {}

  void operator()(std::function<bool()> ready, std::function<void()> action) {
    auto poll = std::make_unique<QTimer>();
    QTimer* timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), action = std::move(action)] {
      if (!ready()) return;
      timer->stop();  // before the action, which may wait in a loop of its own
      action();
    });
    // A timer fires only in an event pass that began after it was due, so one long pass (a
    // window's first paint on a loaded machine) can outlast a whole exchange. A poll found
    // overdue at either end of a pass fires then, as its own timer event would.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
      const auto fireIfOverdue = [timer] {
        if (timer->remainingTime() != 0) return;  // not due yet, or done
        QTimerEvent due(timer->timerId());
        QCoreApplication::sendEvent(timer, &due);
      };
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, timer, fireIfOverdue);
      QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, timer, fireIfOverdue);
    }
    timer->start(pollMs_);
    polls_.push_back(std::move(poll));
  }

  void Clear() { polls_.clear(); }

 private:
  int pollMs_;
  std::vector<std::unique_ptr<QTimer>> polls_;
};

// Lets events run until `ready` holds or `ms` milliseconds have passed; what `ready` says then.
template <class Ready>
bool WaitFor(Ready ready, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!ready() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return ready();
}

}  // namespace qvr::test
