#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

namespace qvr::test {

// Reads the program's message boxes while it lives, as a user would: notes each box's text and
// closes it with its OK (Cancel where it has none), so the program goes on past the box.
class MessageBoxReader {
 public:
  MessageBoxReader() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      texts_.push_back(box->text().toStdString());
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
      else box->reject();
    });
    timer_.start(10);
  }
  const std::vector<std::string>& Texts() const { return texts_; }
  void Clear() { texts_.clear(); }

 private:
  QTimer timer_;
  std::vector<std::string> texts_;
};

}  // namespace qvr::test
