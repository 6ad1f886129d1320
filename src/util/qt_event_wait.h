#pragma once

#include "util/wait.h"

namespace qvr {

// Sleeps in a nested Qt event loop until the deadline or until `stop` says so; woken by any
// event (a click that raises the stop flag ends the wait at once), never spinning on the CPU.
class QtEventWait : public EventWait {
 public:
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override;
};

}  // namespace qvr
