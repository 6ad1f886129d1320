#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "model/app_state.h"
#include "util/command_queue.h"

class QObject;

namespace qvr {

// The toolbar's commands by key. A command returns false when the dispatcher must not refresh
// the enable rules afterwards (it failed, or the user declined at its question).
//
// Clicks run re-entrantly: a click inside a loop's pause runs its command at once, nested, and
// a loop that tests StopFlag ends at its next test (the watch window's refresh does not test it
// and goes on once the command returns). A click that arrives while an exchange waits for
// its reply (the busy check) only raises StopFlag: its command would find the link taken. The
// click waits in the program's one queue, in order with every other door's, and runs as soon
// as the link is free: from any wait of the program, also from the pause of a loop that a
// waiting click started, where it raises StopFlag again and so ends that loop. A command that
// moves the link (connect, disconnect, Settings OK) does not run inside a loop either: it ends
// the loops and waits for them to return.
class CommandDispatcher {
 public:
  using Command = std::function<bool()>;

  // Until UseQueue, clicks wait in a queue of the dispatcher's own.
  CommandDispatcher();
  // The program's queue, which the windows' commands enter too.
  void UseQueue(CommandQueue& queue);
  CommandQueue& Queue() { return *queue_; }

  // Registers the key's command; an empty one removes it. A command that `movesLink` (connect,
  // disconnect) also waits for the loops on the link, which its click ends (SetMoveBusyCheck).
  void Wire(const std::string& key, Command command, bool movesLink = false);
  // A key whose command carries what it acts on, as a QUndoCommand carries its target: `choose`
  // runs at the click, also when the click waits, and returns the command that runs then (an
  // empty one does nothing, and the click refreshes as any other).
  using Chooser = std::function<Command()>;
  void WireChosen(const std::string& key, Chooser choose);
  bool Has(const std::string& key) const { return commands_.contains(key); }
  // True while a click must wait (an exchange is in flight). None: clicks never wait.
  void SetBusyCheck(std::function<bool()> busy) { queue_->SetBusyCheck(std::move(busy)); }
  // True while a command that moves the link must wait besides: a loop runs on it. The check
  // asks the loops to end, so that the command runs once their passes in progress are over.
  void SetMoveBusyCheck(std::function<bool()> busy) { queue_->SetMoveBusyCheck(std::move(busy)); }

  // Toolbar1_ButtonClick: raises StopFlag (ending any loop of an earlier click), runs the key's
  // command and then `aggiornaStato`, unless the command returned false or threw. A key without
  // a command only raises StopFlag and refreshes. Returns whether it refreshed; false as well
  // when the click had to wait. `name` is what the user calls the key (its tooltip).
  bool Dispatch(const std::string& key, AppState& state, const std::function<void()>& aggiornaStato,
                const std::string& name = {});

  // Another door into the same queue (a menu item, a dialog's OK): `command` runs now when the
  // link is free and no click waits, else after those clicks, in order. It raises no StopFlag
  // and has no refresh of its own; one that `movesLink` ends the loops on the link and waits
  // for them. While it waits, `wanted` (when given) false drops it, as does the end of `owner`
  // (when given), whose Withdraw drops it too. Returns whether it ran now.
  bool RunWhenFree(const std::function<void()>& command, bool movesLink = false,
                   std::function<bool()> wanted = {}, QObject* owner = nullptr, const std::string& name = {});

  // Runs the clicks that waited, oldest first, while the link is free. Returns how many still
  // wait.
  std::size_t RunPending() { return queue_->RunPending(); }
  std::size_t PendingCount() const { return queue_->Size(); }

 private:
  bool MovesLink(const std::string& key) const { return movers_.contains(key); }
  // The key's command as it stands now; a chosen key's command, chosen now.
  Command Take(const std::string& key) const;
  static bool RunCommand(const Command& command, const std::function<void()>& aggiornaStato);

  std::map<std::string, Command> commands_;
  std::set<std::string> movers_;
  std::map<std::string, Chooser> choosers_;
  CommandQueue ownQueue_;
  CommandQueue* queue_ = &ownQueue_;
};

}  // namespace qvr
