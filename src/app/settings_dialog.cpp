/*
 * Shows the link, device and workspace settings in a Qt window and hands the user's choices to
 * ApplySettingsForm. Values travel as a SettingsForm: FormLoad fills the controls from the state,
 * and Form reads them back at the click on OK. Ok checks that snapshot, then runs Apply either at
 * once or when whenLinkFree lets it. The members waitingOk_ and applying_ tell the idle, waiting
 * and working phases apart, and decide which controls take input and whether a close goes through.
 * After a successful OK the window closes; after a refused one it stays with the user's entries.
 */
#include "app/settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>
#include <utility>

#include "app/toolbar_images.h"
#include "util/child_frame.h"
#include "util/deferred_close.h"
#include "util/user_locale.h"

namespace qvr {
namespace {

// The index is not checked here, so k must be a valid position in UiText.
QString Text(const AppState& state, int k) {
  return QString::fromStdString(state.Texts.UiText[static_cast<std::size_t>(k)]);
}

// Returns the widget it names, so that a member can be created and named within the constructor's
// initializer list.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

// The sort is by text, not by number: "/dev/ttyUSB10" comes before "/dev/ttyUSB2".
QStringList AvailableSerialPorts() {
  QStringList ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) ports << info.systemLocation();
  ports.sort();
  return ports;
}

// The state and the link are held by reference and must outlive the window. The widgets are
// children of the window, so Qt deletes them with it.
frm_Settings::frm_Settings(AppState& state, ModbusLink& link, std::filesystem::path settingsFolder,
                               QWidget* parent)
    : QWidget(parent),
      state_(state),
      link_(link),
      folder_(std::move(settingsFolder)),
      label5_(Named(new QLabel(this), "Label5")),
      combo1_(Named(new QComboBox(this), "Combo1")),
      label2_(Named(new QLabel(this), "Label2")),
      txtAddress_(Named(new QLineEdit(this), "txt_address")),
      frame2_(Named(new QGroupBox(this), "Frame2")),
      frmTcp_(Named(new QWidget(this), "frmTCP")),
      label1_(Named(new QLabel(this), "Label1")),
      txtIp_(Named(new QLineEdit(this), "txt_IP")),
      label7_(Named(new QLabel(this), "Label7")),
      txtPort_(Named(new QLineEdit(this), "txt_port")),
      lblTimeout_(Named(new QLabel(this), "Label_timeout")),
      txtTimeout_(Named(new QLineEdit(this), "txt_timeoutTCP")),
      frmCom_(Named(new QWidget(this), "frmCOM")),
      label6_(Named(new QLabel(this), "Label6")),
      cmbCom_(Named(new QComboBox(this), "cmbCOM")),
      lblBaud_(Named(new QLabel(this), "Label_baud")),
      cmbBaud_(Named(new QComboBox(this), "cmbBaud")),
      lblStop_(Named(new QLabel(this), "Label_stop")),
      chkEcho_(Named(new QCheckBox(this), "chk_autoricezione")),
      frameDebug_(Named(new QGroupBox(this), "Frame_debug")),
      chkUpdate_(Named(new QCheckBox(this), "chk_Update")),
      frameAnimate_(Named(new QGroupBox(this), "Frame_animate")),
      slider1_(Named(new QSlider(Qt::Horizontal, this), "Slider1")),
      lblTempo_(Named(new QLabel(this), "lbl_tempo")),
      lblSec_(Named(new QLabel(this), "Label_sec")),
      frameLang_(Named(new QGroupBox(this), "Frame_language")),
      cmdCancel_(Named(new QPushButton(this), "cmd_ok_0")),
      cmdOk_(Named(new QPushButton(this), "cmd_ok_1")) {
  setObjectName("frm_Settings");
  // The paired controls are made here rather than in the initializer list, and must exist before
  // the groups and layouts below use them. In optChannel_, 0 is Ethernet and 1 is serial.
  for (int i = 0; i < 2; ++i) {
    frmOpt_[static_cast<std::size_t>(i)] = new QGroupBox(this);
    frmOpt_[static_cast<std::size_t>(i)]->setObjectName(QString("frm_opt_%1").arg(i));
    optChannel_[static_cast<std::size_t>(i)] = new QRadioButton(this);
    optChannel_[static_cast<std::size_t>(i)]->setObjectName(QString("optChannel_%1").arg(i));
    optStop_[static_cast<std::size_t>(i)] = new QRadioButton(this);
    optStop_[static_cast<std::size_t>(i)]->setObjectName(QString("optStop_%1").arg(i));
    optLang_[static_cast<std::size_t>(i)] = new QRadioButton(this);
    optLang_[static_cast<std::size_t>(i)]->setObjectName(QString("opt_lang_%1").arg(i));
  }
  auto* channels = new QButtonGroup(this);
  channels->addButton(optChannel_[0], 0);
  channels->addButton(optChannel_[1], 1);
  auto* stops = new QButtonGroup(this);
  stops->addButton(optStop_[0], 0);
  stops->addButton(optStop_[1], 1);
  // FormLoad reaches this group through optLang_[0]->group() and uses it unchecked, so both
  // language buttons must stay in it.
  auto* languages = new QButtonGroup(this);
  languages->addButton(optLang_[0], 0);
  languages->addButton(optLang_[1], 1);
  optLang_[0]->setIcon(QIcon(QString(kIconResourcePrefix) + "flag_ita.svg"));
  optLang_[1]->setIcon(QIcon(QString(kIconResourcePrefix) + "flag_eng.svg"));

  // A port the list does not know is typed by its device name.
  cmbCom_->setEditable(true);
  // Without this, pressing Enter would add the typed text to the list of ports.
  cmbCom_->setInsertPolicy(QComboBox::NoInsert);
  slider1_->setRange(kAnimateMinSeconds, kAnimateMaxSeconds);
  slider1_->setSingleStep(1);
  slider1_->setPageStep(5);
  slider1_->setTickPosition(QSlider::TicksBelow);

  // Page "Controller".
  auto* tcp = new QGridLayout(frmTcp_);
  tcp->setContentsMargins(0, 0, 0, 0);
  // Adding a control to a layout installed on frmTcp_ makes it a child of frmTcp_, so ShowChannel
  // hides the whole group by hiding that one widget. The same holds for frmCom_ below.
  tcp->addWidget(label1_, 0, 0);
  tcp->addWidget(txtIp_, 0, 1);
  tcp->addWidget(label7_, 1, 0);
  tcp->addWidget(txtPort_, 1, 1);
  tcp->addWidget(lblTimeout_, 2, 0);
  tcp->addWidget(txtTimeout_, 2, 1);
  auto* com = new QGridLayout(frmCom_);
  com->setContentsMargins(0, 0, 0, 0);
  com->addWidget(label6_, 0, 0);
  com->addWidget(cmbCom_, 0, 1, 1, 2);
  com->addWidget(lblBaud_, 1, 0);
  com->addWidget(cmbBaud_, 1, 1, 1, 2);
  com->addWidget(lblStop_, 2, 0);
  com->addWidget(optStop_[0], 2, 1);
  com->addWidget(optStop_[1], 2, 2);
  com->addWidget(chkEcho_, 3, 0, 1, 3);
  auto* channel = new QVBoxLayout(frame2_);
  auto* options = new QHBoxLayout;
  // The serial option stands first on screen although its index is 1.
  options->addWidget(optChannel_[1]);
  options->addWidget(optChannel_[0]);
  options->addStretch();
  channel->addLayout(options);
  channel->addWidget(frmTcp_);
  channel->addWidget(frmCom_);
  auto* controller = new QGridLayout(frmOpt_[0]);
  controller->addWidget(label5_, 0, 0);
  controller->addWidget(combo1_, 0, 1);
  controller->addWidget(label2_, 1, 0);
  controller->addWidget(txtAddress_, 1, 1);
  controller->addWidget(frame2_, 2, 0, 1, 2);

  // Page "Workspace".
  (new QVBoxLayout(frameDebug_))->addWidget(chkUpdate_);
  auto* animate = new QHBoxLayout(frameAnimate_);
  animate->addWidget(slider1_, 1);
  animate->addWidget(lblTempo_);
  animate->addWidget(lblSec_);
  auto* language = new QHBoxLayout(frameLang_);
  language->addWidget(optLang_[0]);
  language->addWidget(optLang_[1]);
  auto* workspace = new QVBoxLayout(frmOpt_[1]);
  workspace->addWidget(frameDebug_);
  workspace->addWidget(frameAnimate_);
  workspace->addWidget(frameLang_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdCancel_);
  buttons->addWidget(cmdOk_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frmOpt_[0]);
  layout->addWidget(frmOpt_[1]);
  layout->addLayout(buttons);

  // The signal clicked comes from the user, not from setChecked. So FormLoad must call ShowChannel
  // itself, and its setting of a language option does not switch the program's language.
  connect(optChannel_[0], &QRadioButton::clicked, this, [this] { ShowChannel(true); });
  connect(optChannel_[1], &QRadioButton::clicked, this, [this] { ShowChannel(false); });
  for (int i = 0; i < 2; ++i) {
    connect(optLang_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] {
      // Acts at once, also when the dialog is cancelled afterwards.
      if (setLanguage) setLanguage(static_cast<std::uint8_t>(i));
    });
  }
  connect(slider1_, &QSlider::valueChanged, this, [this](int v) { lblTempo_->setText(QString::number(v)); });
  connect(cmdOk_, &QPushButton::clicked, this, &frm_Settings::Ok);
  // A close while OK works (the program's end among them) waits for OK to finish: the window
  // stays with its work, and goes (the program ends) once the device is connected and
  // identified.
  close_ = new DeferredClose(*this, nullptr, [this] { return applying_; });
  close_->KeepShownWhileWorking();
  connect(cmdCancel_, &QPushButton::clicked, this, &frm_Settings::Cancel);

