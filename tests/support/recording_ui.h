#pragma once

#include <string>
#include <vector>

#include "model/ui.h"

namespace qvr::test {

// Records what domain code tells the user; waits advance a fake clock at once.
class RecordingUi : public Ui {
 public:
  void LogStart() override { log.push_back("-- start --"); }
  void LogWrite(const std::string& text) override { log.push_back(text); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  SteadyClock::time_point Now() const override { return now; }
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override {
    ++waits;
    if (onWait) onWait();
    if (stop && stop()) return;
    now = deadline;
  }

  std::vector<std::string> log;
  std::vector<std::string> messages;
  SteadyClock::time_point now{};
  int waits = 0;
  std::function<void()> onWait;
};

}  // namespace qvr::test
