#include "util/wait.h"

namespace qvr {

void PauseSeconds(EventWait& wait, double seconds, const std::function<bool()>& stop) {
  if (!(seconds > 0.0)) return;  // also NaN
  const auto duration = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(seconds));
  const auto deadline = wait.Now() + duration;
  // A hook may return early (an event ran); keep waiting until the deadline really passed.
  while (wait.Now() < deadline) {
    if (stop && stop()) return;
    wait.WaitUntil(deadline, stop);
  }
}

}  // namespace qvr
