#include "util/command_queue.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace qvr {

CommandQueue::CommandQueue(QObject* owner, bool& running, std::function<bool()> busy,
                           std::function<void()> afterEach, int retryMs)
    : owner_(owner), running_(running), busy_(std::move(busy)), afterEach_(std::move(afterEach)),
      retry_(new QTimer(owner)) {
  retry_->setInterval(retryMs);
  QObject::connect(retry_, &QTimer::timeout, owner, [this] {
    QPointer<QObject> alive(owner_);
    RunPending();
    if (alive && pending_.empty()) retry_->stop();
  });
}

void CommandQueue::Run(std::function<void()> command) { Queue(std::move(command), false); }

void CommandQueue::RunMovingLink(std::function<void()> command) { Queue(std::move(command), true); }

void CommandQueue::Queue(std::function<void()> command, bool movesLink) {
  if (!pending_.empty() || MustWait(movesLink)) {
    pending_.push_back({std::move(command), movesLink});
    if (!retry_->isActive()) retry_->start();
    return;
  }
  RunNow(command);
}

void CommandQueue::RunNow(const std::function<void()>& command) {
  QPointer<QObject> owner(owner_);
  running_ = true;
  command();
  if (!owner) return;
  running_ = false;
  RunPending();
  if (owner && afterEach_) afterEach_();
}

void CommandQueue::RunPending() {
  QPointer<QObject> owner(owner_);
  while (owner && !pending_.empty() && !MustWait(pending_.front().movesLink)) {
    const std::function<void()> command = std::move(pending_.front().command);
    pending_.pop_front();
    RunNow(command);
  }
}

void CommandQueue::Clear() {
  pending_.clear();
  retry_->stop();
}

bool CommandQueue::PutOffWhileBusy(std::function<void()> start) {
  if (!running_ && !busy_()) return false;
  Run([this, start = std::move(start)] {
    // The queue runs it as a command: that flag is the loop's own, not one to wait for again.
    running_ = false;
    start();
  });
  return true;
}

std::function<bool()> CommandQueue::LoopPass(std::function<bool()> pass) {
  return [this, owner = QPointer<QObject>(owner_), pass = std::move(pass)] {
    if (!owner) return false;
    running_ = true;
    const bool ok = pass();
    if (owner) running_ = false;
    return ok;
  };
}

std::function<void()> CommandQueue::LoopBetween() {
  return [this, owner = QPointer<QObject>(owner_)] {
    if (owner) RunPending();
    QCoreApplication::processEvents();
  };
}

}  // namespace qvr
