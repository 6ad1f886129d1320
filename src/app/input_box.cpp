#include "app/input_box.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

#include "app/input_box_apply.h"
#include "util/child_frame.h"
#include "util/deferred_close.h"
#include "util/user_locale.h"
#include "util/waiting_mark.h"

namespace qvr {
namespace {

constexpr int kTitleText = 59;
constexpr int kLabelCaption = 56;
constexpr int kValueCaption = 57;
constexpr int kTypeCaption = 58;

QString Text(const AppState& state, int k) {
  return QString::fromStdString(state.Texts.UiText[static_cast<std::size_t>(k)]);
}

QLabel* SmallCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.75);
  label->setFont(font);
  return label;
}

}  // namespace

Input_Box::Input_Box(AppState& state, ModbusLink& link, QWidget* parent)
    : QWidget(parent), state_(state), link_(link), combo1_(new QComboBox(this)),
      cmdOk_(new QPushButton("OK", this)), cmdCancel_(new QPushButton("Annulla", this)) {
  setObjectName("Input_Box");
  for (int i = 0; i < 4; ++i) {
    label1_[static_cast<std::size_t>(i)] = new QLabel(this);
    label1_[static_cast<std::size_t>(i)]->setObjectName(QString("Label1_%1").arg(i));
  }
  for (int i = 0; i < 2; ++i) {
    testo_[static_cast<std::size_t>(i)] = new QLineEdit(this);
    testo_[static_cast<std::size_t>(i)]->setObjectName(QString("Testo_%1").arg(i));
    testo_[static_cast<std::size_t>(i)]->installEventFilter(this);
  }
  combo1_->setObjectName("Combo1");
  combo1_->installEventFilter(this);
  cmdOk_->setObjectName("cmd_ok_1");
  cmdCancel_->setObjectName("cmd_ok_0");
  // Enter on a focused closing button presses that button.
  cmdOk_->setAutoDefault(true);
  cmdCancel_->setAutoDefault(true);

  // Each panel shows its highest bit at the left, with the bit numbers at its ends.
  for (int p = 0; p < 2; ++p) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QString("pBits_%1").arg(p));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    const int low = 16 * p;
    row->addWidget(SmallCaption(QString::number(low + 15), panel));
    for (int i = low + 15; i >= low; --i) {
      auto* b = new QPushButton(panel);
      b->setObjectName(QString("cmd_bit_%1").arg(i));
      b->setFixedSize(18, 22);
      b->installEventFilter(this);
      bits_[static_cast<std::size_t>(i)] = b;
      row->addWidget(b);
      connect(b, &QPushButton::clicked, this, [this, i] {
        model_.ToggleBit(i);
        testo_[1]->setText(QString::fromStdString(model_.value()));
        ShowBit(i);
      });
    }
    row->addWidget(SmallCaption(QString::number(low), panel));
    pBits_[static_cast<std::size_t>(p)] = panel;
  }

  auto* fields = new QGridLayout;
  fields->addWidget(label1_[2], 0, 0, 1, 2);
  fields->addWidget(label1_[0], 1, 0);
  fields->addWidget(testo_[0], 1, 1);
  fields->addWidget(label1_[1], 2, 0);
  fields->addWidget(testo_[1], 2, 1);
  fields->addWidget(label1_[3], 3, 0);
  fields->addWidget(combo1_, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOk_);
  buttons->addWidget(cmdCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(pBits_[1]);
  layout->addWidget(pBits_[0]);
  layout->addLayout(buttons);

  connect(testo_[0], &QLineEdit::textEdited, this, [this](const QString& t) { model_.SetLabel(t.toStdString()); });
  connect(testo_[1], &QLineEdit::textEdited, this,
          [this](const QString& t) { model_.SetValueText(t.toStdString()); });
  connect(combo1_, &QComboBox::activated, this, [this](int index) {
    model_.SelectType(index);
    ShowModel();
  });
  connect(cmdOk_, &QPushButton::clicked, this, &Input_Box::Ok);
  connect(cmdCancel_, &QPushButton::clicked, this, &Input_Box::Cancel);

  SetRes();
  for (int i = 0; i < 32; ++i) ShowBit(i);
  // A register edit holds the value of the device session it was opened in: a new session
  // closes it, as Settings OK's repaint of the register rows does.
  // A register write clicked while another exchange waits for its reply waits in the program's
  // queue with the value, type and label of its click; ending the edit any other way drops it.
  queue_ = std::make_unique<WindowCommands>(link_.Commands(), this, okRunning_, nullptr, "OK");
  ShowWaitingInTitle(*this, link_.Commands(), QString::fromStdString(state_.Texts.UiText[kWaitingForLinkText]));
  // A close while the write waits for the device (the program's end among them) comes once the
  // write is over; the window stays with it meanwhile.
  close_ = new DeferredClose(*this, nullptr, [this] { return writing_; }, {}, queue_.get());
  close_->KeepShownWhileWorking();
  connects_ = link_.Connects().Subscribe([this](std::uint64_t) {
    if (model_.mode() != InputBoxModel::Mode::RegisterEdit) return;
    // An OK that waited was made for the device before: it goes with the edit.
    queue_->Withdraw();
    Dismiss();
  });
}

