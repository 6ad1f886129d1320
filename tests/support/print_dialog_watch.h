#pragma once

#include <QApplication>
#include <QObject>
#include <QPrintDialog>
#include <QTimer>

namespace qvr::test {

// Watches for the printer dialog while it lives and cancels it as soon as it is shown, as a
// user pressing Cancel would. Seen() tells whether the dialog came up at all.
class PrintDialogCanceller {
 public:
  PrintDialogCanceller() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
        seen_ = true;
        dialog->reject();
      }
    });
    timer_.start(20);
  }
  bool Seen() const { return seen_; }

 private:
  QTimer timer_;
  bool seen_ = false;
};

}  // namespace qvr::test
