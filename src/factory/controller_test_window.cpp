/*
 * Builds the window of the controller test and ties its boxes and buttons to one ControllerTest,
 * which does the actual work. A START click copies the boxes and queues the run with the program's
 * commands, because the link may be in use elsewhere; STOP both withdraws a queued run and asks a
 * running one to end. In the other direction the test calls onChange, and Refresh() repaints
 * everything from the test's state. The download percentage alone is polled by a timer.
 */
#include "factory/controller_test_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "util/child_frame.h"
#include "util/command_queue.h"
#include "util/deferred_close.h"
#include "util/waiting_mark.h"

namespace qvr {
namespace {

constexpr int kProgressTickMs = 100;
// START's name in the program's queue, by which STOP withdraws it.
constexpr const char* kStartCommand = "START";

// Each call starts from the normal palette, so kTestUnset brings a widget back to the window's own
// look instead of leaving the last colour.
void Paint(QWidget* w, std::uint32_t bgr, const QPalette& normal) {
  QPalette p = normal;
  if (bgr != kTestUnset) {
    p.setColor(QPalette::Window, frm_collaudo::FromBgr(bgr));
    p.setColor(QPalette::Button, frm_collaudo::FromBgr(bgr));
  }
  w->setAutoFillBackground(true);
  w->setPalette(p);
}

// The position in the list is what the test receives: 0..7 for COM1..COM8 and, where offered, 8
// for the manual entry, which is then also preselected.
QComboBox* ComList(bool manual) {
  auto* list = new QComboBox;
  for (int i = 1; i <= kControllerTestComEntries; ++i) list->addItem(QString("COM%1").arg(i));
  if (manual) {
    list->addItem(kManualSupply);
    list->setCurrentText(kManualSupply);
  }
  return list;
}

}  // namespace

// Red sits in the lowest byte: 0x0000FF gives pure red, and 0x00FFFF gives red 255, green 255,
// blue 0, which is yellow.
QColor frm_collaudo::FromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// The test is handed references to settings_ and *ports_ and reads the settings while it is built,
// so both members have to be constructed before test_ and outlive it.
frm_collaudo::frm_collaudo(ModbusLink& link, DeviceModel& device, const LanguageTexts& texts,
                           const std::filesystem::path& appDataFolder, ApplyDeviceType applyDeviceType,
                           QWidget* parent)
    : QWidget(parent), link_(link), settings_(appDataFolder), ports_(MakeSerialInstrumentFactory()),
      test_(std::make_unique<ControllerTest>(link, device, settings_, *ports_, appDataFolder,
                                             std::move(applyDeviceType))) {
  setWindowTitle("COLLAUDO");
  // Taller than a small screen's client area: the controls scroll there.
  auto* layout = new QVBoxLayout(ScrollingContents(*this));
  auto* top = new QHBoxLayout;

  auto* eut = new QGroupBox("E.U.T.");  // Frame2
  auto* eutGrid = new QGridLayout(eut);
  eutModel_ = new QComboBox;
  for (ModelId id : {ModelId::Model9000, ModelId::Model9000IO, ModelId::Model9000DL, ModelId::Model9000DLIO}) {
    eutModel_->addItem(QString::fromStdString(texts.ModelNames[id]));
  }
  eutPort_ = ComList(false);
  // What the run uses, read-only: the run takes the unit's address from the factory settings
  // and always node 10, whatever a box would hold.
  eutIp_ = new QLineEdit(QString::fromStdString(test_->UnitAddress()));
  eutIp_->setReadOnly(true);
  eutAddress_ = new QLineEdit(QString::number(kUnitNode));
  eutAddress_->setReadOnly(true);
  const std::pair<const char*, QWidget*> eutRows[] = {
      {"Modello:", eutModel_}, {"PORT:", eutPort_}, {"IP:", eutIp_}, {"ADD:", eutAddress_}};
  for (int r = 0; r < 4; ++r) {
    eutGrid->addWidget(new QLabel(eutRows[r].first), r, 0);
    eutGrid->addWidget(eutRows[r].second, r, 1);
  }
  top->addWidget(eut);

  auto* ports = new QGroupBox("Porte");  // Frame1
  auto* portGrid = new QGridLayout(ports);
  multPort_ = ComList(true);
  alimPort_ = ComList(true);
  portGrid->addWidget(new QLabel("Mult"), 0, 0);
  portGrid->addWidget(multPort_, 0, 1);
  portGrid->addWidget(new QLabel("Alim"), 1, 0);
  portGrid->addWidget(alimPort_, 1, 1);
  top->addWidget(ports);
  layout->addLayout(top);

  auto* checks = new QGroupBox("Controlli");  // Frame4
  auto* checksLayout = new QVBoxLayout(checks);
  sequences_[0] = new QCheckBox("Init");
  checksLayout->addWidget(sequences_[0]);
  // All eleven boxes are made first because they go into different groups: 0..6 here, 7..10 under
  // Base.
  for (int i = 0; i < kControllerTestSteps; ++i) {
    steps_[static_cast<std::size_t>(i)] = new QCheckBox(QString::fromUtf8(kControllerTestStepCaptions[static_cast<std::size_t>(i)]));
  }
  for (int i = 0; i <= 6; ++i) checksLayout->addWidget(steps_[static_cast<std::size_t>(i)]);
  progress_ = new QProgressBar;
  progress_->setRange(0, 100);
  progress_->setValue(0);
  checksLayout->addWidget(progress_);
  timer_ = new QTimer(this);
  timer_->setInterval(kProgressTickMs);
  // Progress callbacks of a download store the percentage without calling onChange, so the bar has
  // to come and fetch it.
  connect(timer_, &QTimer::timeout, this, [this] { progress_->setValue(test_->DownloadPercent()); });
  layout->addWidget(checks);

  auto* base = new QGroupBox("Base");  // Frame5
  auto* baseLayout = new QVBoxLayout(base);
  sequences_[1] = new QCheckBox("Base");
  baseLayout->addWidget(sequences_[1]);
  auto* rs485 = new QHBoxLayout;
  rs485->addWidget(steps_[7]);
  counter_ = new QLabel("0");
  rs485->addWidget(counter_);
  baseLayout->addLayout(rs485);
  // Frame 0 takes step 8 with LEDs 0..3 and frame 1 step 9 with LEDs 4..7, the same split the test
  // uses when it colours them.
  for (int f = 0; f < 2; ++f) {  // Frame6(0) and Frame6(1)
    auto* frame = new QGroupBox;
    auto* row = new QHBoxLayout(frame);
    row->addWidget(steps_[static_cast<std::size_t>(8 + f)]);
    for (int i = 4 * f; i < 4 * f + 4; ++i) {
      auto* shape = new QFrame;
      shape->setFixedSize(16, 16);
      shape->setFrameShape(QFrame::Box);
      leds_[static_cast<std::size_t>(i)] = shape;
      row->addWidget(shape);
      row->addWidget(new QLabel(kControllerTestLedCaptions[static_cast<std::size_t>(i)]));  // Label6
    }
    baseLayout->addWidget(frame);
  }
  auto* rtc = new QGroupBox("RTCC");  // frm_RTC
  auto* rtcLayout = new QHBoxLayout(rtc);
  rtcLayout->addWidget(steps_[10]);
  day_ = new QComboBox;
  for (int d = 1; d <= 31; ++d) day_->addItem(QString("%1").arg(d, 2, 10, QChar('0')));
  month_ = new QComboBox;
  // Month names are taken from index 1, while list rows count from 0; Refresh() subtracts 1 to
  // match.
  for (int m = 1; m <= 12; ++m) {
    month_->addItem(QString::fromStdString(texts.MonthNames[static_cast<std::size_t>(m)]));
  }
  year_ = new QComboBox;
  for (int y = 2000; y <= 2099; ++y) year_->addItem(QString::number(y));
  hour_ = new QLineEdit;
  minute_ = new QLineEdit;
  second_ = new QLineEdit;
  for (QWidget* w : std::initializer_list<QWidget*>{day_, month_, year_, hour_, minute_, second_}) rtcLayout->addWidget(w);
  baseLayout->addWidget(rtc);
  layout->addWidget(base);

  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton("START");
  stop_ = new QPushButton("STOP");
  buttons->addWidget(start_);
  buttons->addWidget(stop_);
  layout->addLayout(buttons);

  connect(start_, &QPushButton::clicked, this, [this] { cmd_start_Click(); });
  connect(stop_, &QPushButton::clicked, this, [this] { Command1_Click(); });
  test_->onChange = [this] { Refresh(); };
  commands_ = std::make_unique<WindowCommands>(link_.Commands(), this, commandRunning_, nullptr, "COLLAUDO");
  commands_->OnWaitingChanged([this](bool) { ShowStartState(); });
  ShowWaitingInTitle(*this, link_.Commands(), QString::fromStdString(texts.UiText[kWaitingForLinkText]));
  close_ = new DeferredClose(
      *this, &link_.StopFlag(), [this] { return test_->Running(); }, [this] { test_->Abandon(); },
      commands_.get());
  // The first painting comes last, when every widget it touches exists.
  Refresh();
}

// Members are destroyed after this body, so the test could otherwise still call Refresh() on a
// window half taken down.
frm_collaudo::~frm_collaudo() { test_->onChange = nullptr; }

ControllerTestChoices frm_collaudo::TakeChoices() const {
  ControllerTestChoices c;
  c.initTicked = sequences_[0]->isChecked();
  c.baseTicked = sequences_[1]->isChecked();
  for (int i = 0; i < kControllerTestSteps; ++i) c.ticked[static_cast<std::size_t>(i)] = steps_[static_cast<std::size_t>(i)]->isChecked();
  c.unitComIndex = eutPort_->currentIndex();
  c.supplyChoice = alimPort_->currentIndex();
  return c;
}

// Tolerates a missing queue, so the button's state can be worked out before commands_ is set.
bool frm_collaudo::StartWaits() const { return commands_ && commands_->Waits(kStartCommand); }

void frm_collaudo::cmd_start_Click() {
  // One run per click: a START that waits already is the run the operator asked for.
  if (close_->Closing() || test_->Running() || StartWaits()) return;
  // START moves the link to the unit under test: while another window's exchange, sequence or
  // loop holds the link it waits (a loop is asked to end), carrying the boxes of this click.
  commands_->RunMovingLink(
      [this, choices = TakeChoices()] {
        test_->Choose(choices);
        test_->Start();
        // Comes after Start() has returned, when Running() is false again and a closing held up by
        // the run can go ahead.
        close_->Finish();
      },
      kStartCommand);
}

// Stop() alone would not hold back a queued START, since ControllerTest::Start() clears the stop
// request as it begins. With nothing running or queued, the click has no lasting effect.
void frm_collaudo::Command1_Click() {
  // A START that waits goes without a trace: no supply, no re-pointing, no download.
  commands_->Withdraw(kStartCommand);
  test_->Stop();
}

// Needed from two sides: Refresh() calls it when the run changes, and the queue calls it when a
// START begins or ceases to wait.
void frm_collaudo::ShowStartState() { start_->setEnabled(!test_->Running() && !StartWaits()); }

// Runs in the middle of a test through onChange, so it only copies state to widgets. The clock
// boxes are overwritten each time with shownClock; what someone typed there does not last.
void frm_collaudo::Refresh() {
  const ControllerTest& t = *test_;
  const QPalette normal = palette();
  for (int i = 0; i < kControllerTestSteps; ++i) Paint(steps_[static_cast<std::size_t>(i)], t.StepColour(i), normal);
  for (int i = 0; i < kControllerTestLeds; ++i) Paint(leds_[static_cast<std::size_t>(i)], t.LedColour(i), normal);
  counter_->setText(QString::fromStdString(t.CounterText()));
  eutIp_->setText(QString::fromStdString(t.UnitAddress()));
  const ClockReading& c = t.shownClock;
  // Day 1 is row 0, January is row 0 and 2000 is row 0, so 15 March 2024 selects rows 14, 2 and
  // 24.
  day_->setCurrentIndex(c.day - 1);
  month_->setCurrentIndex(c.month - 1);
  year_->setCurrentIndex(c.year - 2000);
  hour_->setText(QString::number(c.hour));
  minute_->setText(QString::number(c.minute));
  second_->setText(QString::number(c.second));
  // Starting an active timer restarts its interval, so without the check frequent refreshes could
  // keep putting off the next tick.
  if (t.ProgressRunning() && !timer_->isActive()) timer_->start();
  if (!t.ProgressRunning() && timer_->isActive()) {
    timer_->stop();
    // The last tick may be up to an interval old; this puts the final percentage on the bar.
    progress_->setValue(t.DownloadPercent());
  }
  ShowStartState();
}

void frm_collaudo::closeEvent(QCloseEvent* event) {
  timer_->stop();
  QWidget::closeEvent(event);
}

}  // namespace qvr