// A window destroyed with a request open (the frame going away) ends it silently: the callers
// are going away with it.
Input_Box::~Input_Box() = default;

bool Input_Box::EndOpenRequest() {
  // An OK clicked is the user's: the edit stays until it has written.
  if (writing_ || queue_->Waits()) return false;
  while (active_ && !writing_) End(Ending::Dismiss);
  return !writing_;
}

void Input_Box::Begin(InputBoxModel model) {
  model_ = std::move(model);
  active_ = true;
  ++generation_;
  ShowModel();
}

bool Input_Box::EditRegister(int indice, std::function<void()> closed) {
  if (indice < 0 || indice >= kRegisterEntries || !EndOpenRequest()) return false;
  closedCallback_ = std::move(closed);
  valueCallback_ = nullptr;
  // Opened while not connected it offers no device's value: a connect would send it to another.
  const std::optional<std::uint64_t> session =
      state_.Link.Connection.Connected ? std::optional(link_.ConnectCount()) : std::nullopt;
  Begin(InputBoxModel::ForRegister(state_, indice, UserDecimalPoint(), UserGroupMark(), session));
  return true;
}

bool Input_Box::EditValue(const std::string& text, std::function<void(const std::string&)> done) {
  if (!EndOpenRequest()) return false;
  valueIn_ = text;
  valueCallback_ = std::move(done);
  closedCallback_ = nullptr;
  Begin(InputBoxModel::ForValue(text, UserDecimalPoint(), UserGroupMark()));
  return true;
}

void Input_Box::Ok() {
  if (!active_ || writing_ || queue_->Waits()) return;
  if (model_.mode() != InputBoxModel::Mode::RegisterEdit) {
    if (End(Ending::Ok)) CloseFrame();
    return;
  }
  // A write among a sequence's frames (a register 0 command in a download's pauses) is refused;
  // the box stays with what was typed, for a later OK.
  if (state_.Link.Connection.Connected && RefusedDuringSequence(link_)) return;
  queue_->Run([this, model = model_, generation = generation_] {
    if (!active_ || generation != generation_) return;
    model_ = model;
    QPointer<Input_Box> self(this);
    if (End(Ending::Ok) && self) CloseFrame();
    if (self) close_->Finish();
  });
}

void Input_Box::Cancel() {
  if (!active_ || writing_) return;
  if (End(Ending::Cancel)) CloseFrame();
}

void Input_Box::Dismiss() {
  // A repaint's dismissal waits for an OK that waits: the OK closes the window itself.
  if (!active_ || writing_ || queue_->Waits()) return;
  if (End(Ending::Dismiss)) CloseFrame();
}