  SetRes();
  FormLoad();
  // Until this call neither page is hidden; from here on one shows at a time.
  ShowPage(Page::Controller);
}

// Runs at construction and at each Open of a hidden window, so whatever was typed before the
// window was hidden is overwritten. The list in deviceTypes_ is kept because Form returns it
// together with the combo's position, which is an index into that same list.
void frm_Settings::FormLoad() {
  const SettingsForm f = SettingsFormFromState(state_);
  deviceTypes_ = f.deviceTypes;
  combo1_->clear();
  for (const DeviceTypeChoice& choice : deviceTypes_) combo1_->addItem(QString::fromStdString(choice.text), choice.row);
  // A state without a matching device type gives -1, which leaves nothing selected.
  combo1_->setCurrentIndex(f.deviceTypeEntry.value_or(-1));

  txtAddress_->setText(QString::fromStdString(f.nodeAddress));
  optChannel_[f.ethernet ? 0 : 1]->setChecked(true);
  ShowChannel(f.ethernet);
  txtIp_->setText(QString::fromStdString(f.ipAddress));
  txtPort_->setText(QString::fromStdString(f.tcpPort));
  txtTimeout_->setText(QString::fromStdString(f.timeoutMs));

  // The ports are read anew at each load, so an adapter plugged in meanwhile appears at the next
  // opening. The stored port is set afterwards, because SetPortList puts back the text shown
  // before.
  SetPortList(AvailableSerialPorts());
  cmbCom_->setEditText(QString::fromStdString(f.serialPort));
  cmbBaud_->clear();
  for (const char* baud : kBaudChoices) cmbBaud_->addItem(baud);
  const QString baud = QString::fromStdString(f.baud);
  // A baud text from a hand-edited file is offered as it stands rather than dropped.
  if (!baud.isEmpty() && cmbBaud_->findText(baud) < 0) cmbBaud_->addItem(baud);
  // An empty baud text is not found, so -1 leaves the box without a choice. A stored "4800" is not
  // among the seven offered; it was just added as entry 7 and is selected here.
  cmbBaud_->setCurrentIndex(cmbBaud_->findText(baud));
  optStop_[f.twoStopBits ? 1 : 0]->setChecked(true);
  chkEcho_->setChecked(f.echoRemove);

  slider1_->setValue(f.animateSeconds);
  // Set by hand because valueChanged fires only on a change: the slider already stands at 1 after
  // setRange, so a stored 1 would leave the label of a new window empty.
  lblTempo_->setText(QString::number(slider1_->value()));
  chkUpdate_->setChecked(f.registerUpdate);
  // A language other than 0 and 1 has no option: neither stays checked from an earlier opening.
  QButtonGroup* languages = optLang_[0]->group();
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while both are cleared.
  languages->setExclusive(false);
  optLang_[0]->setChecked(false);
  optLang_[1]->setChecked(false);
  languages->setExclusive(true);
  // The value is used as an index unchecked, and relies on SettingsForm's rule that language holds
  // 0, 1 or nothing.
  if (f.language) optLang_[*f.language]->setChecked(true);
}

