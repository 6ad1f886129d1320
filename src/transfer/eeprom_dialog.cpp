/*
 * Builds the "Memory" window, which reads and writes single values in the controller's memory and
 * moves or clears whole address ranges through a hex file image. Constructor code lays out the
 * fields and then wires them. The decimal field and the four byte fields mirror each other, with
 * bytesDriveValue_ deciding which side follows. Button handlers check the input at the click and
 * hand the work to the command queue with the values copied. Range transfers go through
 * RunTransfer, which also holds the link as one sequence. Queued work is bracketed by
 * SetRunning(true) and Done(), so the buttons are off while it runs.
 */
#include "transfer/eeprom_dialog.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "util/deferred_close.h"
#include "util/waiting_mark.h"
#include "util/user_locale.h"

namespace qvr {
namespace {

constexpr int kBarMax = 100;

// Returns an empty string when the user cancels, so callers must take empty as "no file chosen".
// Saving accepts a name that does not exist yet, while opening insists on an existing file.
std::string AskHexFile(QWidget* parent, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters({"(*.hex) (*.hex)", "(*.*) (*)"});
  // Qt appends this suffix to a typed name that has none: "dump" comes back as "dump.hex".
  dialog.setDefaultSuffix("hex");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

QLineEdit* Field(const char* name, const char* text, QWidget* parent) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(name);
  return box;
}

QLineEdit* ByteField(const char* name, QWidget* parent) {
  QLineEdit* box = Field(name, "000", parent);
  // Three characters are enough for 255 but also let 999 through, so the length limit is no range
  // check.
  box->setMaxLength(3);
  box->setFixedWidth(48);
  return box;
}

QRadioButton* Option(const QString& name, const char* caption, QWidget* parent) {
  auto* button = new QRadioButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

frm_eeprom::frm_eeprom(ModbusLink& link, HexImage& image, QWidget* parent)
    : QWidget(parent, Qt::Window),
      link_(link),
      image_(image),
      pickOpen_([](QWidget* p) { return AskHexFile(p, QFileDialog::AcceptOpen); }),
      pickSave_([](QWidget* p) { return AskHexFile(p, QFileDialog::AcceptSave); }),
      start_(Field("txt_start", "0", this)),
      value_(Field("txt_valore", "0", this)),
      from_(Field("Text1", "0", this)),
      to_(Field("Text2", "65000", this)),
      bar_(new QProgressBar(this)),
      status_(new QLabel(this)) {
  setObjectName("frm_eeprom");
  setWindowTitle("Memory");
  // Its commands wait in the program's queue while the link is taken; a close withdraws them.
  queue_ = std::make_unique<WindowCommands>(link_.Commands(), this, running_, nullptr, "EEPROM");
  // The lambda reads running_ at the moment it is asked, so the close logic sees the current state
  // and not the one at construction.
  close_ = new DeferredClose(*this, &link_.StopFlag(), [this] { return running_; }, {}, queue_.get());
  ShowWaitingInTitle(*this, link_.Commands(), QString::fromStdString(link_.Texts().UiText[kWaitingForLinkText]));

  auto* memoryFrame = new QGroupBox("Memoria", this);
  auto* memoryLayout = new QHBoxLayout(memoryFrame);
  const char* memoryCaptions[] = {"Eprom", "Flash"};
  for (int i = 0; i < 2; ++i) {
    memory_[static_cast<std::size_t>(i)] = Option(QString("Option3_%1").arg(i), memoryCaptions[i], memoryFrame);
    memoryLayout->addWidget(memory_[static_cast<std::size_t>(i)]);
  }
  memory_[0]->setChecked(true);

  auto* manualFrame = new QGroupBox("Manuale", this);
  auto* manualLayout = new QGridLayout(manualFrame);
  manualLayout->addWidget(new QLabel("Registro", manualFrame), 0, 0);
  manualLayout->addWidget(start_, 1, 0);
  const char* commandNames[] = {"Command1", "Command2", "Command3", "Command4", "Command5"};
  const char* commandCaptions[] = {"Leggi", "Clear EEprom", "Leggi EEprom", "Scrivi", "Scrivi EEprom"};
  // The buttons must exist before the frames below place them. Number and caption do not follow
  // the screen: 1 and 4 read and write one value in the manual frame, while 3, 5 and 2 read, write
  // and clear a range in the file frame.
  for (int i = 0; i < 5; ++i) {
    auto* button = new QPushButton(commandCaptions[i], this);
    button->setObjectName(commandNames[i]);
    commands_[static_cast<std::size_t>(i)] = button;
  }
  manualLayout->addWidget(Command(1), 1, 1);
  manualLayout->addWidget(Command(4), 1, 2);

  auto* dataFrame = new QGroupBox("Dati", manualFrame);
  auto* dataLayout = new QGridLayout(dataFrame);
  dataLayout->addWidget(new QLabel("Valore decimale", dataFrame), 0, 0, 1, 4);
  dataLayout->addWidget(value_, 1, 0, 1, 4);
  const char* byteNames[] = {"txt_valoreA", "txt_valoreB", "txt_valoreC", "txt_valoreD"};
  const char* byteLabels[] = {"L", "H", "Exp", ""};
  for (int i = 0; i < 4; ++i) {
    bytes_[static_cast<std::size_t>(i)] = ByteField(byteNames[i], dataFrame);
    dataLayout->addWidget(new QLabel(byteLabels[i], dataFrame), 2, i);
    dataLayout->addWidget(bytes_[static_cast<std::size_t>(i)], 3, i);
  }
  manualLayout->addWidget(dataFrame, 2, 0, 1, 3);

  auto* formatFrame = new QGroupBox("Formato", manualFrame);
  auto* formatLayout = new QHBoxLayout(formatFrame);
  const char* formatCaptions[] = {"Byte", "Int", "Float", "Long"};
  for (int i = 0; i < 4; ++i) {
    format_[static_cast<std::size_t>(i)] = Option(QString("Option2_%1").arg(i), formatCaptions[i], formatFrame);
    formatLayout->addWidget(format_[static_cast<std::size_t>(i)]);
  }
  format_[0]->setChecked(true);
  // No conversion exists for Float: it is shown, never chosen.
  format_[2]->setEnabled(false);
  manualLayout->addWidget(formatFrame, 3, 0, 1, 3);
  manualLayout->addWidget(status_, 4, 0, 1, 3);
  status_->setObjectName("lbl_status");

  auto* fileFrame = new QGroupBox("File", this);
  auto* fileLayout = new QGridLayout(fileFrame);
  fileLayout->addWidget(new QLabel("da", fileFrame), 0, 0);
  fileLayout->addWidget(from_, 1, 0);
  fileLayout->addWidget(new QLabel("a", fileFrame), 0, 1);
  fileLayout->addWidget(to_, 1, 1);
  const char* formCaptions[] = {"ASCII", "Binary"};
  for (int i = 0; i < 2; ++i) {
    fileForm_[static_cast<std::size_t>(i)] = Option(QString("Option1_%1").arg(i), formCaptions[i], fileFrame);
    fileLayout->addWidget(fileForm_[static_cast<std::size_t>(i)], 2, i);
  }
  fileForm_[0]->setChecked(true);
  fileLayout->addWidget(Command(3), 3, 0);
  fileLayout->addWidget(Command(5), 3, 1);
  fileLayout->addWidget(Command(2), 4, 0);
  bar_->setObjectName("ProgressBar1");
  bar_->setRange(0, kBarMax);
  bar_->setValue(0);
  fileLayout->addWidget(bar_, 5, 0, 1, 2);

  // Each group of options is exclusive on its own.
  for (auto buttons : {std::vector<QRadioButton*>(memory_.begin(), memory_.end()),
                       std::vector<QRadioButton*>(format_.begin(), format_.end()),
                       std::vector<QRadioButton*>(fileForm_.begin(), fileForm_.end())}) {
    auto* group = new QButtonGroup(this);
    for (QRadioButton* b : buttons) group->addButton(b);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memoryFrame);
  layout->addWidget(manualFrame);
  layout->addWidget(fileFrame);

  // A change of format toggles two buttons, one off and one on. Only the one switched on is acted
  // on, so the fields are updated once.
  for (QRadioButton* b : format_) connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) Option2_Click();
    });
  // The two memory options exclude each other, so each change toggles this button too and one
  // connection is enough.
  connect(memory_[1], &QRadioButton::toggled, this, [this] { UpdateButtons(); });
  connect(value_, &QLineEdit::textChanged, this, [this] { txt_valore_Change(); });
  for (QLineEdit* b : bytes_) connect(b, &QLineEdit::textChanged, this, [this] {
      if (bytesDriveValue_) RefreshValueFromBytes();
    });
  connect(Command(1), &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command(2), &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command(3), &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(Command(4), &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(Command(5), &QPushButton::clicked, this, [this] { Command5_Click(); });

  // The default format was ticked before the signals were connected, so the handler has not run
  // yet and the byte fields are set up by hand here.
  Option2_Click();
  bytesDriveValue_ = true;
  UpdateButtons();
}

// Takes the number in the button's object name, 1 to 5, and not an index: Command(4) is
// commands_[3]. The number is not checked.
QPushButton* frm_eeprom::Command(int number) const { return commands_[static_cast<std::size_t>(number - 1)]; }

// The button's index is cast straight to the enum, so the captions in the constructor must stay in
// the order of MemoryFormat.
MemoryFormat frm_eeprom::Format() const {
  for (int i = 0; i < 4; ++i) {
    if (format_[static_cast<std::size_t>(i)]->isChecked()) return static_cast<MemoryFormat>(i);
  }
  return MemoryFormat::Byte;
}

bool frm_eeprom::Flash() const { return memory_[1]->isChecked(); }

// Enables as many byte fields as the format uses, counted from the first: with a count of 2,
// fields 0 and 1 are open and 2 and 3 are greyed. The texts are left alone.
void frm_eeprom::Option2_Click() {
  const int used = FormatByteCount(Format());
  for (int i = 0; i < 4; ++i) bytes_[static_cast<std::size_t>(i)]->setEnabled(i < used);
}

// Decimal to bytes. The flag is down while the fields are filled, because each setText fires
// textChanged: otherwise the first new byte would rebuild the decimal from one new and three old
// bytes, over what the user is typing.
void frm_eeprom::txt_valore_Change() {
  bytesDriveValue_ = false;
  const FieldBytes bytes = BytesOfDecimal(Format(), value_->text().toStdString(), UserSeparators());
  for (int i = 0; i < 4; ++i) bytes_[static_cast<std::size_t>(i)]->setText(QString::number(bytes[static_cast<std::size_t>(i)]));
  bytesDriveValue_ = true;
}

// Bytes to decimal, run when a byte field is edited while bytesDriveValue_ is set. All four fields
// are read, the disabled ones too, and DecimalOfBytes is given the format along with them.
void frm_eeprom::RefreshValueFromBytes() {
  FieldBytes bytes{};
  const NumberSeparators separators = UserSeparators();
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<std::size_t>(i)] =
        ByteFieldValue(bytes_[static_cast<std::size_t>(i)]->text().toStdString(), separators);
  }
  const QString text = QString::fromStdString(DecimalOfBytes(Format(), bytes));
  // Only a change of the decimal text writes the byte fields back, so this never loops.
  if (value_->text() != text) value_->setText(text);
}

