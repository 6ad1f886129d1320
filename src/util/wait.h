#pragma once

#include <chrono>
#include <functional>

namespace qvr {

using SteadyClock = std::chrono::steady_clock;

// The one hook through which every wait of the system lets window events run.
// The program's hook sleeps in a nested Qt event loop; a test supplies its own.
class EventWait {
 public:
  virtual ~EventWait() = default;
  virtual SteadyClock::time_point Now() const { return SteadyClock::now(); }
  // Runs pending events until `deadline` has passed or `stop` (when set) returns true.
  virtual void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) = 0;
};

// Waits `seconds` (fractions allowed) on a monotonic clock while events run.
// Zero or negative returns at once. With `stop`, the wait also ends as soon as it returns true.
void PauseSeconds(EventWait& wait, double seconds, const std::function<bool()>& stop = {});

}  // namespace qvr
