#include "factory/meter_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "util/command_queue.h"
#include "util/deferred_close.h"
#include "util/tab_columns_delegate.h"
#include "util/user_locale.h"
#include "util/waiting_mark.h"

namespace qvr {
namespace {

// "Start"'s name in the program's queue, by which "Stop" withdraws it.
constexpr const char* kStartCommand = "Start";

}  // namespace

frm_MTR700::frm_MTR700(ModbusLink& link, const MeterSettings& settings, QWidget* parent)
    : QWidget(parent), link_(link) {
  setWindowTitle("Form1");
  // Waiting clicks are tried again until the link is free.
  commands_ = std::make_unique<WindowCommands>(
      link_.Commands(), this, running_, [this] { close_->Finish(); }, "MTR700");
  ShowWaitingInTitle(*this, link_.Commands(), QString::fromStdString(link_.Texts().UiText[kWaitingForLinkText]));
  close_ = new DeferredClose(
      *this, &link_.StopFlag(), [this] { return running_ || looping_; }, {}, commands_.get());

  address_ = new QLineEdit(QString::fromStdString(settings.address));
  read_ = new QPushButton("Update");
  start_ = new QPushButton("Start");
  stop_ = new QPushButton("Stop");
  connect(read_, &QPushButton::clicked, this, [this] { cmd_Read_Click(); });
  connect(start_, &QPushButton::clicked, this, [this] { cmd_start_Click(); });
  connect(stop_, &QPushButton::clicked, this, [this] { cmd_stop_Click(); });

  static constexpr const char* kNames[kMeterBlockCount] = {"List1", "List5", "List6", "List2", "List3", "List4"};
  for (std::size_t b = 0; b < lists_.size(); ++b) {
    lists_[b] = new QListWidget;
    lists_[b]->setObjectName(kNames[b]);
    // The rows' TABs were set for another font's tab stops: columns keep them lined up.
    lists_[b]->setItemDelegate(new TabColumnsDelegate(*lists_[b]));
  }
  input_ = new QGroupBox("Input");
  auto* left = new QVBoxLayout;
  for (std::size_t b : {0u, 1u, 2u}) left->addWidget(lists_[b]);
  auto* columns = new QHBoxLayout(input_);
  columns->addLayout(left, 2);
  for (std::size_t b : {3u, 4u, 5u}) columns->addWidget(lists_[b], 1);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Address"));
  top->addWidget(address_);
  top->addWidget(read_);
  top->addWidget(start_);
  top->addWidget(stop_);
  top->addStretch();
  note_ = new QLabel;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(input_, 1);
  layout->addWidget(note_);
}

void frm_MTR700::ShowBlock(std::size_t b) {
  QListWidget* list = lists_[b];
  const std::vector<std::string>& rows = rows_[b];
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const QString text = QString::fromStdString(rows[k]);
    if (static_cast<int>(k) < list->count()) {
      list->item(static_cast<int>(k))->setText(text);
    } else {
      list->addItem(text);
    }
  }
}

// Lists the last update did not reach are greyed: their rows are not the meter's present values.
void frm_MTR700::ShowStale(const MeterUpdate& update) {
  for (std::size_t b = 0; b < lists_.size(); ++b) {
    QPalette p = lists_[b]->palette();
    p.setColor(QPalette::Text, update.Stale(b) ? palette().color(QPalette::Disabled, QPalette::Text)
                                               : palette().color(QPalette::Active, QPalette::Text));
    lists_[b]->setPalette(p);
  }
  note_->setText(QString::fromStdString(MeterStaleNote(update, rows_, link_.Texts())));
}

bool frm_MTR700::UpdateOnce(const QString& address) {
  const auto node = ParseNodeText(address.toStdString(), UserSeparators());
  if (!node) {
    link_.GetUi().ShowMessage(kBadNodeText, MessageIcon::Exclamation);
    link_.StopFlag() = true;
    return false;
  }
  QPointer<frm_MTR700> self(this);
  const MeterUpdate update = UpdateMeter(
      link_, *node, rows_,
      [self](std::size_t b) {
        if (self) self->ShowBlock(b);
      },
      close_->ClosingTest());
  if (self) ShowStale(update);
  return update.Complete();
}

void frm_MTR700::cmd_Read_Click() {
  // The node of the click: an update that waits for the link reads the meter asked for then.
  commands_->Run([this, address = address_->text()] { UpdateOnce(address); });
}

void frm_MTR700::cmd_start_Click() {
  if (looping_ || commands_->Waits(kStartCommand)) return;
  commands_->Run(
      [this] {
        // The queue runs it as the window's command: that flag is the loop's passes' own.
        running_ = false;
        RunLoop();
      },
      kStartCommand);
}

void frm_MTR700::RunLoop() {
  looping_ = true;
  read_->setEnabled(false);
  QPointer<frm_MTR700> self(this);
  // Each pass reads the box: the running loop follows the node the operator types.
  const MeterLoopEnd end =
      RunMeterLoop(link_, commands_->LoopPass([this] { return UpdateOnce(address_->text()); }),
                   commands_->LoopBetween(), close_->ClosingTest());
  if (!self) return;
  lastEnd_ = end;
  looping_ = false;
  read_->setEnabled(true);
  close_->Finish();
}

void frm_MTR700::cmd_stop_Click() {
  // A "Start" that waits never begins: its loop would clear the flag raised here.
  commands_->Withdraw(kStartCommand);
  link_.StopFlag() = true;
  read_->setEnabled(true);
}

}  // namespace qvr
