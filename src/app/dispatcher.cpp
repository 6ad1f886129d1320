#include "app/dispatcher.h"

namespace qvr {

void CommandDispatcher::Wire(const std::string& key, Command command) {
  if (command) {
    commands_[key] = std::move(command);
  } else {
    commands_.erase(key);
  }
}

bool CommandDispatcher::Dispatch(const std::string& key, AppState& state,
                                 const std::function<void()>& aggiornaStato) const {
  state.StopFlag = true;
  if (const auto it = commands_.find(key); it != commands_.end()) {
    // A copy: the command may run a nested dispatch, or rewire its own key, while it runs.
    const Command command = it->second;
    try {
      if (!command()) return false;
    } catch (...) {
      // A failed command leaves the enable rules as they were until the next click.
      return false;
    }
  }
  if (aggiornaStato) aggiornaStato();
  return true;
}

}  // namespace qvr
