#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "link/multi_connection.h"
#include "model/language_texts.h"
#include "model/ui.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace qvr {

class DeferredClose;

// MultiSock (factory edition): eight Modbus TCP connections to the target in the two fields
// (prefilled with the test bench's device), the fixed read sent on each about once a second,
// every reply listed in List1. "Stop" and closing the window end every connection; a close
// asked for while "Start" runs hides the window and happens once "Start" has returned.
class MultiSock : public QWidget {
  Q_OBJECT
 public:
  // `ui`: the program's, for the pauses of the send loop and what Start says; `texts`: the
  // user's language as loaded now.
  MultiSock(Ui& ui, const LanguageTexts& texts, QWidget* parent = nullptr);
  ~MultiSock() override;

  // Command1 "Start": empties the list and runs until Stop. Ignored while running; an empty
  // address field, or a port field that holds no whole number from 1 to 65535 as the desktop
  // reads it, is refused and said.
  void Start();
  // Command2 "Stop".
  void Stop();
  bool Running() const { return test_->Running(); }
  // How many of the eight connections are up now.
  int ConnectedCount() const;

  QListWidget* List1() const { return list1_; }
  QLineEdit* TxtHost() const { return txtHost_; }
  QLineEdit* TxtPort() const { return txtPort_; }
  QPushButton* Command1() const { return command1_; }
  QPushButton* Command2() const { return command2_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  class SocketChannel;

  void CloseConnections();

  Ui& ui_;
  const LanguageTexts& texts_;
  QListWidget* list1_ = nullptr;
  QLineEdit* txtHost_ = nullptr;
  QLineEdit* txtPort_ = nullptr;
  QPushButton* command1_ = nullptr;
  QPushButton* command2_ = nullptr;
  std::array<std::unique_ptr<SocketChannel>, kMultiSockConnections> winsock1_;
  std::unique_ptr<MultiConnectionTest> test_;
  DeferredClose* close_;
};

}  // namespace qvr
