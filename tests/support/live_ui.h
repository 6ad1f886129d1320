#pragma once

#include "support/recording_ui.h"
#include "util/qt_event_wait.h"

namespace qvr::test {

// Records like RecordingUi but waits for real, in the nested event loop on the monotonic
// clock: for exchanges with processes on the other end of a socket or a pseudo-terminal.
class LiveUi : public RecordingUi {
 public:
  SteadyClock::time_point Now() const override { return SteadyClock::now(); }
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override {
    ++waits;
    if (onWait) onWait();
    wait_.WaitUntil(deadline, stop);
  }

 private:
  QtEventWait wait_;
};

}  // namespace qvr::test
