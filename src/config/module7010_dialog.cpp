/*
 * Builds the calibration window and turns its clicks into link transfers. A click takes what it
 * needs from the boxes at once, then hands the work to Run, which passes it to the window's
 * command queue; the queued action does the transfer and writes results back into the boxes.
 * Values read from a device are marked with the connect session they came from, so that a later
 * connect can empty them and a write can refuse them. Transfers can let other events run while
 * they wait, so the window may be closed or deleted before one returns: code after a transfer
 * tests a QPointer before touching members. `running_` and `looping_` together tell whether the
 * window may close now or has to wait.
 */
#include "config/module7010_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "util/child_frame.h"
#include "util/deferred_close.h"
#include "util/user_locale.h"
#include "util/waiting_mark.h"

namespace qvr {
namespace {

// The parent owns the box, so the raw pointers kept in the members need no delete.
QLineEdit* Box(const char* text, QWidget* parent) {
  auto* box = new QLineEdit(QString::fromLatin1(text), parent);
  box->setMaximumWidth(110);
  return box;
}

std::string BoxText(const QLineEdit* box) { return box->text().toStdString(); }

// What a box holds, read as the desktop reads it.
std::optional<double> Number(const QLineEdit* box) {
  return BoxNumber(BoxText(box), UserDecimalPoint(), UserGroupMark());
}
std::optional<std::uint8_t> Byte(const QLineEdit* box) {
  return BoxByte(BoxText(box), UserDecimalPoint(), UserGroupMark());
}

constexpr std::size_t kCjcField = 16;
constexpr std::size_t kGainField = 22;
constexpr std::size_t kRawField = 38;

}  // namespace

ConfZLV7010::ConfZLV7010(ModbusLink& link, QWidget* parent) : QWidget(parent), link_(link) {
  setWindowTitle(QStringLiteral("Collaudo ZLV7010"));
  // The queue has to exist before `close_`, which takes a pointer to it. Its callback uses
  // `close_`, assigned only in the next statement, so it must not be called before the constructor
  // has got past that point.
  queue_ = std::make_unique<WindowCommands>(
      link_.Commands(), this, running_, [this] { close_->Finish(); }, "Collaudo ZLV7010");
  // Both flags are needed: StartLoop sets `running_` to false while its loop is active, and
  // `looping_` then is what holds the close back.
  close_ = new DeferredClose(
      *this, &link_.StopFlag(), [this] { return running_ || looping_; }, {}, queue_.get());

  // The sixteen slot rows are taller than a small screen's client area: they scroll there.
  auto* top = new QHBoxLayout(ScrollingContents(*this));
  auto* left = new QVBoxLayout;
  auto* nodeRow = new QHBoxLayout;
  node_ = Box("247", this);
  nodeRow->addWidget(new QLabel(QStringLiteral("Slave"), this));
  nodeRow->addWidget(node_);
  commands_[1] = new QPushButton(QStringLiteral("Read"), this);
  nodeRow->addWidget(commands_[1]);
  left->addLayout(nodeRow);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Offset"), this), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("K"), this), 0, 3);
  for (int slot = 0; slot < 16; ++slot) {
    const auto s = static_cast<std::size_t>(slot);
    offsets_[s] = Box("0", this);
    writeOffset_[s] = new QPushButton(QStringLiteral("->"), this);
    gains_[s] = Box("1", this);
    writeK_[s] = new QPushButton(QStringLiteral("->"), this);
    grid->addWidget(new QLabel(QString::fromLatin1(kSlotLabels7010[s]), this), slot + 1, 0);
    grid->addWidget(offsets_[s], slot + 1, 1);
    grid->addWidget(writeOffset_[s], slot + 1, 2);
    grid->addWidget(gains_[s], slot + 1, 3);
    grid->addWidget(writeK_[s], slot + 1, 4);
    // The slot is captured by value; the loop variable is gone by the time a click arrives.
    connect(writeOffset_[s], &QPushButton::clicked, this, [this, slot] { WriteOffset_Click(slot); });
    connect(writeK_[s], &QPushButton::clicked, this, [this, slot] { WriteK_Click(slot); });
  }
  resetOffsets_ = new QPushButton(QStringLiteral("Set zero -> 0"), this);
  resetGains_ = new QPushButton(QStringLiteral("Set k -> 1"), this);
  grid->addWidget(resetOffsets_, 17, 1, 1, 2);
  grid->addWidget(resetGains_, 17, 3, 1, 2);
  left->addLayout(grid);
  top->addLayout(left);

  auto* right = new QVBoxLayout;
  auto* cjcFrame = new QGroupBox(QStringLiteral("CJC"), this);
  auto* cjcGrid = new QGridLayout(cjcFrame);
  for (int j = 0; j < 6; ++j) {
    const auto s = static_cast<std::size_t>(j);
    cjc_[s] = Box("0", cjcFrame);
    writeCjc_[s] = new QPushButton(QStringLiteral("->"), cjcFrame);
    cjcGrid->addWidget(cjc_[s], j, 0);
    cjcGrid->addWidget(writeCjc_[s], j, 1);
    connect(writeCjc_[s], &QPushButton::clicked, this, [this, j] { WriteCJC_Click(j); });
  }
  resetCjc_ = new QPushButton(QStringLiteral("Set CJC -> 0"), cjcFrame);
  cjcGrid->addWidget(resetCjc_, 6, 0, 1, 2);
  right->addWidget(cjcFrame);

  auto* lists = new QGridLayout;
  device_ = new QComboBox(this);
  for (const char* model : kSubModels7010) device_->addItem(QString::fromLatin1(model));
  // Adding the first item to an empty combo box selects it. Back at -1, no sub-model is shown as
  // chosen until the user picks one.
  device_->setCurrentIndex(-1);
  input_ = new QComboBox(this);
  // Hidden while it has no items; device_ty_Click shows it.
  input_->hide();
  lists->addWidget(new QLabel(QStringLiteral("Dispositivo"), this), 0, 0);
  lists->addWidget(device_, 0, 1);
  lists->addWidget(new QLabel(QStringLiteral("Input"), this), 1, 0);
  lists->addWidget(input_, 1, 1);
  right->addLayout(lists);

  auto* inputFrame = new QGroupBox(QStringLiteral("Tipo Input") + QString(24, QLatin1Char(' ')) +
                                       QStringLiteral("Input"),
                                   this);
  auto* inputGrid = new QGridLayout(inputFrame);
  for (int ch = 0; ch < 4; ++ch) {
    const auto s = static_cast<std::size_t>(ch);
    types_[s] = Box("0", inputFrame);
    values_[s] = Box("0", inputFrame);
    inputGrid->addWidget(types_[s], ch, 0);
    inputGrid->addWidget(values_[s], ch, 1);
  }
  commands_[2] = new QPushButton(QStringLiteral("Read"), inputFrame);
  commands_[3] = new QPushButton(QStringLiteral("Start"), inputFrame);
  commands_[4] = new QPushButton(QStringLiteral("Stop"), inputFrame);
  inputGrid->addWidget(commands_[2], 4, 0);
  inputGrid->addWidget(commands_[3], 5, 0);
  inputGrid->addWidget(commands_[4], 5, 1);
  right->addWidget(inputFrame);

  auto* calc = new QGridLayout;
  texts_[0] = Box("10000", this);
  texts_[1] = Box("10000", this);
  texts_[2] = Box("", this);
  commands_[0] = new QPushButton(QStringLiteral("CALC k"), this);
  calc->addWidget(new QLabel(QStringLiteral("Ref"), this), 0, 0);
  calc->addWidget(texts_[0], 0, 1);
  calc->addWidget(new QLabel(QStringLiteral("Val"), this), 1, 0);
  calc->addWidget(texts_[1], 1, 1);
  calc->addWidget(commands_[0], 2, 0);
  calc->addWidget(new QLabel(QStringLiteral("K"), this), 3, 0);
  calc->addWidget(texts_[2], 3, 1);
  right->addLayout(calc);
  right->addStretch();
  top->addLayout(right);

  // `activated` comes from the user's choice only, not from setCurrentIndex, and also when the
  // same entry is picked again, which refills the type boxes.
  connect(device_, &QComboBox::activated, this, [this] { device_ty_Click(); });
  connect(input_, &QComboBox::activated, this, [this] { input_ty_Click(); });
  connect(commands_[0], &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(commands_[1], &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(commands_[2], &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(commands_[3], &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(commands_[4], &QPushButton::clicked, this, [this] { Command5_Click(); });
  connect(resetOffsets_, &QPushButton::clicked, this, [this] { Set_all_z_Click(); });
  connect(resetCjc_, &QPushButton::clicked, this, [this] { Set_all_CJC_Click(); });
  connect(resetGains_, &QPushButton::clicked, this, [this] { Set_all_k_Click(); });
  // What the boxes show while the raw read loop runs is what it reads next.
  for (QLineEdit* box : {node_, types_[0], types_[1], types_[2], types_[3]}) {
    // `textChanged` also fires on setText, so a type picked in the input list while the loop runs
    // reaches the next read as well. A text that is no byte makes the copy nullopt, and the loop
    // ends if a read finds it so.
    connect(box, &QLineEdit::textChanged, this, [this] {
      if (!looping_) return;
      loopNode_ = Node();
      loopTypes_ = Types();
    });
  }
  // Run on a connect: empties the boxes still holding another session's values.
  connects_ = link_.Connects().Subscribe([this](std::uint64_t session) { ForgetDeviceValues(session); });
  ShowWaitingInTitle(*this, link_.Commands(),
                     QString::fromStdString(link_.Texts().UiText[kWaitingForLinkText]));
}

ConfZLV7010::~ConfZLV7010() {
  // Deleted without a close: a loop waiting in this window's handler ends at its next look,
  // touching nothing of it.
  if (looping_) link_.StopFlag() = true;
}

// `n` counts from 1 while the array counts from 0: Command(2) is `commands_[1]`, the calibration
// Read button, whose handler is Command2_Click.
QPushButton* ConfZLV7010::Command(int n) const { return commands_[static_cast<std::size_t>(n - 1)]; }
QLineEdit* ConfZLV7010::Text(int n) const { return texts_[static_cast<std::size_t>(n - 1)]; }

void ConfZLV7010::Run(std::function<void()> action) {
  // Once closing has begun, new actions are dropped here and never reach the queue.
  if (close_->Closing()) return;
  queue_->Run(std::move(action));
}

void ConfZLV7010::Refuse() { link_.GetUi().ShowMessage(kRefused7010, MessageIcon::Critical); }

std::optional<std::uint8_t> ConfZLV7010::Node() const { return Byte(node_); }

std::optional<std::array<std::uint8_t, 4>> ConfZLV7010::Types() const {
  std::array<std::uint8_t, 4> types{};
  for (std::size_t ch = 0; ch < 4; ++ch) {
    const auto code = Byte(types_[ch]);
    // One bad box voids the whole set, since a raw read request carries all four types.
    if (!code) return std::nullopt;
    types[ch] = *code;
  }
  return types;
}

void ConfZLV7010::ShowValues(const std::array<std::int16_t, 4>& values, std::uint64_t session) {
  for (std::size_t ch = 0; ch < 4; ++ch) {
    values_[ch]->setText(QString::number(values[ch]));
    // Must follow setText: the mark records the text the box shows at this moment.
    MarkRead(kRawField + ch, session);
  }
}

// The groups are tested in ascending order, so each test needs only its upper limit. Field 23
// fails the first two and gives `gains_[1]`; field 38 gives `values_[0]`.
QLineEdit* ConfZLV7010::FieldBox(std::size_t field) const {
  if (field < kCjcField) return offsets_[field];
  if (field < kGainField) return cjc_[field - kCjcField];
  if (field < kRawField) return gains_[field - kGainField];
  return values_[field - kRawField];
}

void ConfZLV7010::MarkRead(std::size_t field, std::uint64_t session) {
  marks_.Mark(field, session, BoxText(FieldBox(field)));
}

// The box's present text goes into the question, so the answer can depend on whether the box still
// shows what was marked.
ReadUnder ConfZLV7010::ReadUnderOf(std::size_t field) const {
  return marks_.Of(field, BoxText(FieldBox(field)));
}

void ConfZLV7010::ForgetDeviceValues(std::uint64_t session) {
  for (std::size_t field = 0; field < kReadFields; ++field) {
    // Asked before the mark is cleared and before the box is emptied, since the answer depends on
    // both. A box without a mark, such as a default or a typed value, keeps its text; so does one
    // read under `session` itself.
    const ReadUnder read = ReadUnderOf(field);
    marks_.Clear(field);
    if (read && *read != session) FieldBox(field)->clear();
  }
}

void ConfZLV7010::device_ty_Click() {
  input_->show();
  const int model = device_->currentIndex();
  // With nothing selected the list stays as it is, and the type boxes are not touched.
  if (model < 0) return;
  // Emptied first, or the new sub-model's types would be appended to the old ones.
  input_->clear();
  for (const auto& type : InputTypes7010(model)) input_->addItem(QString::fromLatin1(type.text));
  input_->setCurrentIndex(0);
  // setCurrentIndex does not emit `activated`, so the handler is called directly to bring the type
  // boxes in line with the new list. Picking ZLV7015 selects its first type and puts 7 in all four
  // boxes.
  input_ty_Click();
}

void ConfZLV7010::input_ty_Click() {
  const std::uint8_t code = InputTypeCode7010(device_->currentIndex(), input_->currentIndex());
  // The choice fills all four channels alike; a single channel can still be given another code by
  // typing in its box afterwards.
  for (QLineEdit* box : types_) box->setText(QString::number(code));
}

void ConfZLV7010::Command1_Click() {
  // Arithmetic only, so it bypasses the queue and works during a transfer. The result goes to the
  // K box under the button; copying it into a slot's gain box is left to the user.
  const auto k = CalcK7010(BoxText(texts_[0]), BoxText(texts_[1]), UserDecimalPoint(), UserGroupMark());
  if (!k) {
    Refuse();
    return;
  }
  texts_[2]->setText(QString::fromStdString(*k));
}

void ConfZLV7010::Command2_Click() {
  // The node is read when the click is made, not when the queue gets to the action, so an edit
  // made while it waits does not redirect the read. A bad address is reported only when the action
  // runs.
  Run([this, node = Node()] {
    if (!node) {
      Refuse();
      return;
    }
    QPointer<ConfZLV7010> self(this);
    // A local reference, so that `moved` can be asked without going through `this`, which may be
    // deleted during the read.
    ModbusLink& link = link_;
    const std::uint64_t session = link.ConnectCount();
    // A read that another connect overtook (in a pause of its blocks) shows nothing.
    const auto moved = [&link, session] { return link.ConnectCount() != session; };
    const auto closing = close_->ClosingTest();
    const Calibration7010 read = ReadCalibration7010(link, *node, [&] { return closing() || moved(); });
    // From here on members are used, so the window must still exist. Values of an overtaken read
    // are dropped without a message, because they would be shown as the newly connected device's.
    if (!self || moved()) return;
    // Each stage is shown if it arrived, even when a later one failed: if the K reads break off
    // after slot 4, offsets, CJC and five gains are filled in, and the remaining gain boxes keep
    // their text.
    if (read.offsets) {
      for (std::size_t s = 0; s < 16; ++s) {
        offsets_[s]->setText(QString::number((*read.offsets)[s]));
        MarkRead(s, session);
      }
    }
    if (read.cjc) {
      for (std::size_t j = 0; j < 6; ++j) {
        cjc_[j]->setText(QString::number((*read.cjc)[j]));
        MarkRead(kCjcField + j, session);
      }
    }
    for (std::size_t s = 0; s < read.gains.size(); ++s) {
      gains_[s]->setText(QString::fromStdString(KText(read.gains[s], UserDecimalPoint())));
      MarkRead(kGainField + s, session);
    }
    // A close also makes the read end not ok; that is no error to tell the user about.
    if (!read.ok && !close_->Closing()) link_.GetUi().ShowMessage(kError7010);
  });
}

void ConfZLV7010::Command3_Click() {
  Run([this, node = Node(), types = Types()] {
    if (!node || !types) {
      Refuse();
      return;
    }
    QPointer<ConfZLV7010> self(this);
    // Taken before the exchange, so the marks name the session the request was sent under.
    const std::uint64_t session = link_.ConnectCount();
    const auto values = RawRead7010(link_, *node, *types);
    // When no good reply came, the value boxes and their marks stay as they were.
    if (self && values) ShowValues(*values, session);
  });
}

void ConfZLV7010::Command4_Click() {
  // Tested at the click and again in StartLoop: two clicks can both be queued before the first
  // loop starts, and the second would then be run from within that loop, between two of its reads.
  if (looping_) return;
  Run([this, node = Node(), types = Types()] { StartLoop(node, types); });
}

void ConfZLV7010::StartLoop(std::optional<std::uint8_t> node,
                            std::optional<std::array<std::uint8_t, 4>> types) {
  if (looping_) return;
  QPointer<ConfZLV7010> self(this);
  looping_ = true;
  // The loop asks for these copies before each read. They start with the values from the click,
  // and the `textChanged` handler replaces them while `looping_` is set.
  loopNode_ = node;
  loopTypes_ = types;
  // Between two reads the line is free: clicks run there, as in the other repeat loops.
  running_ = false;
  // The loop holds the link: no connect comes between its reads.
  const std::uint64_t session = link_.ConnectCount();
  // Blocks until the loop ends. The `between` callback holds the QPointer and not `this`, because
  // the commands it runs may delete the window.
  RunRawReadLoop7010(
      link_, [this] { return loopNode_; }, [this] { return loopTypes_; },
      [this, session](const std::array<std::int16_t, 4>& values) { ShowValues(values, session); },
      [self] {
        if (self) self->queue_->Queue().RunPending();
      },
      close_->ClosingTest());
  if (!self) return;
  // Control is still inside the command that the queue started, so `running_` goes back to true
  // before returning to it.
  running_ = true;
  looping_ = false;
}

// Sets the flag directly and does not go through Run, so a Stop never has to wait behind other
// queued commands.
void ConfZLV7010::Command5_Click() { link_.StopFlag() = true; }

// Shared path of the three kinds of single write. `encode` turns the number into an optional of
// the bytes to store, and `send` does the transfer; a new column needs only these two and its
// field index.
template <class Encode, class Send>
void ConfZLV7010::WriteField(QLineEdit* box, std::size_t field, Encode encode, Send send) {
  const auto value = Number(box);
  // Node, bytes and read mark are all taken at the click, so an edit or a reconnect while the
  // action waits cannot change what was asked for. `bytes` is nullopt both for a text that is no
  // number and for one the encoder refuses, such as an offset of 300.
  Run(AsSequence(link_, [this, node = Node(), bytes = value ? encode(*value) : std::nullopt,
                         readUnder = ReadUnderOf(field), send] {
    // Comes before the other checks: a value read under an earlier connect belongs to another
    // session and ends the action before anything is sent.
    if (RefusedAsReadBefore(link_, std::array{readUnder})) return;
    if (!node || !bytes) {
      Refuse();
      return;
    }
    send(*node, *bytes);
  }));
}

void ConfZLV7010::WriteOffset_Click(int slot) {
  const auto s = static_cast<std::size_t>(slot);
  // OffsetByte has already wrapped negatives here: -56 in the box arrives as 200.
  WriteField(offsets_[s], s, OffsetByte, [this, slot](std::uint8_t node, std::uint8_t byte) {
    WriteOffset7010(link_, node, slot, byte);
  });
}

void ConfZLV7010::WriteCJC_Click(int j) {
  const auto s = static_cast<std::size_t>(j);
  // The field index counts on from the sixteen offsets, so CJC box 2 is field 18, while `j` itself
  // stays 2 for the module address.
  WriteField(cjc_[s], kCjcField + s, OffsetByte,
             [this, j](std::uint8_t node, std::uint8_t byte) { WriteCjc7010(link_, node, j, byte); });
}

void ConfZLV7010::WriteK_Click(int slot) {
  const auto s = static_cast<std::size_t>(slot);
  // The box keeps the typed text after the write although the module holds slightly less: 0.9
  // reads back as 0.899993896484375.
  WriteField(gains_[s], kGainField + s, GainKBytes7010,
             [this, slot](std::uint8_t node, const std::array<std::uint8_t, 4>& bytes) {
               WriteGainK7010(link_, node, slot, bytes);
             });
}

void ConfZLV7010::SetEditing(bool enabled) {
  for (QLineEdit* box : offsets_) box->setEnabled(enabled);
  for (QLineEdit* box : gains_) box->setEnabled(enabled);
  for (QLineEdit* box : cjc_) box->setEnabled(enabled);
  for (QPushButton* b : writeOffset_) b->setEnabled(enabled);
  for (QPushButton* b : writeK_) b->setEnabled(enabled);
  for (QPushButton* b : writeCjc_) b->setEnabled(enabled);
  // The calibration Read is switched along with the writes, as it would refill the same boxes in
  // the middle of a reset.
  for (QPushButton* b : {commands_[1], resetOffsets_, resetCjc_, resetGains_}) b->setEnabled(enabled);
}

// A sequence: half a column on one device and half on another after a connect is neither's.
void ConfZLV7010::ResetColumn(Column7010 column) {
  Run(AsSequence(link_, [this, column, node = Node()] {
    if (!node) {
      Refuse();
      return;
    }
    // These texts have to match what ResetColumn7010 writes: byte 0 for offsets and CJC, 1.0 for
    // K.
    const char* text = column == Column7010::Gains ? "1" : "0";
    if (column == Column7010::Offsets)
      for (QLineEdit* box : offsets_) box->setText(QString::fromLatin1(text));
    if (column == Column7010::Cjc)
      for (QLineEdit* box : cjc_) box->setText(QString::fromLatin1(text));
    if (column == Column7010::Gains)
      for (QLineEdit* box : gains_) box->setText(QString::fromLatin1(text));
    // The column's writes pause between them: no other transfer of this window meanwhile.
    SetEditing(false);
    QPointer<ConfZLV7010> self(this);
    const bool ok = ResetColumn7010(link_, *node, column, close_->ClosingTest());
    if (!self) return;
    // Done before looking at `ok`, so that a failed column leaves the boxes usable for another
    // try, and before the message, which the user may leave open.
    SetEditing(true);
    // A close ends the column with false too, and is passed over without a message.
    if (!ok && !close_->Closing()) link_.GetUi().ShowMessage(kError7010);
  }));
}

void ConfZLV7010::Set_all_z_Click() { ResetColumn(Column7010::Offsets); }
void ConfZLV7010::Set_all_CJC_Click() { ResetColumn(Column7010::Cjc); }
void ConfZLV7010::Set_all_k_Click() { ResetColumn(Column7010::Gains); }

}  // namespace qvr
