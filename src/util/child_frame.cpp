#include "util/child_frame.h"

#include <QLayout>
#include <QMdiSubWindow>

namespace qvr {

bool CloseWithFrame(QWidget& window) {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) return frame->close();
  return window.close();
}

void HideWithFrame(QWidget& window) {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
    frame->hide();
  } else {
    window.hide();
  }
}

void ShowWithFrame(QWidget& window) {
  window.show();
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) frame->show();
}

void KeepFrameOnClose(QWidget& window) {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
  }
}

void FitFrameToContents(QWidget& window) {
  if (QLayout* layout = window.layout()) layout->activate();
  window.adjustSize();
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) frame->adjustSize();
}

}  // namespace qvr
