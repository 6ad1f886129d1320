/*
 * Builds the terminal's controls and hands the button clicks to a TerminalSession, which reads the
 * fields and shows its results back through the window's private TerminalView side. Send, Loop,
 * Cont and Test Random run inside RunHandler, whose count in handlers_ tells the deferred close
 * that a click is still on the stack. Send passes through the link's command queue first. Stop
 * goes straight to the session, because it has to act while another handler waits.
 */
#include "link/terminal_window.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include "util/deferred_close.h"
#include "util/waiting_mark.h"
#include "util/user_locale.h"

namespace qvr {
namespace {

// Two fields per row make 16 rows hold the 32 data fields; label1_ has room for exactly this many
// rows.
constexpr int kDataRows = 16;
constexpr int kRowsPerHalf = 8;

// The date and time of an event-log line: the short date of the user's locale and the time
// with seconds.
std::string GeneralDateTimeText() {
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  return (date + " " + QTime::currentTime().toString("HH:mm:ss")).toStdString();
}

// The parent widget deletes the field. Eight characters leave room for more than three digits,
// since a field may hold a sign or a decimal such as 12.5, which is rounded to 12 when the request
// is built.
QLineEdit* ByteField(QWidget* parent, const std::string& text, const QString& name) {
  auto* field = new QLineEdit(QString::fromStdString(text), parent);
  field->setObjectName(name);
  field->setMaxLength(8);
  field->setFixedWidth(44);
  field->setAlignment(Qt::AlignRight);
  return field;
}

QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

frm_dialoga::frm_dialoga(ModbusLink& link, RegisterTable& registers, std::filesystem::path dataFolder,
                         const LanguageTexts& texts, QWidget* parent)
    : QWidget(parent), link_(link) {
  setObjectName("frm_dialoga");
  setWindowTitle("Terminal");

  const TerminalFields initial = InitialTerminalFields();
  for (int i = 0; i < kTerminalFieldCount; ++i) {
    // The index here is the field's index in TerminalFields, which lets Fields() copy the texts
    // straight across.
    txtComando_[static_cast<std::size_t>(i)] =
        ByteField(this, initial[static_cast<std::size_t>(i)], QString("txt_comando_%1").arg(i));
  }

  auto* header = new QGridLayout;
  for (int i = 0; i <= kTerminalCountField; ++i) {
    header->addWidget(new QLabel(QString::fromUtf8(kTerminalHeaderLabels[static_cast<std::size_t>(i)]), this), 0, i,
                      Qt::AlignHCenter);
    header->addWidget(txtComando_[static_cast<std::size_t>(i)], 1, i);
  }

  // Rows "1".."8" on the left, "9".."16" on the right, two data fields each.
  auto* dataGrid = new QGridLayout;
  dataGrid->addWidget(new QLabel("DATA", this), 0, 0, 1, 7, Qt::AlignHCenter);
  for (int row = 0; row < kDataRows; ++row) {
    const int half = row / kRowsPerHalf;
    const int line = row % kRowsPerHalf + 1;
    const int column = half * 4;
    auto* label = new QLabel(QString::number(row + 1), this);
    label->setObjectName(QString("Label1_%1").arg(row));
    label1_[static_cast<std::size_t>(row)] = label;
    const auto first = static_cast<std::size_t>(kTerminalFirstDataField + 2 * row);
    dataGrid->addWidget(label, line, column, Qt::AlignRight);
    dataGrid->addWidget(txtComando_[first], line, column + 1);
    dataGrid->addWidget(txtComando_[first + 1], line, column + 2);
  }
  // Column 3 lies between the halves, which use columns 0 to 2 and 4 to 6, and stays empty as a
  // gap.
  dataGrid->setColumnMinimumWidth(3, 16);

  txtBuffRx_ = new QLineEdit(this);
  txtBuffRx_->setObjectName("txt_buff_rx");
  txtBuffRx_->setReadOnly(true);
  text1_ = new QLineEdit(this);
  text1_->setObjectName("Text1");
  text1_->setReadOnly(true);
  text1_->setFixedWidth(80);
  text1_->setAlignment(Qt::AlignRight);
  chkErr_ = new QCheckBox("Stop on Error", this);
  chkErr_->setObjectName("chk_err");

  auto* reply = new QHBoxLayout;
  reply->addWidget(txtBuffRx_, 1);
  reply->addWidget(text1_);
  reply->addWidget(new QLabel("ms", this));

  cmdInvia_ = Button(this, "Send", "cmd_Invia");
  cmdStart_ = Button(this, "Loop", "cmd_start");
  command2_ = Button(this, "Cont", "Command2");
  cmdStop_ = Button(this, "Stop", "cmd_stop");
  command3_ = Button(this, "Test Random", "Command3");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {cmdInvia_, cmdStart_, command2_, cmdStop_, command3_}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(chkErr_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addLayout(dataGrid);
  layout->addLayout(reply);
  layout->addLayout(buttons);

  // The cast is made here because TerminalView is a private base: only the class itself may
  // convert to it, not make_unique.
  session_ = std::make_unique<TerminalSession>(link, registers, static_cast<TerminalView&>(*this),
                                               std::move(dataFolder), texts, GeneralDateTimeText);
  // A frame sent while another exchange waits for its reply waits in the program's queue, with
  // the fields of its click.
  queue_ = std::make_unique<WindowCommands>(link.Commands(), this, sending_, nullptr, "Terminal");
  // Made after session_ and queue_, which it is given to work with. The busy test counts handlers
  // and does not ask Running(), because a single Send is no repeat but also lets events run while
  // it waits.
  close_ = new DeferredClose(
      *this, &link.StopFlag(), [this] { return handlers_ > 0; }, [this] { session_->Stop(); }, queue_.get());
  ShowWaitingInTitle(*this, link.Commands(), QString::fromStdString(texts.UiText[kWaitingForLinkText]));

  connect(cmdInvia_, &QPushButton::clicked, this, [this] { Send(); });
  connect(cmdStart_, &QPushButton::clicked, this, [this] { Loop(); });
  connect(command2_, &QPushButton::clicked, this, [this] { Cont(); });
  connect(cmdStop_, &QPushButton::clicked, this, [this] { Stop(); });
  connect(command3_, &QPushButton::clicked, this, [this] { TestRandom(); });
}

frm_dialoga::~frm_dialoga() = default;

template <typename Handler>
void frm_dialoga::RunHandler(Handler handler) {
  // Events run inside the handler and may delete the window. The pointer then turns null, and
  // neither handlers_ nor close_ may be touched. Handlers nest: Cont clicked during Loop takes the
  // count from 1 to 2 and back to 1, so a close still waits for Loop.
  QPointer<frm_dialoga> self(this);
  ++handlers_;
  handler(*session_);
  if (!self) return;
  --handlers_;
  // Comes after the decrement, so that the busy test no longer counts the handler that has just
  // returned.
  close_->Finish();
}

void frm_dialoga::Send() {
  // A frame typed here must not land among a download's or a transfer's own: refused at the click.
  if (RefusedDuringSequence(link_)) return;
  // The texts are copied at the click, so edits made while the frame is queued do not change it.
  // The session checks again for a sequence when the frame's turn comes.
  queue_->Run([this, fields = Fields()] { RunHandler([&fields](TerminalSession& s) { s.Send(fields); }); });
}

void frm_dialoga::Loop() {
  // Needs no queue: a pass that finds the link engaged sends nothing, pauses and tries again.
  RunHandler([](TerminalSession& s) { s.Loop(); });
}

void frm_dialoga::Cont() {
  RunHandler([](TerminalSession& s) { s.Cont(); });
}

// Only sets flags and returns; the repeat it interrupts ends when control comes back to its own
// test.
void frm_dialoga::Stop() { session_->Stop(); }

void frm_dialoga::TestRandom() {
  // After a Stop the handler still writes the 0 that clears the bit, so a close has to wait for
  // that write too.
  RunHandler([](TerminalSession& s) { s.TestRandom(); });
}

// Hiding this widget alone, as behind another tab, leaves window() visible, and the repeat goes
// on.
void frm_dialoga::hideEvent(QHideEvent* event) {
  // The frame around the window has gone: a repeat must not keep the program alive.
  if (session_->Running() && !window()->isVisible()) session_->Stop();
  QWidget::hideEvent(event);
}

// Texts are passed on unchecked; BuildTerminalRequest refuses those that are no byte.
TerminalFields frm_dialoga::Fields() const {
  TerminalFields fields;
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = txtComando_[i]->text().toStdString();
  return fields;
}

NumberSeparators frm_dialoga::Separators() const { return UserSeparators(); }

bool frm_dialoga::StopOnError() const { return chkErr_->isChecked(); }

void frm_dialoga::ShowReply(const std::string& text) { txtBuffRx_->setText(QString::fromStdString(text)); }

void frm_dialoga::ShowDuration(std::int64_t ms) {
  // The grouping follows the system locale: 1234 ms shows as 1.234 where the separator is a point.
  text1_->setText(QString::fromStdString(FormatMilliseconds(ms, QLocale::system().groupSeparator().toStdString())));
}

}  // namespace qvr
