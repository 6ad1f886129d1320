#include "util/waiting_mark.h"

#include <QPointer>
#include <QWidget>

#include "util/command_queue.h"

namespace qvr {

void ShowWaitingInTitle(QWidget& window, CommandQueue& queue, const QString& waiting) {
  const QString suffix = " - " + waiting;
  QObject::connect(&queue, &CommandQueue::WaitingChanged, &window,
                   [w = &window, q = QPointer<CommandQueue>(&queue), suffix] {
                     if (!q) return;
                     const bool waits = q->Waits(w);
                     QString title = w->windowTitle();
                     // The window may have set a title of its own meanwhile (another language):
                     // only the mark goes.
                     const bool marked = title.endsWith(suffix);
                     if (waits == marked) return;
                     if (waits) {
                       title += suffix;
                     } else {
                       title.chop(suffix.size());
                     }
                     w->setWindowTitle(title);
                   });
}

}  // namespace qvr
