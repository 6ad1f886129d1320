#include "util/deferred_close.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <utility>

#include "util/child_frame.h"
#include "util/command_queue.h"

namespace qvr {
namespace {

// HideWithFrame's counterpart: whether the window would be on screen with its frame.
bool ShownWithFrame(const QWidget& window) {
  if (const auto* frame = qobject_cast<const QMdiSubWindow*>(window.parentWidget())) return !frame->isHidden();
  return !window.isHidden();
}

DeferredClose* CloseOf(const QWidget& window) {
  for (QObject* child : window.children()) {
    if (auto* close = dynamic_cast<DeferredClose*>(child)) return close;
  }
  return nullptr;
}

}  // namespace

DeferredClose::DeferredClose(QWidget& window, bool* stopFlag, std::function<bool()> working,
                             std::function<void()> stop, WindowCommands* queue)
    : QObject(&window), window_(window), stopFlag_(stopFlag), working_(std::move(working)),
      stop_(std::move(stop)), queue_(queue) {
  window.installEventFilter(this);
}

std::function<bool()> DeferredClose::ClosingTest() const {
  return [self = QPointer<const DeferredClose>(this)] { return !self || self->closing_; };
}

bool DeferredClose::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_ || event->type() != QEvent::Close) return false;
  if (queue_) queue_->Withdraw();
  if (!working_()) return false;  // the window's own close handling
  if (!closing_) {
    closing_ = true;
    if (stopFlag_) *stopFlag_ = true;
    if (stop_) stop_();
  }
  // Again too: a kept window shown again meanwhile and closed once more.
  if (!keepShown_) HideWithFrame(window_);
  event->ignore();
  return true;
}

void DeferredClose::Finish() {
  if (!closing_ || working_()) return;
  closing_ = false;
  // Opened again while its work ended: the user wants it, so it stays.
  if (!keepShown_ && ShownWithFrame(window_)) return;
  QPointer<QWidget> window(&window_);
  if (CloseWithFrame(window_) || !window) return;
  ShowWithFrame(window_);
  if (const std::function<void()> refused = std::exchange(refused_, nullptr)) refused();
}

bool CloseWaits(const QWidget& window) {
  const DeferredClose* close = CloseOf(window);
  return close && close->Closing();
}

void WhenCloseRefused(QWidget& window, std::function<void()> refused) {
  if (DeferredClose* close = CloseOf(window)) close->WhenRefused(std::move(refused));
}

}  // namespace qvr