// Shows bytes read from the device. The flag keeps the decimal from being rebuilt after each
// field; it is then computed once from the complete set.
void frm_eeprom::ShowValue(const FieldBytes& bytes) {
  bytesDriveValue_ = false;
  for (int i = 0; i < 4; ++i) bytes_[static_cast<std::size_t>(i)]->setText(QString::number(bytes[static_cast<std::size_t>(i)]));
  bytesDriveValue_ = true;
  value_->setText(QString::fromStdString(DecimalOfBytes(Format(), bytes)));
  // setText signals only a changed text, so an equal decimal would skip the conversion. Calling it
  // here means the byte fields end up matching the decimal in either case.
  txt_valore_Change();
}

// Reads one value. Unlike the write, it makes no refusal check at the click and goes straight to
// the queue. Bad input is reported and nothing is queued.
void frm_eeprom::Command1_Click() {
  std::uint32_t address = 0;
  std::string error;
  if (!ParseMemoryAddress(start_->text().toStdString(), Flash(), UserSeparators(), address, error)) {
    link_.GetUi().ShowMessage(error, MessageIcon::Exclamation);
    return;
  }
  // The address and the memory of the click are read, however long it waits for the link.
  queue_->Run([this, address, flash = Flash()] {
    SetRunning(true);
    const auto bytes = ReadMemoryValue(link_, address, flash);
    // A failed read leaves the fields as they were: the mirror's old bytes are not the device's.
    if (!bytes) {
      status_->setText(QString::fromStdString(link_.Texts().UiText[kReadFailedText]));
    } else {
      status_->clear();
      ShowValue(*bytes);
    }
    Done();
  });
}

