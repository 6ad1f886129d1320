#include "app/dispatcher.h"

#include <memory>
#include <utility>

namespace qvr {

CommandDispatcher::CommandDispatcher() = default;

void CommandDispatcher::UseQueue(CommandQueue& queue) { queue_ = &queue; }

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

CommandDispatcher::Command CommandDispatcher::Take(const std::string& key) const {
  if (const auto chooser = choosers_.find(key); chooser != choosers_.end()) {
    const Command command = chooser->second();
    return [command] { return !command || command(); };
  }
  const auto it = commands_.find(key);
  return it != commands_.end() ? it->second : Command{};
}

bool CommandDispatcher::Dispatch(const std::string& key, AppState& state,
                                 const std::function<void()>& aggiornaStato, const std::string& name) {
  state.StopFlag = true;
  // Set when the command runs; read here only when it ran at once.
  const auto refreshed = std::make_shared<bool>(false);
  // A copy at the click: the command may rewire its own key, and a waiting click runs what was
  // wired (or chosen) when it was made.
  const Command command = Take(key);
  CommandQueue::Command entry;
  entry.name = name.empty() ? key : name;
  entry.kind = key;
  entry.movesLink = MovesLink(key);
  entry.run = [&state, command, aggiornaStato, refreshed] {
    // Its click raised StopFlag already; a loop started since must end as well.
    state.StopFlag = true;
    *refreshed = RunCommand(command, aggiornaStato);
  };
  return queue_->Submit(std::move(entry)) && *refreshed;
}

bool CommandDispatcher::RunWhenFree(const std::function<void()>& command, bool movesLink,
                                    std::function<bool()> wanted, QObject* owner, const std::string& name) {
  CommandQueue::Command entry;
  entry.run = command;
  entry.movesLink = movesLink;
  entry.wanted = std::move(wanted);
  entry.owner = owner;
  entry.name = name;
  return queue_->Submit(std::move(entry));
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
