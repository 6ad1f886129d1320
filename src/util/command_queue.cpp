#include "util/command_queue.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace qvr {
namespace {

// How often the queue looks whether the link is free again while commands wait.
constexpr int kRetryMs = 10;

}  // namespace

CommandQueue::CommandQueue(QObject* parent) : QObject(parent), retry_(new QTimer(this)) {
  retry_->setInterval(kRetryMs);
  // The timer only asks for a drain: the commands run from a posted event, so that one which
  // loops does not hold the timer's handler, which Qt would not call again meanwhile.
  connect(retry_, &QTimer::timeout, this, [this] {
    if (pending_.empty()) {
      retry_->stop();
      return;
    }
    PostDrain();
  });
}

CommandQueue::~CommandQueue() = default;

bool CommandQueue::MustWait(bool movesLink) const {
  // A move's own check comes first: it asks the loops to end even while an exchange is awaited.
  const bool moveWaits = movesLink && moveBusy_ && moveBusy_();
  return moveWaits || (busy_ && busy_());
}

bool CommandQueue::Runnable(const Entry& entry) const {
  if (MustWait(entry.command.movesLink)) return false;
  return !(entry.command.mustWait && entry.command.mustWait());
}

bool CommandQueue::Dropped(const Entry& entry) {
  if (entry.command.owner && !entry.alive) return true;
  return entry.command.wanted && !entry.command.wanted();
}

bool CommandQueue::Submit(Command command) {
  Entry entry;
  entry.command = std::move(command);
  entry.alive = entry.command.owner;
  if (Dropped(entry)) return false;
  const bool first = pending_.empty();
  if (first && Runnable(entry)) {
    RunNow(entry.command);
    // Clicks made while this command's exchanges waited run next, from the event loop: not on
    // the stack of this one's click, which may be a window's that has closed meanwhile.
    if (!pending_.empty()) PostDrain();
    return true;
  }
  pending_.push_back(std::move(entry));
  if (!retry_->isActive()) retry_->start();
  Changed();
  // Behind commands that may run by now: they go first, in order, and this one after them.
  if (!first) RunPending();
  return false;
}

void CommandQueue::RunNow(const Command& command) {
  // A copy: the command may submit, withdraw or run what waits while it runs.
  const std::function<void()> run = command.run;
  if (run) run();
}

std::size_t CommandQueue::RunPending() {
  while (!pending_.empty()) {
    // A withdrawn command neither runs nor ends the loops that a later choice started.
    if (Dropped(pending_.front())) {
      pending_.pop_front();
      Changed();
      continue;
    }
    if (!Runnable(pending_.front())) break;
    const Command next = std::move(pending_.front().command);
    pending_.pop_front();
    Changed();
    RunNow(next);
  }
  if (pending_.empty()) retry_->stop();
  return pending_.size();
}

void CommandQueue::PostDrain() {
  if (drainPosted_) return;
  drainPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        drainPosted_ = false;
        if (hold_ && hold_()) return;
        RunPending();
      },
      Qt::QueuedConnection);
}

void CommandQueue::Withdraw(const QObject* owner, std::string_view name) {
  const auto before = pending_.size();
  std::erase_if(pending_, [owner, name](const Entry& e) {
    return e.command.owner == owner && (name.empty() || e.command.kind == name);
  });
  if (pending_.size() != before) Changed();
}

bool CommandQueue::Waits(const QObject* owner, std::string_view name) const {
  return std::any_of(pending_.begin(), pending_.end(), [owner, name](const Entry& e) {
    return e.command.owner == owner && (name.empty() || e.command.kind == name) && !Dropped(e);
  });
}

std::size_t CommandQueue::Count(const QObject* owner) const {
  return static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(), [owner](const Entry& e) {
    return e.command.owner == owner && !Dropped(e);
  }));
}

std::vector<std::string> CommandQueue::WaitingNames() const {
  std::vector<std::string> names;
  for (const Entry& e : pending_) {
    if (!Dropped(e)) names.push_back(e.command.name);
  }
  return names;
}

std::size_t CommandQueue::Size() const { return pending_.size(); }

void CommandQueue::Clear() {
  if (pending_.empty()) return;
  pending_.clear();
  retry_->stop();
  Changed();
}

void CommandQueue::Changed() { emit WaitingChanged(); }

WindowCommands::WindowCommands(CommandQueue& queue, QObject* owner, bool& running,
                               std::function<void()> afterEach, std::string name)
    : queue_(queue), queueAlive_(&queue), owner_(owner), ownerKey_(owner), running_(running), afterEach_(std::move(afterEach)),
      name_(std::move(name)) {}

WindowCommands::~WindowCommands() {
  QObject::disconnect(changed_);
  // The window is on its way out: what of it waits must not run into its members.
  if (queueAlive_) queue_.Withdraw(ownerKey_);
}

void WindowCommands::OnWaitingChanged(std::function<void(bool waits)> changed) {
  QObject::disconnect(changed_);
  if (!changed || !owner_) return;
  changed_ = QObject::connect(&queue_, &CommandQueue::WaitingChanged, owner_,
                              [this, changed = std::move(changed)] { changed(Waits()); });
}

void WindowCommands::Run(std::function<void()> command, std::string name) {
  Queue(std::move(command), std::move(name), false);
}

void WindowCommands::RunMovingLink(std::function<void()> command, std::string name) {
  Queue(std::move(command), std::move(name), true);
}

void WindowCommands::Queue(std::function<void()> command, std::string name, bool movesLink) {
  CommandQueue::Command c;
  c.owner = owner_;
  c.kind = name;
  c.name = name.empty() ? name_ : name_ + ": " + name;
  c.movesLink = movesLink;
  c.mustWait = [this, owner = owner_] { return owner && running_; };
  c.run = [this, owner = owner_, command = std::move(command)] {
    if (!owner) return;
    running_ = true;
    command();
    if (!owner) return;
    running_ = false;
    if (afterEach_) afterEach_();
  };
  queue_.Submit(std::move(c));
}

void WindowCommands::Withdraw(std::string_view name) { queue_.Withdraw(ownerKey_, name); }

bool WindowCommands::Waits(std::string_view name) const { return queue_.Waits(ownerKey_, name); }

std::size_t WindowCommands::Size() const { return queue_.Count(ownerKey_); }

bool WindowCommands::PutOffWhileBusy(std::function<void()> start) {
  if (!running_ && queue_.Size() == 0 && !queue_.MustWait(false)) return false;
  Run([this, start = std::move(start)] {
    // The queue runs it as a command: that flag is the loop's own, not one to wait for again.
    running_ = false;
    start();
  });
  return true;
}

std::function<bool()> WindowCommands::LoopPass(std::function<bool()> pass) {
  return [this, owner = owner_, pass = std::move(pass)] {
    if (!owner) return false;
    running_ = true;
    const bool ok = pass();
    if (owner) running_ = false;
    return ok;
  };
}

std::function<void()> WindowCommands::LoopBetween() {
  return [this, owner = owner_] {
    if (owner) queue_.RunPending();
    QCoreApplication::processEvents();
  };
}

}  // namespace qvr
