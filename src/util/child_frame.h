#pragma once

#include <QScrollArea>

class QAbstractButton;
class QMdiSubWindow;
class QWidget;

namespace qvr {

// Tool windows live inside the main window's child frames (QMdiSubWindow).

// Closes `window` together with the child frame around it, when it has one, so no empty frame
// is left behind in the main window. False when the window refused the close.
bool CloseWithFrame(QWidget& window);

// Hides `window` together with the child frame around it, when it has one: a close that must
// wait for the command in flight looks done at once, and CloseWithFrame ends it later.
void HideWithFrame(QWidget& window);
// Shows it again with its frame.
void ShowWithFrame(QWidget& window);

// The child frame around `window` only hides when closed, so the window is loaded again later.
void KeepFrameOnClose(QWidget& window);

// Sizes `window` and its child frame to what its shown controls ask for now: a frame keeps
// the size it had, and a window that shows other rows than before would be squashed or padded.
// The frame stays inside the main window's client area.
void FitFrameToContents(QWidget& window);

// Grows `window` and its child frame to what its shown controls ask for, never smaller than
// the user made it, within the client area: a panel shown later gets its room.
void GrowFrameToContents(QWidget& window);

// Keeps `frame` inside the client area of its QMdiArea: smaller when larger than the area, as
// far as its window shrinks or scrolls, and moved in when it hangs over an edge (a frame that
// cannot shrink enough keeps its title bar inside).
void KeepFrameInArea(QMdiSubWindow& frame);

// A scroll area that asks for what it holds, whole (QScrollArea's own wish is bounded to a few
// dozen lines): it grows with its contents as far as its window may, and scrolls beyond.
class WholeContentsScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override;
};

// Lets `button` narrow down to its caption: a style's least width for push buttons keeps a
// row of short captions ("F1", "CSV") wider than its window needs to be.
void NarrowToCaption(QAbstractButton& button);

// A scroll area that fills `window` and asks for the whole size of what it holds, so the
// window opens at its designed size where that fits and scrolls where it does not. Returns the
// widget to lay the window's controls on.
QWidget* ScrollingContents(QWidget& window);

}  // namespace qvr
