#include "transfer/download_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "util/child_frame.h"
#include "util/close_question.h"
#include "util/waiting_mark.h"

namespace qvr {
namespace {

constexpr int kBarMin = 1;
constexpr int kBarMax = 101;

QCheckBox* Box(const char* name, const char* caption, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

// A box that the type in force offers or withdraws. Withdrawn, it shows the type's tick and the
// user's is kept aside; offered again, it gets the user's tick back, or the type's own when it
// was never offered since the dialog opened.
void FollowOffer(QCheckBox& box, bool offeredBefore, bool offered, bool typesTick,
                 std::optional<bool>& kept) {
  if (offeredBefore && !offered) kept = box.isChecked();
  if (!offered) {
    box.setChecked(typesTick);
  } else if (!offeredBefore) {
    box.setChecked(kept.value_or(typesTick));
    kept.reset();
  }
}

}  // namespace

frm_Download::frm_Download(ModbusLink& link, AppState& state, DownloadHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window),
      link_(link),
      state_(state),
      hooks_(std::move(hooks)),
      chkDownload_(Box("chk_download", "Application", true, this)),
      chkVar_(Box("chk_var", "Variables", true, this)),
      chkStr_(Box("chk_str", "Strings", true, this)),
      chkSms_(Box("chk_sms", "SMS", false, this)),
      chkVerify_(Box("chk_Verify", "Verify", false, this)),
      chkClear_(Box("chk_Clear", "Clear Register Memory", false, this)),
      chkRun_(Box("chk_run", "Run after Download", false, this)),
      barra_(new QProgressBar(this)),
      cmdDownload_(new QPushButton("Download", this)) {
  setObjectName("frm_Download");
  setWindowTitle("Download");
  setAttribute(Qt::WA_DeleteOnClose);
  // Nothing can send SMS texts yet: the box is shown, never tickable.
  chkSms_->setEnabled(false);
  barra_->setObjectName("Barra");
  barra_->setRange(kBarMin, kBarMax);
  barra_->setValue(kBarMin);
  cmdDownload_->setObjectName("cmdDownload");

  auto* layout = new QVBoxLayout(this);
  for (QWidget* w : {static_cast<QWidget*>(chkDownload_), static_cast<QWidget*>(chkVar_),
                     static_cast<QWidget*>(chkStr_), static_cast<QWidget*>(chkSms_),
                     static_cast<QWidget*>(chkVerify_), static_cast<QWidget*>(chkClear_),
                     static_cast<QWidget*>(chkRun_), static_cast<QWidget*>(barra_),
                     static_cast<QWidget*>(cmdDownload_)}) {
    layout->addWidget(w);
  }

  // The bar is the dialog's; a caller's hooks still hear of it.
  hooks_.view.setProgress = [this, outer = hooks_.view.setProgress](int value) {
    barra_->setValue(std::clamp(value, kBarMin, kBarMax));
    if (outer) outer(value);
  };
  // The click waits in the program's queue for an exchange in flight, with the ticks it had.
  queue_ = std::make_unique<WindowCommands>(link_.Commands(), this, clickRunning_, nullptr, "Download");
  ShowWaitingInTitle(*this, link_.Commands(), QString::fromStdString(link_.Texts().UiText[kWaitingForLinkText]));
  connect(cmdDownload_, &QPushButton::clicked, this, [this] {
    // Another sequence holds the link: the user is told at the click, and the dialog stays.
    if (RefusedDuringSequence(link_)) return;
    queue_->Run([this, choices = Choices()] { Download(choices); });
  });
  new CloseQuestion(*this, [this] { return MayClose(); });
  FormLoad();
  // The ticks are the user's choices of the download, not of the project: they stay through
  // a change, but only on the boxes the type in force offers.
  changes_ = state_.Project.Changes.Subscribe([this](ProjectChange) {
    if (!running_) FollowDeviceType();
  });
}

frm_Download::~frm_Download() = default;

void frm_Download::FormLoad() {
  const DownloadBoxes boxes = InitialDownloadBoxes(state_);
  chkDownload_->setChecked(true);
  chkVar_->setChecked(boxes.variablesChecked);
  chkVar_->setEnabled(boxes.variablesEnabled);
  chkStr_->setChecked(boxes.stringsChecked);
  chkStr_->setVisible(boxes.stringsVisible);
  keptVariables_.reset();
  keptStrings_.reset();
  chkSms_->setChecked(false);
  chkVerify_->setChecked(false);
  chkClear_->setChecked(false);
  chkRun_->setChecked(false);
  barra_->setValue(kBarMin);
  cmdDownload_->setVisible(down);
}

void frm_Download::FollowDeviceType() {
  const DownloadBoxes boxes = InitialDownloadBoxes(state_);
  // A box the type offered and still offers keeps its tick. One it no longer offers is
  // unticked, and the user's tick comes back with the box.
  FollowOffer(*chkVar_, chkVar_->isEnabled(), boxes.variablesEnabled, boxes.variablesChecked, keptVariables_);
  chkVar_->setEnabled(boxes.variablesEnabled);
  FollowOffer(*chkStr_, !chkStr_->isHidden(), boxes.stringsVisible, boxes.stringsChecked, keptStrings_);
  chkStr_->setVisible(boxes.stringsVisible);
}

DownloadChoices frm_Download::Choices() const {
  DownloadChoices c;
  c.application = chkDownload_->isChecked();
  c.variables = chkVar_->isChecked() && chkVar_->isEnabled();
  // Hidden, the box gates nothing: the type in force takes no text tables.
  c.strings = chkStr_->isHidden() || chkStr_->isChecked();
  c.verify = chkVerify_->isChecked();
  c.clearRegisters = chkClear_->isChecked();
  c.runAfter = chkRun_->isChecked();
  return c;
}

DownloadStep frm_Download::Download() { return Download(Choices()); }

DownloadStep frm_Download::Download(const DownloadChoices& choices) {
  if (running_) return DownloadStep::Done;
  // Another sequence holds the link: the user is told, and the dialog stays for a later try.
  if (RefusedDuringSequence(link_)) return DownloadStep::Stop;
  running_ = true;
  cmdDownload_->setEnabled(false);
  const DownloadStep step = RunDownloadSequence(link_, state_, choices, hooks_);
  PauseSeconds(link_.GetUi(), closeDelaySeconds);
  running_ = false;
  // A listener may close the dialog itself.
  const QPointer<frm_Download> self(this);
  emit finished(step);
  if (self) CloseFrame();
  return step;
}

void frm_Download::CloseFrame() {
  // Inside the main window the child frame must go too, or an empty frame stays behind.
  CloseWithFrame(*this);
}

bool frm_Download::MayClose() {
  // The sequence runs on this dialog's stack: it closes itself at the end. The user who asked
  // for the close hears why it does not come.
  if (running_) link_.GetUi().ShowMessage(state_.Texts.UiText[kDownloadRunningCloseText], MessageIcon::Exclamation);
  return !running_;
}

void frm_Download::closeEvent(QCloseEvent* event) {
  if (!MayClose()) {
    event->ignore();
    return;
  }
  queue_->Withdraw();
  QWidget::closeEvent(event);
}

void frm_Download::showEvent(QShowEvent* event) {
  cmdDownload_->setVisible(down);
  QWidget::showEvent(event);
}

frm_Download* ShowDownloadDialog(QPointer<frm_Download>& slot, ModbusLink& link, AppState& state,
                                 const DownloadHooks& hooks, QWidget* parent) {
  if (!slot) slot = new frm_Download(link, state, hooks, parent);
  slot->down = true;
  slot->show();
  slot->raise();
  slot->activateWindow();
  return slot;
}

}  // namespace qvr
