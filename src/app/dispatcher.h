#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "model/app_state.h"

namespace qvr {

// The toolbar's commands by key. A command returns false when the dispatcher must not refresh
// the enable rules afterwards (it failed, or the user declined at its question).
//
// Clicks run re-entrantly: a click inside a loop's pause runs its command at once, nested, and
// a loop that tests StopFlag ends at its next test (the watch window's refresh does not test it
// and goes on once the command returns). A click that arrives while an exchange waits for
// its reply (the busy check) only raises StopFlag: its command would find the link taken. The
// click waits in order and runs as soon as the link is free, from RunPending or at the end of
// the dispatch whose exchange it waited for. A command that moves the link (connect, disconnect,
// Settings OK) does not run inside a loop either: it ends the loops and waits for them to return.
class CommandDispatcher {
 public:
  using Command = std::function<bool()>;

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
  void SetBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }
  // True while a command that moves the link must wait besides: a loop runs on it. The check
  // asks the loops to end, so that the command runs once their passes in progress are over.
  void SetMoveBusyCheck(std::function<bool()> busy) { moveBusy_ = std::move(busy); }

  // Toolbar1_ButtonClick: raises StopFlag (ending any loop of an earlier click), runs the key's
  // command and then `aggiornaStato`, unless the command returned false or threw. A key without
  // a command only raises StopFlag and refreshes. Returns whether it refreshed; false as well
  // when the click had to wait.
  bool Dispatch(const std::string& key, AppState& state, const std::function<void()>& aggiornaStato);

  // Another door into the same wait (a menu item, a dialog's OK): `command` runs now when the
  // link is free and no click waits, else after those clicks, in order. It raises no StopFlag
  // and has no refresh of its own; one that `movesLink` ends the loops on the link and waits
  // for them. While it waits, `wanted` (when given) false drops it. Returns whether it ran now.
  bool RunWhenFree(const std::function<void()>& command, bool movesLink = false,
                   std::function<bool()> wanted = {});

  // Runs the clicks that waited, oldest first, while the link is free. Returns how many still
  // wait.
  std::size_t RunPending(AppState& state, const std::function<void()>& aggiornaStato);
  std::size_t PendingCount() const { return pending_.size(); }
  // Drops the clicks that wait (the program is ending: they would start new work).
  void ClearPending() { pending_.clear(); }

 private:
  // A click that waits: a toolbar key, or another door's command.
  struct Pending {
    std::string key;
    std::function<void()> command;
    bool movesLink = false;
    // False once the command was withdrawn while it waited.
    std::function<bool()> wanted;
    Command chosen;  // a chosen key's command, as chosen at its click
  };

  bool Busy() const { return busy_ && busy_(); }
  // A move's own check comes first: it asks the loops to end even while an exchange is awaited.
  bool MustWait(bool movesLink) const {
    const bool moveWaits = movesLink && moveBusy_ && moveBusy_();
    return moveWaits || Busy();
  }
  bool MovesLink(const std::string& key) const { return movers_.contains(key); }
  bool Run(const std::string& key, const std::function<void()>& aggiornaStato) const;
  // The command of a chosen key, chosen now; empty for any other key.
  Command ChooseNow(const std::string& key) const;
  static bool RunCommand(const Command& command, const std::function<void()>& aggiornaStato);

  std::map<std::string, Command> commands_;
  std::set<std::string> movers_;
  std::map<std::string, Chooser> choosers_;
  std::function<bool()> busy_;
  std::function<bool()> moveBusy_;
  std::deque<Pending> pending_;
};

}  // namespace qvr
