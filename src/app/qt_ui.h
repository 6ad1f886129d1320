#pragma once

#include "model/ui.h"
#include "util/qt_event_wait.h"

class QMessageBox;

namespace qvr {

// Shows `box` and waits for its answer. The box is first made wide enough for its title (a
// window manager cuts a title longer than the box), within the screen.
int ExecMessageBox(QMessageBox& box);

class Principale;

// The program's Ui: the frame's log window, status bar and enable rules, message boxes over
// the frame, the wait cursor, and the event-loop wait.
class QtUi : public Ui {
 public:
  explicit QtUi(Principale& frame) : frame_(frame) {}

  void LogStart() override;
  void LogWrite(const std::string& text) override;
  void LogWriteWrapped(const std::string& text) override;
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override;
  Answer Ask(const std::string& text, Buttons buttons, const std::string& title = {}) override;
  void SetStatusPanel(int panel, const std::string& text) override;
  void AggiornaStato() override;
  void AbilitaPulsanti(const std::string& group, bool enabled) override;
  void SetBusy(bool busy) override;
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override {
    wait_.WaitUntil(deadline, stop);
  }

 private:
  Principale& frame_;
  QtEventWait wait_;
};

}  // namespace qvr
