#pragma once

class QWidget;

namespace qvr {

// Tool windows live inside the main window's child frames (QMdiSubWindow).

// Closes `window` together with the child frame around it, when it has one, so no empty frame
// is left behind in the main window.
void CloseWithFrame(QWidget& window);

// The child frame around `window` only hides when closed, so the window is loaded again later.
void KeepFrameOnClose(QWidget& window);

}  // namespace qvr
