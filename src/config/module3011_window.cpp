/*
 * Builds the dialog's widgets in code and ties the buttons to a command object that works on
 * form_, a plain copy of the boxes. Pull copies the boxes into form_ and Push shows form_ again,
 * so code that changes the form pulls first, or the Push would undo what the user typed. Link
 * commands pass through Click into a queue, and writes go through Write, which adds the hold on
 * the link. running_ is shared with that queue and pushing_ mutes the reading boxes during a Push.
 * Presets and the gain calculation touch the form alone and run at once.
 */
#include "config/module3011_window.h"

#include <QCheckBox>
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

QLineEdit* Box(const char* text, QWidget* parent) {
  auto* box = new QLineEdit(QString::fromLatin1(text), parent);
  box->setMaximumWidth(70);
  return box;
}

// Takes the colour apart from the low byte up: 0x0000FF gives red 255, green 0, blue 0, so a
// checked mux box turns red, not blue.
QColor WindowsColour(std::uint32_t value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

// Equal text is left alone because setText moves the cursor to the end and drops the undo history,
// which would disturb a user typing in a box while a Push runs.
void SetText(QLineEdit* box, const std::string& text) {
  const QString q = QString::fromStdString(text);
  if (box->text() != q) box->setText(q);
}

}  // namespace

