#include "factory/io_module_bench_window.h"

#include "factory/bench_procedures.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "util/child_frame.h"
#include "util/command_queue.h"
#include "util/deferred_close.h"
#include "util/user_locale.h"
#include "util/waiting_mark.h"

namespace qvr {
namespace {

// The names of START and of a row's "-->" in the program's queue.
constexpr const char* kStartCommand = "START";
constexpr const char* kStepCommand = "-->";

// The step procedures, with the image files beside the program and a file dialog when one is
// missing.
std::unique_ptr<BenchProcedures> MakeSteps() {
  auto steps = std::make_unique<BenchProcedures>();
  steps->ImageFolder = QCoreApplication::applicationDirPath().toStdString();
  steps->DecimalSeparator = UserDecimalPoint();
  steps->ChooseImageFile = [] {
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(), QStringLiteral(" (*.hex);;(*.*)")).toStdString();
  };
  return steps;
}

void Paint(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setAutoFillBackground(true);
  w->setPalette(p);
}

}  // namespace

BenchSession::BenchSession(ModbusLink& link, DeviceModel& device, const LanguageTexts& texts,
                           const std::filesystem::path& appDataFolder, ApplyDeviceType applyDeviceType)
    : Settings(appDataFolder), Ports(MakeSerialInstrumentFactory()),
      Instruments(link.GetUi(), *Ports, Settings), Steps(MakeSteps()),
      Bench(link, device, texts, Settings, Instruments, *Steps, std::move(applyDeviceType)) {}

QColor coll3011::FromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

coll3011::coll3011(IoModuleBench& bench, QWidget* parent) : QWidget(parent), bench_(bench) {
  setWindowTitle("Form1");
  // Twenty-odd rows are taller than a small screen: the window scrolls where it does not fit.
  auto* layout = new QHBoxLayout(ScrollingContents(*this));

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Device"));
  list_ = new QListWidget;
  for (const BenchModel& m : kBenchModelTable) list_->addItem(QString::fromUtf8(m.ListText.data(), static_cast<qsizetype>(m.ListText.size())));
  left->addWidget(list_);
  model_ = new QLabel("Select Device");
  left->addWidget(model_);
  left->addStretch();
  layout->addLayout(left);

  // The rows and the run controls show only once a model gives them their captions.
  frame3011_ = new QWidget;
  frame3011_->setObjectName("frm_3011");
  auto* frameLayout = new QHBoxLayout(frame3011_);
  auto* runControls = new QVBoxLayout;
  start_ = new QPushButton("START");
  Paint(start_, Qt::green);
  stop_ = new QPushButton("STOP");
  Paint(stop_, Qt::red);
  runControls->addWidget(start_);
  runControls->addWidget(stop_);
  elapsed_ = new QLabel;
  runControls->addWidget(elapsed_);
  runControls->addStretch();
  frameLayout->addLayout(runControls);

  auto* grid = new QGridLayout;
  for (int i = 0; i < kBenchRows; ++i) {
    RowControls& r = rows_[static_cast<std::size_t>(i)];
    r.check = new QCheckBox;
    r.run = new QPushButton("-->");
    grid->addWidget(r.check, i, 0);
    grid->addWidget(r.run, i, 1);
    if (i < 17) {
      r.cell = new QFrame;
      auto* cells = new QHBoxLayout(r.cell);
      cells->setContentsMargins(2, 0, 2, 0);
      for (int c = 0; c < kBenchCellKinds; ++c) {
        if (!bench_.Rows()[static_cast<std::size_t>(i)].Cells[static_cast<std::size_t>(c)].Present) continue;
        auto* label = new QLabel;
        label->setMinimumWidth(50);
        label->setAutoFillBackground(true);
        cells->addWidget(label);
        r.cells[static_cast<std::size_t>(c)] = label;
      }
      if (i == 0) {
        // The module image download shows its progress in the image row's cell.
        progress_ = new QProgressBar;
        progress_->setRange(0, 100);
        cells->addWidget(progress_);
      }
      cells->addStretch();
      grid->addWidget(r.cell, i, 2);
    }
    connect(r.check, &QCheckBox::toggled, this, [this, i](bool on) {
      if (!refreshing_) bench_.SetTicked(i, on);
    });
    connect(r.run, &QPushButton::clicked, this, [this, i] { cmd_coll_Click(i); });
  }
  frameLayout->addLayout(grid, 1);
  layout->addWidget(frame3011_, 1);

  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!refreshing_ && row >= 0) lst_device_Click(row);
  });
  connect(start_, &QPushButton::clicked, this, [this] { cmd_start_Click(); });
  connect(stop_, &QPushButton::clicked, this, [this] { cmd_stop_Click(); });
  // A window opened while the one before still finishes its run takes the notices over: the
  // one before leaves them alone when it goes, and a gone window gets none.
  bench_.onChange = [self = QPointer<coll3011>(this)] {
    if (self) self->Refresh();
  };
  // Only a run started here returns here: a window opened while the one before finishes its run
  // follows the bench but has nothing to wait for, and closes at once.
  commands_ = std::make_unique<WindowCommands>(
      bench_.Link().Commands(), this, commandRunning_, nullptr, "I/O-module bench");
  commands_->OnWaitingChanged([this](bool) { Refresh(); });
  ShowWaitingInTitle(*this, bench_.Link().Commands(),
                     QString::fromStdString(bench_.Link().Texts().UiText[kWaitingForLinkText]));
  close_ = new DeferredClose(
      *this, &bench_.Link().StopFlag(), [this] { return runs_ > 0; }, [this] { bench_.Abandon(); },
      commands_.get());
  Refresh();
}