void frm_eeprom::Command4_Click() {
  if (Flash()) return;  // flash memory is only read
  std::uint32_t address = 0;
  FieldBytes bytes{};
  std::array<std::string, 4> texts;
  for (int i = 0; i < 4; ++i) texts[static_cast<std::size_t>(i)] = bytes_[static_cast<std::size_t>(i)]->text().toStdString();
  std::string error;
  const NumberSeparators separators = UserSeparators();
  // The address is checked first, and a bad one skips the field check, so the message names the
  // first problem found.
  if (!ParseMemoryAddress(start_->text().toStdString(), false, separators, address, error) ||
      !CheckWriteFields(Format(), value_->text().toStdString(), texts, separators, bytes, error,
                        link_.Texts())) {
    link_.GetUi().ShowMessage(error, MessageIcon::Exclamation);
    return;
  }
  if (RefusedDuringSequence(link_)) return;
  // Bytes and count are copied at the click, so later edits or another format do not alter a write
  // that is still waiting.
  queue_->Run([this, address, bytes, count = FormatByteCount(Format())] {
    SetRunning(true);
    WriteMemoryValue(link_, static_cast<std::uint16_t>(address), bytes, count);
    Done();
  });
}

// Shows the message itself on bad input, so a caller that gets false just returns.
bool frm_eeprom::FileRange(BlockRange& blocks) {
  std::string error;
  if (ParseAddressRange(from_->text().toStdString(), to_->text().toStdString(), UserSeparators(), blocks,
                        error, link_.Texts())) {
    return true;
  }
  link_.GetUi().ShowMessage(error, MessageIcon::Exclamation);
  return false;
}