ConfZLV3011::ConfZLV3011(ModbusLink& link, DeviceModel& device, QWidget* parent)
    : QWidget(parent), link_(link) {
  setObjectName("ConfZLV3011");
  setWindowTitle(kModule3011Caption);
  setAttribute(Qt::WA_DeleteOnClose);
  // The command object keeps a reference to form_, so form_ must be declared before it in the
  // class and is destroyed after it.
  commands3011_ = std::make_unique<Module3011Commands>(
      link_, device, form_, [this] { Pull(); }, [this] { Push(); });
  // The callback reads close_ when it runs, not when it is made, so the queue can be built
  // although close_ gets its value in the next statement.
  queue_ = std::make_unique<WindowCommands>(
      link_.Commands(), this, running_, [this] { close_->Finish(); }, kModule3011Caption);
  // Running() also counts a blink test, during which running_ is false, so a close in one of its
  // pauses still waits for the command to return.
  close_ = new DeferredClose(
      *this, &link_.StopFlag(), [this] { return Running(); }, [this] { commands3011_->RequestStop(); },
      queue_.get());
  commands3011_->SetStopTest(close_->ClosingTest());

  auto* slave = new QGroupBox("Slave", this);
  auto* grid = new QGridLayout(slave);
  addSlave_ = Box("247", slave);
  // The index in commands_ is the number in the control's name, here Command2; slot 0 stays null.
  commands_[2] = new QPushButton("Read", slave);
  writeProg_[0] = new QPushButton("Write", slave);
  writeProg_[1] = new QPushButton("Write Def", slave);
  label7_ = new QLabel("Fw ver = ", slave);
  auto* head = new QHBoxLayout;
  head->addWidget(addSlave_);
  head->addWidget(commands_[2]);
  head->addWidget(writeProg_[0]);
  head->addWidget(writeProg_[1]);
  head->addWidget(label7_);
  head->addStretch();
  grid->addLayout(head, 0, 0, 1, 20);

  const char* headers[] = {"Offset", "Tipo Cella", "", "ENABLE", "Porte Mux"};
  for (int c = 0; c < 5; ++c) grid->addWidget(new QLabel(headers[c], slave), 1, c == 4 ? 4 : c);
  // The eight mux boxes of a row fill columns 4 to 11, so the gain codes start at column 12.
  grid->addWidget(new QLabel("Guadagni", slave), 1, 12);
  grid->addWidget(new QLabel("K", slave), 1, 13);
  for (int i = 0; i < kChannels3011; ++i) {
    // Rows 0 and 1 hold the head and the captions; the channels take rows 2 to 9, which leaves 10
    // and 11 for the two rows added below.
    const int row = 2 + i;
    offset_[i] = Box("0", slave);
    typeList_[i] = new QComboBox(slave);
    typeText_[i] = Box("0", slave);
    enable_[i] = Box("0", slave);
    grid->addWidget(offset_[i], row, 0);
    grid->addWidget(typeList_[i], row, 1);
    grid->addWidget(typeText_[i], row, 2);
    grid->addWidget(enable_[i], row, 3);
    for (int bit = 0; bit < 8; ++bit) {
      auto* box = new QCheckBox(QString::number(bit), slave);
      // Without this the box does not paint its palette's Window colour, and PaintMux would have
      // no visible effect.
      box->setAutoFillBackground(true);
      mux_[bit][i] = box;
      grid->addWidget(box, row, 4 + bit);
      connect(box, &QCheckBox::toggled, this, [this, bit, i] { PaintMux(bit, i); });
      // toggled comes only on a change, so the opening colour has to be painted by hand.
      PaintMux(bit, i);
    }
    gain_[i] = Box("0", slave);
    measured_[i] = Box(form_.measured[i].c_str(), slave);
    writeK_[i] = new QPushButton("->", slave);
    k_[i] = Box("1", slave);
    grid->addWidget(gain_[i], row, 12);
    grid->addWidget(measured_[i], row, 13);
    grid->addWidget(writeK_[i], row, 14);
    grid->addWidget(k_[i], row, 15);
    // Connected after the box has its opening text: ReadingChanged pulls the whole dialog, and
    // many of its boxes do not exist yet at this point.
    connect(measured_[i], &QLineEdit::textChanged, this, [this, i] { ReadingChanged(i); });
    connect(writeK_[i], &QPushButton::clicked, this, [this, i] { ScriviK(i, i); });
  }
  // Form_Load: the type lists, nothing selected.
  for (QComboBox* list : typeList_) {
    list->clear();
    for (const InputTypeItem& item : kInputTypeCodes) list->addItem(item.text, item.code);
    // A combo box selects its first item when it is filled from empty; -1 takes that back, so an
    // untouched list counts as no entry instead of code 0.
    list->setCurrentIndex(-1);
  }

  offsetCjc_ = Box("0", slave);
  cells_ = Box("4", slave);
  measures_ = Box("8", slave);
  // Slot 0 stays null so that the index matches Text1 to Text7. The layouts later move these boxes
  // from the window into the group box they are placed in.
  for (int n = 1; n <= 7; ++n) texts_[n] = Box("", this);
  texts_[1]->setText("10000");
  texts_[2]->setText("10000");
  texts_[3]->setText("Text3");
  commands_[1] = new QPushButton("Calc k", slave);
  auto* extra = new QHBoxLayout;
  extra->addWidget(new QLabel("Offset CJC", slave));
  extra->addWidget(offsetCjc_);
  extra->addWidget(new QLabel("N celle", slave));
  extra->addWidget(cells_);
  extra->addWidget(new QLabel("N misure", slave));
  extra->addWidget(measures_);
  extra->addWidget(texts_[1]);
  extra->addWidget(texts_[2]);
  extra->addWidget(commands_[1]);
  extra->addWidget(texts_[3]);
  extra->addStretch();
  grid->addLayout(extra, 10, 0, 1, 20);

  auto* presetRow = new QHBoxLayout;
  QGroupBox* group = nullptr;
  for (std::size_t p = 0; p < kPresets3011.size(); ++p) {
    const Preset3011& preset = kPresets3011[p];
    // A new group box starts whenever the group name differs from the preset before, so presets of
    // one group must stand next to each other in the table: A, A, B gives two boxes, A, B, A gives
    // three.
    if (!group || group->title() != preset.group) {
      group = new QGroupBox(preset.group, slave);
      group->setLayout(new QHBoxLayout);
      presetRow->addWidget(group);
    }
    presets_[p] = new QPushButton(preset.caption, group);
    // Short captions: at a style's least button width the row of presets was wider than a
    // small screen.
    NarrowToCaption(*presets_[p]);
    group->layout()->addWidget(presets_[p]);
    const int index = static_cast<int>(p);
    connect(presets_[p], &QPushButton::clicked, this, [this, index] { SetDefault_Click(index); });
  }
  auto* group9011 = new QGroupBox("ZLV 9011/ZLV 9550AI", slave);
  auto* row9011 = new QHBoxLayout(group9011);
  enable9011_[0] = new QPushButton("Enable", group9011);
  enable9011_[1] = new QPushButton("Release", group9011);
  for (QPushButton* b : enable9011_) {
    NarrowToCaption(*b);
    row9011->addWidget(b);
  }
  presetRow->addWidget(group9011);
  grid->addLayout(presetRow, 11, 0, 1, 20);

  auto* outputs = new QGroupBox("Analog out", this);
  auto* outGrid = new QGridLayout(outputs);
  texts_[5]->setText("0");
  texts_[4]->setText("19000");
  texts_[7]->setText("0");
  texts_[6]->setText("19000");
  // The three empty captions are padding, so that captions[n] belongs to commands_[n] for 3 to 10.
  const char* captions[] = {"", "", "", "Out 0", "Out 1", "0", "20", "0", "20", "Reset", "Reset"};
  for (int n = 3; n <= 10; ++n) commands_[n] = new QPushButton(captions[n], outputs);
  // One row for each output: write, zero, span, reset, then the two test values. The zero box has
  // the higher number of its pair, 5 before 4 and 7 before 6.
  outGrid->addWidget(commands_[3], 0, 0);
  outGrid->addWidget(texts_[5], 0, 1);
  outGrid->addWidget(texts_[4], 0, 2);
  outGrid->addWidget(commands_[9], 0, 3);
  outGrid->addWidget(commands_[5], 0, 4);
  outGrid->addWidget(commands_[6], 0, 5);
  outGrid->addWidget(commands_[4], 1, 0);
  outGrid->addWidget(texts_[7], 1, 1);
  outGrid->addWidget(texts_[6], 1, 2);
  outGrid->addWidget(commands_[10], 1, 3);
  outGrid->addWidget(commands_[7], 1, 4);
  outGrid->addWidget(commands_[8], 1, 5);

  commands_[11] = new QPushButton("Command11", this);
  stop_ = new QPushButton("Stop", this);
  auto* blinkRow = new QHBoxLayout;
  blinkRow->addWidget(commands_[11]);
  blinkRow->addWidget(stop_);
  blinkRow->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(slave);
  layout->addWidget(outputs);
  layout->addLayout(blinkRow);

  // The lambdas below capture the object c refers to, which lives on the heap as long as the
  // window holds it, so they stay valid after the constructor returns.
  Module3011Commands& c = *commands3011_;
  // The node text is captured at the click, so a Read that has to wait still goes to the node
  // shown then. It uses Click, not Write, and so does not hold the link as one sequence.
  connect(commands_[2], &QPushButton::clicked, this,
          [this, &c] { Click([&c, node = Clicked().addSlave] { c.Read(node); }); });
  for (int i = 0; i < 2; ++i) {
    connect(writeProg_[i], &QPushButton::clicked, this, [this, i] { cmd_WriteProg_Click(i); });
    connect(enable9011_[i], &QPushButton::clicked, this, [this, &c, i] { Write([&c, i] { c.Enable(i == 0); }); });
  }
  for (int output = 0; output < 2; ++output) {
    connect(commands_[3 + output], &QPushButton::clicked, this, [this, &c, output] {
      Write([&c, output, clicked = Clicked()] { c.WriteOutput(output, clicked); });
    });
  }
  connect(commands_[9], &QPushButton::clicked, this, [this, &c] { Write([&c] { c.ResetOutput(0); }); });
  connect(commands_[10], &QPushButton::clicked, this, [this, &c] { Write([&c] { c.ResetOutput(1); }); });
  const struct {
    int command, output;
    double value;
  } tests[] = {{5, 0, 0}, {6, 0, kOutputTestHigh}, {7, 1, 0}, {8, 1, kOutputTestHigh}};
  for (const auto& t : tests) {
    // t is captured by value because the table is gone when the constructor returns. Command6, for
    // example, carries output 0 and 20000, which go to register 32.
    connect(commands_[t.command], &QPushButton::clicked, this,
            [this, &c, t] { Write([&c, t] { c.TestOutput(t.output, t.value); }); });
  }
  connect(commands_[11], &QPushButton::clicked, this, [this] { Blink(); });
  // Bypasses the queue: the request just sets a flag that the running blink test looks at, so it
  // must not wait behind other commands.
  connect(stop_, &QPushButton::clicked, this, [&c] { c.RequestStop(); });
  connect(commands_[1], &QPushButton::clicked, this, [this] {
    Pull();
    if (!CalcGain(form_)) {
      link_.GetUi().ShowMessage(kModule3011ErrorText, MessageIcon::Critical);
      return;
    }
    Push();
  });

  // The Pull comes first so that a box the user has changed since the Read is seen as changed and
  // keeps its text; the boxes still showing a read value are emptied.
  connects_ = link_.Connects().Subscribe([this](std::uint64_t session) {
    Pull();
    ForgetReadValues3011(form_, session);
    Push();
  });
  ShowWaitingInTitle(*this, link_.Commands(),
                     QString::fromStdString(link_.Texts().UiText[kWaitingForLinkText]));
}

