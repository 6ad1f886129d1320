#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_data_folder.h"
#include "app/settings_apply.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/language_aware.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace qvr {

class DeferredClose;

// The serial ports this machine has, by device name ("/dev/ttyUSB0").
QStringList AvailableSerialPorts();

// frm_Settings: link, device type and node address ("Controller"), register update, animate
// time and language ("Workspace"). Not modal. It shows the state as it was when it was opened;
// OK stores, saves, reconnects and identifies (ApplySettingsForm), once no exchange is in flight
// and no sequence holds the link; a box OK cannot read refuses it at the click, and the window
// stays open. Cancel only closes, and withdraws an OK that still waits.
// Closing hides the window; the next Open loads the state's values again.
class frm_Settings : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  enum class Page { Controller = 0, Workspace = 1 };

  // `settingsFolder`: where OK saves the settings file; empty saves nothing.
  frm_Settings(AppState& state, ModbusLink& link, std::filesystem::path settingsFolder,
                 QWidget* parent = nullptr);

  // Settings > Controller or Settings > Workspace: loads the state's values unless the window
  // is open already, and shows the page. The caller then shows the window (OpenChild).
  void Open(Page page);
  // Shows one of the two pages.
  void ShowPage(Page page);
  // Replaces the list of serial ports offered; the port shown stays.
  void SetPortList(const QStringList& ports);

  void SetRes() override;

  // cmd_ok(1) and cmd_ok(0).
  void Ok();
  void Cancel();

  // A language option was clicked: switch the program's language at once (SetLanguage).
  std::function<void(std::uint8_t language)> setLanguage;
  // Called by OK when set: the controller's debug mode or else its run state, and the register
  // window's redraw.
  std::function<bool()> readDebugMode;
  std::function<void()> readRunState;
  std::function<void()> redraw;
  // Told after OK has done its work and the window is closing.
  std::function<void()> applied;
  // Runs OK's work (`apply`) once no exchange, no sequence and no loop holds the link (the
  // frame's RunWhenFree, which ends the loops): a reconnect in the middle of one would move its
  // frames to another device. `wanted` turns false once the OK is withdrawn: it is dropped then.
  std::function<void(std::function<void()> apply, std::function<bool()> wanted)> whenLinkFree;
  // What OK passes on to the settings.
  SettingsHooks Hooks() const { return {readDebugMode, redraw, readRunState}; }
  // Why the program has no settings folder, when it could not be had: OK tells the user that
  // the settings were not saved, and why in the language of that moment.
  AppDataFolderProblem folderProblem;
  // The hooks the running program needs that are still empty, the language switch among them;
  // `applied` is for whoever waits on OK and may stay empty.
  std::vector<std::string> MissingHooks() const;

  // What the controls hold now.
  SettingsForm Form() const;

  // The controls, by their form names.
  QComboBox* Combo1() const { return combo1_; }
  QLineEdit* TxtAddress() const { return txtAddress_; }
  QRadioButton* OptChannel(int i) const { return optChannel_[static_cast<std::size_t>(i)]; }
  QWidget* FrmTcp() const { return frmTcp_; }
  QWidget* FrmCom() const { return frmCom_; }
  QLineEdit* TxtIp() const { return txtIp_; }
  QLineEdit* TxtPort() const { return txtPort_; }
  QLineEdit* TxtTimeout() const { return txtTimeout_; }
  QComboBox* CmbCom() const { return cmbCom_; }
  QComboBox* CmbBaud() const { return cmbBaud_; }
  QRadioButton* OptStop(int i) const { return optStop_[static_cast<std::size_t>(i)]; }
  QCheckBox* ChkEcho() const { return chkEcho_; }
  QCheckBox* ChkUpdate() const { return chkUpdate_; }
  QSlider* Slider1() const { return slider1_; }
  QLabel* LblTempo() const { return lblTempo_; }
  QRadioButton* OptLang(int i) const { return optLang_[static_cast<std::size_t>(i)]; }
  QGroupBox* FrmOpt(int i) const { return frmOpt_[static_cast<std::size_t>(i)]; }
  QPushButton* OkButton() const { return cmdOk_; }
  QPushButton* CancelButton() const { return cmdCancel_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormLoad();
  // OK's work on the form as it was when OK was clicked; `ok` names that click, and only the
  // click that still waits applies.
  void Apply(const SettingsForm& form, std::uint64_t ok);
  // While OK works, neither the buttons nor the values take input; while it waits for the
  // link, only Cancel, which withdraws it.
  void SetApplying(bool applying);
  // An OK that waits for the link is dropped: the window closes without it.
  void Withdraw();
  // Brings a box OK refused before the user: its page, and the box with its text selected.
  void ShowBox(SettingsBox box);
  void ShowChannel(bool ethernet);
  void CloseFrame();

  AppState& state_;
  ModbusLink& link_;
  std::filesystem::path folder_;
  std::vector<DeviceTypeChoice> deviceTypes_;
  bool applying_ = false;
  // The OK click that waits for the link, 0 for none. Each click has its own number, so an OK
  // withdrawn by Cancel or a close never applies for a later one, nor the later one for it.
  std::uint64_t waitingOk_ = 0;
  std::uint64_t okClicks_ = 0;
  DeferredClose* close_ = nullptr;

  std::array<QGroupBox*, 2> frmOpt_{};
  QLabel* label5_;
  QComboBox* combo1_;
  QLabel* label2_;
  QLineEdit* txtAddress_;
  QGroupBox* frame2_;
  std::array<QRadioButton*, 2> optChannel_{};
  QWidget* frmTcp_;
  QLabel* label1_;
  QLineEdit* txtIp_;
  QLabel* label7_;
  QLineEdit* txtPort_;
  QLabel* lblTimeout_;
  QLineEdit* txtTimeout_;
  QWidget* frmCom_;
  QLabel* label6_;
  QComboBox* cmbCom_;
  QLabel* lblBaud_;
  QComboBox* cmbBaud_;
  QLabel* lblStop_;
  std::array<QRadioButton*, 2> optStop_{};
  QCheckBox* chkEcho_;
  QGroupBox* frameDebug_;
  QCheckBox* chkUpdate_;
  QGroupBox* frameAnimate_;
  QSlider* slider1_;
  QLabel* lblTempo_;
  QLabel* lblSec_;
  QGroupBox* frameLang_;
  std::array<QRadioButton*, 2> optLang_{};
  QPushButton* cmdCancel_;
  QPushButton* cmdOk_;
};

}  // namespace qvr
