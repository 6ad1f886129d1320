#pragma once

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QTimer;

namespace qvr {

// The program's one queue of the commands that join the link: the toolbar's keys, the menu
// items that wait, the dialogs' OKs, the windows' buttons and the benches' START. A command
// runs at its click when it may and nothing waits before it; else it waits here, in click
// order, carrying what it acts on from its click, as Qt's Modbus client queues each request
// with its server address. A waiting command runs as soon as it may, from whatever event loop
// runs then (a loop's pause, a sequence's pause, a nested event loop): the queue drains from
// posted events, which every event loop delivers, so a loop started from the queue does not
// keep the commands behind it waiting. Each command has an owner, and the owner's end, Cancel
// or STOP withdraws it: nothing is ever sent in its place.
class CommandQueue : public QObject {
  Q_OBJECT
 public:
  struct Command {
    std::function<void()> run;
    // The window the command is of; a command whose owner is gone never runs. None: the frame's.
    QObject* owner = nullptr;
    // What the user calls it: the program's end names what still waits.
    std::string name;
    // Its name within its window (a bench's "START"), by which Waits and Withdraw find it.
    std::string kind;
    // A command that moves the link (a reconnect, Settings OK, a bench's re-pointing) waits for
    // the loops on the link as well, and its wait asks them to end.
    bool movesLink = false;
    // True while it must wait besides the link: its window's own command is in flight.
    std::function<bool()> mustWait;
    // False once the command was withdrawn in its window's own way: it is dropped then.
    std::function<bool()> wanted;
  };

  explicit CommandQueue(QObject* parent = nullptr);
  ~CommandQueue() override;

  // True while no command may run: an exchange is in flight or a sequence holds the link.
  void SetBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }
  // True while a command that moves the link must wait besides: a loop runs on it. The check
  // asks the loops to end, so that the command runs once their passes in progress are over.
  void SetMoveBusyCheck(std::function<bool()> busy) { moveBusy_ = std::move(busy); }
  // True while waiting commands must not run from an event loop: a question waits for the
  // user's answer, and what runs under it would act behind the user's back.
  void SetHoldCheck(std::function<bool()> hold) { hold_ = std::move(hold); }

  // Runs the command now when nothing waits before it and it may run; else it waits. True when
  // it ran now.
  bool Submit(Command command);
  // Whether a command that moves the link (or any command) would have to wait now.
  bool MustWait(bool movesLink) const;

  // Drops the owner's waiting commands: all of them, or those of one name.
  void Withdraw(const QObject* owner, std::string_view name = {});
  // Whether a command of the owner waits: any, or one of that name.
  bool Waits(const QObject* owner, std::string_view name = {}) const;
  // How many commands of the owner wait.
  std::size_t Count(const QObject* owner) const;
  // The names of the commands that wait, oldest first.
  std::vector<std::string> WaitingNames() const;
  std::size_t Size() const;
  // Drops every waiting command (the program ends without them).
  void Clear();

  // Runs the waiting commands, oldest first, for as long as the first of them may run. Returns
  // how many still wait.
  std::size_t RunPending();

 signals:
  // A command began or stopped waiting: the windows show what of theirs waits.
  void WaitingChanged();

 private:
  struct Entry {
    Command command;
    QPointer<QObject> alive;  // the owner, null once it is gone
  };

  bool Runnable(const Entry& entry) const;
  // Withdrawn, or its owner gone.
  static bool Dropped(const Entry& entry);
  void RunNow(const Command& command);
  void Changed();
  // Asks for a drain from the event loop.
  void PostDrain();

  std::function<bool()> busy_;
  std::function<bool()> moveBusy_;
  std::function<bool()> hold_;
  std::deque<Entry> pending_;
  QTimer* retry_;
  bool drainPosted_ = false;
};

// A window's door into the program's queue: its commands run one at a time, a click that comes
// while the window's own command or any exchange on the link is in flight waits in the queue in
// click order, and the window's close withdraws what of it waits. A command may delete the
// window; nothing of the door is touched after that.
class WindowCommands {
 public:
  // `running` is the window's flag of a command in flight (its loops set it during a pass);
  // `afterEach` runs after a command while the window lives; `name` is what the program's end
  // calls the window's commands when they wait.
  WindowCommands(CommandQueue& queue, QObject* owner, bool& running, std::function<void()> afterEach,
                 std::string name);
  ~WindowCommands();
  WindowCommands(const WindowCommands&) = delete;
  WindowCommands& operator=(const WindowCommands&) = delete;

  // The command, carrying everything it acts on from the click; `name`, when given, is the
  // command's own (the one Waits and Withdraw look for), else the window's.
  void Run(std::function<void()> command, std::string name = {});
  // A command that moves the link (a bench's re-pointing): it waits for the loops on the link
  // too, and its wait asks them to end.
  void RunMovingLink(std::function<void()> command, std::string name = {});
  // Drops what of the window waits (its close, its STOP): all, or the commands of one name.
  void Withdraw(std::string_view name = {});
  bool Waits(std::string_view name = {}) const;
  // How many of the window's commands wait.
  std::size_t Size() const;
  // Called with whether something of the window waits, whenever that may have changed.
  void OnWaitingChanged(std::function<void(bool waits)> changed);
  CommandQueue& Queue() { return queue_; }

  // For a window's repeat loop, which runs for as long as the user lets it: a start clicked
  // while a command or an exchange is in flight waits in the queue, then starts. True when it
  // was put off (the caller returns).
  bool PutOffWhileBusy(std::function<void()> start);
  // One pass of the loop, marked as the window's command in flight while the window lives.
  std::function<bool()> LoopPass(std::function<bool()> pass);
  // Between two passes: the clicks that wait run, then the window's events.
  std::function<void()> LoopBetween();

 private:
  void Queue(std::function<void()> command, std::string name, bool movesLink);

  CommandQueue& queue_;
  QPointer<CommandQueue> queueAlive_;  // a test's window may outlive its link
  QPointer<QObject> owner_;
  const QObject* ownerKey_;
  bool& running_;
  std::function<void()> afterEach_;
  std::string name_;
  QMetaObject::Connection changed_;
};

}  // namespace qvr
