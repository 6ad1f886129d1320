#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "link/modbus_link.h"
#include "transfer/download.h"

class QCheckBox;
class QProgressBar;
class QPushButton;

namespace qvr {

// UiText said when the dialog or the program is to close while the sequence runs: it cannot
// stop half way.
inline constexpr int kDownloadRunningCloseText = 237;

// frm_Download: the boxes of the download steps, the progress bar and "Download". Not modal;
// the sequence runs on the user-interface thread with window events running, and the dialog
// closes itself (and is deleted) at its end. Closing it without "Download" does nothing else;
// a close while the sequence runs does not come, and says why.
class frm_Download : public QWidget {
  Q_OBJECT
 public:
  // `hooks` carries the main window's part (the register refresh, the compile for tests, the
  // waits); the dialog drives the progress bar itself, the link's Ui the busy pointer.
  frm_Download(ModbusLink& link, AppState& state, DownloadHooks hooks, QWidget* parent = nullptr);
  ~frm_Download() override;
  const DownloadHooks& Hooks() const { return hooks_; }

  // True: download mode, "Download" shown. The toolbar sets it before every showing.
  bool down = true;
  // How long the dialog stays after the sequence before it closes.
  double closeDelaySeconds = kDialogCloseDelaySeconds;

  // Form_Load: the boxes' initial states from the selected device type.
  void FormLoad();
  // cmdDownload_Click: the sequence with the ticked boxes, then the dialog closes. Returns where
  // the sequence ended.
  DownloadStep Download();
  DownloadStep Download(const DownloadChoices& choices);
  DownloadChoices Choices() const;
  // True while the download sequence runs (from "Download" until the dialog closes).
  bool Running() const { return running_; }

  QCheckBox* chk_download() const { return chkDownload_; }
  QCheckBox* chk_var() const { return chkVar_; }
  QCheckBox* chk_str() const { return chkStr_; }
  QCheckBox* chk_sms() const { return chkSms_; }
  QCheckBox* chk_Verify() const { return chkVerify_; }
  QCheckBox* chk_Clear() const { return chkClear_; }
  QCheckBox* chk_run() const { return chkRun_; }
  QProgressBar* Barra() const { return barra_; }
  QPushButton* cmdDownload() const { return cmdDownload_; }

 signals:
  // The sequence has ended; the dialog closes right after.
  void finished(qvr::DownloadStep step);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CloseFrame();
  // The boxes after the type in force or the project changed under the open dialog.
  void FollowDeviceType();
  // True when no sequence runs; otherwise the user is told why the dialog stays.
  bool MayClose();

  ModbusLink& link_;
  AppState& state_;
  DownloadHooks hooks_;
  bool running_ = false;
  bool clickRunning_ = false;  // the click's command in flight, from the queue
  std::unique_ptr<WindowCommands> queue_;
  QCheckBox* chkDownload_;
  QCheckBox* chkVar_;
  QCheckBox* chkStr_;
  QCheckBox* chkSms_;
  QCheckBox* chkVerify_;
  QCheckBox* chkClear_;
  QCheckBox* chkRun_;
  QProgressBar* barra_;
  QPushButton* cmdDownload_;
  // The user's ticks of the boxes the type in force withdrew, for when it offers them again.
  std::optional<bool> keptVariables_;
  std::optional<bool> keptStrings_;
  // What the project tells of its tables changing underneath the window.
  ProjectNotice::Subscription changes_;
};

// The toolbar key "download": sets `down`, loads the dialog into `slot` when it is not loaded
// (with `hooks`), and brings it to the front. Returns the dialog.
frm_Download* ShowDownloadDialog(QPointer<frm_Download>& slot, ModbusLink& link, AppState& state,
                                 const DownloadHooks& hooks, QWidget* parent);

}  // namespace qvr
