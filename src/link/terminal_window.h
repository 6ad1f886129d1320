#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>

#include "link/terminal.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qvr {

class DeferredClose;

// frm_dialoga, "Terminal": the request fields, the reply and the time of the last exchange,
// and the buttons "Send", "Loop", "Cont", "Stop" and "Test Random". Not modal; fixed English
// captions. The repeats run inside their button's click and keep events running. Closing the
// window (or the frame it lives in) ends its repeats like "Stop"; while a handler still runs
// the window hides and the close waits for it, so the window never goes from under its own
// click.
class frm_dialoga : public QWidget, private TerminalView {
  Q_OBJECT
 public:
  // `dataFolder`: the user's data folder, where "Test Random" keeps log_eventi.csv (empty: no
  // file); `texts`, in the user's language, say when a line of it is lost. The link and the
  // texts outlive the window.
  frm_dialoga(ModbusLink& link, RegisterTable& registers, std::filesystem::path dataFolder,
              const LanguageTexts& texts, QWidget* parent = nullptr);
  ~frm_dialoga() override;

  // The buttons' handlers.
  void Send();        // cmd_Invia
  void Loop();        // cmd_start
  void Cont();        // Command2
  void Stop();        // cmd_stop
  void TestRandom();  // Command3

  // True while a repeat of this window runs.
  bool Running() const { return session_->Running(); }

  // The controls, by their form names.
  QLineEdit* TxtComando(int i) const { return txtComando_[static_cast<std::size_t>(i)]; }
  QLabel* Label1(int row) const { return label1_[static_cast<std::size_t>(row)]; }  // rows 0..15
  QLineEdit* TxtBuffRx() const { return txtBuffRx_; }
  QLineEdit* Text1() const { return text1_; }
  QCheckBox* ChkErr() const { return chkErr_; }
  QPushButton* CmdInvia() const { return cmdInvia_; }
  QPushButton* CmdStart() const { return cmdStart_; }
  QPushButton* Command2() const { return command2_; }
  QPushButton* CmdStop() const { return cmdStop_; }
  QPushButton* Command3() const { return command3_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  TerminalFields Fields() const override;
  NumberSeparators Separators() const override;
  bool StopOnError() const override;
  void ShowReply(const std::string& text) override;
  void ShowDuration(std::int64_t ms) override;

  // Runs a handler; a close asked for meanwhile happens once the outermost one has returned.
  template <typename Handler>
  void RunHandler(Handler handler);

  std::array<QLineEdit*, kTerminalFieldCount> txtComando_{};
  std::array<QLabel*, 16> label1_{};
  QLineEdit* txtBuffRx_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QCheckBox* chkErr_ = nullptr;
  QPushButton* cmdInvia_ = nullptr;
  QPushButton* cmdStart_ = nullptr;
  QPushButton* command2_ = nullptr;
  QPushButton* cmdStop_ = nullptr;
  QPushButton* command3_ = nullptr;

  ModbusLink& link_;
  std::unique_ptr<TerminalSession> session_;
  int handlers_ = 0;
  bool sending_ = false;  // a Send from the queue in flight
  std::unique_ptr<WindowCommands> queue_;
  DeferredClose* close_;
};

}  // namespace qvr
