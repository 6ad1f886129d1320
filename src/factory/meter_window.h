#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "factory/meter.h"
#include "link/modbus_link.h"
#include "util/command_queue.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qvr {

class DeferredClose;

// `frm_MTR700`, the energy-meter reader: the node box, the six lists and "Update", "Start" and
// "Stop". One command runs at a time: a click during an exchange waits for it, then runs. A
// close during an update hides the window, asks for no further block and closes it then.
class frm_MTR700 : public QWidget {
  Q_OBJECT
 public:
  frm_MTR700(ModbusLink& link, const MeterSettings& settings, QWidget* parent = nullptr);

  void cmd_Read_Click();
  void cmd_start_Click();
  void cmd_stop_Click();

  bool LoopRunning() const { return looping_; }
  MeterLoopEnd LastLoopEnd() const { return lastEnd_; }

  QLineEdit* Indirizzo() const { return address_; }
  QPushButton* cmd_Read() const { return read_; }
  QPushButton* cmd_start() const { return start_; }
  QPushButton* cmd_stop() const { return stop_; }
  // The list of block b (0..5): List1, List5, List6, List2, List3, List4.
  QListWidget* BlockList(std::size_t b) const { return lists_[b]; }
  // Under the lists: which block the last update could not read; empty after a full one.
  QLabel* StaleNote() const { return note_; }

 private:
  // One update at the node `address` names.
  bool UpdateOnce(const QString& address);
  void RunLoop();
  void ShowBlock(std::size_t b);
  void ShowStale(const MeterUpdate& update);

  ModbusLink& link_;
  MeterLists rows_;
  bool running_ = false;
  bool looping_ = false;
  MeterLoopEnd lastEnd_ = MeterLoopEnd::Stopped;
  std::unique_ptr<WindowCommands> commands_;
  DeferredClose* close_;

  QLineEdit* address_;
  QGroupBox* input_;
  std::array<QListWidget*, kMeterBlockCount> lists_{};
  QLabel* note_;
  QPushButton* read_;
  QPushButton* start_;
  QPushButton* stop_;
};

}  // namespace qvr