// The text is saved first because clear empties the edit field too. Filling an empty combo makes
// its first item current, hence the -1 before the text goes back: with "COM3" shown and
// "/dev/ttyS0" offered, "COM3" remains.
void frm_Settings::SetPortList(const QStringList& ports) {
  const QString shown = cmbCom_->currentText();
  cmbCom_->clear();
  cmbCom_->addItems(ports);
  cmbCom_->setCurrentIndex(-1);
  cmbCom_->setEditText(shown);
}

// Touches captions only, never the values, so a language switch in the open window keeps what the
// user has typed.
void frm_Settings::SetRes() {
  setWindowTitle(Text(state_, 88));
  frmOpt_[0]->setTitle(Text(state_, 89));
  label5_->setText(Text(state_, 90));
  label2_->setText(Text(state_, 91));
  frame2_->setTitle(Text(state_, 92));
  optChannel_[0]->setText(Text(state_, 93));
  optChannel_[1]->setText(Text(state_, 94));
  label1_->setText(Text(state_, 95));
  label7_->setText(Text(state_, 96));
  label6_->setText(Text(state_, 94));
  frmOpt_[1]->setTitle(Text(state_, 97));
  frameDebug_->setTitle(Text(state_, 98));
  chkUpdate_->setText(Text(state_, 99));
  frameAnimate_->setTitle(Text(state_, 100));
  frameLang_->setTitle(QString::fromStdString(state_.Texts.LanguageCaption));
  optLang_[0]->setText(QString::fromStdString(state_.Texts.LanguageNames[0]));
  optLang_[1]->setText(QString::fromStdString(state_.Texts.LanguageNames[1]));
  lblTimeout_->setText(kTimeoutCaption);
  lblBaud_->setText(kBaudCaption);
  lblStop_->setText("Stop bit");
  optStop_[0]->setText("1");
  optStop_[1]->setText("2");
  chkEcho_->setText("Echo remove");
  lblSec_->setText("sec.");
  cmdCancel_->setText("Cancel");
  cmdOk_->setText("OK");
}

