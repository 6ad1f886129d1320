#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace qvr::test {

// Answers the program's message boxes as soon as each is shown, as a user would, and keeps what
// each said: its text and the captions of its standard buttons. A box is answered with the
// first of `answers` it offers.
class MessageBoxWatch {
 public:
  struct Seen {
    QString text;
    std::map<QMessageBox::StandardButton, QString> buttons;
  };

  explicit MessageBoxWatch(std::initializer_list<QMessageBox::StandardButton> answers = {QMessageBox::Cancel,
                                                                                          QMessageBox::Ok})
      : answers_(answers) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      Seen shown{box->text(), {}};
      for (QAbstractButton* button : box->buttons()) shown.buttons[box->standardButton(button)] = button->text();
      seen.push_back(shown);
      for (QMessageBox::StandardButton answer : answers_) {
        if (QAbstractButton* button = box->button(answer)) {
          button->click();
          return;
        }
      }
      box->reject();
    });
    poll_.start(10);
  }

  std::vector<Seen> seen;
  // The texts of the boxes seen, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Seen& box : seen) texts.push_back(box.text.toStdString());
    return texts;
  }
  void Clear() { seen.clear(); }

 private:
  std::vector<QMessageBox::StandardButton> answers_;
  QTimer poll_;
};

}  // namespace qvr::test
