#pragma once

#include <QString>

class QWidget;

namespace qvr {

class CommandQueue;

// While a command of `window` (its owner) waits in the program's queue, the window's title says
// so: " - " and `waiting` follow the title the window gives itself, and go once nothing of it
// waits.
void ShowWaitingInTitle(QWidget& window, CommandQueue& queue, const QString& waiting);

}  // namespace qvr