// When the window is already visible only the page changes, so entries not yet confirmed survive.
void frm_Settings::Open(Page page) {
  if (!isVisible()) FormLoad();
  ShowPage(page);
}

// The frame is fitted to the page only when the window sits in an MDI subwindow; with another
// parent or none the cast gives null.
void frm_Settings::ShowPage(Page page) {
  frmOpt_[0]->setVisible(page == Page::Controller);
  frmOpt_[1]->setVisible(page == Page::Workspace);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->adjustSize();
}

// The hidden channel's fields keep their contents, and Form still reads them.
void frm_Settings::ShowChannel(bool ethernet) {
  frmTcp_->setVisible(ethernet);
  frmCom_->setVisible(!ethernet);
}

// Reads both pages and both channels, whichever are hidden. Unselected lists and options become
// empty optionals: no device type for index -1, no language when neither option is checked.
SettingsForm frm_Settings::Form() const {
  SettingsForm f;
  f.separators = UserSeparators();
  f.deviceTypes = deviceTypes_;
  if (combo1_->currentIndex() >= 0) f.deviceTypeEntry = combo1_->currentIndex();
  f.nodeAddress = txtAddress_->text().toStdString();
  f.ethernet = optChannel_[0]->isChecked();
  f.ipAddress = txtIp_->text().toStdString();
  f.tcpPort = txtPort_->text().toStdString();
  f.timeoutMs = txtTimeout_->text().toStdString();
  f.serialPort = cmbCom_->currentText().toStdString();
  f.baud = cmbBaud_->currentText().toStdString();
  f.twoStopBits = optStop_[1]->isChecked();
  f.echoRemove = chkEcho_->isChecked();
  f.animateSeconds = slider1_->value();
  f.registerUpdate = chkUpdate_->isChecked();
  if (optLang_[0]->isChecked()) f.language = LangItalian;
  if (optLang_[1]->isChecked()) f.language = LangEnglish;
  return f;
}

void frm_Settings::Ok() {
  if (applying_ || waitingOk_ != 0) return;
  // The values as they stand at the click go, however long OK waits for the link.
  const SettingsForm form = Form();
  // A box OK cannot read is refused at the click, before OK waits for the link: nothing is
  // stored, the link stays where it is, and the user's text stays to be mended.
  if (const auto refusal = RefuseSettingsForm(form, state_.Texts)) {
    // The window may be gone by the time the message returns, so it is touched only through this
    // pointer.
    const QPointer<frm_Settings> self(this);
    link_.GetUi().ShowMessage(refusal->message, MessageIcon::Exclamation);
    if (self) ShowBox(refusal->box);
    return;
  }
  // Counting starts at 1, since 0 means that none waits. If click 1 is withdrawn and click 2
  // waits, a late call for click 1 finds 1 against 2 in Apply and does nothing.
  const std::uint64_t ok = ++okClicks_;
  waitingOk_ = ok;
  // Passing false with waitingOk_ set gives the waiting phase: OK and the pages are disabled,
  // Cancel stays enabled. The number must therefore be set before this call.
  SetApplying(false);
  const QPointer<frm_Settings> self(this);
  // Form and number are captured by copy, because this may run long after Ok has returned.
  const auto apply = [self, form, ok] {
    if (self) self->Apply(form, ok);
  };
  if (whenLinkFree) {
    whenLinkFree(apply, [self, ok] { return self && self->waitingOk_ == ok; });
  } else {
    apply();
  }
}