// Members are destroyed in reverse order of declaration: the queue before the command object, and
// that before the form it refers to.
ConfZLV3011::~ConfZLV3011() = default;

// Returns a copy, so a command waiting in the queue is not affected by later typing, a preset or a
// Read.
Module3011Form ConfZLV3011::Clicked() {
  Pull();
  return form_;
}

void ConfZLV3011::cmd_WriteProg_Click(int index) {
  Write([this, index, clicked = Clicked()] { commands3011_->WriteProg(index, clicked); });
}

void ConfZLV3011::SetDefault_Click(int index) {
  Pull();
  ApplyPreset3011(form_, index);
  Push();
}

void ConfZLV3011::ScriviK(int first, int last) {
  Write([this, first, last, clicked = Clicked()] { commands3011_->WriteGains(first, last, clicked); });
}

// Typing 2990 for channel 1 with node 247 makes its K 3000 / 2990, about 1.0033. Changes made by
// Push itself are ignored, so filling the boxes from the form leaves the K just read or set.
void ConfZLV3011::ReadingChanged(int channel) {
  if (pushing_) return;
  Pull();
  UpdateGainFromReading(form_, channel);
  Push();
}

// The separators are fetched anew each time, so the texts are read by the user's current settings.
// form_.readMarks has no box and is left as it is; it is what later tells a read value from a
// typed one.
void ConfZLV3011::Pull() {
  form_.decimalPoint = UserDecimalPoint();
  form_.groupMark = UserGroupMark();
  form_.addSlave = addSlave_->text().toStdString();
  for (int i = 0; i < kChannels3011; ++i) {
    form_.offset[i] = offset_[i]->text().toStdString();
    form_.typeText[i] = typeText_[i]->text().toStdString();
    const int item = typeList_[i]->currentIndex();
    form_.typeItem[i] = item >= 0 ? std::optional<int>(item) : std::nullopt;
    std::uint8_t mask = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // Bit b stands for the box numbered b: boxes 0 and 3 checked give 1 + 8 = 9.
      if (mux_[bit][i]->isChecked()) mask = static_cast<std::uint8_t>(mask | (1u << bit));
    }
    form_.mux[i] = mask;
    form_.gainCode[i] = gain_[i]->text().toStdString();
    form_.enableCode[i] = enable_[i]->text().toStdString();
    form_.measured[i] = measured_[i]->text().toStdString();
    form_.k[i] = k_[i]->text().toStdString();
  }
  form_.offsetCjc = offsetCjc_->text().toStdString();
  form_.cellCount = cells_->text().toStdString();
  form_.measureCount = measures_->text().toStdString();
  form_.calcNumerator = texts_[1]->text().toStdString();
  form_.calcDenominator = texts_[2]->text().toStdString();
  form_.calcResult = texts_[3]->text().toStdString();
  form_.firmware = label7_->text().toStdString();
  form_.out0Span = texts_[4]->text().toStdString();
  form_.out0Zero = texts_[5]->text().toStdString();
  form_.out1Span = texts_[6]->text().toStdString();
  form_.out1Zero = texts_[7]->text().toStdString();
}

