#pragma once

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
void FitFrameToContents(QWidget& window);

}  // namespace qvr
