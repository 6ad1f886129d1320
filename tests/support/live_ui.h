#pragma once

#include <vector>

#include "support/recorded_wait.h"
#include "support/recording_ui.h"

namespace qvr::test {

// Records like RecordingUi but waits for real, in the nested event loop on the monotonic
// clock: for exchanges with processes on the other end of a socket or a pseudo-terminal. Every
// wait is recorded as it was asked for (AskedWaits).
class LiveUi : public RecordingUi {
 public:
  SteadyClock::time_point Now() const override { return SteadyClock::now(); }
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override {
    ++waits;
    if (onWait) onWait();
    wait_.WaitUntil(deadline, stop);
  }
  // Every wait so far, in the order asked; the one `onWait` hears of is the next to come.
  const std::vector<AskedWait>& AskedWaits() const { return wait_.asked; }

 private:
  RecordedEventWait wait_;
};

}  // namespace qvr::test
