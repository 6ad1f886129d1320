#pragma once

#include <functional>
#include <map>
#include <string>

#include "model/app_state.h"

namespace qvr {

// The toolbar's commands by key. A command returns false when the dispatcher must not refresh
// the enable rules afterwards (it failed, or the user declined at its question).
class CommandDispatcher {
 public:
  using Command = std::function<bool()>;

  // Registers the key's command; an empty one removes it.
  void Wire(const std::string& key, Command command);
  bool Has(const std::string& key) const { return commands_.contains(key); }

  // Toolbar1_ButtonClick: raises StopFlag (ending any loop of an earlier click), runs the key's
  // command and then `aggiornaStato`, unless the command returned false or threw. A key without
  // a command only raises StopFlag and refreshes. Returns whether it refreshed.
  bool Dispatch(const std::string& key, AppState& state, const std::function<void()>& aggiornaStato) const;

 private:
  std::map<std::string, Command> commands_;
};

}  // namespace qvr