EepromProgress frm_eeprom::Progress() {
  EepromProgress progress;
  // The bar takes whole steps, so the value is rounded to the nearest one: 33.6 shows as 34.
  progress.bar = [this](double value) { bar_->setValue(static_cast<int>(std::lround(value))); };
  progress.stopped = close_->ClosingTest();
  return progress;
}

// Device to file. The range and file form are fixed at the click; the file question is passed
// along as a callback for the transfer to ask.
void frm_eeprom::Command3_Click() {
  BlockRange blocks;
  if (!FileRange(blocks)) return;
  const HexFileForm form = fileForm_[1]->isChecked() ? HexFileForm::Raw : HexFileForm::List;
  RunTransfer([this, blocks, form] {
    ShowEnd(UploadEepromImage(
        link_, image_, blocks, [this] { return pickSave_(this); }, form, Progress()));
  });
}

void frm_eeprom::RunTransfer(std::function<void()> transfer) {
  // Another transfer holds the link: the user hears it at the click.
  if (RefusedDuringSequence(link_)) return;
  queue_->Run([this, transfer = std::move(transfer)] {
    // The link was free at the click but may have been taken while the command waited, so it is
    // claimed again here. Leaving before SetRunning(true) means there is nothing for Done() to
    // undo. The claim lasts until the lambda ends, after Done().
    const ExchangeSequence sequence(link_);
    if (!sequence) return;
    SetRunning(true);
    transfer();
    Done();
  });
}

// File to device. No file form is passed here, so the ASCII and Binary options affect the upload
// alone.
void frm_eeprom::Command5_Click() {
  BlockRange blocks;
  if (!FileRange(blocks)) return;
  RunTransfer([this, blocks] {
    ShowEnd(DownloadEepromImage(
        link_, image_, blocks, [this] { return pickOpen_(this); }, Progress()));
  });
}

void frm_eeprom::Command2_Click() {
  BlockRange blocks;
  if (!FileRange(blocks)) return;
  RunTransfer([this, blocks] { ShowEnd(ClearEepromRange(link_, image_, blocks, Progress())); });
}

void frm_eeprom::ShowEnd(bool succeeded) {
  // The bar counts the blocks before the one just moved: the last leaves it a block short.
  if (succeeded) bar_->setValue(bar_->maximum());
}

void frm_eeprom::SetRunning(bool running) {
  running_ = running;
  UpdateButtons();
}

// The flag must be down before Finish(), because the test given to close_ in the constructor
// returns running_.
void frm_eeprom::Done() {
  SetRunning(false);
  close_->Finish();
}

void frm_eeprom::UpdateButtons() {
  for (QPushButton* b : commands_) b->setEnabled(!running_);
  // Must follow the loop, which has just enabled this button along with the others: writing a
  // single value stays off while Flash is chosen.
  Command(4)->setEnabled(!running_ && !Flash());
}

}  // namespace qvr
