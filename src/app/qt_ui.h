#pragma once

#include "model/ui.h"
#include "util/qt_event_wait.h"

namespace qvr {

class Principale;

// The program's Ui: the log window, message boxes over the frame, and the event-loop wait.
class QtUi : public Ui {
 public:
  explicit QtUi(Principale& frame) : frame_(frame) {}

  void LogStart() override;
  void LogWrite(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override {
    wait_.WaitUntil(deadline, stop);
  }

 private:
  Principale& frame_;
  QtEventWait wait_;
};

}  // namespace qvr
