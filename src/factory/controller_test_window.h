#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>

#include "factory/controller_test.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qvr {

class DeferredClose;
class WindowCommands;

// `frm_collaudo` "COLLAUDO": the controller production test. The window owns its run; nothing
// of it survives closing. A close during a run hides the window, abandons the run after the
// exchange in flight and closes it once the run has returned. START clicked while the link is
// busy waits in the program's queue with the boxes of its click; STOP withdraws it.
class frm_collaudo : public QWidget {
  Q_OBJECT
 public:
  frm_collaudo(ModbusLink& link, DeviceModel& device, const LanguageTexts& texts,
               const std::filesystem::path& appDataFolder, ApplyDeviceType applyDeviceType,
               QWidget* parent = nullptr);
  ~frm_collaudo() override;

  void cmd_start_Click();
  void Command1_Click();
  // START waits in the program's queue for the link.
  bool StartWaits() const;

  ControllerTest& Test() { return *test_; }
  const FactorySettings& Settings() const { return settings_; }

  // The controls, by their form names.
  QComboBox* txt_eut_mod() const { return eutModel_; }
  QComboBox* txt_eut_port() const { return eutPort_; }
  QLineEdit* txt_eut_ip() const { return eutIp_; }
  QLineEdit* txt_eut_add() const { return eutAddress_; }
  QComboBox* txt_mult_port() const { return multPort_; }
  QComboBox* txt_alim_port() const { return alimPort_; }
  QCheckBox* chk_controlli(int i) const { return sequences_[static_cast<std::size_t>(i)]; }
  QCheckBox* chk_collaudo(int i) const { return steps_[static_cast<std::size_t>(i)]; }
  QFrame* led(int i) const { return leds_[static_cast<std::size_t>(i)]; }
  QLabel* Label2() const { return counter_; }
  QProgressBar* ProgressBar1() const { return progress_; }
  QTimer* Timer1() const { return timer_; }
  QComboBox* txt_giorno() const { return day_; }
  QComboBox* txt_mese() const { return month_; }
  QComboBox* txt_anno() const { return year_; }
  QLineEdit* txt_ore() const { return hour_; }
  QLineEdit* txt_min() const { return minute_; }
  QLineEdit* txt_sec() const { return second_; }
  QPushButton* cmd_start() const { return start_; }
  QPushButton* Command1() const { return stop_; }

  static QColor FromBgr(std::uint32_t bgr);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Refresh();
  // START's look: off while a run goes or a START waits.
  void ShowStartState();
  ControllerTestChoices TakeChoices() const;

  ModbusLink& link_;
  FactorySettings settings_;
  std::unique_ptr<InstrumentTransportFactory> ports_;
  std::unique_ptr<ControllerTest> test_;
  QComboBox* eutModel_;
  QComboBox* eutPort_;
  QLineEdit* eutIp_;
  QLineEdit* eutAddress_;
  QComboBox* multPort_;
  QComboBox* alimPort_;
  std::array<QCheckBox*, 2> sequences_{};
  std::array<QCheckBox*, kControllerTestSteps> steps_{};
  std::array<QFrame*, kControllerTestLeds> leds_{};
  QLabel* counter_;
  QProgressBar* progress_;
  QTimer* timer_;
  QComboBox* day_;
  QComboBox* month_;
  QComboBox* year_;
  QLineEdit* hour_;
  QLineEdit* minute_;
  QLineEdit* second_;
  QPushButton* start_;
  QPushButton* stop_;
  bool commandRunning_ = false;
  std::unique_ptr<WindowCommands> commands_;
  DeferredClose* close_;
};

}  // namespace qvr
