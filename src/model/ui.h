#pragma once

#include <string>

#include "util/wait.h"

namespace qvr {

// The toolbar's enable groups, by the names AbilitaPulsanti takes.
inline constexpr const char* kGroupProject = "Puls_Project";
inline constexpr const char* kGroupDebugRelease = "Puls_DebugRelease";
inline constexpr const char* kGroupDownload = "Puls_Download";
inline constexpr const char* kGroupDebug = "Puls_Debug";
inline constexpr const char* kGroupFunctionBlock = "Puls_FunctionBlock";
inline constexpr const char* kGroupCompile = "Puls_Compila";

enum class MessageIcon { None, Information, Exclamation, Critical };
enum class Buttons { OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// How domain code talks to the user and the main window: log lines, messages and questions,
// status-bar panels, the enable rules, the busy pointer, and waits. The program implements it
// with windows; a test implements it with a recorder.
class Ui : public EventWait {
 public:
  // "-- " date " --" in the log window.
  virtual void LogStart() = 0;
  // A log line, shown after two spaces.
  virtual void LogWrite(const std::string& text) = 0;
  // A log line to be read whole, such as the reason for a refusal: where the log window is too
  // narrow for it, it goes on in the lines below. Anything else sees one line.
  virtual void LogWriteWrapped(const std::string& text) { LogWrite(text); }
  // A message box with an OK button only; an empty title is the program's default title.
  virtual void ShowMessage(const std::string& text, MessageIcon icon = MessageIcon::None,
                           const std::string& title = {}) = 0;
  // A question; an empty title is the program's default title.
  virtual Answer Ask(const std::string& text, Buttons buttons, const std::string& title = {}) = 0;
  // Status-bar panel 1..6.
  virtual void SetStatusPanel(int panel, const std::string& text) = 0;
  // Recomputes every enable rule and the status bar from the shared state.
  virtual void AggiornaStato() = 0;
  // Enables or disables a toolbar button group (kGroupDownload, kGroupDebug, ...).
  virtual void AbilitaPulsanti(const std::string& group, bool enabled) = 0;

 protected:
  // The busy pointer over the whole program on or off. Only BusyScope calls it, once for the
  // outermost scope, so an implementation never sees two "on" in a row.
  virtual void SetBusy(bool busy) = 0;

 private:
  friend class BusyScope;
  int busyDepth_ = 0;
};

// The busy pointer for the life of the scope. Scopes nest: the pointer goes on with the first
// and off when the last one lets go. Set(false) lets go early (a question is asked with the
// normal pointer) and Set(true) takes the share back.
class BusyScope {
 public:
  explicit BusyScope(Ui& ui) : ui_(ui) { Set(true); }
  ~BusyScope() { Set(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  void Set(bool held) {
    if (held == held_) return;
    held_ = held;
    if (held) {
      if (ui_.busyDepth_++ == 0) ui_.SetBusy(true);
    } else {
      if (--ui_.busyDepth_ == 0) ui_.SetBusy(false);
    }
  }

 private:
  Ui& ui_;
  bool held_ = false;
};

}  // namespace qvr
