#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "util/qt_event_wait.h"

namespace qvr::test {

// One wait as the program asked for it: when it asked, until when, and whether it returned
// before that deadline (its stop condition or an event ended it). A test reads from it what the
// program did, a pause cut short or no wait set longer than a time-out, instead of timing the
// program against the test's own clock, which a loaded machine stretches.
struct AskedWait {
  SteadyClock::time_point asked;
  SteadyClock::time_point deadline;
  bool cutShort = false;

  SteadyClock::duration Length() const { return deadline - asked; }
};

// Waits for real in the nested event loop, as the program does, and records every wait.
class RecordedEventWait : public EventWait {
 public:
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override {
    // In the order asked: a wait nested in this one, run by an event during it, comes after it.
    const std::size_t at = asked.size();
    asked.push_back({SteadyClock::now(), deadline});
    wait_.WaitUntil(deadline, stop);
    asked[at].cutShort = SteadyClock::now() < deadline;
  }

  std::vector<AskedWait> asked;

 private:
  QtEventWait wait_;
};

}  // namespace qvr::test