void ConfZLV3011::Push() {
  // The reading boxes are not the user's typing here: no K follows from them.
  pushing_ = true;
  SetText(addSlave_, form_.addSlave);
  for (int i = 0; i < kChannels3011; ++i) {
    SetText(offset_[i], form_.offset[i]);
    SetText(typeText_[i], form_.typeText[i]);
    // No selection in the form becomes -1, which clears the list; Pull turns it back the same way.
    typeList_[i]->setCurrentIndex(form_.typeItem[i].value_or(-1));
    // A box whose state changes emits toggled, and that repaints its colour, so no PaintMux call
    // is needed here.
    for (int bit = 0; bit < 8; ++bit) mux_[bit][i]->setChecked((form_.mux[i] >> bit) & 1u);
    SetText(gain_[i], form_.gainCode[i]);
    SetText(enable_[i], form_.enableCode[i]);
    SetText(measured_[i], form_.measured[i]);
    SetText(k_[i], form_.k[i]);
  }
  SetText(offsetCjc_, form_.offsetCjc);
  SetText(cells_, form_.cellCount);
  SetText(measures_, form_.measureCount);
  SetText(texts_[1], form_.calcNumerator);
  SetText(texts_[2], form_.calcDenominator);
  SetText(texts_[3], form_.calcResult);
  label7_->setText(QString::fromStdString(form_.firmware));
  SetText(texts_[4], form_.out0Span);
  SetText(texts_[5], form_.out0Zero);
  SetText(texts_[6], form_.out1Span);
  SetText(texts_[7], form_.out1Zero);
  // The text signals arrive inside setText, before it returns, so the flag covers them all and can
  // be dropped here.
  pushing_ = false;
}

