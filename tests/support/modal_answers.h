#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qvr::test {

// Answers the program's modal boxes and file dialogs as a user would, clicking their buttons,
// and records what they said. A file dialog gets `filePath`, or is cancelled when it is empty;
// the file dialog's own question about replacing a file is answered Yes. `afterFileDialog`
// runs once a chosen file dialog has gone (its own settings written), just before the program
// uses the name.
class ModalAnswers {
 public:
  ModalAnswers() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { AnswerOpenModal(); });
    poll_.start(5);
  }

  std::map<std::string, QMessageBox::StandardButton> byText;  // others: Cancel, No or OK
  QString filePath;
  std::function<void()> afterFileDialog;
  std::vector<std::string> asked;  // the program's boxes by text; "file dialog" for a file dialog

 private:
  void AnswerOpenModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      const bool replaceQuestion = qobject_cast<QFileDialog*>(box->parentWidget()) != nullptr;
      const std::string text = box->text().toStdString();
      if (!replaceQuestion) asked.push_back(text);
      const auto answer = byText.find(text);
      std::vector<QMessageBox::StandardButton> wanted{QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok};
      if (replaceQuestion) wanted = {QMessageBox::Yes};
      if (answer != byText.end()) wanted = {answer->second};
      for (QMessageBox::StandardButton b : wanted) {
        if (QAbstractButton* button = box->button(b)) {
          button->click();
          return;
        }
      }
      box->done(QMessageBox::Cancel);
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog != answered_) {
      asked.emplace_back("file dialog");
      answered_ = dialog;
      if (filePath.isEmpty()) {
        dialog->reject();
        return;
      }
      if (afterFileDialog) QObject::connect(dialog, &QObject::destroyed, afterFileDialog);
      dialog->selectFile(filePath);
      // Queued: the replace question it may ask is answered by this poll, which does not run
      // again while its own call has not returned.
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }
  }

  QTimer poll_;
  QPointer<QFileDialog> answered_;
};

}  // namespace qvr::test
