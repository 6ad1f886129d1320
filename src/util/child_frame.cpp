/*
 * Closes, hides, shows and sizes a tool window together with its QMdiSubWindow when that is its
 * direct parent, and the window alone otherwise. Both sizing paths activate the layouts first so
 * that the size hints are current, then resize, and hand a frame to KeepFrameInArea last.
 * ScrollingContents names its scroll area "scrollArea", and GrowFrameToContents finds it by that
 * name, so the two must change together.
 */
#include "util/child_frame.h"

#include <QAbstractButton>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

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
  // Needs the window to be in its frame already; without one the call does nothing.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
  }
}

void FitFrameToContents(QWidget& window) {
  if (QLayout* layout = window.layout()) layout->activate();
  window.adjustSize();
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
    frame->adjustSize();
    KeepFrameInArea(*frame);
  }
}

void GrowFrameToContents(QWidget& window) {
  // Layouts keep the size a scroll area asked for until told: its contents changed under it.
  if (auto* scroll = window.findChild<QScrollArea*>("scrollArea", Qt::FindDirectChildrenOnly)) {
    // The inner layout goes first, since the scroll area's hint is taken from these contents.
    if (QWidget* contents = scroll->widget(); contents && contents->layout()) contents->layout()->activate();
    scroll->updateGeometry();
    window.updateGeometry();
  }
  if (QLayout* layout = window.layout()) layout->activate();
  auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget());
  if (!frame) {
    // expandedTo takes the larger of each dimension: 300x200 with a hint of 250x260 becomes
    // 300x260.
    window.resize(window.size().expandedTo(window.sizeHint()));
    return;
  }
  if (frame->isMaximized()) return;
  frame->resize(frame->size().expandedTo(frame->sizeHint()));
  KeepFrameInArea(*frame);
}

void KeepFrameInArea(QMdiSubWindow& frame) {
  const QMdiArea* area = frame.mdiArea();
  if (!area || frame.isMaximized() || frame.isMinimized()) return;
  // A client area not shown yet has no size to keep to.
  if (!area->isVisible()) return;
  const QSize room = area->viewport()->size();
  // Never below what its window can shrink to: squeezed controls would be cut.
  const QSize least = frame.minimumSizeHint().expandedTo(frame.minimumSize());
  // The minimum is applied last and wins over the room: a width of 900 in a room of 600 with a
  // minimum of 700 ends at 700.
  const QSize size = frame.size().boundedTo(room).expandedTo(least);
  if (size != frame.size()) frame.resize(size);
  // A frame held larger by its window's minimum keeps its title bar inside.
  const int x = std::max(0, std::min(frame.x(), room.width() - frame.width()));
  // The outer max decides when the frame is taller than the room: 500 - 700 gives -200, so y
  // becomes 0.
  const int y = std::max(0, std::min(frame.y(), room.height() - frame.height()));
  if (x != frame.x() || y != frame.y()) frame.move(x, y);
}

void NarrowToCaption(QAbstractButton& button) {
  const QStyle* style = button.style();
  const int padding = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                           style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button));
  int width = button.fontMetrics().horizontalAdvance(button.text()) + padding;
  if (!button.icon().isNull()) width += button.iconSize().width() + 4;
  // Worked out from the present caption, font and icon, so a change to any of them needs another
  // call.
  button.setMinimumWidth(width);
}

QSize WholeContentsScrollArea::sizeHint() const {
  if (!widget()) return QScrollArea::sizeHint();
  const int f = 2 * frameWidth();
  return widget()->sizeHint() + QSize(f, f);
}

QWidget* ScrollingContents(QWidget& window) {
  auto* scroll = new WholeContentsScrollArea(&window);
  scroll->setObjectName("scrollArea");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* contents = new QWidget;
  contents->setObjectName("scrollAreaContents");
  scroll->setWidget(contents);
  // The window must not have a layout yet, because Qt does not replace an existing one.
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  return contents;
}

}  // namespace qvr