void ConfZLV3011::PaintMux(int bit, int channel) {
  QCheckBox* box = mux_[bit][channel];
  QPalette palette = box->palette();
  palette.setColor(QPalette::Window, WindowsColour(MuxColour(box->isChecked())));
  box->setPalette(palette);
}

// A click that arrives once closing has begun is dropped, so no new command can keep the hidden
// window alive.
void ConfZLV3011::Click(std::function<void()> command) {
  if (close_->Closing()) return;
  queue_->Run(std::move(command));
}

void ConfZLV3011::Write(std::function<void()> command) { Click(AsSequence(link_, std::move(command))); }

// A second click during a blink test is ignored; queued, it would start another full test after
// the first.
void ConfZLV3011::Blink() {
  if (commands3011_->Blinking()) return;
  Click([this] {
    // About 404 s of pauses that stage nothing: the other buttons run in them, as between the
    // reads of a repeat loop. The line is held only by the blink's own writes.
    QPointer<ConfZLV3011> self(this);
    // The queue shares running_ by reference, so clearing it is what lets other clicks through
    // while Blink is still on the stack.
    running_ = false;
    commands3011_->Blink();
    // The window may be destroyed while Blink pauses; the guarded pointer is then null and the
    // member must not be touched.
    if (self) running_ = true;
  });
}

// A minimised window also gets a hide event but still counts as visible, so the blink test goes on
// there and stops only when the top-level window is really hidden.
void ConfZLV3011::hideEvent(QHideEvent* event) {
  // The frame has gone: the blink test must not go on unseen.
  if (commands3011_->Blinking() && !window()->isVisible()) commands3011_->RequestStop();
  QWidget::hideEvent(event);
}

}  // namespace qvr
