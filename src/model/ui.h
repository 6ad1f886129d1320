#pragma once

#include <string>

#include "util/wait.h"

namespace qvr {

// How domain code talks to the user: log lines, messages and waits.
// The program implements it with windows; a test implements it with a recorder.
class Ui : public EventWait {
 public:
  // "-- " date " --" in the log window.
  virtual void LogStart() = 0;
  // A log line, shown after two spaces.
  virtual void LogWrite(const std::string& text) = 0;
  // A message box with an OK button only.
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace qvr