void frm_Settings::Apply(const SettingsForm& form, std::uint64_t ok) {
  // Withdrawn by Cancel or a close while it waited.
  if (ok != waitingOk_) return;
  // Cleared before the work so that the later SetApplying(false) enables the controls again; it
  // would keep them disabled while a number is set.
  waitingOk_ = 0;
  // Reconnecting and identifying wait for the device while events run; the window stays
  // until they are done.
  SetApplying(true);
  QPointer<frm_Settings> self(this);
  const bool taken =
      ApplySettingsForm(state_, link_, form, folder_, Hooks(), AppDataFolderProblemText(folderProblem, state_.Texts));
  // Events run during the call above, so the window can be destroyed before it returns.
  if (!self) return;
  // Must come before the window is closed below, because closeEvent ignores a close while
  // applying_ is set.
  SetApplying(false);
  // Refused: the window stays with what the user chose, unless a close waited for OK.
  if (!taken) {
    close_->Finish();
    return;
  }
  if (applied) applied();
  // The callback may itself have destroyed the window.
  if (!self) return;
  if (close_->Closing()) {
    close_->Finish();
  } else {
    CloseFrame();
  }
}

// The four boxes are all on the Controller page. The channel needs no switching, since only boxes
// of the chosen channel are refused.
void frm_Settings::ShowBox(SettingsBox box) {
  ShowPage(Page::Controller);
  QWidget* shown = cmbBaud_;
  switch (box) {
    case SettingsBox::NodeAddress: shown = txtAddress_; break;
    case SettingsBox::TcpPort: shown = txtPort_; break;
    case SettingsBox::Timeout: shown = txtTimeout_; break;
    case SettingsBox::Baud: shown = cmbBaud_; break;
  }
  shown->setFocus();
  // The baud box is a combo, for which the cast gives null; it only gets the focus.
  if (auto* line = qobject_cast<QLineEdit*>(shown)) line->selectAll();
}

// Derives the enabled controls from applying_ and waitingOk_ together, so it must be called after
// either changes. Idle enables everything, waiting only Cancel, working nothing.
void frm_Settings::SetApplying(bool applying) {
  applying_ = applying;
  // While OK waits for the link, Cancel withdraws it; once it works, nothing stops it.
  cmdOk_->setEnabled(!applying_ && waitingOk_ == 0);
  cmdCancel_->setEnabled(!applying_);
  for (QGroupBox* page : frmOpt_) page->setEnabled(!applying_ && waitingOk_ == 0);
}

void frm_Settings::Cancel() {
  // The button is disabled during the work, but Cancel is public and can be called directly.
  if (applying_) return;
  Withdraw();
  CloseFrame();
}

// Clearing the number makes the `wanted` test false and turns a late Apply away. SetApplying is
// needed as well: the window is only hidden and FormLoad enables nothing, so the next Open would
// show disabled controls.
void frm_Settings::Withdraw() {
  if (waitingOk_ == 0) return;
  waitingOk_ = 0;
  SetApplying(false);
}

void frm_Settings::CloseFrame() {
  CloseWithFrame(*this);
}

void frm_Settings::showEvent(QShowEvent* event) {
  // The frame's child window only hides when closed; Open fills it again.
  KeepFrameOnClose(*this);
  QWidget::showEvent(event);
}

// Refuses the close while Apply is still at work on this window. Otherwise closing counts as
// Cancel, also when it comes from the frame; after Cancel itself, Withdraw finds nothing left to
// do.
void frm_Settings::closeEvent(QCloseEvent* event) {
  if (applying_) {
    event->ignore();
    return;
  }
  Withdraw();
  event->accept();
}

// With no hook set this names five: the three that SettingsHooks checks, then the two added here.
// An empty setLanguage makes a language click do nothing at once, and an empty whenLinkFree makes
// Ok apply without waiting.
std::vector<std::string> frm_Settings::MissingHooks() const {
  std::vector<std::string> missing = Hooks().Missing();
  if (!setLanguage) missing.emplace_back("setLanguage");
  if (!whenLinkFree) missing.emplace_back("whenLinkFree");
  return missing;
}

}  // namespace qvr
