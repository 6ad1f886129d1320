#include "util/deferred_close.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <utility>

#include "util/child_frame.h"
#include "util/command_queue.h"

namespace qvr {

DeferredClose::DeferredClose(QWidget& window, bool* stopFlag, std::function<bool()> working,
                             std::function<void()> stop, CommandQueue* queue)
    : QObject(&window), window_(window), stopFlag_(stopFlag), working_(std::move(working)),
      stop_(std::move(stop)), queue_(queue) {
  window.installEventFilter(this);
}

std::function<bool()> DeferredClose::ClosingTest() const {
  return [self = QPointer<const DeferredClose>(this)] { return !self || self->closing_; };
}

bool DeferredClose::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_ || event->type() != QEvent::Close) return false;
  if (queue_) queue_->Clear();
  if (!working_()) return false;  // the window's own close handling
  if (!closing_) {
    closing_ = true;
    if (stopFlag_) *stopFlag_ = true;
    if (stop_) stop_();
    HideWithFrame(window_);
  }
  event->ignore();
  return true;
}

void DeferredClose::Finish() {
  if (!closing_ || working_()) return;
  closing_ = false;
  QPointer<QWidget> window(&window_);
  if (!CloseWithFrame(window_) && window) ShowWithFrame(window_);
}

}  // namespace qvr
