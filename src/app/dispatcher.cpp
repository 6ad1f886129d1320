#include "app/dispatcher.h"

#include <utility>

namespace qvr {

void CommandDispatcher::Wire(const std::string& key, Command command, bool movesLink) {
  movers_.erase(key);
  choosers_.erase(key);
  if (command) {
    commands_[key] = std::move(command);
    if (movesLink) movers_.insert(key);
  } else {
    commands_.erase(key);
  }
}

void CommandDispatcher::WireChosen(const std::string& key, Chooser choose) {
  if (!choose) {
    Wire(key, {});
    return;
  }
  // A click that runs at once chooses and runs in one go.
  Wire(key, [choose] {
    const Command command = choose();
    return !command || command();
  });
  choosers_[key] = std::move(choose);
}

CommandDispatcher::Command CommandDispatcher::ChooseNow(const std::string& key) const {
  const auto it = choosers_.find(key);
  if (it == choosers_.end()) return {};
  const Command command = it->second();
  return [command] { return !command || command(); };
}

bool CommandDispatcher::Dispatch(const std::string& key, AppState& state,
                                 const std::function<void()>& aggiornaStato) {
  state.StopFlag = true;
  if (!pending_.empty() || MustWait(MovesLink(key))) {
    // Behind an exchange, or behind clicks that wait for one: keep the order of the clicks.
    pending_.push_back({key, {}, MovesLink(key), {}, ChooseNow(key)});
    RunPending(state, aggiornaStato);
    return false;
  }
  const bool refreshed = Run(key, aggiornaStato);
  // Clicks made while this command's exchanges waited.
  if (!pending_.empty()) RunPending(state, aggiornaStato);
  return refreshed;
}

bool CommandDispatcher::RunWhenFree(const std::function<void()>& command, bool movesLink,
                                    std::function<bool()> wanted) {
  if (!pending_.empty() || MustWait(movesLink)) {
    pending_.push_back({{}, command, movesLink, std::move(wanted)});
    return false;
  }
  command();
  return true;
}

std::size_t CommandDispatcher::RunPending(AppState& state, const std::function<void()>& aggiornaStato) {
  while (!pending_.empty()) {
    // A withdrawn command neither runs nor ends the loops that a later choice started.
    if (pending_.front().wanted && !pending_.front().wanted()) {
      pending_.pop_front();
      continue;
    }
    if (MustWait(pending_.front().movesLink)) break;
    const Pending next = pending_.front();
    pending_.pop_front();
    if (next.command) {
      next.command();
      continue;
    }
    // Its click raised StopFlag already; a loop started since must end as well.
    state.StopFlag = true;
    if (next.chosen) {
      RunCommand(next.chosen, aggiornaStato);
    } else {
      Run(next.key, aggiornaStato);
    }
  }
  return pending_.size();
}

bool CommandDispatcher::Run(const std::string& key, const std::function<void()>& aggiornaStato) const {
  const auto it = commands_.find(key);
  // A copy: the command may run a nested dispatch, or rewire its own key, while it runs.
  const Command command = it != commands_.end() ? it->second : Command{};
  return RunCommand(command, aggiornaStato);
}

bool CommandDispatcher::RunCommand(const Command& command, const std::function<void()>& aggiornaStato) {
  if (command) {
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
