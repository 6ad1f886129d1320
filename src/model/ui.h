#pragma once

#include <string>

#include "util/wait.h"

namespace qvr {

enum class MessageIcon { None, Information, Exclamation, Critical };
enum class Buttons { OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// How domain code talks to the user and the main window: log lines, messages and questions,
// status-bar panels, the enable rules, and waits. The program implements it with windows;
// a test implements it with a recorder.
class Ui : public EventWait {
 public:
  // "-- " date " --" in the log window.
  virtual void LogStart() = 0;
  // A log line, shown after two spaces.
  virtual void LogWrite(const std::string& text) = 0;
  // A message box with an OK button only; an empty title is the program's default title.
  virtual void ShowMessage(const std::string& text, MessageIcon icon = MessageIcon::None,
                           const std::string& title = {}) = 0;
  // A question; an empty title is the program's default title.
  virtual Answer Ask(const std::string& text, Buttons buttons, const std::string& title = {}) = 0;
  // Status-bar panel 1..6.
  virtual void SetStatusPanel(int panel, const std::string& text) = 0;
  // Recomputes every enable rule and the status bar from the shared state.
  virtual void AggiornaStato() = 0;
  // Enables or disables a toolbar button group ("Puls_Download", "Puls_Debug", ...).
  virtual void AbilitaPulsanti(const std::string& group, bool enabled) = 0;
};

}  // namespace qvr
