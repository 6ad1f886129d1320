#include "util/qt_event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace qvr {

void QtEventWait::WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) {
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  QObject::connect(&wake, &QTimer::timeout, [] {});
  while (true) {
    if (stop && stop()) return;
    const auto now = SteadyClock::now();
    if (now >= deadline) return;
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    wake.start(static_cast<int>(std::min<long long>(remaining.count(), 60'000)));
    // Blocks until at least one event (the timer or a user action) has been handled.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
}

}  // namespace qvr