bool Input_Box::End(Ending how) {
  QPointer<Input_Box> self(this);
  // An OK that waits for the link belongs to this request only.
  if (how != Ending::Ok) queue_->Withdraw();
  const bool valueInput = model_.mode() == InputBoxModel::Mode::ValueInput;
  if (how == Ending::Ok && !valueInput) {
    // The writes wait for the device while events run: nothing may replace the register now.
    writing_ = true;
    ApplyRegisterEdit(state_, link_, model_);
    if (!self) return false;
    writing_ = false;
  }
  if (how != Ending::Dismiss) state_.Editor.ProjectModified = true;
  const std::string result = how == Ending::Ok ? model_.value() : valueIn_;
  active_ = false;
  auto closed = std::exchange(closedCallback_, nullptr);
  auto done = std::exchange(valueCallback_, nullptr);
  const int generation = generation_;
  if (closed) closed();
  if (done) done(result);
  // A callback that asked again keeps the window open for its new request.
  return self && generation_ == generation;
}

void Input_Box::CloseFrame() {
  closingFrame_ = true;
  CloseWithFrame(*this);
  closingFrame_ = false;
}

void Input_Box::closeEvent(QCloseEvent* event) {
  if (closingFrame_) {
    event->accept();
    return;
  }
  if (writing_) {
    event->ignore();
    return;
  }
  if (active_) {
    QPointer<Input_Box> self(this);
    const bool close = End(Ending::Dismiss);
    if (!self) return;
    if (!close) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

void Input_Box::showEvent(QShowEvent* event) {
  // The frame's child window only hides when closed; the next request shows it again.
  KeepFrameOnClose(*this);
  QWidget::showEvent(event);
}

void Input_Box::hideEvent(QHideEvent* event) {
  // The frame around the window went away (the main window closing): a caller waiting for
  // the answer would otherwise wait for ever.
  if (active_ && !writing_ && !window()->isVisible()) {
    QPointer<Input_Box> self(this);
    End(Ending::Dismiss);
    if (!self) return;
  }
  QWidget::hideEvent(event);
}

bool Input_Box::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Ok();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Input_Box::SetRes() {
  setWindowTitle(Text(state_, kTitleText));
  label1_[0]->setText(Text(state_, kLabelCaption));
  label1_[1]->setText(Text(state_, kValueCaption));
  label1_[3]->setText(Text(state_, kTypeCaption));
  FillTypeCombo();
}

void Input_Box::FillTypeCombo() {
  const QSignalBlocker block(combo1_);
  combo1_->clear();
  for (std::uint8_t code : InputBoxModel::kTypeCodes) {
    combo1_->addItem(QString::fromStdString(state_.Texts.ValueFormatNames[code]), static_cast<int>(code));
  }
  // Refilled on a language change: the open register keeps its type.
  combo1_->setCurrentIndex(model_.typeIndex().value_or(-1));
}

void Input_Box::ShowModel() {
  const bool registerEdit = model_.mode() == InputBoxModel::Mode::RegisterEdit;
  label1_[0]->setVisible(registerEdit);
  label1_[2]->setVisible(registerEdit);
  label1_[3]->setVisible(registerEdit);
  testo_[0]->setVisible(registerEdit);
  combo1_->setVisible(registerEdit);
  if (registerEdit) {
    const RegisterRecord& r = state_.Device.Registers[static_cast<std::size_t>(model_.indice())];
    label1_[2]->setText(QString::fromStdString(r.Name));
    testo_[0]->setText(QString::fromStdString(model_.label()));
    testo_[0]->setEnabled(model_.labelEnabled());
  }
  {
    const QSignalBlocker block(combo1_);
    combo1_->setCurrentIndex(model_.typeIndex().value_or(-1));
  }
  testo_[1]->setText(QString::fromStdString(model_.value()));
  pBits_[0]->setVisible(model_.lowBitsVisible());
  pBits_[1]->setVisible(model_.highBitsVisible());
  for (int i = 0; i < 32; ++i) ShowBit(i);
  // The rows shown differ by mode and type; the window is reused, so it takes their size anew.
  FitFrameToContents(*this);
}

void Input_Box::ShowBit(int i) {
  QPushButton* b = bits_[static_cast<std::size_t>(i)];
  const bool set = model_.bit(i);
  b->setText(set ? "1" : "0");
  b->setStyleSheet(QString("background-color: %1;").arg(set ? kBitSetColour : kBitClearColour));
}

}  // namespace qvr
