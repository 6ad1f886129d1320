#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <memory>

#include "config/config_device.h"
#include "config/config_form.h"
#include "config/device_session.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/language_aware.h"
#include "util/command_queue.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qvr {

class DeferredClose;

// `frm_Config2`, the configuration dialog of the connected controller: the node it talks to,
// the build's one model, and the tabs "System" and "Comm" with a write button per group.
// One of its commands runs at a time: a click while one runs (or while another window's
// exchange waits) waits and runs after it, between two reads of the repeat loop, with the node
// and the fields as they were at the click; the title says that it waits.
// A close while one runs hides the dialog and closes it once the command has returned.
// What a read filled is the device's of that connect: after another connect the dialog empties
// it, and a waiting write that would send it is refused. What the user typed stays and goes.
class frm_Config2 : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  frm_Config2(AppState& state, ModbusLink& link, QWidget* parent = nullptr);

  // Stored by the opener, not used.
  std::string SetModello;

  void SetRes() override;
  // "Update" (index 0): reads the whole configuration.
  void cmd_read_Click(int index);
  // "Start": the repeat read until "Stop", a toolbar command, a failure or the close.
  void cmd_start_Click();
  void cmd_stop_Click();
  // Write buttons 0 (name), 2 (address), 3 (port 0), 8 (port 1), 9 (watchdog).
  void cmd_Invia_Click(int index);
  void cmd_Toggle_Click(int index);

  bool LoopRunning() const { return looping_; }
  bool CommandRunning() const { return running_; }
  std::size_t PendingCommands() const { return commands_->Size(); }
  bool LedRed(int index) const { return leds_[static_cast<std::size_t>(index)]; }
  bool IsDlio() const { return dlio_; }

  QLineEdit* Indirizzo() const { return indirizzo_; }
  QComboBox* modello() const { return modello_; }
  QPushButton* cmd_start() const { return start_; }
  QPushButton* cmd_stop() const { return stop_; }
  QPushButton* cmd_Read() const { return read_; }
  QTabWidget* TabStrip1() const { return tabs_; }
  QWidget* frm_tab_prog() const { return tabProg_; }
  QLineEdit* txt_add() const { return add_; }
  QLineEdit* txt_vers() const { return vers_; }
  QLineEdit* txt_nome() const { return nome_; }
  QLineEdit* txt_wdt() const { return wdt_; }
  QLabel* Led_Ev(int i) const { return led_[static_cast<std::size_t>(i)]; }
  QPushButton* cmd_Toggle(int i) const { return toggle_[static_cast<std::size_t>(i)]; }
  QPushButton* cmd_Invia(int index) const;
  QComboBox* cmb_baud(int k) const { return baud_[static_cast<std::size_t>(k)]; }
  QComboBox* cmb_par(int k) const { return par_[static_cast<std::size_t>(k)]; }
  QComboBox* cmb_stop(int k) const { return stopBits_[static_cast<std::size_t>(k)]; }
  QLineEdit* txt_delay(int k) const { return delay_[static_cast<std::size_t>(k)]; }
  QGroupBox* Frm_com(int k) const { return com_[static_cast<std::size_t>(k)]; }

 private:
  // Runs `command` now, or after the command or exchange in flight.
  void RunCommand(std::function<void()> command);
  // The repeat read, from the node of its click.
  void StartLoop(const NodeEntry& node);
  // One read of `node` into the controls; false when it failed.
  bool ReadOnce(const NodeEntry& node);
  // What a read under connect `session` brought.
  void Apply(const ConfigRead& read, std::uint64_t session);
  // A new connect: the values read before it go.
  void ForgetDeviceValues(std::uint64_t session);
  // The field as its control shows it, to tell the device's value from the user's.
  std::string Shown(ConfigValue value) const;
  void MarkRead(ConfigValue value, std::uint64_t session);
  void ShowLeds();
  void ShowLoopButtons();
  NodeEntry NodeText() const;
  ConfigFormFields Fields() const;
  QString Caption(ConfigField field) const;
  QString Text(int offset, const char* english) const;

  AppState& state_;
  ModbusLink& link_;
  bool dlio_;
  bool running_ = false;
  bool looping_ = false;
  bool watchdogKnown_ = false;  // the box holds what a read filled or the user typed
  // The node the repeat read reads: its click's, then what the user types while it runs.
  NodeEntry loopNode_;
  ReadMarks<kConfigValueCount> marks_;
  // The connect the LEDs were read under; none while they show the design's grey.
  ReadUnder ledsReadUnder_;
  Notice<std::uint64_t>::Subscription connects_;
  std::unique_ptr<WindowCommands> commands_;
  DeferredClose* close_;
  std::array<bool, 3> leds_{};

  QLabel* addressLabel_;
  QLabel* typeLabel_;
  QLineEdit* indirizzo_;
  QComboBox* modello_;
  QPushButton* start_;
  QPushButton* stop_;
  QPushButton* read_;
  QTabWidget* tabs_;
  QWidget* tabProg_;
  QGroupBox* prog_;
  QGroupBox* pupSafe_;
  QGroupBox* watchdogFrame_;
  QLabel* addLabel_;
  QLabel* versLabel_;
  QLabel* nomeLabel_;
  QLabel* watchdogRowLabel_;
  QLabel* powerUpLabel_;
  QLabel* enLabel_;
  QLabel* timeoutLabel_;
  QLineEdit* add_;
  QLineEdit* vers_;
  QLineEdit* nome_;
  QLineEdit* wdt_;
  std::array<QLabel*, 3> led_{};
  std::array<QPushButton*, 3> toggle_{};
  std::array<QPushButton*, 10> invia_{};
  std::array<QGroupBox*, 2> com_{};
  std::array<QLabel*, 2> baudLabel_{};
  std::array<QLabel*, 2> delayLabel_{};
  std::array<QComboBox*, 2> baud_{};
  std::array<QComboBox*, 2> par_{};
  std::array<QComboBox*, 2> stopBits_{};
  std::array<QLineEdit*, 2> delay_{};
};

}  // namespace qvr