coll3011::~coll3011() = default;

void coll3011::lst_device_Click(int modelIndex) { bench_.ChooseModel(modelIndex); }
void coll3011::cmd_coll_Click(int index) {
  RunMovingLink([this, index, choices = bench_.Choices()] { bench_.RunRow(index, choices); }, kStepCommand);
}

bool coll3011::StartWaits() const { return commands_ && commands_->Waits(kStartCommand); }

void coll3011::cmd_start_Click() {
  // One run per click: a START that waits already is the run the operator asked for.
  if (!bench_.StartEnabled() || StartWaits()) return;
  RunMovingLink([this, choices = bench_.Choices()] { bench_.Start(choices); }, kStartCommand);
}

void coll3011::RunMovingLink(std::function<void()> run, const char* name) {
  commands_->RunMovingLink(
      [this, run = std::move(run)] {
        ++runs_;
        run();
        --runs_;
        close_->Finish();
      },
      name);
}

void coll3011::cmd_stop_Click() {
  // What of the bench waits for the link goes without a trace: no supply, no re-pointing.
  commands_->Withdraw();
  bench_.Stop();
}

void coll3011::Refresh() {
  refreshing_ = true;
  const bool idle = !bench_.Busy();
  list_->setEnabled(idle);
  if (bench_.ModelChosen()) list_->setCurrentRow(bench_.ModelIndex());
  model_->setText(QString::fromStdString(bench_.ModelText()));
  const bool rowsAppear = bench_.ModelChosen() && frame3011_->isHidden();
  frame3011_->setVisible(bench_.ModelChosen());
  if (progress_) progress_->setValue(bench_.ImageProgress());
  elapsed_->setText(QString::fromStdString(bench_.ElapsedLabel()));
  // While START waits it is off, and STOP is there to withdraw it.
  const bool waits = commands_ && commands_->Waits();
  start_->setEnabled(bench_.StartEnabled() && !StartWaits());
  stop_->setEnabled(bench_.StopEnabled() || waits);
  for (int i = 0; i < kBenchRows; ++i) {
    const BenchRow& row = bench_.Rows()[static_cast<std::size_t>(i)];
    RowControls& r = rows_[static_cast<std::size_t>(i)];
    r.check->setText(QString::fromStdString(row.Caption));
    r.check->setChecked(row.Ticked);
    r.run->setEnabled(idle);
    if (r.cell) Paint(r.cell, FromBgr(row.CellColour));
    for (int c = 0; c < kBenchCellKinds; ++c) {
      QLabel* label = r.cells[static_cast<std::size_t>(c)];
      if (!label) continue;
      const BenchCellState& cell = row.Cells[static_cast<std::size_t>(c)];
      label->setText(QString::fromStdString(cell.Text));
      Paint(label, FromBgr(cell.Colour));
    }
  }
  refreshing_ = false;
  // The rows are hidden until a model is chosen: the window grows to give them their room.
  if (rowsAppear) GrowFrameToContents(*this);
}

}  // namespace qvr
